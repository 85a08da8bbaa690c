/*
 * Defines the fixed status strings for the stages of an update: start-up, connecting, catalog
 * sync, request, loading, updating files, a connection error and the finish.
 */
#include "NVXZenbar/update/UpdateProgress.h"

const char* const kStatusInitializing = "initializing ...";
const char* const kStatusConnecting = "Connecting ...";
const char* const kStatusSyncKatalog = "Sync Katalog Entries ...";
const char* const kStatusSendingRequest = "Sending Update Request...";
const char* const kStatusLoadingData = "Loading Data ...";
const char* const kStatusUpdatingFiles = "Updating local Datafiles...";
const char* const kStatusConnectionError = "Verbindungsfehler!";
const char* const kStatusUpdateFinished = "Update finished";
