// The symbol lookup (command 131) of an export directory, with its result for the callers
// that report it.
#pragma once

class CExportDirectory;

enum : int
{
    LOOKUP_DONE = 1,             // every entry got the id of its answer record (or no symbols)
    LOOKUP_FAILED = 0,           // transport failure, or the answer ended with an error status
    LOOKUP_COUNT_MISMATCH = -1,  // the answer held fewer or more records than symbols were sent
};

// Asks the data server for the ids of the directory's symbols with the log-on session. The ids
// are applied only when the answer ended normally and holds exactly one record per symbol, in
// the order the symbols were sent; otherwise no id changes.
int LookupDirectorySymbols(CExportDirectory& directory);
