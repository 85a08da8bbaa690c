// The symbol list of a format-17 directory: it has no master, its .asc files are the list.
// ListAscSymbols (MetaStockMasterIO.h) is the directory's entry point; this is the listing.
#pragma once

#include <string>
#include <vector>

#include "NVXZenbar/store/ExportSymbolInfo.h"

// Lists the .asc files of `folder` (ending with a backslash) into `symbols` (emptied first):
// symbol and name are the file's title, first and last date those of its first and last line.
// A file whose title cannot be a symbol (more than 8 characters: its data file could not be
// named) is left out and its name added to `skipped` (one per line). Returns 1, also for a
// folder without .asc files; 0 when the folder cannot be searched (`error` says why).
int LoadAscSymbolList(const char* folder, std::vector<ExportSymbolInfo>& symbols, std::string* skipped,
                      std::string* error);
