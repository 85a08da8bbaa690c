// COldMasterReader: the symbol list of one earlier-edition directory. Its master.zel holds a
// 91-byte header (bytes 0 and 1 both 20, byte 30 the directory's format code) and then 91-byte
// entries to the end of the file; a directory of format 17 has no master and its *.ASC files
// stand for the list. Read only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NVXZenbar/store/ExportSymbolInfo.h"

constexpr size_t OLD_MASTER_RECORD_SIZE = 91;
constexpr size_t OLD_MASTER_SYMBOL_SIZE = 9;
constexpr size_t OLD_MASTER_NAME_SIZE = 41;
constexpr size_t OLD_PATH_SIZE = 260;

#pragma pack(push, 1)
struct bzkMasterAsciiEntry
{
    char symbol[OLD_MASTER_SYMBOL_SIZE];   // 0: NUL-terminated, at most 8 characters
    char name[OLD_MASTER_NAME_SIZE];       // 9: NUL-terminated unless it fills the field
    char period;                           // 50: 'I' intraday, 'M' monthly, 'W' weekly, else daily
    int16_t interval;                      // 51
    int32_t firstDate;                     // 53: decimal-coded; 0 = none
    int32_t timeOfDay;                     // 57: hour * 10000 + minute * 100 + second
    int32_t lastDate;                      // 61: decimal-coded; 0 = none
    int32_t unused65;                      // 65
    int32_t importValue;                   // 69: carried into ExportSymbolInfo
    uint8_t unused73[18];                  // 73
};
#pragma pack(pop)
static_assert(sizeof(bzkMasterAsciiEntry) == OLD_MASTER_RECORD_SIZE, "a master.zel entry is 91 bytes");

constexpr uint8_t OLD_MASTER_MARK = 20;
constexpr size_t OLD_MASTER_FORMAT_OFFSET = 30;

class COldMasterReader
{
public:
    // Takes the directory (a backslash added when it has none) and reads its entries at once.
    COldMasterReader(const char* directory, int format);

    // The entries in file order (for format 17: in the order of the listing).
    const std::vector<bzkMasterAsciiEntry>& Entries() const { return m_entries; }
    // Entries left out because their symbol text does not fit the 8 characters of a symbol
    // (a master entry without its terminator, a longer *.ASC title), as their texts.
    const std::vector<std::string>& Skipped() const { return m_skipped; }
    // True when the folder with "master.zel" (or "*.ASC") does not fit 260 bytes: nothing is
    // read then, since a cut path would name another file.
    bool PathRefused() const { return m_pathRefused; }

    char m_masterPath[OLD_PATH_SIZE];
    char m_directory[OLD_PATH_SIZE];       // ends with a backslash
    uint8_t m_format;

private:
    void Read();
    void ReadAscTitles();
    void ReadMaster();

    std::vector<bzkMasterAsciiEntry> m_entries;
    std::vector<std::string> m_skipped;
    bool m_pathRefused;
};

// The earlier entry as a symbol of an export directory: texts, period, interval, the first and
// last date with the entry's time of day as OLE dates (0 when none or not a valid date and
// time), and the value at byte 69. The instrument id stays 0.
ExportSymbolInfo MakeSymbolInfoFromMasterEntry(bzkMasterAsciiEntry entry);

// A decimal-coded date (year part * 10000 + month * 100 + day; year parts 0..49 mean 2000..2049,
// 50..150 mean 1950..2050, 1970..2037 stand for themselves) and time of day as an OLE date;
// 0.0 when they form no valid date and time.
double DecimalDateToOleDate(int32_t date, int32_t timeOfDay);
