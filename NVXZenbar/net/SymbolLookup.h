// The symbol lookup (command 131) of an export directory, with its result for the callers
// that report it.
#pragma once

#include <string>

class CExportDirectory;

enum : int
{
    LOOKUP_DONE = 1,             // every entry got the id of its answer record (or no symbols)
    LOOKUP_FAILED = 0,           // the answer ended with an error status
    LOOKUP_COUNT_MISMATCH = -1,  // the answer held fewer or more records than symbols were sent
    LOOKUP_CONNECTION_FAILED = -2,  // connection, time-out or malformed answer
};

// Asks the data server for the ids of the directory's symbols with the log-on session. The ids
// are applied only when the answer ended normally and holds exactly one record per symbol, in
// the order the symbols were sent; otherwise no id changes, and `why` (when given) receives
// the reason: the failed step, the answer's end status, or its count of records.
int LookupDirectorySymbols(CExportDirectory& directory, std::string* why = nullptr);
