// CExportDataFile: the price data file of one symbol while it is loaded, merged and saved.
// MetaStock formats: f<file number>.DAT (numbers up to 255) or .MWD, MBF records; ASCII
// formats: <symbol>.prn, format 17 <symbol>.asc, one line per bar (see AsciiFormat.h).
//
// A data file that exists but cannot be read (locked, damaged, a line that does not parse, a
// field count outside 5..8) makes LoadBars fail with LoadStatus() == DATAFILE_UNREADABLE; the
// object then refuses to save over that file, so a failed load never turns into an empty or
// partial history written over the stored one. Saves write the whole file aside and then
// replace the old one, so a failed save leaves the previous file intact.
#pragma once

#include <cstdint>
#include <string>

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/Periode.h"

enum DataFileLoadStatus {
    DATAFILE_NOT_LOADED = 0,  // no load tried yet
    DATAFILE_LOADED = 1,      // read whole
    DATAFILE_MISSING = 2,     // no file yet: a save creates it
    DATAFILE_UNREADABLE = 3,  // exists but cannot be read: saves are refused
};

class CExportDataFile
{
public:
    CExportDataFile();
    ~CExportDataFile();

    // Sets the format and builds the file name from the folder (used as given, ending with a
    // backslash) and the entry. Returns false, with an empty file name, when the symbol would
    // make an unsafe file name (path separators, "..", device names, characters Windows forbids),
    // a MetaStock entry has no file number, or the path is too long; for a format without data
    // files it returns false and keeps the previous name.
    bool MakeFileName(const char* folder, const ExportSymbolInfo* entry, int format);
    // Takes the folder (backslash added), copies the entry, makes the file name and reads the
    // file into the bars. FALSE for a missing file (bars left as they were), a format without
    // reader, or an unreadable file (see LoadStatus and LastError).
    int LoadBars(const char* folder, const ExportSymbolInfo* entry, int format);
    // Format 17 only: the first and the last line of the .asc file as two bars (one line gives
    // the same bar twice). FALSE when the file does not open or has no line.
    int ReadAscFirstLast(const char* folder, const ExportSymbolInfo* entry);
    // Folds received bars into the stored bars (see BarMerge.h).
    void MergeBars(PeriodeArray* received);
    // Writes the bars to the file (format 4 and the ASCII formats). MetaStock files are written
    // only when `force` is set or a bar is marked changed. Bars dated outside the years the
    // format can read back (1970..2037; 1950..2049 for two-digit years) are left out, and
    // LastError names how many. Returns 1 when the file holds the bars afterwards (also when
    // nothing needed writing), 0 when nothing was written (error in LastError): an unreadable
    // file, a field count outside 5..8, 65535 bars or more in a MetaStock file, a failed write.
    int SaveBars(int force);
    // OLE date and time of the last bar; 0.0 without bars.
    double LastBarDate() const;
    // Deletes the data file; 1 when deleted, 0 when it was not (missing, access denied, a
    // format without data files).
    int DeleteDataFile();

    DataFileLoadStatus LoadStatus() const { return m_loadStatus; }
    const std::string& LastError() const { return m_lastError; }

    char m_directory[260];        // folder, ending with a backslash
    char m_fileName[260];         // full path of the data file
    PeriodeArray m_bars;          // ascending by (day, time)
    int32_t m_format;             // FORMAT_NONE until a file name is made
    ExportSymbolInfo m_symbolInfo;

private:
    bool TakeFolder(const char* folder);
    int ReadMetaStock(const uint8_t* data, size_t size);
    int ReadAscii(const char* data, size_t size);
    int SaveMetaStock(int force);
    int SaveAscii();
    void SetUnreadable(const std::string& why);

    DataFileLoadStatus m_loadStatus;
    std::string m_lastError;
};

// Whether a symbol text can name a file in an export folder on its own: no path separators or
// other characters Windows forbids in names, not "." or "..", no device name (CON, NUL, COM1...).
bool IsSafeFileTitle(const char* symbol);

// A missing (0.0) high, low or open takes the close; received daily bars get only this.
void FillMissingPrices(PERIODE& bar);

// Applies the price fix-ups of stored bars (FillMissingPrices, then low and high put in
// order and the open kept inside low..high).
void FixBarPrices(PERIODE& bar);
