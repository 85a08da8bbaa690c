/*
 * Tests CExportDataFile, which names, loads, merges, saves and deletes the price-history file of
 * one symbol in a folder, either as MetaStock records or as one of several text line forms. Each
 * test works in the fixture's TempFolder, which gtest builds anew for every test, and gets its
 * entry from Symbol. The object is used in a set order. MakeFileName or LoadBars fixes the name
 * and format, m_bars is then filled directly or through MergeBars, and SaveBars follows with a
 * force flag. LoadStatus and LastError report the outcome. Tests often rewrite, lock or make
 * read-only the file behind the object's back, to show whether a save wrote it and that a refused
 * save left the earlier bytes.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "StoreTestHelpers.h"
#include "filelib/SafeFileTitle.h"
#include "TempFolder.h"

namespace {

// Builds the entry most tests use: Entry's record for the symbol, with its other two arguments
// fixed. On top of that it sets the file number that MetaStock names are built from (17 gives
// f17.DAT) and the field count that fixes the width of a MetaStock record, 4 bytes per field.
ExportSymbolInfo Symbol(const char* symbol = "ABC", int fileNumber = 17, int fields = 7)
{
    ExportSymbolInfo e = Entry(symbol, 1, "Abc");
    e.fileNumber = fileNumber;
    e.fieldCount = fields;
    return e;
}

// Holds a file open without sharing, as another program that has it open might.
class FileLock
{
public:
    // Share mode 0 makes every other open of the file fail with a sharing violation while this
    // handle lives. OPEN_EXISTING means an absent path is never created; the handle is then simply
    // invalid.
    explicit FileLock(const std::string& path)
        : m_handle(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~FileLock()
    {
        // A failed open leaves INVALID_HANDLE_VALUE, which must not be passed to CloseHandle.
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    // Tests assert this before relying on the lock; without a held handle a refused load or save
    // would prove nothing.
    bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// One written format, the field count the entry is saved with, and the name MakeFileName gives
// symbol ABC with file number 17 in that format.
struct RoundTripCase {
    int format;
    int fields;
    const char* fileName;
};

// MetaStock appears at widths 5 to 8, the widths a load accepts; 4 and 9 are reported unreadable
// further down. The line formats and Hermes are saved at 7 fields. Several cases share f17.DAT or
// ABC.prn, so loops over this table delete the file before the next case.
const RoundTripCase kRoundTrips[] = {
    {FORMAT_METASTOCK, 5, "f17.DAT"},
    {FORMAT_METASTOCK, 6, "f17.DAT"},
    {FORMAT_METASTOCK, 7, "f17.DAT"},
    {FORMAT_METASTOCK, 8, "f17.DAT"},
    {FORMAT_ASCII_COMMA, 7, "ABC.prn"},
    {FORMAT_ASCII_TAB, 7, "ABC.prn"},
    {FORMAT_ASCII_EXCEL_DASH, 7, "ABC.prn"},
    {FORMAT_ASCII_EXCEL_SLASH, 7, "ABC.prn"},
    {FORMAT_ASCII_COMMA_YYYYMMDD, 7, "ABC.prn"},
    {FORMAT_HERMES, 7, "ABC.asc"},
    {FORMAT_ASCII_COMMA_INTRADAY, 7, "ABC.prn"},
};

class DataFileTest : public ::testing::Test
{
protected:
    // Writes the file of `e` with two bars by a forced save; its bytes (none when it failed).
    std::string SaveTwoBars(const ExportSymbolInfo& e, int format)
    {
        CExportDataFile file;
        // The name and format are fixed without a load, so the save below is a first write of this
        // object.
        EXPECT_TRUE(file.MakeFileName(folder.Path().c_str(), &e, format));
        file.m_symbolInfo = e;
        file.m_bars = {Bar(Day(2005, 1, 3), 10, 11, 9, 10.5f, 100), Bar(Day(2005, 1, 4), 10, 11, 9, 10.25f, 100)};
        // Forced, so the file is written even where an unforced save would find nothing to do; the
        // return is still the bytes read back, empty when the save failed.
        EXPECT_EQ(1, file.SaveBars(1));
        return ReadFileBytes(file.m_fileName);
    }

    // Path is the folder handed to MakeFileName and LoadBars; File joins a name onto it for direct
    // reads and writes in the tests.
    TempFolder folder;
};

} // namespace

// File numbers 17 and 255 give .DAT and 300 gives .MWD. Intraday MetaStock gives .MWD at 256, and
// Compu Trac shares the f<number>.DAT name. The line formats take the symbol with .prn, Hermes
// with .asc.
TEST_F(DataFileTest, FileNamesPerFormat)
{
    struct NameCase {
        int format;
        int fileNumber;
        const char* name;
    } cases[] = {
        {FORMAT_METASTOCK, 17, "f17.DAT"},   {FORMAT_METASTOCK, 255, "f255.DAT"},
        {FORMAT_METASTOCK, 300, "f300.MWD"}, {FORMAT_COMPU_TRAC, 3, "f3.DAT"},
        {FORMAT_METASTOCK_INTRADAY, 256, "f256.MWD"}, {FORMAT_ASCII_COMMA, 1, "ABC.prn"},
        {FORMAT_ASCII_13, 1, "ABC.prn"},     {FORMAT_ASCII_COMMA_INTRADAY, 1, "ABC.prn"},
        {FORMAT_HERMES, 1, "ABC.asc"},
    };
    for (const NameCase& c : cases) {
        CExportDataFile file;
        const ExportSymbolInfo e = Symbol("ABC", c.fileNumber);
        EXPECT_TRUE(file.MakeFileName(folder.Path().c_str(), &e, c.format));
        EXPECT_EQ(file.m_fileName, folder.File(c.name));
        // MakeFileName also records the format, which later saves and deletes go by.
        EXPECT_EQ(file.m_format, c.format);
    }
    // Formats without data file keep the name as it was.
    CExportDataFile file;
    const ExportSymbolInfo e = Symbol();
    file.MakeFileName(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA);
    // A format with no data file makes MakeFileName return false. It still records that format but
    // keeps the name from the call before.
    EXPECT_FALSE(file.MakeFileName(folder.Path().c_str(), &e, FORMAT_KOERSSTRATEEG));
    EXPECT_EQ(file.m_fileName, folder.File("ABC.prn"));
    EXPECT_EQ(file.m_format, FORMAT_KOERSSTRATEEG);
    // Nothing was ever written under ABC.prn here, so this only shows that no file is removed.
    EXPECT_EQ(file.DeleteDataFile(), 0);
}

TEST_F(DataFileTest, SymbolsThatWouldMakeUnsafeFileNamesAreRefused)
{
    // Windows opens the device names whatever follows the dot, also with blanks before it, and
    // also COM and LPT with the superscript digits of the ANSI code page.
    const char* unsafe[] = {"..", "..\\x", "a/b", "a\\b", "c:x", "CON", "nul", "Aux", "COM1", "lpt9",
                            "NUL.txt", "PRN ", "a*b", "a?b", "a|b", "a\"b", "", "\t",
                            "COM\xB9", "LPT\xB2", "LPT\xB3.x", "com0", "Lpt0.prn", "CONIN$", "clock$",
                            "CON     .txt"};
    // Each unsafe symbol must be refused at every step: no name is made, the load fails, a save of
    // a bar returns 0 and a delete removes nothing. A path built from it thus never reaches the
    // file system.
    for (const char* symbol : unsafe) {
        EXPECT_FALSE(filelib::IsSafeFileTitle(symbol)) << symbol;
        ExportSymbolInfo e = Symbol(symbol);
        CExportDataFile file;
        EXPECT_FALSE(file.MakeFileName(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA)) << symbol;
        // The name stays empty rather than holding the rejected title, so later calls have no file
        // to touch.
        EXPECT_STREQ(file.m_fileName, "");
        EXPECT_FALSE(file.LoadBars(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA));
        file.m_bars.push_back(Bar(Day(2005, 1, 3), 1, 2, 1, 2, 3));
        EXPECT_EQ(file.SaveBars(1), 0) << symbol;
        EXPECT_EQ(file.DeleteDataFile(), 0);
    }
    // Near misses stay allowed. COM10, CONX, XCOM1 and NUL1 are not device names, dots and blanks
    // inside a title are fine, and two superscript digits after COM no longer form one.
    const char* safe[] = {"ABC", "A.B", "COM10", "CONX", "A-B_C", "^GDAXI", "A B", "COM\xB9\xB9", "LPT\xB4",
                          "XCOM1", "NUL1"};
    for (const char* symbol : safe)
        EXPECT_TRUE(filelib::IsSafeFileTitle(symbol)) << symbol;
}

// No folder is refused: the file would otherwise be named in the root of the current drive.
TEST_F(DataFileTest, EmptyFolderIsRefused)
{
    // Both a line format and MetaStock must refuse, since each builds its name from the folder
    // differently.
    for (int format : {FORMAT_ASCII_COMMA, FORMAT_METASTOCK}) {
        SCOPED_TRACE(format);
        ExportSymbolInfo e = Symbol("ZKNOFOLD", 17);
        CExportDataFile file;
        EXPECT_FALSE(file.LoadBars("", &e, format));
        // An empty folder is unreadable, not missing, so the save that follows is refused just as
        // after any unreadable file.
        EXPECT_EQ(file.LoadStatus(), DATAFILE_UNREADABLE);
        EXPECT_FALSE(file.LastError().empty());
        file.m_bars = {Bar(Day(2005, 1, 5), 1, 2, 1, 2, 3)};
        EXPECT_EQ(file.SaveBars(1), 0);
        // The first-and-last reader of text files refuses the empty folder too.
        EXPECT_FALSE(file.ReadAscFirstLast("", &e));
    }
    EXPECT_FALSE(PathExists("\\ZKNOFOLD.prn"));
}

TEST_F(DataFileTest, RoundTripOfEveryWrittenFormat)
{
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(std::string(GetFormatName(c.format)) + " with " + std::to_string(c.fields) + " fields");
        // Only the intraday format stores a time; the other formats get 0 and must read 0 back.
        const bool intraday = c.format == FORMAT_ASCII_COMMA_INTRADAY;
        CExportDataFile out;
        ExportSymbolInfo e = Symbol("ABC", 17, c.fields);
        ASSERT_TRUE(out.MakeFileName(folder.Path().c_str(), &e, c.format));
        out.m_symbolInfo = e;
        // The bars span the years the formats are saved with, a zero volume and a volume of two
        // billion. Prices are whole numbers plus halves, quarters and eighths, so EXPECT_EQ on the
        // floats can hold after passing through text.
        out.m_bars = {Bar(Day(1999, 12, 31), 10.5f, 11.0f, 10.25f, 10.75f, 1200, intraday ? 34200 : 0),
                      Bar(Day(2005, 1, 3), 12.125f, 12.5f, 11.875f, 12.0f, 0, intraday ? 34800 : 0),
                      Bar(Day(2037, 12, 31), 0.5f, 0.75f, 0.25f, 0.5f, 2000000000, intraday ? 86399 : 0)};
        // An unforced save writes here because no file exists yet.
        ASSERT_EQ(out.SaveBars(0), 1) << out.LastError();
        EXPECT_TRUE(out.LastError().empty()) << out.LastError();
        EXPECT_TRUE(PathExists(folder.File(c.fileName)));

        CExportDataFile in;
        ASSERT_TRUE(in.LoadBars(folder.Path().c_str(), &e, c.format)) << in.LastError();
        EXPECT_EQ(in.LoadStatus(), DATAFILE_LOADED);
        ASSERT_EQ(in.m_bars.size(), 3u);
        // In line formats lineOffset is the byte offset where a bar's line starts; the loop walks
        // to each next newline to get it. In MetaStock it is the bar's 0-based record index
        // instead.
        size_t offset = 0;
        for (size_t i = 0; i < 3; ++i) {
            const PERIODE& a = out.m_bars[i];
            const PERIODE& b = in.m_bars[i];
            EXPECT_EQ(b.day, a.day) << i;
            EXPECT_EQ(b.time, a.time) << i;
            // Five fields carry no open: it reads back as the close.
            EXPECT_EQ(b.open, c.fields == 5 ? a.close : a.open) << i;
            EXPECT_EQ(b.high, a.high) << i;
            EXPECT_EQ(b.low, a.low) << i;
            EXPECT_EQ(b.close, a.close) << i;
            EXPECT_EQ(b.volume, a.volume) << i;
            // Bars fresh from a load are never marked changed, which unforced saves rely on.
            EXPECT_EQ(b.changed, 0);
            if (c.format == FORMAT_METASTOCK) {
                EXPECT_EQ(b.lineOffset, (int)i);
            } else {
                EXPECT_EQ(b.lineOffset, (int)offset);
                offset = ReadFileBytes(folder.File(c.fileName)).find('\n', offset) + 1;
            }
        }
        // A header record plus three bars, each fields*4 bytes wide: 7 fields give 4 * 28 = 112
        // bytes.
        if (c.format == FORMAT_METASTOCK)
            EXPECT_EQ(ReadFileBytes(folder.File(c.fileName)).size(), 4u * c.fields * 4);
        else
            EXPECT_EQ(ReadFileBytes(folder.File(c.fileName)).substr(ReadFileBytes(folder.File(c.fileName)).size() - 2), "\r\n");
        // A delete that removed a file returns 1; an absent file returns 0, as the last test
        // shows.
        EXPECT_EQ(in.DeleteDataFile(), 1);
        EXPECT_FALSE(PathExists(folder.File(c.fileName)));
    }
}

TEST_F(DataFileTest, MetaStockFileLayout)
{
    CExportDataFile file;
    ExportSymbolInfo e = Symbol("ABC", 17, 7);
    ASSERT_TRUE(file.MakeFileName(folder.Path().c_str(), &e, FORMAT_METASTOCK));
    file.m_symbolInfo = e;
    file.m_bars = {Bar(Day(2005, 1, 2), 10.5f, 11.0f, 10.25f, 10.75f, 1200)};
    ASSERT_EQ(file.SaveBars(0), 1);
    const std::string b = ReadFileBytes(folder.File("f17.DAT"));
    // The header record plus one bar, at 7 fields of 4 bytes each: 2 * 28.
    ASSERT_EQ(b.size(), 56u);
    EXPECT_EQ(U16(b, 0), 0);
    // The header counts records with itself included, so one bar gives 2. The 65534-bar case below
    // gives 65535.
    EXPECT_EQ(U16(b, 2), 2);
    // The remaining 24 bytes of the 28-byte header are all zero.
    EXPECT_EQ(HexBytes(b, 4, 24), std::string(48, '0'));
    EXPECT_EQ(HexBytes(b, 28, 4), "b02f0095");  // date value 1050102
    EXPECT_EQ(HexBytes(b, 32, 4), "00002884");  // open 10.5
    EXPECT_EQ(HexBytes(b, 36, 4), "00003084");  // high 11
    EXPECT_EQ(HexBytes(b, 48, 4), "0000168b");  // volume 1200
    EXPECT_EQ(HexBytes(b, 52, 4), "00000000");  // seventh field
}

TEST_F(DataFileTest, CompuTracFilesAreReadButNotWritten)
{
    CExportDataFile out;
    ExportSymbolInfo e = Symbol("ABC", 3, 5);
    // Written as MetaStock with file number 3 and 5 fields, because Compu Trac reads the same
    // f3.DAT.
    ASSERT_TRUE(out.MakeFileName(folder.Path().c_str(), &e, FORMAT_METASTOCK));
    out.m_symbolInfo = e;
    out.m_bars = {Bar(Day(2005, 1, 3), 10, 11, 9, 10, 100)};
    ASSERT_EQ(out.SaveBars(1), 1);

    CExportDataFile in;
    ASSERT_TRUE(in.LoadBars(folder.Path().c_str(), &e, FORMAT_COMPU_TRAC));
    ASSERT_EQ(in.m_bars.size(), 1u);
    EXPECT_EQ(in.m_bars[0].close, 10.0f);
    // Compu Trac is read-only here: a save with a loaded bar returns 0.
    EXPECT_EQ(in.SaveBars(1), 0);

    CExportDataFile intraday;
    // Intraday MetaStock neither loads this entry nor saves it, and it leaves m_bars empty.
    EXPECT_FALSE(intraday.LoadBars(folder.Path().c_str(), &e, FORMAT_METASTOCK_INTRADAY));
    EXPECT_TRUE(intraday.m_bars.empty());
    EXPECT_EQ(intraday.SaveBars(1), 0);
    // Still two 20-byte records (header and bar at 5 fields), so neither refused save touched
    // f3.DAT.
    EXPECT_EQ(ReadFileBytes(folder.File("f3.DAT")).size(), 40u);
}

TEST_F(DataFileTest, PriceFixUpsOnReadAndWrite)
{
    struct FixCase {
        PERIODE in;
        float open, high, low, close;
    } cases[] = {
        {Bar(1, 0, 0, 0, 10, 0), 10, 10, 10, 10},
        {Bar(1, 12, 11, 9, 10, 0), 11, 11, 9, 10},
        {Bar(1, 10, 9, 8, 12, 0), 10, 12, 8, 12},
        {Bar(1, 10, 8, 11, 10, 0), 10, 10, 10, 10},  // high raised to the close, low cut to it
        {Bar(1, 8, 12, 9, 10, 0), 8, 12, 8, 10},     // low above open
    };
    for (const FixCase& c : cases) {
        PERIODE b = c.in;
        // Worked cases, in order: zero open, high and low take the close, 10. An open of 12 above
        // the high of 11 is cut to 11. A close of 12 above the high of 9 raises the high to 12. A
        // low of 9 above the open of 8 is lowered to 8.
        FixBarPrices(b);
        EXPECT_EQ(b.open, c.open);
        EXPECT_EQ(b.high, c.high);
        EXPECT_EQ(b.low, c.low);
        EXPECT_EQ(b.close, c.close);
    }

    // Reading applies them; writing fixes only the copy written, not the bars in memory.
    CExportDataFile file;
    ExportSymbolInfo e = Symbol();
    ASSERT_TRUE(file.MakeFileName(folder.Path().c_str(), &e, FORMAT_METASTOCK));
    file.m_symbolInfo = e;
    file.m_bars = {Bar(Day(2005, 1, 3), 12, 11, 9, 10, 5)};
    ASSERT_EQ(file.SaveBars(1), 1);
    // The bar in memory keeps its open of 12 after the save.
    EXPECT_EQ(file.m_bars[0].open, 12.0f);
    CExportDataFile in;
    ASSERT_TRUE(in.LoadBars(folder.Path().c_str(), &e, FORMAT_METASTOCK));
    // The record on disk holds the fixed open, 11, the high, as the load returns it.
    EXPECT_EQ(in.m_bars[0].open, 11.0f);

    // Zero open, high and low on a text line are filled from the close on load, as FixBarPrices
    // does.
    WriteFileBytes(folder.File("ABC.prn"), "050103,0,0,0,10,1\r\n");
    CExportDataFile ascii;
    ASSERT_TRUE(ascii.LoadBars(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA));
    EXPECT_EQ(ascii.m_bars[0].high, 10.0f);
    EXPECT_EQ(ascii.m_bars[0].open, 10.0f);
}

TEST_F(DataFileTest, MetaStockFileIsRewrittenOnlyForChangedBarsOrForce)
{
    ExportSymbolInfo e = Symbol();
    {
        CExportDataFile file;
        ASSERT_TRUE(file.MakeFileName(folder.Path().c_str(), &e, FORMAT_METASTOCK));
        file.m_symbolInfo = e;
        file.m_bars = {Bar(Day(2005, 1, 3), 10, 11, 9, 10, 100), Bar(Day(2005, 1, 4), 10, 11, 9, 10.5f, 100)};
        ASSERT_EQ(file.SaveBars(0), 1);
    }
    CExportDataFile file;
    ASSERT_TRUE(file.LoadBars(folder.Path().c_str(), &e, FORMAT_METASTOCK));
    const std::string stored = ReadFileBytes(folder.File("f17.DAT"));
    // The file is replaced behind the object's back; the marker shows whether a later save wrote
    // it.
    WriteFileBytes(folder.File("f17.DAT"), "marker");
    // No bar is marked changed, so the save reports success but writes nothing.
    EXPECT_EQ(file.SaveBars(0), 1);
    EXPECT_EQ(ReadFileBytes(folder.File("f17.DAT")), "marker");

    // A received bar equal to the stored one keeps the stored bar: still nothing to write.
    PeriodeArray same = {Bar(Day(2005, 1, 4), 10, 11, 9, 10.5f, 100)};
    file.MergeBars(&same);
    EXPECT_EQ(file.SaveBars(0), 1);
    EXPECT_EQ(ReadFileBytes(folder.File("f17.DAT")), "marker");

    // The first bar has the date of a stored bar but a new close, so it takes that bar's place.
    // The second has a new date and is appended, giving three bars.
    PeriodeArray received = {Bar(Day(2005, 1, 4), 10, 11, 9, 10.75f, 100), Bar(Day(2005, 1, 5), 11, 12, 10, 11, 50)};
    file.MergeBars(&received);
    ASSERT_EQ(file.m_bars.size(), 3u);
    EXPECT_EQ(file.m_bars[1].lineOffset, 1);  // taken over from the stored bar
    EXPECT_EQ(file.SaveBars(0), 1);
    CExportDataFile back;
    ASSERT_TRUE(back.LoadBars(folder.Path().c_str(), &e, FORMAT_METASTOCK));
    ASSERT_EQ(back.m_bars.size(), 3u);
    EXPECT_EQ(back.m_bars[1].close, 10.75f);
    // LastBarDate returns the last bar's date as an OLE date, compared through Ole.
    EXPECT_EQ(back.LastBarDate(), Ole(2005, 1, 5));

    // With every changed mark cleared, only the force flag can make this save write.
    for (PERIODE& b : back.m_bars)
        b.changed = 0;
    WriteFileBytes(folder.File("f17.DAT"), "marker");
    EXPECT_EQ(back.SaveBars(1), 1);
    // A forced save writes all of it: header plus three bars at 28 bytes is 4 * 28 = 112.
    EXPECT_EQ(ReadFileBytes(folder.File("f17.DAT")).size(), 4u * 28);
}

// A save that is not forced leaves a file alone that would get the very bytes it holds: after
// a merge of bars equal to the stored ones, and with a bar marked changed whose record or line
// comes out the same. A forced save writes it, and so does every save once the object has
// replaced the file. (The file is replaced behind the object's back to show whether it was.)
TEST_F(DataFileTest, AnUnforcedSaveDoesNotWriteTheBytesTheFileHolds)
{
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(std::to_string(c.format) + " with " + std::to_string(c.fields) + " fields");
        const ExportSymbolInfo e = Symbol("ABC", 17, c.fields);
        const std::string path = folder.File(c.fileName);
        const std::string stored = SaveTwoBars(e, c.format);
        ASSERT_FALSE(stored.empty());
        CExportDataFile file;
        ASSERT_TRUE(file.LoadBars(folder.Path().c_str(), &e, c.format));
        // The marker goes in after the load, so any write by a later save shows as stored bytes.
        WriteFileBytes(path, "marker");

        // The last loaded bar merged back unchanged marks nothing that would differ on disk.
        PeriodeArray same = {file.m_bars.back()};
        file.MergeBars(&same);
        EXPECT_EQ(1, file.SaveBars(0));
        EXPECT_EQ("marker", ReadFileBytes(path));
        // Marked changed, yet its record or line comes out as the loaded bytes, so the unforced
        // save still skips the write.
        file.m_bars.back().changed = 1;
        EXPECT_EQ(1, file.SaveBars(0));
        EXPECT_EQ("marker", ReadFileBytes(path));

        EXPECT_EQ(1, file.SaveBars(1));
        EXPECT_EQ(stored, ReadFileBytes(path));
        WriteFileBytes(path, "marker");
        EXPECT_EQ(1, file.SaveBars(0));
        EXPECT_EQ(stored, ReadFileBytes(path));
        // The next case may use the same file name and must start with no file.
        DeleteFileA(path.c_str());
    }
}

// The bytes a file was loaded with say nothing of a file under another name: an unforced save
// after the name changed writes the file it now names, in every format, also when it would get
// the very bytes of the loaded one; the loaded file stays as it is.
TEST_F(DataFileTest, AnUnforcedSaveUnderAnotherNameWritesThatFile)
{
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(std::to_string(c.format) + " with " + std::to_string(c.fields) + " fields");
        const ExportSymbolInfo e = Symbol("ABC", 17, c.fields);
        const ExportSymbolInfo other = Symbol("DEF", 18, c.fields);
        const std::string path = folder.File(c.fileName);
        const std::string stored = SaveTwoBars(e, c.format);
        ASSERT_FALSE(stored.empty());
        CExportDataFile file;
        ASSERT_TRUE(file.LoadBars(folder.Path().c_str(), &e, c.format));
        // Renamed after the load to DEF with file number 18, so the loaded bytes belong to another
        // path.
        ASSERT_TRUE(file.MakeFileName(folder.Path().c_str(), &other, c.format));
        const std::string otherPath = file.m_fileName;
        ASSERT_NE(path, otherPath);
        file.m_bars.back().changed = 1;   // a MetaStock file is saved only for a changed bar
        EXPECT_EQ(1, file.SaveBars(0));
        // The new name gets the loaded file's bytes unchanged, although the save was unforced.
        EXPECT_EQ(stored, ReadFileBytes(otherPath));
        // The file the bars came from is left as it was.
        EXPECT_EQ(stored, ReadFileBytes(path));
        DeleteFileA(path.c_str());
        DeleteFileA(otherPath.c_str());
    }
}

TEST_F(DataFileTest, EmptyFilesAndEmptyHistories)
{
    ExportSymbolInfo e = Symbol();
    for (int format : {FORMAT_METASTOCK, FORMAT_ASCII_COMMA}) {
        CExportDataFile file;
        ASSERT_TRUE(file.MakeFileName(folder.Path().c_str(), &e, format));
        file.m_symbolInfo = e;
        // Bytes already in the file that a forced save must replace.
        WriteFileBytes(file.m_fileName, "something");
        ASSERT_EQ(file.SaveBars(1), 1);
        EXPECT_EQ(ReadFileBytes(file.m_fileName), "");  // forced save of no bars: empty file
        CExportDataFile in;
        EXPECT_TRUE(in.LoadBars(folder.Path().c_str(), &e, format));
        EXPECT_TRUE(in.m_bars.empty());
        // No bars give a last date of 0.0.
        EXPECT_EQ(in.LastBarDate(), 0.0);
    }
    WriteFileBytes(folder.File("f17.DAT"), std::string(28, '\0'));  // header record only
    CExportDataFile headerOnly;
    EXPECT_TRUE(headerOnly.LoadBars(folder.Path().c_str(), &e, FORMAT_METASTOCK));
    EXPECT_TRUE(headerOnly.m_bars.empty());

    // A master entry whose data file is missing: reported, and the next save creates the file.
    ExportSymbolInfo m = Symbol("MS", 42);
    CExportDataFile missing;
    EXPECT_FALSE(missing.LoadBars(folder.Path().c_str(), &m, FORMAT_METASTOCK));
    EXPECT_EQ(missing.LoadStatus(), DATAFILE_MISSING);
    // The error names the data file so the user can find which one is missing.
    EXPECT_NE(missing.LastError().find("f42.DAT"), std::string::npos) << missing.LastError();
    missing.m_bars = {Bar(Day(2005, 1, 3), 1, 2, 1, 2, 3)};
    EXPECT_EQ(missing.SaveBars(0), 1);
    // Header plus one bar at 28 bytes. The failed load still kept the entry's 7 fields for this
    // save.
    EXPECT_EQ(ReadFileBytes(folder.File("f42.DAT")).size(), 2u * 28);

    // A new symbol of an ASCII directory: load finds nothing, an unforced save lays down the file.
    ExportSymbolInfo n = Symbol("NEW");
    CExportDataFile fresh;
    // Set before the load to show that a missing file leaves m_bars untouched.
    fresh.m_bars = {Bar(1, 1, 1, 1, 1, 1)};
    EXPECT_FALSE(fresh.LoadBars(folder.Path().c_str(), &n, FORMAT_ASCII_TAB));
    EXPECT_EQ(fresh.LoadStatus(), DATAFILE_MISSING);
    EXPECT_EQ(fresh.m_bars.size(), 1u);  // left as they were
    fresh.m_bars.clear();
    // An unforced save of no bars still lays down the file when none was there.
    EXPECT_EQ(fresh.SaveBars(0), 1);
    EXPECT_TRUE(PathExists(folder.File("NEW.prn")));
}

TEST_F(DataFileTest, AsciiLinesWithoutLastLineEndAndBlankLines)
{
    // The first line is 23 bytes with its CRLF, and the blank line adds 2. The second bar
    // therefore starts at byte 25, and its line needs no CRLF to be read.
    WriteFileBytes(folder.File("ABC.prn"), "050103,1,2,0.5,1.5,10\r\n\r\n050104,1,2,0.5,1.75,20");
    ExportSymbolInfo e = Symbol();
    CExportDataFile file;
    ASSERT_TRUE(file.LoadBars(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA)) << file.LastError();
    ASSERT_EQ(file.m_bars.size(), 2u);
    EXPECT_EQ(file.m_bars[1].day, Day(2005, 1, 4));
    EXPECT_EQ(file.m_bars[1].close, 1.75f);
    EXPECT_EQ(file.m_bars[1].lineOffset, 25);
}

TEST_F(DataFileTest, UnreadableFilesAreReportedAndNeverWrittenOver)
{
    struct BadCase {
        const char* what;
        int format;
        int fields;
        const char* fileName;
        std::string bytes;
    } cases[] = {
        {"short last record", FORMAT_METASTOCK, 7, "f17.DAT", std::string(28 * 2 + 10, '\x01')},
        {"four fields", FORMAT_METASTOCK, 4, "f17.DAT", std::string(16 * 3, '\0')},
        {"nine fields", FORMAT_METASTOCK, 9, "f17.DAT", std::string(36 * 3, '\0')},
        {"line that does not parse", FORMAT_ASCII_COMMA, 7, "ABC.prn", "050103,1,2,0.5,1.5,10\r\nDate,Open\r\n"},
        {"line too long", FORMAT_ASCII_COMMA, 7, "ABC.prn",
         "050102,1,2,0.5,1.5,10\r\n050103,1,2,0.5,1.5," + std::string(300, '1') + "\r\n"},
        {"a first line too long to be a header", FORMAT_ASCII_COMMA, 7, "ABC.prn",
         std::string(300, 'D') + "\r\n050103,1,2,0.5,1.5,10\r\n"},
        {"a second line that does not parse after a header", FORMAT_ASCII_COMMA, 7, "ABC.prn",
         "Date,Open,High,Low,Close\r\nTime,Open\r\n050103,1,2,0.5,1.5,10\r\n"},
        {"lines of a format without date", FORMAT_ASCII_13, 7, "ABC.prn",
         "10.500,11.000,10.250,10.750,1200\r\n10.500,11.000,10.250,10.750,1200\r\n"},
        {"lines of the other format without date", FORMAT_ASCII_14, 7, "ABC.prn",
         "10.500,11.000,10.250,10.750\r\n10.500,11.000,10.250,10.750\r\n"},
        {"a price beyond single floats", FORMAT_ASCII_COMMA_YYYYMMDD, 7, "ABC.prn",
         "20050103,1,2,0.5,1.5,10\r\n20050104,1,5e38,0.5,1.5,10\r\n"},
        {"one byte of a header record", FORMAT_METASTOCK, 7, "f17.DAT", std::string(1, '\0')},
        {"27 bytes of a header record", FORMAT_METASTOCK, 7, "f17.DAT", std::string(27, '\0')},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(folder.File(c.fileName), c.bytes);
        ExportSymbolInfo e = Symbol("ABC", 17, c.fields);
        CExportDataFile file;
        EXPECT_FALSE(file.LoadBars(folder.Path().c_str(), &e, c.format));
        EXPECT_EQ(file.LoadStatus(), DATAFILE_UNREADABLE);
        EXPECT_FALSE(file.LastError().empty());
        EXPECT_TRUE(file.m_bars.empty());
        // The update would now merge into the empty array and save: that must not happen.
        file.m_bars = {Bar(Day(2005, 1, 5), 1, 2, 1, 2, 3)};
        EXPECT_EQ(file.SaveBars(1), 0);
        // The refused save left the file byte for byte as the test wrote it.
        EXPECT_EQ(ReadFileBytes(folder.File(c.fileName)), c.bytes);
    }
    ExportSymbolInfo e = Symbol();
    CExportDataFile lineError;
    WriteFileBytes(folder.File("ABC.prn"), "050103,1,2,0.5,1.5,10\r\nDate,Open\r\n");
    lineError.LoadBars(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA);
    // The line is named as the file holds it, not as the reader cut it into fields.
    EXPECT_NE(lineError.LastError().find("Line 2 of"), std::string::npos) << lineError.LastError();
    EXPECT_NE(lineError.LastError().find(": Date,Open"), std::string::npos) << lineError.LastError();
    EXPECT_EQ(std::string::npos, lineError.LastError().find('\r')) << lineError.LastError();
}

TEST_F(DataFileTest, LockedFileIsAnErrorNotAnEmptyHistory)
{
    ExportSymbolInfo e = Symbol();
    WriteFileBytes(folder.File("ABC.prn"), "050103,1,2,0.5,1.5,10\r\n");
    CExportDataFile file;
    {
        FileLock lock(folder.File("ABC.prn"));
        ASSERT_TRUE(lock.Held());
        // A file that exists but cannot be opened is unreadable, not missing; otherwise an empty
        // history would replace it.
        EXPECT_FALSE(file.LoadBars(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA));
        EXPECT_EQ(file.LoadStatus(), DATAFILE_UNREADABLE);
    }
    // The lock is gone, but the unreadable load alone keeps this forced save from writing.
    file.m_bars = {Bar(Day(2005, 1, 5), 1, 2, 1, 2, 3)};
    EXPECT_EQ(file.SaveBars(1), 0);
    EXPECT_EQ(ReadFileBytes(folder.File("ABC.prn")), "050103,1,2,0.5,1.5,10\r\n");
}

// A read-only data file is the user's word that it stays as it is: neither a file found by the
// load nor one that a first save of this object created and that was made read-only since.
TEST_F(DataFileTest, ReadOnlyFileIsNeverReplaced)
{
    ExportSymbolInfo e = Symbol();
    const std::string path = folder.File("ABC.prn");
    const std::string stored = "050103,1,2,0.5,1.5,10\r\n";
    {
        WriteFileBytes(path, stored);
        // Made read-only before the load, so the load succeeds and only the save meets the
        // attribute.
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        CExportDataFile file;
        ASSERT_TRUE(file.LoadBars(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA));
        file.m_bars.push_back(Bar(Day(2005, 1, 5), 1, 2, 1, 2, 3));
        EXPECT_EQ(file.SaveBars(1), 0);
        EXPECT_NE(file.LastError().find("read-only"), std::string::npos) << file.LastError();
        EXPECT_EQ(ReadFileBytes(path), stored);
        // The attribute is cleared so the file can be deleted here and by the folder's cleanup.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
    {
        // A fresh object over a missing file: its first save creates the file.
        CExportDataFile file;
        EXPECT_FALSE(file.LoadBars(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA));
        ASSERT_EQ(file.LoadStatus(), DATAFILE_MISSING);
        file.m_bars = {Bar(Day(2005, 1, 5), 1, 2, 1, 2, 3)};
        ASSERT_EQ(file.SaveBars(1), 1) << file.LastError();
        const std::string first = ReadFileBytes(path);
        // Made read-only only after this object's own write, yet the next save must still refuse.
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        file.m_bars.push_back(Bar(Day(2005, 1, 6), 1, 2, 1, 2, 3));
        EXPECT_EQ(file.SaveBars(1), 0);
        EXPECT_EQ(ReadFileBytes(path), first);
        // Cleared so the TempFolder can remove the file when the test ends.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(DataFileTest, FileMadeSinceItWasFoundMissingIsLeftAsItIs)
{
    // Found missing by its load's open, or by a listing of the folder that is older than the
    // file: another program made the file before the save, so the save must not take its place.
    ExportSymbolInfo e = Symbol();
    const std::string path = folder.File("ABC.prn");
    const std::string theirs = "050103,1,2,0.5,1.5,10\r\n";
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "listed missing" : "open failed");
        DeleteFileA(path.c_str());
        // In the listed case the file already exists at load time, but the note says it was
        // missing.
        if (listed)
            WriteFileBytes(path, theirs);
        CExportDataFile file;
        if (listed)
            file.NoteListedMissing(folder.File("abc.PRN"));
        EXPECT_FALSE(file.LoadBars(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA));
        ASSERT_EQ(file.LoadStatus(), DATAFILE_MISSING);
        // In the other case the file appears after the load's open found it missing.
        if (!listed)
            WriteFileBytes(path, theirs);
        file.m_bars = {Bar(Day(2005, 1, 5), 1, 2, 1, 2, 3)};
        // The forced save refuses to take the place of a file made after it was found missing.
        EXPECT_EQ(file.SaveBars(1), 0);
        EXPECT_NE(file.LastError().find("was made while it was being written"), std::string::npos)
            << file.LastError();
        EXPECT_EQ(ReadFileBytes(path), theirs);
        // Told so, whoever saves again means to replace that file.
        EXPECT_EQ(file.SaveBars(1), 1) << file.LastError();
        EXPECT_NE(ReadFileBytes(path), theirs);
    }
    // A note on another file leaves the load to open its own.
    CExportDataFile file;
    file.NoteListedMissing(folder.File("other.prn"));
    ASSERT_TRUE(file.LoadBars(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA));
    // The load opened ABC.prn itself and read its one bar.
    EXPECT_EQ(file.m_bars.size(), 1u);
}

TEST_F(DataFileTest, FailedSaveLeavesThePreviousFile)
{
    ExportSymbolInfo e = Symbol();
    for (int format : {FORMAT_METASTOCK, FORMAT_ASCII_COMMA}) {
        CExportDataFile file;
        ASSERT_TRUE(file.MakeFileName(folder.Path().c_str(), &e, format));
        file.m_symbolInfo = e;
        WriteFileBytes(file.m_fileName, "previous");
        file.m_bars = {Bar(Day(2005, 1, 5), 1, 2, 1, 2, 3)};
        {
            // The lock keeps the save from opening or replacing the file.
            FileLock lock(file.m_fileName);
            ASSERT_TRUE(lock.Held());
            EXPECT_EQ(file.SaveBars(1), 0);
            EXPECT_FALSE(file.LastError().empty());
        }
        // The bytes from before the failed save are still there, not a partial or empty file.
        EXPECT_EQ(ReadFileBytes(file.m_fileName), "previous");
    }
}

TEST_F(DataFileTest, MoreBarsThanTheHeaderCanCountAreNotWritten)
{
    ExportSymbolInfo e = Symbol();
    CExportDataFile file;
    ASSERT_TRUE(file.MakeFileName(folder.Path().c_str(), &e, FORMAT_METASTOCK));
    file.m_symbolInfo = e;
    WriteFileBytes(file.m_fileName, "previous");
    // 65535 bars plus the header make 65536 records, one more than the 16-bit count holds.
    file.m_bars.assign(65535, Bar(Day(2005, 1, 5), 1, 2, 1, 2, 3));
    EXPECT_EQ(file.SaveBars(1), 0);
    EXPECT_EQ(ReadFileBytes(file.m_fileName), "previous");
    file.m_bars.pop_back();
    // One bar fewer gives 65535 records, the largest count that fits, and the save goes through.
    EXPECT_EQ(file.SaveBars(1), 1);
    EXPECT_EQ(U16(ReadFileBytes(file.m_fileName), 2), 65535);
}

// A bar the format cannot hold is never dropped: the save is refused and the file stays.
TEST_F(DataFileTest, BarsOutsideTheYearsAFormatCanHoldRefuseTheSave)
{
    struct YearCase {
        int format;
        int year;
        bool stored;
    } cases[] = {
        {FORMAT_METASTOCK, 1928, true},          {FORMAT_METASTOCK, 1900, true},
        {FORMAT_METASTOCK, 2099, true},          {FORMAT_METASTOCK, 1899, false},
        {FORMAT_METASTOCK, 2100, false},         {FORMAT_ASCII_COMMA_YYYYMMDD, 1928, true},
        {FORMAT_ASCII_COMMA_YYYYMMDD, 1899, false}, {FORMAT_HERMES, 1965, true},
        {FORMAT_ASCII_COMMA_INTRADAY, 1950, true}, {FORMAT_ASCII_COMMA, 1965, true},
        {FORMAT_ASCII_COMMA, 1949, false},       {FORMAT_ASCII_COMMA, 2050, false},
        {FORMAT_ASCII_EXCEL_DASH, 1928, false},
    };
    for (const YearCase& c : cases) {
        SCOPED_TRACE(std::string(GetFormatName(c.format)) + " " + std::to_string(c.year));
        ExportSymbolInfo e = Symbol();
        CExportDataFile file;
        ASSERT_TRUE(file.MakeFileName(folder.Path().c_str(), &e, c.format));
        file.m_symbolInfo = e;
        WriteFileBytes(file.m_fileName, "previous");
        file.m_bars = {Bar(Day(c.year, 3, 1), 1, 2, 1, 2, 3, c.format == FORMAT_ASCII_COMMA_INTRADAY ? 3600 : 0),
                       Bar(Day(2005, 1, 5), 1, 2, 1, 2, 3)};
        // The years after 2005 are swapped to second place so the bars stay in date order.
        if (c.year > 2005)
            std::swap(file.m_bars[0], file.m_bars[1]);
        ASSERT_EQ(file.SaveBars(1), c.stored ? 1 : 0) << file.LastError();
        if (!c.stored) {
            EXPECT_NE(file.LastError().find("cannot be stored"), std::string::npos) << file.LastError();
            EXPECT_EQ(ReadFileBytes(file.m_fileName), "previous");
            continue;
        }
        EXPECT_TRUE(file.LastError().empty()) << file.LastError();
        CExportDataFile in;
        ASSERT_TRUE(in.LoadBars(folder.Path().c_str(), &e, c.format)) << in.LastError();
        ASSERT_EQ(in.m_bars.size(), 2u);
        // The year-test bar reads back at the position it was written in.
        EXPECT_EQ(in.m_bars[c.year > 2005 ? 1 : 0].day, Day(c.year, 3, 1));
    }
}

// Formats 13 and 14 write lines without a date, which no reader can take back.
TEST_F(DataFileTest, FormatsWithoutDateColumnAreNotWritten)
{
    for (int format : {FORMAT_ASCII_13, FORMAT_ASCII_14}) {
        ExportSymbolInfo e = Symbol();
        CExportDataFile file;
        // No file was ever written for these formats, so a load reports it missing.
        EXPECT_FALSE(file.LoadBars(folder.Path().c_str(), &e, format));
        EXPECT_EQ(file.LoadStatus(), DATAFILE_MISSING);
        file.m_bars = {Bar(Day(2005, 1, 5), 1, 2, 1, 2, 3)};
        EXPECT_EQ(file.SaveBars(1), 0);
        EXPECT_NE(file.LastError().find("without a date"), std::string::npos) << file.LastError();
        // The refused save created no file.
        EXPECT_FALSE(PathExists(folder.File("ABC.prn")));
    }
}

TEST_F(DataFileTest, DeleteReportsWhatHappened)
{
    ExportSymbolInfo e = Symbol();
    CExportDataFile file;
    ASSERT_TRUE(file.MakeFileName(folder.Path().c_str(), &e, FORMAT_ASCII_COMMA));
    EXPECT_EQ(file.DeleteDataFile(), 0);  // nothing there
    WriteFileBytes(file.m_fileName, "x");
    EXPECT_EQ(file.DeleteDataFile(), 1);
    // An object never given a name has nothing to delete and returns 0.
    CExportDataFile none;
    EXPECT_EQ(none.DeleteDataFile(), 0);
}
