// master.zel and the *.ASC titles of format 17 as an earlier directory's symbol list, and the
// conversion of one entry into a symbol of an export directory (texts, period, dates).
#include "import/OldEditionFiles.h"

#include "NVXZenbar/import/OldMasterReader.h"
#include "NVXZenbar/store/OleDateTime.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

// Builds a master entry with only the symbol and the name set, so each case varies just those two
// texts while every other field keeps MasterEntry's defaults.
MasterEntry Entry(const std::string& symbol, const std::string& name = "Name")
{
    MasterEntry entry;
    entry.symbol = symbol;
    entry.name = name;
    return entry;
}

// Copies each entry's symbol out as a string, with strnlen bounding the copy at the field's size
// so a symbol field that holds no terminator still gives at most the field's bytes.
std::vector<std::string> Symbols(const COldMasterReader& reader)
{
    std::vector<std::string> symbols;
    for (const bzkMasterAsciiEntry& entry : reader.Entries())
        symbols.push_back(std::string(entry.symbol, strnlen(entry.symbol, sizeof(entry.symbol))));
    return symbols;
}

// Gives the OLE date value of a calendar time; the conversion of decimal dates is expected to
// produce exactly this value.
double Ole(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return COleDateTime(year, month, day, hour, minute, second).GetValue();
}

}  // namespace

TEST(OldMasterReaderTest, MasterFileGivesItsCompleteEntriesOnlyWhenItsHeaderMatches)
{
    std::vector<MasterEntry> three = {Entry("AAA"), Entry("BBB"), Entry("CCC")};
    // A format 5 master file holding three entries; the "header only" case cuts it at 91 bytes,
    // which is where the first entry begins.
    std::string whole = BuildMasterZel(5, three).Data();
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> symbols;
    };
    // A cut of one byte drops only the entry it falls in, and a byte past the last whole entry is
    // ignored. A header of 90 bytes, a header for format 9, or the header built without its marks
    // gives no entries at all.
    const Case cases[] = {
        {"three entries", whole, {"AAA", "BBB", "CCC"}},
        {"last entry cut short", whole.substr(0, whole.size() - 1), {"AAA", "BBB"}},
        {"one trailing byte", whole + "x", {"AAA", "BBB", "CCC"}},
        {"header only", whole.substr(0, 91), {}},
        {"header cut short", whole.substr(0, 90), {}},
        {"empty file", "", {}},
        {"header of another format", BuildMasterZel(9, three).Data(), {}},
        {"header without its marks", BuildMasterZel(5, three, 21).Data(), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no master file from the case before can be read.
        TestFolder folder("zelk-master-");
        WriteFileBytes(folder.File("master.zel"), c.bytes);
        // The reader is told format 5, so the case whose header says format 9 is a mismatch and
        // yields nothing.
        COldMasterReader reader(folder.Path().c_str(), 5);
        EXPECT_EQ(Symbols(reader), c.symbols);
        // None of these byte patterns counts as a refused path or as a named, skipped entry: a bad
        // file is simply empty.
        EXPECT_FALSE(reader.PathRefused());
        EXPECT_TRUE(reader.Skipped().empty());
    }
}

TEST(OldMasterReaderTest, FolderWithoutMasterHasNoEntries)
{
    TestFolder folder("zelk-master-");
    // A folder without master.zel is not a refused path either; the reader just has no entries.
    COldMasterReader reader(folder.Path().c_str(), 5);
    EXPECT_TRUE(reader.Entries().empty());
    EXPECT_FALSE(reader.PathRefused());
}

TEST(OldMasterReaderTest, DirectoryGetsItsBackslashAndPathsThatDoNotFitAreRefused)
{
    TestFolder folder("zelk-master-");
    WriteBytes(folder.File("master.zel"), BuildMasterZel(5, {Entry("AAA")}));
    // The folder's path ends in a backslash; taking it off shows that the reader puts it back.
    std::string bare = folder.Path().substr(0, folder.Path().size() - 1);
    COldMasterReader reader(bare.c_str(), 5);
    // The master path is the directory with its backslash followed by "master.zel".
    EXPECT_EQ(std::string(reader.m_directory), folder.Path());
    EXPECT_EQ(std::string(reader.m_masterPath), folder.File("master.zel"));
    EXPECT_EQ(Symbols(reader), std::vector<std::string>{"AAA"});

    // 249 characters and a backslash leave room for "master.zel" only without its NUL.
    for (size_t length : {249u, 250u, 258u, 259u, 300u})
    {
        SCOPED_TRACE(length);
        // "C:\\" is three characters, so length - 3 letters make a path of exactly `length`
        // characters.
        std::string longPath = "C:\\" + std::string(length - 3, 'p');
        COldMasterReader refused(longPath.c_str(), 5);
        EXPECT_TRUE(refused.PathRefused());
        EXPECT_TRUE(refused.Entries().empty());
    }
    // 3 + 245 = 248 characters; with the backslash and the 10 characters of "master.zel" that is
    // 259, which leaves one place for the NUL, so this path is accepted.
    COldMasterReader fits(("C:\\" + std::string(245, 'p')).c_str(), 5);
    EXPECT_FALSE(fits.PathRefused());
    // An empty directory text is refused as well, and not only one that is too long.
    COldMasterReader empty("", 5);
    EXPECT_TRUE(empty.PathRefused());
}

