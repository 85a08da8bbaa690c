// Fixtures of the earlier edition's files, built byte by byte as the earlier edition wrote them:
// zelk.dat with its format, list, directory and symbol records, zelk.sdb with its four tables,
// and master.zel with its header and entries. Each builder can note where its records begin,
// so that tests can cut a file at every record boundary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Little-endian bytes, with marks at the record boundaries.
class Bytes
{
public:
    Bytes& I32(int32_t value);
    Bytes& I16(int16_t value);
    Bytes& U8(uint8_t value);
    // A counted text: its length, then its bytes without terminator.
    Bytes& Counted(const std::string& text);
    // A counted text that announces `length` but carries `text` (to script damage).
    Bytes& CountedAnnouncing(int32_t length, const std::string& text);
    // The text in a zero-filled field of `width` bytes (cut to the width: no terminator then).
    Bytes& Field(const std::string& text, size_t width);
    Bytes& Raw(const std::string& bytes);
    Bytes& Zeros(size_t count);
    Bytes& Mark();

    const std::string& Data() const { return m_data; }
    const std::vector<size_t>& Marks() const { return m_marks; }

private:
    std::string m_data;
    std::vector<size_t> m_marks;
};

// ---- zelk.dat ----

struct DatSymbol
{
    std::string firstText = "SYM";
    std::string secondText = "Symbol text";
    uint8_t byteValue = 1;
    int32_t values[3] = {1, 2, 3};
};

struct DatDirectory
{
    std::string path;
    std::vector<DatSymbol> symbols;
    int32_t values[2] = {7, 8};
};

struct DatList
{
    std::string name;
    std::vector<DatDirectory> directories;
    int32_t value = 9;
};

struct DatFormat
{
    uint8_t format = 5;
    std::vector<DatList> lists;
    std::vector<DatDirectory> directories;
    std::string firstText = "FMT";
    std::string secondText = "Format description";
    int32_t firstInteger = 11, secondInteger = 22, thirdInteger = 33;
    uint8_t fourBytes[4] = {1, 2, 3, 4};
};

// Appends one record of each kind as zelk.dat holds it; every record is marked where it begins.
void AppendDatSymbol(Bytes& out, const DatSymbol& symbol);
void AppendDatDirectory(Bytes& out, const DatDirectory& directory);
void AppendDatList(Bytes& out, const DatList& list);
void AppendDatFormat(Bytes& out, const DatFormat& format);
// The whole file: 290 bytes of header, a value, the count and the format records.
Bytes BuildZelkDat(const std::vector<DatFormat>& formats);

// ---- zelk.sdb ----

struct SdbSymbol
{
    int32_t sinCode;
    std::string symbol;   // put into the 76-byte field (cut to it: no terminator then)
};

struct SdbTables
{
    // Counts and capacities as the header states them; -1 for the count: the records given.
    int32_t count[4] = {-1, -1, -1, -1};
    int32_t capacity[4] = {-1, -1, -1, -1};   // -1: the count (or the records) again
    int opaqueRecords[3] = {2, 0, 1};         // records of tables 1, 2 and 4 (filled with 0x5A)
    std::vector<SdbSymbol> symbols;           // table 3, in file order
};

Bytes BuildZelkSdb(const SdbTables& tables);

// ---- master.zel ----

struct MasterEntry
{
    std::string symbol;          // into the 9-byte field (all 9 bytes: no terminator)
    std::string name;            // into the 41-byte field
    char period = 'D';
    int16_t interval = 0;
    int32_t firstDate = 0;
    int32_t timeOfDay = 0;
    int32_t lastDate = 0;
    int32_t importValue = 0;
};

// The header (bytes 0 and 1 `mark`, byte 30 the format) and the entries.
Bytes BuildMasterZel(int format, const std::vector<MasterEntry>& entries, uint8_t mark = 20);

// Writes the bytes to the file (replacing it).
void WriteBytes(const std::string& path, const Bytes& bytes);
