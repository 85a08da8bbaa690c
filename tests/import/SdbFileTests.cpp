// zelk.sdb: table 3 sorted and searched by its symbol texts (byte order, case-sensitive,
// bounded by the field), counts against capacities and the file's size, and a file cut short.
#include "import/OldEditionFiles.h"

#include "NVXZenbar/import/SdbFile.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class SdbFileTest : public ::testing::Test
{
protected:
    // Writes the bytes as zelk.sdb in the fixture's folder and reads them through COldFile. A file
    // that fails to open also returns false, so a case cannot tell an open failure from a read
    // failure.
    bool Read(const std::string& bytes, CSdbFile& sdb)
    {
        std::string path = m_folder.File("zelk.sdb");
        WriteFileBytes(path, bytes);
        COldFile file;
        if (!file.Open(path.c_str()))
            return false;
        return sdb.Read(file);
    }

    // One temporary folder per test; each Read overwrites the same file in it.
    TestFolder m_folder{"zelk-sdb-"};
};

// Eight table-3 records, deliberately out of order. They mix letter case, a text with its
// continuations ("AB", "ABC"), a zero code and the byte 0xE4, so the sort must compare unsigned
// bytes.
SdbTables SampleTables()
{
    SdbTables tables;
    tables.symbols = {
        {500003, "GAMMA"}, {500001, "ALPHA"}, {500007, "abc"}, {500002, "AB"},
        {500004, "ABC"},   {0, "NOCODE"},     {500005, "Z\xE4"}, {500006, "Zz"},
    };
    return tables;
}

}  // namespace

TEST_F(SdbFileTest, Table3IsSortedAndEverySymbolIsFound)
{
    CSdbFile sdb;
    ASSERT_TRUE(Read(BuildZelkSdb(SampleTables()).Data(), sdb));
    // Count takes a zero-based index, so Count(2) is table 3 with its eight records; the counts of
    // the other tables are the builder's for SampleTables.
    EXPECT_EQ(sdb.Count(0), 2);
    EXPECT_EQ(sdb.Count(1), 0);
    EXPECT_EQ(sdb.Count(2), 8);
    EXPECT_EQ(sdb.Count(3), 1);

    // Byte order as unsigned values: upper case before lower case, a text before its
    // continuations, and 0xE4 after every ASCII letter.
    std::vector<std::string> order;
    for (const SdbSymbolRecord& record : sdb.Symbols())
        order.push_back(record.symbol);
    EXPECT_EQ(order, (std::vector<std::string>{"AB", "ABC", "ALPHA", "GAMMA", "NOCODE", "Zz", "Z\xE4", "abc"}));

    for (size_t i = 0; i < order.size(); ++i)
    {
        SCOPED_TRACE(order[i]);
        SdbSymbolRecord record = {};
        // FindEntry returns the record's index in the sorted table and copies the record out.
        EXPECT_EQ(sdb.FindEntry(order[i].c_str(), record), (int)i);
        EXPECT_STREQ(record.symbol, order[i].c_str());
    }
    SdbSymbolRecord record = {};
    ASSERT_GE(sdb.FindEntry("ALPHA", record), 0);
    EXPECT_EQ(record.sinCode, 500001);
    // The whole record is copied out, including the bytes the builder puts in its unused field.
    EXPECT_EQ(record.unused[4], 4);
}

TEST_F(SdbFileTest, LookupIsCaseSensitiveAndExact)
{
    CSdbFile sdb;
    ASSERT_TRUE(Read(BuildZelkSdb(SampleTables()).Data(), sdb));
    // Each missing text differs from a stored one by letter case, is a prefix of one, extends one,
    // is empty, or differs after the first letter ("ZZ" against "Zz").
    for (const char* missing : {"Abc", "alpha", "ALPH", "ALPHAS", "", "A", "ZZ"})
    {
        SCOPED_TRACE(missing);
        SdbSymbolRecord record = {};
        // A marker value that shows a failed lookup does not write to the record.
        record.sinCode = 77;
        EXPECT_EQ(sdb.FindEntry(missing, record), -1);
        EXPECT_EQ(record.sinCode, 77);   // the caller's record is left alone
    }
    SdbSymbolRecord record = {};
    ASSERT_GE(sdb.FindEntry("abc", record), 0);
    EXPECT_EQ(record.sinCode, 500007);
}

