// How an update run reports to whoever shows it: the download dialog forwards these to its
// status line and progress bar; tests record them.
#pragma once

class IUpdateProgress
{
public:
    virtual ~IUpdateProgress() {}
    virtual void SetStatusText(const char* text) = 0;
    virtual void SetProgressRange(int upper) = 0;   // the range is 0 .. upper
    virtual void SetProgressPos(int pos) = 0;
};

// Status texts of an update run, shown in the dialog's status line.
extern const char* const kStatusInitializing;     // "initializing ..."
extern const char* const kStatusConnecting;       // "Connecting ..."
extern const char* const kStatusSyncKatalog;      // "Sync Katalog Entries ..."
extern const char* const kStatusSendingRequest;   // "Sending Update Request..."
extern const char* const kStatusLoadingData;      // "Loading Data ..."
extern const char* const kStatusUpdatingFiles;    // "Updating local Datafiles..."
extern const char* const kStatusConnectionError;  // "Verbindungsfehler!"
extern const char* const kStatusUpdateFinished;   // "Update finished"
