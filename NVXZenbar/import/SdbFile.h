// CSdbFile: zelk.sdb, the earlier edition's symbol database, in memory. Of its four tables only
// table 3 is used: it maps a symbol text to the data server's numeric instrument code (the
// SInCode). The file holds a 32-bit value that is not used, count and capacity of the four
// tables, then the records of tables 1 to 4 back to back (74, 74, 100 and 87 bytes each).
#pragma once

#include "NVXZenbar/import/OldFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t SDB_SYMBOL_TEXT_SIZE = 76;

#pragma pack(push, 1)
struct SdbSymbolRecord
{
    int32_t sinCode;                        // below 1: the symbol has none
    char symbol[SDB_SYMBOL_TEXT_SIZE];      // NUL-terminated, unless it fills the field
    int32_t unused[5];
};
#pragma pack(pop)
static_assert(sizeof(SdbSymbolRecord) == 100, "a table 3 record of zelk.sdb is 100 bytes");

constexpr int SDB_TABLE_COUNT = 4;
// Record sizes of tables 1 to 4.
extern const int32_t g_SdbRecordSizes[SDB_TABLE_COUNT];

class CSdbFile
{
public:
    CSdbFile();
    CSdbFile(const CSdbFile&) = delete;
    CSdbFile& operator=(const CSdbFile&) = delete;

    // Reads a whole zelk.sdb from the start of the open file and sorts table 3; false at a
    // short read, for a count above its table's capacity, and for a count whose records the
    // rest of the file cannot hold. A count of 0 or below is an empty table.
    bool Read(COldFile& file);

    // Looks the text up in table 3 (case-sensitive); copies the record and returns its index
    // in the sorted table, or -1.
    int FindEntry(const char* symbol, SdbSymbolRecord& record) const;

    int32_t Count(int table) const { return m_count[table]; }        // table 0..3
    int32_t Capacity(int table) const { return m_capacity[table]; }
    const std::vector<SdbSymbolRecord>& Symbols() const { return m_symbols; }

private:
    int32_t m_unused;
    int32_t m_count[SDB_TABLE_COUNT];
    int32_t m_capacity[SDB_TABLE_COUNT];
    // Tables 1, 2 and 4 as opaque records; table 3 as symbol records. Each buffer holds the
    // records the file has, not the capacity it names, which no file needs to justify.
    std::vector<unsigned char> m_opaque[SDB_TABLE_COUNT];
    std::vector<SdbSymbolRecord> m_symbols;
};

// The order of table 3: the symbol texts byte by byte as unsigned values, each ending at its
// NUL or at the end of its field; a text that begins another sorts first.
int CompareSdbEntries(const SdbSymbolRecord& a, const SdbSymbolRecord& b);
