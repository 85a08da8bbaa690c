// zelk.dat: records read whole and in file order, a file cut at any record boundary, counts of
// zero and below, counts the file cannot hold, and counted texts that do not fit their fields.
#include "import/OldEditionFiles.h"

#include "NVXZenbar/import/ZelkDat.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using Formats = std::vector<std::unique_ptr<Cbzk_zelk_format_info>>;

// Writes the given bytes as zelk.dat and reads them with ReadZelkDat. A failed open returns false
// in the same way as a failed read.
class ZelkDatTest : public ::testing::Test
{
protected:
    // Writes the bytes as zelk.dat and reads them back.
    bool Read(const std::string& bytes, Formats& formats)
    {
        std::string path = m_folder.File("zelk.dat");
        WriteFileBytes(path, bytes);
        COldFile file;
        if (!file.Open(path.c_str()))
            return false;
        return ReadZelkDat(file, formats);
    }

    TestFolder m_folder{"zelk-dat-"};
};

// Makes a directory with `symbols` symbols whose byte and first value are shifted by the index (40
// + i, 100 + i). A value read back therefore names its symbol: symbol 1 has 41 and 101.
DatDirectory Dir(const std::string& path, int symbols = 0)
{
    DatDirectory directory;
    directory.path = path;
    for (int i = 0; i < symbols; ++i)
    {
        DatSymbol symbol;
        symbol.firstText = "S" + std::to_string(i);
        symbol.secondText = "Symbol number " + std::to_string(i);
        symbol.byteValue = (uint8_t)(40 + i);
        symbol.values[0] = 100 + i;
        directory.symbols.push_back(symbol);
    }
    return directory;
}

std::vector<DatFormat> SampleFormats()
{
    DatFormat ascii;
    ascii.format = 5;
    ascii.firstText = "ASCII";
    ascii.secondText = "Comma separated";
    // The lists refer to directories by path, and the second list has none, so a list with zero
    // directories is read as well.
    ascii.lists = {{"Daily", {Dir("C:\\Old\\A\\", 1), Dir("C:\\Old\\B")}}, {"Empty", {}}};
    // Directory A holds two symbols and B holds none.
    ascii.directories = {Dir("C:\\Old\\A\\", 2), Dir("C:\\Old\\B", 0)};
    DatFormat metastock;
    metastock.format = 4;
    metastock.firstText = "12345678";   // the longest text a 9-byte field holds
    metastock.secondText = "";
    // The second format puts -1 and the largest int32 into its integer fields.
    metastock.firstInteger = -1;
    metastock.secondInteger = 0x7FFFFFFF;
    metastock.directories = {Dir("D:\\Meta")};
    return {ascii, metastock};
}

}  // namespace

TEST_F(ZelkDatTest, ReadsEveryRecordWholeInFileOrder)
{
    Formats formats;
    ASSERT_TRUE(Read(BuildZelkDat(SampleFormats()).Data(), formats));
    ASSERT_EQ(formats.size(), 2u);

    const Cbzk_zelk_format_info& ascii = *formats[0];
    EXPECT_EQ(ascii.format, 5);
    EXPECT_STREQ(ascii.firstText, "ASCII");
    EXPECT_STREQ(ascii.secondText, "Comma separated");
    // SampleFormats sets none of these fields for this format, so the values 11, 22, 33 and 1 to 4
    // come from DatFormat's defaults or from the builder.
    EXPECT_EQ(ascii.firstInteger, 11);
    EXPECT_EQ(ascii.secondInteger, 22);   // stored after the lists
    EXPECT_EQ(ascii.thirdInteger, 33);
    EXPECT_EQ(ascii.fourBytes[0], 1);
    EXPECT_EQ(ascii.fourBytes[3], 4);
    ASSERT_EQ(ascii.lists.size(), 2u);
    EXPECT_STREQ(ascii.lists[0]->name, "Daily");
    EXPECT_EQ(ascii.lists[0]->value, 9);
    ASSERT_EQ(ascii.lists[0]->directories.size(), 2u);
    EXPECT_STREQ(ascii.lists[0]->directories[0]->path, "C:\\Old\\A\\");
    EXPECT_STREQ(ascii.lists[0]->directories[1]->path, "C:\\Old\\B");
    EXPECT_TRUE(ascii.lists[1]->directories.empty());
    ASSERT_EQ(ascii.directories.size(), 2u);
    const Cbzk_zelk_directory_info& first = *ascii.directories[0];
    // value1, value2 and the symbol's value3 are likewise values that SampleFormats does not set.
    EXPECT_EQ(first.value1, 7);
    EXPECT_EQ(first.value2, 8);
    ASSERT_EQ(first.symbols.size(), 2u);
    // The 13-byte text comes first in the file, the 51-byte text second.
    EXPECT_STREQ(first.symbols[1].firstText, "S1");
    EXPECT_STREQ(first.symbols[1].secondText, "Symbol number 1");
    EXPECT_EQ(first.symbols[1].byteValue, 41);
    EXPECT_EQ(first.symbols[1].value1, 101);
    EXPECT_EQ(first.symbols[1].value3, 3);

    const Cbzk_zelk_format_info& metastock = *formats[1];
    EXPECT_EQ(metastock.format, 4);
    EXPECT_STREQ(metastock.firstText, "12345678");
    EXPECT_EQ(metastock.firstInteger, -1);
    EXPECT_EQ(metastock.secondInteger, 0x7FFFFFFF);
    ASSERT_EQ(metastock.directories.size(), 1u);
    EXPECT_STREQ(metastock.directories[0]->path, "D:\\Meta");
}