TEST(OldMasterReaderTest, EntryWhoseSymbolLacksItsTerminatorIsSkippedAndNamed)
{
    TestFolder folder("zelk-master-");
    // "NINECHARS" is one character longer than "EIGHTCHR", so only eight characters and a
    // terminator fit the symbol field. The 41 'n's fill the name field with no terminator.
    std::vector<MasterEntry> entries = {Entry("AAA"), Entry("NINECHARS"), Entry("EIGHTCHR", std::string(41, 'n'))};
    WriteBytes(folder.File("master.zel"), BuildMasterZel(15, entries));
    COldMasterReader reader(folder.Path().c_str(), 15);
    // The skipped entry leaves Entries, and the entries that remain keep their file order.
    EXPECT_EQ(Symbols(reader), (std::vector<std::string>{"AAA", "EIGHTCHR"}));
    EXPECT_EQ(reader.Skipped(), std::vector<std::string>{"NINECHARS"});
    // A name that fills its 41 bytes is taken whole, and no further.
    ExportSymbolInfo info = MakeSymbolInfoFromMasterEntry(reader.Entries()[1]);
    EXPECT_EQ(std::string(info.name), std::string(41, 'n'));
}

TEST(OldMasterReaderTest, Format17ListsItsAscTitles)
{
    TestFolder folder("zelk-hermes-");
    // Only names that end in ".ASC", in either letter case, are titles, so "other.txt" and
    // "x.ascii" are ignored. ".ASC" with an empty title and "NINECHARS.ASC" with a title too long
    // are skipped and named.
    for (const char* name : {"XYZ.ASC", "abc.asc", "EIGHTCHR.ASC", "NINECHARS.ASC", "other.txt", "x.ascii", ".ASC"})
        WriteFileBytes(folder.File(name), "1\r\n");
    // A subdirectory whose name looks like a title must not be listed.
    folder.Sub("SUB.ASC");
    // A master file is not read for format 17.
    WriteBytes(folder.File("master.zel"), BuildMasterZel(17, {Entry("MASTER")}));

    COldMasterReader reader(folder.Path().c_str(), 17);
    std::vector<std::string> symbols = Symbols(reader);
    // The order of a directory listing is not fixed, so the symbols and the skipped names are
    // sorted before they are compared.
    std::sort(symbols.begin(), symbols.end());
    EXPECT_EQ(symbols, (std::vector<std::string>{"EIGHTCHR", "XYZ", "abc"}));
    std::vector<std::string> skipped = reader.Skipped();
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, (std::vector<std::string>{".ASC", "NINECHARS"}));

    // An entry made from a file name repeats its symbol as its name. It converts with zero dates,
    // a daily period and id 0.
    for (const bzkMasterAsciiEntry& entry : reader.Entries())
    {
        if (std::string(entry.symbol) != "XYZ")
            continue;
        EXPECT_STREQ(entry.name, "XYZ");
        ExportSymbolInfo info = MakeSymbolInfoFromMasterEntry(entry);
        EXPECT_STREQ(info.symbol, "XYZ");
        EXPECT_STREQ(info.name, "XYZ");
        EXPECT_EQ(info.firstDate, 0.0);
        EXPECT_EQ(info.lastDate, 0.0);
        EXPECT_EQ(info.period, PERIOD_DAILY);
        EXPECT_EQ(info.id, 0);
    }
}

TEST(OldMasterReaderTest, Format17WithoutAscFilesHasNoEntries)
{
    TestFolder folder("zelk-hermes-");
    COldMasterReader reader(folder.Path().c_str(), 17);
    EXPECT_TRUE(reader.Entries().empty());
    EXPECT_FALSE(reader.PathRefused());
}

