// CExportDataFile: the price data file of one symbol while it is loaded, merged and saved.
// MetaStock formats: f<file number>.DAT (numbers up to 255) or .MWD, MBF records; ASCII
// formats: <symbol>.prn, format 17 <symbol>.asc, one line per bar (see AsciiFormat.h).
//
// A data file that exists but cannot be read (locked, damaged, shorter than its header record,
// a line that does not parse, a field count whose fields are unknown) makes LoadBars fail with
// LoadStatus() == DATAFILE_UNREADABLE; the object then refuses to save over that file, so a
// failed load never turns into an empty or partial history written over the stored one. Saves
// write the whole file aside and then replace the old one, so a failed save leaves the
// previous file intact; a save that is not forced and would give the file the bytes it holds
// leaves it untouched, its time included.
//
// A save changes only what it must: every bar that is still as it was read (not marked
// changed, same values) is written back with the very bytes of its record or line, and parts
// of the file that hold no bar are kept where they were: the first line of an ASCII file when
// it does not read as a bar (a column header, written back as the first line), blank lines,
// and MetaStock records whose date or time does not decode. A record written for a changed
// bar keeps the fields the bar does not carry (open interest). A bar that the file's layout
// cannot hold is never dropped: the save is refused and the file left as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/MetaStockDataRecord.h"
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
    // make an unsafe file name (filelib::IsSafeFileTitle: path separators, "..", device names),
    // a MetaStock entry has no file number, or the path is too long; for a format without data
    // files it returns false and keeps the previous name.
    bool MakeFileName(const char* folder, const ExportSymbolInfo* entry, int format);
    // Takes the folder (backslash added), copies the entry, makes the file name and reads the
    // file into the bars. FALSE for a missing file (bars left as they were), a format without
    // reader, or an unreadable file (see LoadStatus and LastError).
    int LoadBars(const char* folder, const ExportSymbolInfo* entry, int format);
    // A listing of the folder found no file at `path`: the next load of that very file takes
    // it as missing without looking the name up, and its save makes the file only if nobody
    // made one in the meantime.
    void NoteListedMissing(const std::string& path) { m_listedMissingName = path; }
    // Format 17 only: the first and the last line of the .asc file as two bars (one line gives
    // the same bar twice). FALSE when the file does not open or has no line.
    int ReadAscFirstLast(const char* folder, const ExportSymbolInfo* entry);
    // Folds received bars into the stored bars (see BarMerge.h).
    void MergeBars(PeriodeArray* received);
    // Writes the bars to the file (format 4 and the ASCII formats). MetaStock files are written
    // only when `force` is set or a bar is marked changed; without `force`, a file that holds
    // the very bytes the save would write is not written again. Returns 1 when the file holds the
    // bars afterwards (also when nothing needed writing), 0 when nothing was written (error in
    // LastError): an unreadable file, a field count whose fields are unknown, 65535 records or
    // more in a MetaStock file, the file of an entry kept as it is (IsKeptAsIs), a bar dated
    // outside the years the format reads back (MetaStock 1900..2099, two-digit years
    // 1950..2049, four-digit years from 1900 on) or with a time the file cannot hold, a format
    // whose lines carry no date (13, 14: they could not be read back), a failed write.
    int SaveBars(int force);
    // Whether the price fix-ups (FixBarPrices) apply to the bars read from the file and to the
    // bars written to a MetaStock file; on by default. Off, the bars hold the prices as the
    // file stores them (a 0.0 open stays 0.0), as a copy of the file into another one needs.
    void SetPriceFixUps(bool on) { m_fixPrices = on; }
    // The copy of a symbol's history: this file (loaded, or missing) takes the bars of `source`.
    // Into a file of the same layout (the same ASCII format, or MetaStock records of the same
    // fields) the source's bytes are written as they are; into another layout its bars are
    // written as the source was loaded (with or without the fix-ups). Returns and refuses as a
    // forced SaveBars does.
    int SaveAsCopyOf(const CExportDataFile& source);
    // OLE date and time of the last bar; 0.0 without bars.
    double LastBarDate() const;
    // Deletes the data file; 1 when deleted, 0 when it was not (missing, access denied, a
    // format without data files, the file of an entry kept as it is).
    int DeleteDataFile();

    DataFileLoadStatus LoadStatus() const { return m_loadStatus; }
    // Parts of the loaded file that hold no bar and that saves keep (see above).
    size_t KeptPartCount() const { return m_kept.size(); }
    const std::string& LastError() const { return m_lastError; }

    char m_directory[260];        // folder, ending with a backslash
    char m_fileName[260];         // full path of the data file
    PeriodeArray m_bars;          // ascending by (day, time)
    int32_t m_format;             // FORMAT_NONE until a file name is made
    ExportSymbolInfo m_symbolInfo;

private:
    // A part of the loaded file that holds no bar: MetaStock record index or ASCII byte offset,
    // and whether it goes before everything else (an ASCII file's first line).
    struct KeptPart {
        int64_t position;
        bool leading;
        std::string bytes;
    };

    bool TakeFolder(const char* folder);
    // MetaStock: the name under which the folder held the data file at `path` when its
    // directory was opened (see ExportDataFileNames.h), in place of the store's own name.
    void UseHeldDataFileName(char* path, size_t size) const;
    // For a held name that is missing now: forgets it and takes the store's own name; true
    // when a file is there under that name.
    bool ForgetHeldDataFileName();
    int ReadMetaStock();
    int ReadAscii();
    int SaveMetaStock(int force);
    // Replaces the data file with the image; false with the reason in `error`.
    bool WriteImage(const void* data, size_t size, std::string& error);
    // Whether the file holds these bytes already: it was loaded with them and not written since.
    bool HoldsAlready(const void* data, size_t size) const;
    int SaveAscii(int force);
    void SetUnreadable(const std::string& why);
    void ForgetLoadedFile();
    // Whether the two files lay their bars out alike, so that one's bytes serve as the other's.
    bool SameLayoutAs(const CExportDataFile& other) const;
    // Whether the file about to be written is the one loaded, with the same layout, so that
    // its records and lines may be copied.
    bool WritesLoadedFile() const;
    // The bar as loaded from the ASCII line at that offset, or null; `cursor` is where the
    // previous one was found plus one (the next one is looked for there first).
    const PERIODE* LoadedBarAt(int32_t lineOffset, size_t& cursor) const;
    // The bar as loaded from the MetaStock record of that index; false when the record is not
    // in the loaded file or holds no bar.
    bool LoadedMetaStockBar(int32_t lineOffset, const MetaStockLayout& layout, PERIODE& bar) const;

    DataFileLoadStatus m_loadStatus;
    std::string m_lastError;
    std::string m_original;        // the file's bytes as loaded
    PeriodeArray m_loaded;         // ASCII: the bars as read, ascending by line offset
    std::vector<KeptPart> m_kept;  // ascending by position
    std::string m_loadedFileName;
    std::string m_seenMissingName;   // the name the last load found no file under
    std::string m_listedMissingName;   // see NoteListedMissing
    int32_t m_loadedFormat;
    int32_t m_loadedFieldCount;
    int32_t m_loadedPeriod;
    bool m_writtenSinceLoad;       // a save replaced the file since it was loaded
    bool m_fixPrices;
};

// A missing (0.0) high, low or open takes the close; received daily bars get only this.
void FillMissingPrices(PERIODE& bar);

// Applies the price fix-ups of stored bars (FillMissingPrices, then low and high put in
// order and the open kept inside low..high).
void FixBarPrices(PERIODE& bar);