TEST_F(ZelkDatTest, FileCutAtAnyRecordBoundaryOrInsideARecordFails)
{
    Bytes whole = BuildZelkDat(SampleFormats());
    // The header is 290 bytes, followed by two 4-byte integers at 290 to 293 and 294 to 297. The
    // cuts at 290, 293, 294 and 297 therefore fall inside those integers, and the first record
    // starts at 298.
    std::vector<size_t> cuts = {0, 100, 290, 293, 294, 297};
    for (size_t mark : whole.Marks())
    {
        cuts.push_back(mark);       // the next record is missing entirely
        cuts.push_back(mark + 1);   // the next record ends inside its first field
        cuts.push_back(mark + 5);   // ... inside its first text
    }
    cuts.push_back(whole.Data().size() - 1);
    for (size_t cut : cuts)
    {
        SCOPED_TRACE(cut);
        Formats formats;
        EXPECT_FALSE(Read(whole.Data().substr(0, cut), formats));
    }
}

TEST_F(ZelkDatTest, RecordWhoseReadFailedIsKeptAndReadingStops)
{
    Bytes whole = BuildZelkDat(SampleFormats());
    // Cut inside the second format record: the first is whole, the second begun.
    size_t secondFormat = 0;
    Bytes probe;
    AppendDatFormat(probe, SampleFormats()[0]);
    secondFormat = 298 + probe.Data().size();
    Formats formats;
    // 20 bytes into the second record: its first text, "12345678", is read, but the cut comes
    // before its directories.
    EXPECT_FALSE(Read(whole.Data().substr(0, secondFormat + 20), formats));
    // The partly read record is still added to formats, holding what was read before the cut.
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0]->directories.size(), 2u);
    EXPECT_EQ(formats[1]->firstText, std::string("12345678"));
    EXPECT_TRUE(formats[1]->directories.empty());
}

namespace {

// A zelk.dat of one format record whose counts are given; a positive count is followed by one
// record, so what comes after each count shows whether the reading went on.
struct Counts
{
    // Each count defaults to 1, so every level is followed by exactly one record.
    int32_t formats = 1, lists = 1, listDirs = 1, dirs = 1, symbols = 1;
};

std::string DatWithCounts(const Counts& c)
{
    Bytes out;
    // The 290 header bytes, an integer 0 and then the format count, in the layout that ReadZelkDat
    // reads.
    out.Raw(std::string(290, 'H')).I32(0).I32(c.formats);
    // With no positive format count nothing more is written, and the read must still succeed.
    if (c.formats <= 0)
        return out.Data();
    // The format's fields follow in file order: two counted texts, a byte, an integer, four bytes,
    // the integer 3 and the list count. Any other order would shift everything after it.
    out.Counted("T9").Counted("T257").U8(9).I32(1).U8(0).U8(0).U8(0).U8(0).I32(3).I32(c.lists);
    if (c.lists > 0)
    {
        out.Counted("L").I32(0).I32(c.listDirs);
        if (c.listDirs > 0)
            out.Counted("LD").I32(0).I32(0).I32(0);
    }
    // 22 is the secondInteger, written after the lists, followed by the directory count.
    out.I32(22).I32(c.dirs);
    if (c.dirs > 0)
    {
        out.Counted("D").I32(0).I32(0).I32(c.symbols);
        if (c.symbols > 0)
            out.Counted("S").Counted("Name").U8(1).I32(1).I32(2).I32(3);
    }
    return out.Data();
}

}  // namespace

