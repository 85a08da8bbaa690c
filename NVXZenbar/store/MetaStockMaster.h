// The MetaStock master files of an export directory (formats 4 and 20): MASTER and EMASTER list
// the symbols with file numbers 1..255, XMASTER those with 256..5745. CExportDirectory reaches
// them through the entry points of MetaStockMasterIO.h; this header adds the record helpers.
//
// A master file that exists but cannot be read whole (shorter than its header, a part of a
// record at its end, a read error) is refused: loading fails, and saving writes none of the
// three files, so the symbols it lists are never lost and their file numbers never reused.
// Entries with a file number up to 255 (and not loaded from XMASTER) are saved in MASTER and
// EMASTER, all others in XMASTER, which is deleted when no entry needs it.
#pragma once

#include <vector>

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/MetaStockMasterIO.h"

// Rebuilds the entry's record images from its fields (symbol, name, dates, field count, file
// number); the other bytes of the images stay as they are.
void BuildMasterRecords(ExportSymbolInfo& entry);

// Whether an entry is kept in XMASTER: loaded from there, or a file number above 255.
bool LivesInXMaster(const ExportSymbolInfo& entry);

// Lowest file number in 1..MAX_METASTOCK_SYMBOLS that no entry of the table uses and whose data
// file (f<n>.DAT / f<n>.MWD in `folder`, ending with a backslash) does not exist; 0 when none.
int FindFreeMetaStockFileNumber(const char* folder, const std::vector<ExportSymbolInfo>& symbols);

// The three record templates of a new symbol.
void SetMetaStockTemplates(ExportSymbolInfo& entry);
