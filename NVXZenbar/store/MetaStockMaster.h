// The MetaStock master files of an export directory (formats 4 and 20): MASTER and EMASTER list
// the symbols with file numbers 1..255, XMASTER those with 256..5745. CExportDirectory reaches
// them through the entry points of MetaStockMasterIO.h; this header adds the record helpers.
//
// A master file that exists but cannot be read (another program holds it, a read error) is
// refused: loading fails, and saving writes none of the three files, so the symbols it lists are
// never lost and their file numbers never reused. An XMASTER too short to hold a header that
// counts no records holds none and is left as it is until a symbol above 255 must be written;
// an empty EMASTER holds none either.
//
// Folders written by other programs are kept as they are: a save writes the record of an entry
// that did not change byte for byte as it was read, and of a changed entry only the fields that
// changed (see MetaStockEntryCodec.h). EMASTER records are paired with MASTER records by file
// number and symbol, and a save writes EMASTER with one record for each MASTER record, in
// MASTER's order: the record an entry has, or one built from its MASTER record (with the symbol
// as MASTER holds it); an entry that the update leaves alone keeps its record as it was read. The
// headers keep what they held except the record counts, which are the records written; the
// second count of MASTER and EMASTER (the highest file number in use) is raised when a new
// number goes above it, never lowered. A file whose bytes would not change is not written. Entries with a
// file number up to 255 (and not loaded from XMASTER) are saved in MASTER and EMASTER, all
// others in XMASTER, which is deleted when its last record goes.
//
// An EMASTER with records that pair with no MASTER record (garbage, another folder's), an
// XMASTER with records whose file number lies outside 256..5745 or is used by another record,
// and a master cut short (its header counts more records than it holds, it ends inside a
// record, it ends inside its header, MASTER is empty) are damaged: loading lists only what
// fits, the whole records of a cut file (none of one cut inside its header), and leaves a
// warning in LastError() that names the file in its own spelling, and writes nothing into the
// folder; the next save keeps the file aside as "<file>.damaged" (in that spelling) before it
// writes it anew from what fits, or deletes an XMASTER left without records. A file written
// anew keeps the header bytes it had, but for one cut inside its header and an EMASTER that
// holds garbage records: they get the header of a new file.
//
// A cut MASTER loses no symbol that EMASTER still lists soundly: an EMASTER record that pairs
// with no MASTER record gives an entry after MASTER's when it is a sound record by the rules
// MASTER's are read by (MasterRecordFault), its symbol fits MASTER's 16 bytes, no other record
// of the three masters claims its file number, its data file is there and its dates do not lie
// wholly outside that file's bars, and when EMASTER is not another set's (one that names other
// symbols than MASTER for most of the file numbers they share gives nothing back). The entry
// keeps its EMASTER record as it was read and gets a MASTER record built from it as this
// program writes one (file number, symbol, name, field count and record length, period,
// interval, dates); the save writes that record into MASTER, so every reader lists the same
// symbols as before the cut. The records left out are named in the warning and stay in the
// copy of EMASTER kept aside. A cut EMASTER loses none either: each MASTER record gets one
// built from it.
//
// The three files are replaced one after another (MASTER first); when one of them cannot be,
// those already replaced are put back; where one cannot be put back, the failure names it and
// the files left old (CExportDirectory::MasterFilesLeftOld). A set left mixed by a kill between two replacements
// reads soundly: the symbols and dates come from MASTER and XMASTER, and an EMASTER record of
// the old set names only the entry of its own file number and symbol. The next save writes
// EMASTER from that: dates that differ from MASTER's are put right, and an entry without
// record gets one.
#pragma once

#include <vector>

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/MetaStockMasterIO.h"

// Rebuilds the entry's record images from all its fields (symbol, name, dates, field count,
// file number); the other bytes of the images stay as they are.
void BuildMasterRecords(ExportSymbolInfo& entry);

// Whether an entry is kept in XMASTER: loaded from there, or a file number above 255.
bool LivesInXMaster(const ExportSymbolInfo& entry);

// Lowest file number in 1..MAX_METASTOCK_SYMBOLS that no entry of the table uses and whose data
// file (f<n>.DAT / f<n>.MWD in `folder`, ending with a backslash) does not exist; 0 when none.
int FindFreeMetaStockFileNumber(const char* folder, const std::vector<ExportSymbolInfo>& symbols);

// The three record templates of a new symbol.
void SetMetaStockTemplates(ExportSymbolInfo& entry);