TEST_F(ZelkDatTest, CountOfZeroOrBelowYieldsNoRecordsAndReadingGoesOn)
{
    const struct { const char* name; int32_t Counts::*field; } fields[] = {
        {"formats", &Counts::formats}, {"lists", &Counts::lists}, {"list directories", &Counts::listDirs},
        {"directories", &Counts::dirs}, {"symbols", &Counts::symbols},
    };
    for (const auto& f : fields)
        for (int32_t value : {0, -1, INT_MIN})
        {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(value));
            Counts counts;
            // The member pointer picks the one count that this case sets to zero or below.
            counts.*f.field = value;
            Formats formats;
            ASSERT_TRUE(Read(DatWithCounts(counts), formats));
            // With no format records there is nothing after them to check.
            if (f.field == &Counts::formats)
            {
                EXPECT_TRUE(formats.empty());
                continue;
            }
            ASSERT_EQ(formats.size(), 1u);
            const Cbzk_zelk_format_info& format = *formats[0];
            EXPECT_EQ(format.lists.size(), f.field == &Counts::lists ? 0u : 1u);
            if (!format.lists.empty())
            {
                EXPECT_EQ(format.lists[0]->directories.size(), f.field == &Counts::listDirs ? 0u : 1u);
            }
            // 22 lies after the lists in the file, so reading it shows that the reader went past a
            // list count of zero or below.
            EXPECT_EQ(format.secondInteger, 22);
            ASSERT_EQ(format.directories.size(), f.field == &Counts::dirs ? 0u : 1u);
            if (!format.directories.empty())
            {
                EXPECT_EQ(format.directories[0]->symbols.size(), f.field == &Counts::symbols ? 0u : 1u);
            }
        }
}

TEST_F(ZelkDatTest, CountAboveWhatTheFileCanHoldFails)
{
    const struct { const char* name; int32_t Counts::*field; } fields[] = {
        {"formats", &Counts::formats}, {"lists", &Counts::lists}, {"list directories", &Counts::listDirs},
        {"directories", &Counts::dirs}, {"symbols", &Counts::symbols},
    };
    for (const auto& f : fields)
        for (int32_t value : {2, 1000000, INT_MAX})
        {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(value));
            Counts counts;
            counts.*f.field = value;
            Formats formats;
            EXPECT_FALSE(Read(DatWithCounts(counts), formats));
        }
}

namespace {

// One format record with one list, one directory and one symbol, whose texts announce the
// lengths given (and carry as many bytes, or none for a negative length).
struct TextLengths
{
    int32_t formatFirstText = 2, formatSecondText = 2, listName = 2, path = 2;
    int32_t symbolFirstText = 2, symbolSecondText = 2;
};

std::string DatWithTextLengths(const TextLengths& t)
{
    // A negative length is announced with no bytes after it.
    auto text = [](Bytes& out, int32_t length) {
        out.CountedAnnouncing(length, length > 0 ? std::string((size_t)length, 'x') : std::string());
    };
    Bytes out;
    out.Raw(std::string(290, 'H')).I32(0).I32(1);
    text(out, t.formatFirstText);
    text(out, t.formatSecondText);
    out.U8(5).I32(1).U8(0).U8(0).U8(0).U8(0).I32(3).I32(1);
    text(out, t.listName);
    out.I32(0).I32(0).I32(22).I32(1);
    text(out, t.path);
    out.I32(0).I32(0).I32(1);
    text(out, t.symbolFirstText);
    text(out, t.symbolSecondText);
    out.U8(1).I32(1).I32(2).I32(3);
    return out.Data();
}

}  // namespace

TEST_F(ZelkDatTest, CountedTextMustKeepItsTerminatorInItsField)
{
    const struct { const char* name; int32_t TextLengths::*field; int32_t width; } texts[] = {
        {"format's first text", &TextLengths::formatFirstText, 9},
        {"format's second text", &TextLengths::formatSecondText, 257},
        {"list name", &TextLengths::listName, 257},
        {"directory path", &TextLengths::path, 257},
        {"symbol's first text", &TextLengths::symbolFirstText, 13},
        {"symbol's second text", &TextLengths::symbolSecondText, 51},
    };
    for (const auto& t : texts)
    {
        struct { int32_t length; bool read; } cases[] = {
            {0, true}, {t.width - 1, true}, {t.width, false}, {t.width + 1, false}, {-1, false}, {INT_MIN, false},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(t.name) + " length " + std::to_string(c.length));
            TextLengths lengths;
            lengths.*t.field = c.length;
            Formats formats;
            EXPECT_EQ(Read(DatWithTextLengths(lengths), formats), c.read);
            if (c.read && t.field == &TextLengths::path)
            {
                // The path read back holds exactly the announced number of characters.
                EXPECT_EQ(strlen(formats[0]->directories[0]->path), (size_t)c.length);
            }
        }
    }
}
