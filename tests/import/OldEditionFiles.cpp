/*
 * Builds byte images of the earlier edition's zelk.dat, zelk.sdb and master.zel for import tests,
 * with every integer written little-endian. The Append and Build functions chain Bytes calls, and
 * each record calls Mark before its first byte, so Marks() lists the offset where every record
 * starts. AppendDatFormat nests lists, then directories, then symbols, each preceded by its own
 * count. BuildZelkSdb writes the whole header of counts and capacities before any table data.
 */
#include "import/OldEditionFiles.h"

#include "support/TestFolder.h"

Bytes& Bytes::I32(int32_t value)
{
    // Converting to unsigned keeps the shifts defined for negative values, so -1 becomes FF FF FF
    // FF.
    uint32_t v = (uint32_t)value;
    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        m_data.push_back((char)((v >> (8 * i)) & 0xFF));
    return *this;
}

Bytes& Bytes::I16(int16_t value)
{
    uint16_t v = (uint16_t)value;
    m_data.push_back((char)(v & 0xFF));
    m_data.push_back((char)(v >> 8));
    return *this;
}

Bytes& Bytes::U8(uint8_t value)
{
    m_data.push_back((char)value);
    return *this;
}

Bytes& Bytes::Counted(const std::string& text)
{
    return CountedAnnouncing((int32_t)text.size(), text);
}

Bytes& Bytes::CountedAnnouncing(int32_t length, const std::string& text)
{
    // The length goes first and is never checked against the text. Announcing 10 over "abc"
    // therefore makes a reader take 7 more bytes from whatever follows.
    I32(length);
    m_data += text;
    return *this;
}

Bytes& Bytes::Field(const std::string& text, size_t width)
{
    // Cut first, then zero-pad. "ABCDEFGHIJ" in a 9-byte field gives 9 bytes with no zero, while
    // "AB" gives AB followed by 7 zeros.
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    m_data += field;
    return *this;
}

Bytes& Bytes::Raw(const std::string& bytes)
{
    m_data += bytes;
    return *this;
}

Bytes& Bytes::Zeros(size_t count)
{
    m_data.append(count, '\0');
    return *this;
}

Bytes& Bytes::Mark()
{
    // Records the offset before the record's first byte, so cutting the data there leaves only
    // whole records.
    m_marks.push_back(m_data.size());
    return *this;
}

void AppendDatSymbol(Bytes& out, const DatSymbol& symbol)
{
    // The file order is fixed here: both texts, the byte, then the three values.
    out.Mark().Counted(symbol.firstText).Counted(symbol.secondText).U8(symbol.byteValue);
    for (int32_t value : symbol.values)
        out.I32(value);
}

void AppendDatDirectory(Bytes& out, const DatDirectory& directory)
{
    out.Mark().Counted(directory.path).I32(directory.values[0]).I32(directory.values[1]);
    out.I32((int32_t)directory.symbols.size());
    for (const DatSymbol& symbol : directory.symbols)
        AppendDatSymbol(out, symbol);
}

void AppendDatList(Bytes& out, const DatList& list)
{
    out.Mark().Counted(list.name).I32(list.value).I32((int32_t)list.directories.size());
    for (const DatDirectory& directory : list.directories)
        AppendDatDirectory(out, directory);
}

void AppendDatFormat(Bytes& out, const DatFormat& format)
{
    out.Mark().Counted(format.firstText).Counted(format.secondText).U8(format.format).I32(format.firstInteger);
    for (uint8_t b : format.fourBytes)
        out.U8(b);
    out.I32(format.thirdInteger).I32((int32_t)format.lists.size());
    for (const DatList& list : format.lists)
        AppendDatList(out, list);
    // The second integer sits between the lists and the directories, out of declaration order.
    out.I32(format.secondInteger).I32((int32_t)format.directories.size());
    for (const DatDirectory& directory : format.directories)
        AppendDatDirectory(out, directory);
}

Bytes BuildZelkDat(const std::vector<DatFormat>& formats)
{
    Bytes out;
    // 290 filler bytes, a fixed value, then the number of formats.
    out.Raw(std::string(290, 'H')).I32(0x1234).I32((int32_t)formats.size());
    for (const DatFormat& format : formats)
        AppendDatFormat(out, format);
    return out;
}

Bytes BuildZelkSdb(const SdbTables& tables)
{
    // Bytes per record of each table. Table 3 is written field by field instead, as 4 + 76 + 5*4 =
    // 100 bytes.
    static const size_t kSizes[4] = {74, 74, 100, 87};
    int32_t records[4] = {tables.opaqueRecords[0], tables.opaqueRecords[1], (int32_t)tables.symbols.size(),
                          tables.opaqueRecords[2]};
    Bytes out;
    out.I32(0x5DB);
    for (int i = 0; i < 4; ++i)
    {
        // -1 takes the records actually written, and any other value lets the header disagree with
        // them.
        int32_t count = tables.count[i] == -1 ? records[i] : tables.count[i];
        // With capacity -1 it is the larger of count and records: a count of 5 over 2 records
        // gives 5.
        int32_t capacity = tables.capacity[i] == -1 ? (count > records[i] ? count : records[i]) : tables.capacity[i];
        out.I32(count).I32(capacity);
    }
    for (int i = 0; i < 4; ++i)
    {
        // Each table is marked even when it is empty, so two marks can share an offset.
        out.Mark();
        if (i == 2)
        {
            for (const SdbSymbol& symbol : tables.symbols)
            {
                out.I32(symbol.sinCode).Field(symbol.symbol, 76);
                for (int k = 0; k < 5; ++k)
                    out.I32(k);
            }
        }
        else
        {
            // With the defaults, table 1 is 74 * 2 = 148 filler bytes and table 2 is empty.
            out.Raw(std::string(kSizes[i] * (size_t)records[i], '\x5A'));
        }
    }
    return out;
}

Bytes BuildMasterZel(int format, const std::vector<MasterEntry>& entries, uint8_t mark)
{
    Bytes out;
    // 91 zero bytes, the same size as one entry record.
    std::string header(91, '\0');
    header[0] = (char)mark;
    header[1] = (char)mark;
    header[30] = (char)format;
    out.Raw(header);
    for (const MasterEntry& entry : entries)
    {
        // One entry is 9 + 41 + 1 + 2 + 5*4 + 18 = 91 bytes.
        out.Mark().Field(entry.symbol, 9).Field(entry.name, 41).U8((uint8_t)entry.period).I16(entry.interval);
        out.I32(entry.firstDate).I32(entry.timeOfDay).I32(entry.lastDate).I32(0x65).I32(entry.importValue);
        out.Raw(std::string(18, '\x73'));
    }
    return out;
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    WriteFileBytes(path, bytes.Data());
}