TEST_F(SdbFileTest, EmptyTable3FindsNothing)
{
    SdbTables tables;
    CSdbFile sdb;
    ASSERT_TRUE(Read(BuildZelkSdb(tables).Data(), sdb));
    SdbSymbolRecord record = {};
    EXPECT_EQ(sdb.FindEntry("ALPHA", record), -1);
    EXPECT_EQ(sdb.FindEntry("", record), -1);
}

TEST_F(SdbFileTest, SymbolTextFillingItsWholeFieldIsComparedWithinTheField)
{
    // 76 characters fill the symbol field with no terminator.
    std::string full(76, 'K');
    SdbTables tables;
    tables.symbols = {{1, full}, {2, "K"}, {3, "L"}};
    CSdbFile sdb;
    ASSERT_TRUE(Read(BuildZelkSdb(tables).Data(), sdb));
    SdbSymbolRecord record = {};
    // Sorted, "K" comes first, the 76 K's follow as its continuation, and "L" comes last, giving
    // indices 0, 1 and 2.
    EXPECT_EQ(sdb.FindEntry(full.c_str(), record), 1);
    EXPECT_EQ(record.sinCode, 1);
    // The field's bytes are the whole text: one more character is another text.
    EXPECT_EQ(sdb.FindEntry((full + "K").c_str(), record), -1);
    EXPECT_EQ(sdb.FindEntry("L", record), 2);
}

TEST_F(SdbFileTest, CountsAreHeldAgainstCapacityAndFileSize)
{
    struct Case
    {
        const char* name;
        int table;
        int32_t count;
        int32_t capacity;
        bool read;
        int32_t countAfter;
    };
    // A read fails when a count is above its table's capacity or above the records the file holds.
    // A negative count reads as an empty table, and a capacity far above the count is accepted.
    // INT_MIN and INT_MAX put the checks at the limits of int32.
    const Case cases[] = {
        {"count equal to capacity", 2, -1, 8, true, 8},
        {"capacity far above the count", 2, -1, INT_MAX, true, 8},
        {"count above capacity (table 3)", 2, 8, 7, false, 0},
        {"count above capacity (table 1)", 0, 2, 1, false, 0},
        {"count above capacity (table 4)", 3, 1, 0, false, 0},
        {"negative count: empty table", 1, -5, 0, true, 0},
        {"negative count and capacity", 1, INT_MIN, INT_MIN, true, 0},
        {"count above the file's records", 2, 9, 9, false, 0},
        {"count far above the file", 2, INT_MAX, INT_MAX, false, 0},
        {"table 1 count far above the file", 0, 30000000, INT_MAX, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SdbTables tables = SampleTables();
        // Only the chosen table's count and capacity change; the other tables keep SampleTables'
        // values.
        tables.count[c.table] = c.count;
        tables.capacity[c.table] = c.capacity;
        CSdbFile sdb;
        EXPECT_EQ(Read(BuildZelkSdb(tables).Data(), sdb), c.read);
        if (c.read)
        {
            EXPECT_EQ(sdb.Count(c.table), c.countAfter);
        }
    }
}

TEST_F(SdbFileTest, FileCutShortFails)
{
    // Marks() are offsets that the builder recorded while writing the file; the cuts land one byte
    // before and one byte after each of them.
    Bytes whole = BuildZelkSdb(SampleTables());
    // Fixed cuts at the very start and inside the opening bytes of the file.
    std::vector<size_t> cuts = {0, 3, 4, 20, 35};
    for (size_t mark : whole.Marks())
    {
        if (mark > 36)
            cuts.push_back(mark - 1);   // the table before ends one byte short
        cuts.push_back(mark + 1);
    }
    // Missing only the last byte still fails, so the final record must be read whole.
    cuts.push_back(whole.Data().size() - 1);
    for (size_t cut : cuts)
    {
        SCOPED_TRACE(cut);
        CSdbFile sdb;
        EXPECT_FALSE(Read(whole.Data().substr(0, cut), sdb));
    }
}
