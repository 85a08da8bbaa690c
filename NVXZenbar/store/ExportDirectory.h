// CExportDirectory: one export directory in memory: its folder, format code, symbol table and
// master paths. It opens, detects, creates, reloads and rewrites the master (MASTER/EMASTER/
// XMASTER for formats 4 and 20, nvxexp.mas for the ASCII formats, the .asc files for format 17)
// and adds, finds and removes symbols.
//
// A master that cannot be read whole (damaged, truncated, another format in its header) is
// refused: Load and Open return 0, LastError() says why, and Save will not write over that
// master until it is loaded successfully or created anew, so the symbols it still holds on disk
// are never replaced by an empty or partial table.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/FormatCodes.h"

constexpr int EXPORT_PATH_SIZE = 260;

class CExportDirectory {
public:
    // Every field zero; call Init before use.
    CExportDirectory();
    // Saves the master when the table is still modified.
    ~CExportDirectory();
    // One object per directory: a copy would save the same master twice.
    CExportDirectory(const CExportDirectory&) = delete;
    CExportDirectory& operator=(const CExportDirectory&) = delete;

    // Empties the table, sets the format, interval 10, no folder, not modified.
    void Init(int format);
    // Format code of an existing folder: the code in its nvxexp.mas, else 4 when it holds
    // MASTER, else FORMAT_NOT_FOUND. FORMAT_NONE (LastError says why) when nvxexp.mas exists
    // but cannot be read. Sets the folder and the format.
    int DetectFormat(const char* folder);
    // Opens an existing export directory and loads its master; 0 on failure.
    int Open(const char* folder, int format, int16_t interval);
    // Loads the master again (nothing when it is missing).
    void Reload();
    // Makes a new, empty export directory and writes its empty master; 0 on failure.
    int Create(const char* folder, double startDate, int format);

    // Index of the first entry from `from` on whose symbol equals the text exactly, or -1.
    // Entries kept as they are (IsKeptAsIs) are never found by text, never removed and never
    // count as holding an id for AddSymbol.
    int FindSymbol(const char* symbol, int from = 0) const;
    // Which entry already present makes AddSymbol add nothing.
    enum AddRule {
        ONE_ENTRY_PER_ID,              // any entry with the entry's id
        ONE_ENTRY_PER_ID_AND_PERIOD,   // one with its id and its period: the daily and the weekly
                                       // history of one instrument are two entries
    };
    // Appends a copy of the entry; 1 when added or its id is already present, 0 when refused
    // (a MetaStock directory that is full). The entry itself receives what the directory gave
    // it: the start date as first date when it had none, and for format 4 its file number,
    // record offsets, in-XMASTER flag and record templates.
    int AddSymbol(ExportSymbolInfo* entry, AddRule rule = ONE_ENTRY_PER_ID);
    // Remove the first entry with that id / that exact symbol text; 1 when one was removed.
    int RemoveSymbolById(int id);
    int RemoveSymbol(const char* symbol);
    // Removes the entry at that index, where one entry among several with one id (a daily and a
    // weekly history of one instrument) is meant; 1 when removed, 0 outside the table or for an
    // entry kept as it is.
    int RemoveSymbolAt(int index);
    // Entry by index; throws CInvalidArgException (winlib/Exceptions.h) outside the table.
    ExportSymbolInfo* GetSymbol(int index);
    // For each of these entries, which the table no longer lists, the index of an entry of the
    // table that names the same data file, or -1 when none does. A data file that a listed entry
    // names must stay: in an ASCII folder the daily and the weekly entry of one symbol name one
    // file. Names are compared in one letter case, as Windows compares them.
    std::vector<int> EntriesNamingDataFilesOf(const std::vector<ExportSymbolInfo>& removed) const;
    // The data file an entry names in this directory, in one letter case (the key by which
    // EntriesNamingDataFilesOf compares them); empty when it names none.
    std::string DataFileKey(const ExportSymbolInfo& entry) const;
    // The data files the table's entries name, by DataFileKey, each with the first entry that
    // names it: for a caller that asks of many entries in turn.
    std::unordered_map<std::string, int> NamedDataFiles() const;

    // Whether the master file exists; always true for format 17.
    bool MasterExists() const;
    // Master paths from folder and format; 0 for formats without master and for a folder too
    // long for the master's name to fit.
    int BuildMasterPaths();
    // Reads the master into the table; 0 when it is missing, unreadable or refused.
    int Load();
    // Writes the master from the table; 1 when written or when it holds the table already
    // (modified cleared), else 0 with the previous master left intact and modified still set.
    int Save();
    // Writes an empty master; 0 when it cannot be written.
    int CreateMaster();

    // Why the last Load, Save, Open, Create or DetectFormat failed; empty after success, except
    // that a successful Load of a master that was damaged in part leaves the warning here for
    // the caller to show or print: an nvxexp.mas with bytes after its last entry (which are
    // ignored), an EMASTER with records that pair with no MASTER record, an XMASTER with
    // records whose file numbers do not fit, a MetaStock master cut short (also inside a
    // record or its header). Opening writes nothing; the next save keeps the file aside as "<file>.damaged"
    // before it writes it without what did not fit.
    const std::string& LastError() const { return m_lastError; }
    // True while the master on disk was refused by Load and must not be overwritten.
    bool MasterRefused() const { return m_masterRefused; }
    // The master files that the last failed Save left old while files it had replaced before
    // could not be put back ("EMASTER", "XMASTER"): the set is mixed, and only these files
    // lack what the save wrote. Empty when the save left the whole master as it was.
    const std::vector<std::string>& MasterFilesLeftOld() const { return m_mastersLeftOld; }
    void SetMasterFilesLeftOld(const std::vector<std::string>& titles) { m_mastersLeftOld = titles; }

    int GetSymbolCount() const { return (int)m_symbols.size(); }

    // Takes a folder path and ends it with a backslash; false (folder left empty) when it is
    // empty or does not fit. Used by the master and data-file code as well.
    bool SetFolder(const char* folder);
    // Records a failure text for LastError.
    void SetError(const std::string& text) { m_lastError = text; }

    char m_directory[EXPORT_PATH_SIZE];    // folder, ending with a backslash once taken
    int32_t m_format;
    std::vector<ExportSymbolInfo> m_symbols;  // master order
    char m_masterPath[EXPORT_PATH_SIZE];   // folder + MASTER or nvxexp.mas
    char m_emasterPath[EXPORT_PATH_SIZE];
    char m_xmasterPath[EXPORT_PATH_SIZE];
    int32_t m_modified;
    double m_startDate;                    // OLE date
    int16_t m_interval;

private:
    // One listing of a MetaStock folder when it is opened: its data files are then opened by
    // the names the folder holds.
    void ListDataFilesOfFolder() const;
    int LoadAsciiMaster();
    int SaveAsciiMaster();
    int CreateAsciiMaster();

    std::string m_lastError;
    std::vector<std::string> m_mastersLeftOld;
    bool m_masterRefused;
};

// Whether a daily update must leave the entry and its data file alone: an entry kept as it is
// (IsKeptAsIs), a weekly ('W') or monthly ('M') entry of a daily directory of any format (such a
// history must not take daily bars between its own), or an intraday ('I') entry of a daily
// MetaStock directory (its records carry a time field that daily bars do not fill).
bool DailyUpdateLeavesEntry(const ExportSymbolInfo& entry, int format);

// How messages name an entry among the entries of its symbol: "the weekly entry of ABC".
std::string EntryDescription(const ExportSymbolInfo& entry);

// Name of the ASCII directory master in an export folder.
#define ASCII_MASTER_NAME "nvxexp.mas"
