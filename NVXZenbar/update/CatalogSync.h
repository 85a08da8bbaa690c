// Catalog synchronisation of one export directory and the queueing of its symbols: a
// directory linked to a securities catalog of the data server gains the catalog's new
// instruments (with an empty data file) and loses the symbols the catalog no longer lists
// (with their data files); then every symbol of the directory is queued for its history.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NVXZenbar/net/ClientRequest.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/update/UpdateDirSymbolInfo.h"

class CExportDirectory;
class CKatalogRequest;
class IUpdateProgress;

// One instrument of a catalog list, as far as the synchronisation needs it.
struct CatalogInstrument
{
    int32_t id;
    char symbol[30];
    char name[51];
};

struct CatalogListResult
{
    std::vector<CatalogInstrument> records;
    bool complete = false;   // the list ended with its end-of-list block, status 0, while running
    int32_t status = 0;      // that block's status
};

// A catalog record that cannot become a symbol of the directory: its symbol text as
// received, and why.
struct RefusedRecord
{
    std::string symbol;
    std::string why;
};

// An entry the catalog no longer lists, removed, whose data file stays because another entry
// of the directory still names that file (a daily and a weekly entry of one ASCII symbol).
struct KeptDataFile
{
    std::string symbol;   // of the removed entry
    std::string file;     // the data file kept
    std::string holder;   // the entry that still names it: "the weekly entry of ABC"
};

struct CatalogSyncStats
{
    int added = 0;
    int removed = 0;
    std::vector<KeptDataFile> keptFiles;   // of the removed entries, in the order removed
    std::vector<RefusedRecord> refused;   // catalog records not taken over, in the order received
    int leftAsIs = 0;        // entries not queued: a daily update leaves them alone
    bool applied = false;    // the catalog list was complete and applied
    bool connectionFailed = false;
    std::string connectionError;  // the failed step, when connectionFailed
    int lookupResult = 1;         // of the server-id lookup (LOOKUP_DONE when none was needed)
    std::string lookupError;      // why it failed, when it did
    int withoutId = 0;            // entries not queued: they have no server id (none stored, or the lookup gave none)
    int queued = 0;               // entries queued
    bool listFailed = false;      // the list ended with an error status (the directory stays unsynchronised)
    int32_t listStatus = 0;       // that status
    std::string openError;        // why the directory did not open
    std::string masterNote;       // a master of the opened directory found damaged in part (LastError)
    bool masterNotWritten = false;   // the applied list's master could not be saved: the list was taken back
    std::string masterError;         // why (LastError)
    // The data files of the new symbols that start empty (ASCII formats), still to be made.
    std::vector<std::string> emptyFiles;
};

// Sends the catalog-content request (command 11) for catalog id on an opened request whose
// header has been sent, and reads the list as long as the running flag is set.
// Throws CIOException*.
void SendCatalogContentRequest(CKatalogRequest& request, int32_t catalogId);
void ReadCatalogList(CKatalogRequest& request, CatalogListResult& result);

// The one form in which a received symbol text is compared and stored: without the blanks
// that end it, as a MetaStock master reads its blank-padded symbols back.
std::string ReceivedSymbolText(const char* symbol);

// Applies a complete, non-empty catalog list to an open directory: adds the new instruments
// (their symbol texts in the form of ReceivedSymbolText; a Hermes symbol's file made at once,
// the others' empty data files noted in stats.emptyFiles), notes in stats.refused the records
// that cannot become a symbol, and removes the entries whose server id the list does not hold
// (entries without a server id stay). Writes the master; the data files of removed entries
// are deleted only once the master no longer lists them, and only when no entry left in the
// directory names the same file (stats.keptFiles). When the master cannot be written,
// the table is put back as it was before the list (stats.masterNotWritten, stats.masterError),
// so that nothing is queued or counted that the master on disk does not list.
void ApplyCatalogList(CExportDirectory& directory, const NVXZenbaroutInfo& info,
                      const std::vector<CatalogInstrument>& records, CatalogSyncStats& stats);

// Makes each of these files that does not exist yet as an empty file; an update run does so
// at its end, so that the files its bars wrote are not made twice.
void CreateEmptyDataFiles(const std::vector<std::string>& paths);

// The catalog part of an update run for one directory: open it, refresh the server ids of
// formats 4 and 17 (the run reports a lookup that does not give them), fetch
// and apply its catalog when it is linked, and queue its entries into the daily or the
// intraday queue; entries without a server id (after a failed lookup, or in a master that
// stores none for them) are not queued, as their history cannot be asked for. Returns false
// when the directory could not be opened (why in stats.openError).
bool SyncAndQueueDirectory(int index, int32_t catalogId, const NVXZenbaroutInfo& info,
                           int32_t session, const RunningFlag& running, IUpdateProgress& progress,
                           std::vector<UpdateDirSymbolInfo>& dailyQueue,
                           std::vector<UpdateDirSymbolInfo>& intradayQueue, CatalogSyncStats& stats);