TEST(MasterEntryConversionTest, EntryBecomesASymbolOfAnExportDirectory)
{
    // Zero-initialised, so every field not set below is 0 and the char arrays stay terminated.
    bzkMasterAsciiEntry entry = {};
    strcpy(entry.symbol, "ALPHA");
    strcpy(entry.name, "Alpha Industries");
    entry.period = 'I';
    entry.interval = 15;
    // A first date of 0 is no date and converts to 0.0, while the last date does convert.
    entry.firstDate = 0;
    entry.lastDate = 20240131;
    // The time of day is decimal HHMMSS: 17 * 10000 + 30 * 100 = 173000, which is 17:30:00 and is
    // added to the last date.
    entry.timeOfDay = 17 * 10000 + 30 * 100;
    entry.importValue = 0x01020304;
    entry.unused65 = 99;
    ExportSymbolInfo info = MakeSymbolInfoFromMasterEntry(entry);
    EXPECT_STREQ(info.symbol, "ALPHA");
    EXPECT_STREQ(info.name, "Alpha Industries");
    EXPECT_EQ(info.period, PERIOD_INTRADAY);
    EXPECT_EQ(info.interval, 15);
    EXPECT_EQ(info.firstDate, 0.0);
    EXPECT_DOUBLE_EQ(info.lastDate, Ole(2024, 1, 31, 17, 30, 0));
    EXPECT_EQ(info.importValue, 0x01020304);
    // For this entry fieldCount comes out as 7, although no field of the entry set it.
    EXPECT_EQ(info.fieldCount, 7);
    EXPECT_EQ(info.id, 0);
    EXPECT_EQ(info.fileNumber, 0);

    // Only the capital letters I, M, W and D choose a period; the lowercase 'i', a blank and NUL
    // all fall back to daily.
    const struct { char letter; int32_t period; } periods[] = {
        {'I', PERIOD_INTRADAY}, {'M', PERIOD_MONTHLY}, {'W', PERIOD_WEEKLY},
        {'D', PERIOD_DAILY},    {' ', PERIOD_DAILY},   {'i', PERIOD_DAILY}, {0, PERIOD_DAILY},
    };
    for (const auto& p : periods)
    {
        entry.period = p.letter;
        EXPECT_EQ(MakeSymbolInfoFromMasterEntry(entry).period, p.period) << (int)p.letter;
    }

    // The first date takes the same time of day.
    entry.firstDate = 50315;
    info = MakeSymbolInfoFromMasterEntry(entry);
    EXPECT_DOUBLE_EQ(info.firstDate, Ole(2005, 3, 15, 17, 30, 0));
}

TEST(MasterEntryConversionTest, DecimalCodedDatesAndTimes)
{
    // Six-digit dates take years 00 to 49 as 20xx and 50 to 99 as 19xx (490101 is 2049, 500101 is
    // 1950). A seven-digit date's year part counts from 1900, so 105 is 2005 and 150 is 2050.
    // Eight-digit dates are accepted from 1970 through 2037.
    const struct
    {
        int32_t date;
        int32_t time;
        double expected;
    } cases[] = {
        {50315, 0, Ole(2005, 3, 15)},
        {1050315, 0, Ole(2005, 3, 15)},
        {20050315, 0, Ole(2005, 3, 15)},
        {990101, 0, Ole(1999, 1, 1)},
        {490101, 0, Ole(2049, 1, 1)},
        {500101, 0, Ole(1950, 1, 1)},
        {1500101, 0, Ole(2050, 1, 1)},
        {19700101, 0, Ole(1970, 1, 1)},
        {20371231, 235959, Ole(2037, 12, 31, 23, 59, 59)},
        {20240229, 90500, Ole(2024, 2, 29, 9, 5, 0)},
        {1510101, 0, 0.0},      // year part 151: no year
        {19690101, 0, 0.0},
        {20380101, 0, 0.0},
        {20241301, 0, 0.0},     // month 13
        {20240100, 0, 0.0},     // day 0
        {20230229, 0, 0.0},     // no leap year
        {20240131, 240000, 0.0},
        {20240131, 6000, 0.0},  // minute 60
        {20240131, 61, 0.0},    // second 61
        {20240131, -1, 0.0},
        {-20240131, 0, 0.0},
        {INT_MIN, 0, 0.0},
        {INT_MAX, INT_MAX, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.date) + " " + std::to_string(c.time));
        // Any part out of range gives 0.0 and never a nearby date: an hour of 24, a minute of 60,
        // a second of 61, a negative or extreme value, or a Feb 29 outside a leap year.
        EXPECT_DOUBLE_EQ(DecimalDateToOleDate(c.date, c.time), c.expected);
    }
}
