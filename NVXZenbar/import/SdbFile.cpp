/*
 * Loads zelk.sdb's four tables into memory and keeps table 3 sorted so that FindEntry can search
 * it by halving. CompareBounded gives the sort and the search the same order. Read must run before
 * FindEntry, and a second Read replaces everything read before.
 */
#include "NVXZenbar/import/SdbFile.h"

#include <algorithm>
#include <cstring>

const int32_t g_SdbRecordSizes[SDB_TABLE_COUNT] = {74, 74, 100, 87};

namespace {

// Index of table 3 in the zero-based arrays.
const int kSymbolTable = 2;

// Compares two texts of which neither need be terminated inside its length.
int CompareBounded(const char* a, size_t maxA, const char* b, size_t maxB)
{
    size_t lengthA = strnlen(a, maxA);
    size_t lengthB = strnlen(b, maxB);
    size_t common = lengthA < lengthB ? lengthA : lengthB;
    int order = std::memcmp(a, b, common);   // memcmp compares as unsigned char
    if (order != 0)
        return order < 0 ? -1 : 1;
    // Example: "AB" against "ABC" matches on the common 2 bytes, and the shorter text sorts first.
    if (lengthA == lengthB)
        return 0;
    return lengthA < lengthB ? -1 : 1;
}

}  // namespace

int CompareSdbEntries(const SdbSymbolRecord& a, const SdbSymbolRecord& b)
{
    return CompareBounded(a.symbol, sizeof(a.symbol), b.symbol, sizeof(b.symbol));
}

CSdbFile::CSdbFile() : m_unused(0)
{
    for (int i = 0; i < SDB_TABLE_COUNT; ++i)
        m_count[i] = m_capacity[i] = 0;
}

bool CSdbFile::Read(COldFile& file)
{
    for (auto& buffer : m_opaque)
        buffer.clear();
    m_symbols.clear();
    // The header is one unused value and then the count and capacity of each table in turn: nine
    // 32-bit values.
    if (!file.ReadInt32(m_unused))
        return false;
    for (int i = 0; i < SDB_TABLE_COUNT; ++i)
        if (!file.ReadInt32(m_count[i]) || !file.ReadInt32(m_capacity[i]))
            return false;

    for (int i = 0; i < SDB_TABLE_COUNT; ++i)
    {
        // A table cannot hold more records than it has room for.
        if (m_count[i] > 0 && m_count[i] > m_capacity[i])
            return false;
        int32_t records = 0;
        if (!CheckRecordCount(file, m_count[i], g_SdbRecordSizes[i], records))
            return false;
        // The count kept is the one CheckRecordCount returned, so Count reports what was read.
        m_count[i] = records;
        if (records == 0)
            continue;
        size_t bytes = (size_t)records * (size_t)g_SdbRecordSizes[i];
        bool read = false;
        if (i == kSymbolTable)
        {
            m_symbols.resize((size_t)records);
            read = file.Read(m_symbols.data(), bytes);
        }
        else
        {
            m_opaque[i].resize(bytes);
            read = file.Read(m_opaque[i].data(), bytes);
        }
        if (!read)
            return false;
    }

    // FindEntry depends on this sort, which runs only after every table was read.
    std::sort(m_symbols.begin(), m_symbols.end(), [](const SdbSymbolRecord& a, const SdbSymbolRecord& b) {
        return CompareSdbEntries(a, b) < 0;
    });
    return true;
}

int CSdbFile::FindEntry(const char* symbol, SdbSymbolRecord& record) const
{
    if (!symbol)
        return -1;
    size_t keyLength = std::strlen(symbol);
    int low = 0;
    // An empty table gives high -1, so the loop does not run and -1 is returned.
    int high = (int)m_symbols.size() - 1;
    while (low <= high)
    {
        int middle = low + (high - low) / 2;
        const SdbSymbolRecord& candidate = m_symbols[(size_t)middle];
        // The key is bounded by its own length, so a key longer than any field simply finds
        // nothing.
        int order = CompareBounded(candidate.symbol, sizeof(candidate.symbol), symbol, keyLength);
        if (order < 0)
            low = middle + 1;
        else if (order > 0)
            high = middle - 1;
        else
        {
            record = candidate;
            return middle;
        }
    }
    return -1;
}
