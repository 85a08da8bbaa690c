// CExportDirectory: format table, folder paths, detection, opening and the symbol table.
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"

#include "StoreTestFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <stdexcept>

namespace {

// Builds a table entry whose symbol and name are both the given text. A firstDate of 0 is the
// value AddSymbol replaces with the directory's m_startDate (see AddSymbolByIdAndStartDate).
ExportSymbolInfo Entry(const char* symbol, int id, double firstDate = 0.0)
{
    ExportSymbolInfo e;
    std::strcpy(e.symbol, symbol);
    std::strcpy(e.name, symbol);
    e.id = id;
    e.firstDate = firstDate;
    return e;
}

// Produces the 80-byte head of an nvxexp.mas list: int32 256 at offset 0, the format code at
// offset 4 in the machine's byte order, and zeros after. DetectFormat answers with the code at
// offset 4, and a list that Create wrote without symbols has this same length, which later tests
// check as 80 bytes.
std::string WithHeaderFormat(int32_t format)
{
    std::string header(80, '\0');
    const int32_t magic = 256;
    std::memcpy(&header[0], &magic, 4);
    std::memcpy(&header[4], &format, 4);
    return header;
}

} // namespace

TEST(FormatCodes, NamesAndSelectors)
{
    // g_FormatNames is indexed by the code directly. GetFormatName also answers "" for
    // FORMAT_NONE, FORMAT_NOT_FOUND and negative codes.
    EXPECT_STREQ("Savant Technical Investor", g_FormatNames[FORMAT_SAVANT]);
    EXPECT_STREQ("MetaStock", GetFormatName(FORMAT_METASTOCK));
    EXPECT_STREQ("Ascii: Comma Delimited", GetFormatName(FORMAT_ASCII_COMMA));
    EXPECT_STREQ("Ascii: Excel Format (YY-MM-DD 0,00)", GetFormatName(FORMAT_ASCII_EXCEL_DASH));
    EXPECT_STREQ("Hermes", GetFormatName(FORMAT_HERMES));
    EXPECT_STREQ("Hermes intra-day: .KBT files", GetFormatName(FORMAT_HERMES_KBT));
    EXPECT_STREQ("", GetFormatName(FORMAT_NONE));
    EXPECT_STREQ("", GetFormatName(FORMAT_NOT_FOUND));
    EXPECT_STREQ("", GetFormatName(-1));
    // The selector table is compared entry by entry against these codes, in this order.
    const int selectors[] = {5, 15, 11, 10, 9, 4, 17};
    for (int i = 0; i < FORMAT_SELECTOR_COUNT; ++i)
        EXPECT_EQ(selectors[i], g_FormatSelectorCodes[i]);
    EXPECT_EQ(50, FORMAT_NONE);
    EXPECT_EQ(100, FORMAT_NOT_FOUND);
}

TEST(FormatCodes, MasterKinds)
{
    // Every code 0..22 is checked against both groups. MetaStock is 4 and 20, and the ASCII
    // masters are 5, 9..11, 13..15 and 21. Only 17 has a master outside both groups, and only 20
    // and 21 are intraday.
    for (int code = 0; code <= 22; ++code) {
        SCOPED_TRACE(code);
        const bool metastock = code == 4 || code == 20;
        const bool ascii = code == 5 || code == 9 || code == 10 || code == 11 || code == 13 || code == 14 ||
                           code == 15 || code == 21;
        EXPECT_EQ(metastock, IsMetaStockFormat(code));
        EXPECT_EQ(ascii, IsAsciiMasterFormat(code));
        EXPECT_EQ(metastock || ascii || code == 17, FormatHasMaster(code));
        EXPECT_EQ(code == 20 || code == 21, IsIntradayFormat(code));
    }
}

TEST(ExportDirectory, NewObjectAndInit)
{
    CExportDirectory dir;
    // A fresh object holds format 0, no symbols, nothing modified and start date 0. Init then sets
    // the format and an interval of 10, and leaves the folder empty.
    EXPECT_EQ(0, dir.m_format);
    EXPECT_EQ(0, dir.GetSymbolCount());
    EXPECT_EQ(0, dir.m_modified);
    EXPECT_EQ(0.0, dir.m_startDate);
    dir.Init(FORMAT_ASCII_TAB);
    EXPECT_EQ(FORMAT_ASCII_TAB, dir.m_format);
    EXPECT_EQ(10, dir.m_interval);
    EXPECT_STREQ("", dir.m_directory);
}

TEST(ExportDirectory, BuildMasterPaths)
{
    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    // SetFolder appends the missing separator.
    ASSERT_TRUE(dir.SetFolder("C:\\data\\ms"));
    EXPECT_STREQ("C:\\data\\ms\\", dir.m_directory);
    ASSERT_EQ(1, dir.BuildMasterPaths());
    EXPECT_STREQ("C:\\data\\ms\\MASTER", dir.m_masterPath);
    EXPECT_STREQ("C:\\data\\ms\\EMASTER", dir.m_emasterPath);
    EXPECT_STREQ("C:\\data\\ms\\XMASTER", dir.m_xmasterPath);

    // m_format is changed directly, so BuildMasterPaths chooses the file names from whatever
    // format it finds. An intraday ASCII format also uses nvxexp.mas, and a separator that is
    // already there is not doubled.
    dir.m_format = FORMAT_ASCII_COMMA_INTRADAY;
    ASSERT_TRUE(dir.SetFolder("C:\\data\\asc\\"));
    ASSERT_EQ(1, dir.BuildMasterPaths());
    EXPECT_STREQ("C:\\data\\asc\\nvxexp.mas", dir.m_masterPath);

    // BuildMasterPaths succeeds for FORMAT_HERMES, and MasterExists reports true though this test
    // wrote no file.
    dir.m_format = FORMAT_HERMES;
    EXPECT_EQ(1, dir.BuildMasterPaths());
    EXPECT_TRUE(dir.MasterExists());

    // These are every code in 0..22 outside the master groups, plus FORMAT_NONE and
    // FORMAT_NOT_FOUND. Each one returns 0 and leaves the master path built above untouched.
    for (int code : {0, 1, 2, 3, 6, 7, 8, 12, 16, 18, 19, 22, 50, 100}) {
        SCOPED_TRACE(code);
        dir.m_format = code;
        EXPECT_EQ(0, dir.BuildMasterPaths());
        EXPECT_STREQ("C:\\data\\asc\\nvxexp.mas", dir.m_masterPath);
    }
}

// A folder path that leaves no room for the master's name is refused, never cut.
TEST(ExportDirectory, LongFolderPathsRefused)
{
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    // 3 + 255 = 258 characters. With the separator added, the folder is 259 characters: SetFolder
    // accepts it, but no room is left for a file name, so BuildMasterPaths returns 0 with an
    // error.
    const std::string folder258 = "C:\\" + std::string(255, 'a');
    EXPECT_TRUE(dir.SetFolder(folder258.c_str()));
    EXPECT_EQ(folder258 + "\\", dir.m_directory);
    EXPECT_EQ(0, dir.BuildMasterPaths());
    EXPECT_FALSE(dir.LastError().empty());

    // 259 characters plus the separator would make 260. SetFolder refuses and clears m_directory
    // rather than keeping the old folder. The same 259 characters given with their separator are
    // accepted.
    const std::string folder259 = folder258 + "b";
    EXPECT_FALSE(dir.SetFolder(folder259.c_str()));
    EXPECT_STREQ("", dir.m_directory);
    EXPECT_TRUE(dir.SetFolder((folder258 + "\\").c_str()));

    // Room for nvxexp.mas (10 characters) but not more.
    const std::string fits = "C:\\" + std::string(245, 'c') + "\\";
    ASSERT_EQ(249u, fits.size());
    EXPECT_TRUE(dir.SetFolder(fits.c_str()));
    EXPECT_EQ(1, dir.BuildMasterPaths());
    EXPECT_EQ(fits + "nvxexp.mas", dir.m_masterPath);
    const std::string tooLong = "C:\\" + std::string(246, 'c') + "\\";
    EXPECT_TRUE(dir.SetFolder(tooLong.c_str()));
    EXPECT_EQ(0, dir.BuildMasterPaths());
    EXPECT_EQ(fits + "nvxexp.mas", dir.m_masterPath);

    // Create, Open and DetectFormat all refuse the same over-long folder; DetectFormat does so by
    // answering FORMAT_NOT_FOUND.
    CExportDirectory created;
    created.Init(FORMAT_ASCII_COMMA);
    EXPECT_EQ(0, created.Create(folder259.c_str(), 0.0, FORMAT_ASCII_COMMA));
    EXPECT_EQ(0, created.Open(folder259.c_str(), FORMAT_ASCII_COMMA, 10));
    EXPECT_EQ(FORMAT_NOT_FOUND, created.DetectFormat(folder259.c_str()));
}

TEST(ExportDirectory, DetectFormat)
{
    StoreTestFolder folder;
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    // An empty folder yields FORMAT_NOT_FOUND, which is also stored into m_format.
    EXPECT_EQ(FORMAT_NOT_FOUND, dir.DetectFormat(folder.Path().c_str()));
    EXPECT_EQ(FORMAT_NOT_FOUND, dir.m_format);
    // The path is given without its trailing separator, yet m_directory still gets one.
    std::string noSlash = folder.Path();
    noSlash.pop_back();
    dir.DetectFormat(noSlash.c_str());
    EXPECT_EQ(folder.Path(), dir.m_directory);

    // 53 zero bytes named MASTER are enough for DetectFormat to answer FORMAT_METASTOCK and to
    // point m_masterPath at that file.
    WriteFileBytes(folder.File("MASTER"), std::string(53, '\0'));
    EXPECT_EQ(FORMAT_METASTOCK, dir.DetectFormat(folder.Path().c_str()));
    EXPECT_EQ(FORMAT_METASTOCK, dir.m_format);
    EXPECT_EQ(folder.File("MASTER"), dir.m_masterPath);

    // nvxexp.mas comes first, and whatever code it holds is the answer.
    for (int code : {5, 9, 21, 17, 3}) {
        SCOPED_TRACE(code);
        WriteFileBytes(folder.File("nvxexp.mas"), WithHeaderFormat(code));
        EXPECT_EQ(code, dir.DetectFormat(folder.Path().c_str()));
        EXPECT_EQ(code, dir.m_format);
    }

    // A list that exists but cannot be read is not reported as missing.
    HANDLE lock = CreateFileA(folder.File("nvxexp.mas").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    EXPECT_EQ(FORMAT_NONE, dir.DetectFormat(folder.Path().c_str()));
    EXPECT_FALSE(dir.LastError().empty());
    CloseHandle(lock);
}

TEST(ExportDirectory, DetectThenLoad)
{
    StoreTestFolder folder;
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        // Create records FORMAT_ASCII_EXCEL_SLASH whatever format Init was given. The symbol added
        // afterwards reaches the file only through the save done when dir is destroyed at the end
        // of this block.
        ASSERT_EQ(1, dir.Create(folder.Path().c_str(), 0.0, FORMAT_ASCII_EXCEL_SLASH));
        ExportSymbolInfo e = Entry("ABC", 1);
        dir.AddSymbol(&e);
    }
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    // DetectFormat reads the format back and sets the paths that Load needs, so Load takes no
    // folder.
    ASSERT_EQ(FORMAT_ASCII_EXCEL_SLASH, dir.DetectFormat(folder.Path().c_str()));
    ASSERT_EQ(1, dir.Load());
    ASSERT_EQ(1, dir.GetSymbolCount());
    EXPECT_STREQ("ABC", dir.GetSymbol(0)->symbol);
}

TEST(ExportDirectory, OpenFailures)
{
    StoreTestFolder folder;
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    // Missing masters.
    EXPECT_EQ(0, dir.Open(folder.Path().c_str(), FORMAT_ASCII_COMMA, 10));
    EXPECT_FALSE(dir.LastError().empty());
    EXPECT_EQ(0, dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10));
    // Formats without master never open, whatever the folder holds.
    WriteFileBytes(folder.File("nvxexp.mas"), WithHeaderFormat(2));
    EXPECT_EQ(0, dir.Open(folder.Path().c_str(), FORMAT_KOERSSTRATEEG, 10));
    EXPECT_EQ(0, dir.Create(folder.Path().c_str(), 0.0, FORMAT_VISION));
    EXPECT_EQ(0, dir.GetSymbolCount());
    // Reload of a directory whose master is gone keeps quiet.
    dir.Init(FORMAT_ASCII_COMMA);
    dir.SetFolder(folder.Path().c_str());
    dir.BuildMasterPaths();
    DeleteFileA(folder.File("nvxexp.mas").c_str());
    dir.Reload();
    EXPECT_EQ(0, dir.GetSymbolCount());
}

TEST(ExportDirectory, FindSymbolIsExact)
{
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    ExportSymbolInfo a = Entry("ABC", 1), b = Entry("ABCD", 2), c = Entry("abc", 3);
    dir.AddSymbol(&a);
    dir.AddSymbol(&b);
    dir.AddSymbol(&c);
    // FindSymbol returns the index in insertion order and matches the whole symbol, letter case
    // included. A prefix, longer text, empty text or a null pointer finds nothing.
    EXPECT_EQ(0, dir.FindSymbol("ABC"));
    EXPECT_EQ(1, dir.FindSymbol("ABCD"));
    EXPECT_EQ(2, dir.FindSymbol("abc"));
    EXPECT_EQ(-1, dir.FindSymbol("AB"));
    EXPECT_EQ(-1, dir.FindSymbol("Abc"));
    EXPECT_EQ(-1, dir.FindSymbol("ABCDEFGHI"));
    EXPECT_EQ(-1, dir.FindSymbol(""));
    EXPECT_EQ(-1, dir.FindSymbol(nullptr));
}

TEST(ExportDirectory, AddSymbolByIdAndStartDate)
{
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    // The entry's firstDate is 0, so AddSymbol fills in m_startDate both in the table copy and in
    // the caller's struct, and marks the directory modified.
    dir.m_startDate = 38000.0;
    ExportSymbolInfo a = Entry("ABC", 7);
    EXPECT_EQ(1, dir.AddSymbol(&a));
    EXPECT_EQ(1, dir.m_modified);
    EXPECT_EQ(38000.0, dir.GetSymbol(0)->firstDate);
    EXPECT_EQ(38000.0, a.firstDate);

    dir.m_modified = 0;
    // An id already in the table counts as success but changes nothing: XYZ is not stored and
    // m_modified stays 0.
    ExportSymbolInfo same = Entry("XYZ", 7, 39000.0);
    EXPECT_EQ(1, dir.AddSymbol(&same));
    EXPECT_EQ(1, dir.GetSymbolCount());
    EXPECT_EQ(0, dir.m_modified);

    // A nonzero firstDate is kept instead of the start date.
    ExportSymbolInfo dated = Entry("DEF", 8, 39000.0);
    EXPECT_EQ(1, dir.AddSymbol(&dated));
    EXPECT_EQ(39000.0, dir.GetSymbol(1)->firstDate);

    // Two new entries without id: the second counts as present.
    ExportSymbolInfo n1 = Entry("N1", 0), n2 = Entry("N2", 0);
    EXPECT_EQ(1, dir.AddSymbol(&n1));
    EXPECT_EQ(1, dir.AddSymbol(&n2));
    EXPECT_EQ(3, dir.GetSymbolCount());
    EXPECT_EQ(-1, dir.FindSymbol("N2"));
    EXPECT_EQ(0, dir.AddSymbol(nullptr));
    // Clearing m_modified leaves nothing unsaved when dir goes out of scope; later tests end the
    // same way.
    dir.m_modified = 0;
}

TEST(ExportDirectory, FullMetaStockDirectoryRefusesSymbol)
{
    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    // The table is filled directly to MAX_METASTOCK_SYMBOLS entries with distinct ids and file
    // numbers from 1 upward, bypassing AddSymbol.
    dir.m_symbols.resize(MAX_METASTOCK_SYMBOLS);
    for (int i = 0; i < MAX_METASTOCK_SYMBOLS; ++i) {
        dir.m_symbols[(size_t)i].id = i + 1;
        dir.m_symbols[(size_t)i].fileNumber = i + 1;
    }
    ExportSymbolInfo e = Entry("ONEMORE", 999999);
    // A new id in a full MetaStock table is refused with 0 and an error; the count and m_modified
    // stay unchanged.
    EXPECT_EQ(0, dir.AddSymbol(&e));
    EXPECT_EQ(MAX_METASTOCK_SYMBOLS, dir.GetSymbolCount());
    EXPECT_EQ(0, dir.m_modified);
    EXPECT_FALSE(dir.LastError().empty());
    // An id that is present already still counts as added.
    ExportSymbolInfo present = Entry("OLD", 5);
    EXPECT_EQ(1, dir.AddSymbol(&present));
}

TEST(ExportDirectory, MetaStockFileNumbersOfNewSymbols)
{
    StoreTestFolder folder;
    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    dir.SetFolder(folder.Path().c_str());
    dir.BuildMasterPaths();
    // File numbers 1, 2 and 4 are in use, pushed straight into the table.
    for (int n : {1, 2, 4}) {
        ExportSymbolInfo e = Entry("S", n);
        e.fileNumber = n;
        dir.m_symbols.push_back(e);
    }
    ExportSymbolInfo e = Entry("NEW", 10);
    // The new symbol gets the lowest free number, 3, written both into the caller's struct and
    // into the stored copy. Offsets of -1 and inXMaster 0 show it has no place in MASTER or
    // XMASTER yet.
    ASSERT_EQ(1, dir.AddSymbol(&e));
    EXPECT_EQ(3, e.fileNumber);
    EXPECT_EQ(3, dir.GetSymbol(3)->fileNumber);
    EXPECT_EQ(-1, e.masterOffset);
    EXPECT_EQ(-1, e.xmasterOffset);
    EXPECT_EQ(0, e.inXMaster);
    // The test also expects this byte of the prepared MASTER record.
    EXPECT_EQ(0x65, e.masterRecord[1]);
    dir.m_modified = 0;

    // With 1..255 in use the next one lives in XMASTER.
    CExportDirectory full;
    full.Init(FORMAT_METASTOCK);
    full.SetFolder(folder.Path().c_str());
    full.BuildMasterPaths();
    // Numbers 1..255 are taken, so the lowest free number is 256 and the entry is marked for
    // XMASTER.
    for (int n = 1; n <= 255; ++n) {
        ExportSymbolInfo s = Entry("S", n);
        s.fileNumber = n;
        full.m_symbols.push_back(s);
    }
    ExportSymbolInfo x = Entry("X", 1000);
    ASSERT_EQ(1, full.AddSymbol(&x));
    EXPECT_EQ(256, x.fileNumber);
    EXPECT_EQ(1, x.inXMaster);
    full.m_modified = 0;
}

TEST(ExportDirectory, RemoveFirstMatchOnly)
{
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    ExportSymbolInfo a = Entry("ABC", 1), b = Entry("DEF", 2), c = Entry("ABC", 3);
    dir.AddSymbol(&a);
    dir.AddSymbol(&b);
    dir.AddSymbol(&c);
    dir.m_modified = 0;
    // Removal by symbol matches letter case, so "abc" removes nothing and leaves m_modified at 0.
    EXPECT_EQ(0, dir.RemoveSymbol("abc"));
    EXPECT_EQ(0, dir.m_modified);
    // Only the first "ABC" (id 1) goes. Id 3, with the same symbol, stays, and the remaining
    // entries keep their order.
    EXPECT_EQ(1, dir.RemoveSymbol("ABC"));
    EXPECT_EQ(1, dir.m_modified);
    ASSERT_EQ(2, dir.GetSymbolCount());
    EXPECT_EQ(2, dir.GetSymbol(0)->id);
    EXPECT_EQ(3, dir.GetSymbol(1)->id);
    dir.m_modified = 0;
    // An unknown id returns 0 without marking the directory modified.
    EXPECT_EQ(0, dir.RemoveSymbolById(99));
    EXPECT_EQ(0, dir.m_modified);
    EXPECT_EQ(1, dir.RemoveSymbolById(3));
    EXPECT_EQ(1, dir.m_modified);
    ASSERT_EQ(1, dir.GetSymbolCount());
    EXPECT_STREQ("DEF", dir.GetSymbol(0)->symbol);
    dir.m_modified = 0;
}

TEST(ExportDirectory, GetSymbolOutsideTableThrows)
{
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    // The window layer's invalid-argument exception, which the program raises for every index
    // outside a table.
    EXPECT_THROW(dir.GetSymbol(0), std::invalid_argument);
    ExportSymbolInfo a = Entry("ABC", 1);
    dir.AddSymbol(&a);
    // One entry makes index 0 valid, while 1 and -1 still throw.
    EXPECT_NO_THROW(dir.GetSymbol(0));
    EXPECT_THROW(dir.GetSymbol(1), std::invalid_argument);
    EXPECT_THROW(dir.GetSymbol(-1), std::invalid_argument);
    dir.m_modified = 0;
}

// A directory object without folder (used to look one symbol up) writes nothing anywhere when
// it is destroyed, not even into the current folder.
TEST(ExportDirectory, DirectoryWithoutFolderWritesNothing)
{
    StoreTestFolder folder;
    char previous[MAX_PATH];
    // The current folder becomes the test folder, which holds a planted list, so any save that
    // fell back to the current folder would change that file.
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    WriteFileBytes(folder.File("nvxexp.mas"), WithHeaderFormat(5));
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        ExportSymbolInfo a = Entry("ABC", 0);
        EXPECT_EQ(1, dir.AddSymbol(&a));
        // Save returns 0 when no folder was set, even with an unsaved symbol.
        EXPECT_EQ(0, dir.Save());
    }
    SetCurrentDirectoryA(previous);
    // The planted list keeps its 80-byte, header-only size after dir is destroyed.
    EXPECT_EQ(80u, ReadFileBytes(folder.File("nvxexp.mas")).size());
}

// An empty folder names no folder: it is refused, never taken as the root of the current drive.
TEST(ExportDirectory, EmptyFolderRefused)
{
    StoreTestFolder folder;
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    // The root's files may already exist, so their presence is recorded and compared afterwards
    // rather than required to be absent.
    const bool rootMasterBefore = PathExists("\\nvxexp.mas");
    const bool rootMetaStockBefore = PathExists("\\MASTER");
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        EXPECT_FALSE(dir.SetFolder(""));
        EXPECT_STREQ("", dir.m_directory);
        // Create refuses the empty folder with an error for both ASCII and MetaStock, and Open and
        // DetectFormat refuse it too.
        EXPECT_EQ(0, dir.Create("", 0.0, FORMAT_ASCII_COMMA));
        EXPECT_FALSE(dir.LastError().empty());
        EXPECT_EQ(0, dir.Create("", 0.0, FORMAT_METASTOCK));
        EXPECT_EQ(0, dir.Open("", FORMAT_ASCII_COMMA, 10));
        EXPECT_EQ(FORMAT_NOT_FOUND, dir.DetectFormat(""));
    }
    EXPECT_EQ(rootMasterBefore, PathExists("\\nvxexp.mas"));
    EXPECT_EQ(rootMetaStockBefore, PathExists("\\MASTER"));
    SetCurrentDirectoryA(previous);
}

TEST(ExportDirectory, InitForgetsUnsavedChanges)
{
    StoreTestFolder folder;
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        ASSERT_EQ(1, dir.Create(folder.Path().c_str(), 0.0, FORMAT_ASCII_COMMA));
        ExportSymbolInfo a = Entry("ABC", 1);
        dir.AddSymbol(&a);
        // Init clears m_modified, so the destructor does not save ABC and the list keeps the 80
        // bytes that Create wrote.
        dir.Init(FORMAT_ASCII_COMMA);
        EXPECT_EQ(0, dir.m_modified);
    }
    EXPECT_EQ(80u, ReadFileBytes(folder.File("nvxexp.mas")).size());
}

TEST(ExportDirectory, CreateStartsEmpty)
{
    StoreTestFolder folder;
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    ExportSymbolInfo a = Entry("ABC", 1);
    dir.AddSymbol(&a);
    // Create drops the symbol added before it and sets the start date, the format and an interval
    // of 10 afresh.
    ASSERT_EQ(1, dir.Create(folder.Path().c_str(), 38000.0, FORMAT_ASCII_COMMA_YYYYMMDD));
    EXPECT_EQ(0, dir.GetSymbolCount());
    EXPECT_EQ(0, dir.m_modified);
    EXPECT_EQ(10, dir.m_interval);
    EXPECT_EQ(38000.0, dir.m_startDate);
    EXPECT_EQ(FORMAT_ASCII_COMMA_YYYYMMDD, dir.m_format);
}

TEST(ExportDirectory, ConfigurationRecord)
{
    // A default record holds interval 10, format 0 and start date 0.
    NVXZenbaroutInfo info;
    EXPECT_EQ(10, info.interval);
    EXPECT_EQ(0, info.format);
    EXPECT_EQ(0.0, info.startDate);
    std::strcpy(info.path, "C:\\data\\");
    info.format = FORMAT_METASTOCK;
    info.startDate = 38000.5;
    info.symbolCount = 0x01020304;
    info.catalogId = 0x0A0B0C0D;
    std::strcpy(info.catalogName, "Catalog");
    // The bytes are the record as laid out in memory: the path from offset 0, the format's low
    // byte at 260 and the start date as a double at 264.
    unsigned char bytes[sizeof(info)];
    std::memcpy(bytes, &info, sizeof(info));
    EXPECT_EQ('C', bytes[0]);
    EXPECT_EQ(4, bytes[260]);
    double start;
    std::memcpy(&start, bytes + 264, 8);
    EXPECT_EQ(38000.5, start);
    // Little-endian int32 fields at 272 and 276, the catalog name at 280.
    const unsigned char counts[8] = {0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A};
    EXPECT_EQ(0, std::memcmp(counts, bytes + 272, 8));
    EXPECT_STREQ("Catalog", reinterpret_cast<const char*>(bytes + 280));
    // The interval's first two bytes, at 540, are 10 and 0.
    EXPECT_EQ(10, bytes[540]);
    EXPECT_EQ(0, bytes[541]);
}

// The MetaStock masters are reached through the same directory object.
TEST(ExportDirectory, MetaStockCreateOpenSave)
{
    StoreTestFolder folder;
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        // Create writes a 53-byte MASTER and a 192-byte EMASTER even though Init named an ASCII
        // format.
        ASSERT_EQ(1, dir.Create(folder.Path().c_str(), 38000.0, FORMAT_METASTOCK));
        EXPECT_EQ(53u, ReadFileBytes(folder.File("MASTER")).size());
        EXPECT_EQ(192u, ReadFileBytes(folder.File("EMASTER")).size());
        ExportSymbolInfo a = Entry("ABC", 1), b = Entry("DEF", 2);
        ASSERT_EQ(1, dir.AddSymbol(&a));
        ASSERT_EQ(1, dir.AddSymbol(&b));
        // File numbers are handed out in order, 1 and then 2.
        EXPECT_EQ(1, a.fileNumber);
        EXPECT_EQ(2, b.fileNumber);
        EXPECT_EQ(1, dir.Save());
        EXPECT_EQ(0, dir.m_modified);
    }
    // After the save, MASTER is its 53-byte header plus one 53-byte record for each of the two
    // symbols: 159 bytes.
    EXPECT_EQ(53u * 3, ReadFileBytes(folder.File("MASTER")).size());

    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    // The reopened object finds the symbols in saved order, with their file numbers and the start
    // date 38000 that Create was given.
    EXPECT_EQ(FORMAT_METASTOCK, dir.DetectFormat(folder.Path().c_str()));
    ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10));
    ASSERT_EQ(2, dir.GetSymbolCount());
    EXPECT_STREQ("ABC", dir.GetSymbol(0)->symbol);
    EXPECT_EQ(2, dir.GetSymbol(1)->fileNumber);
    EXPECT_EQ(38000.0, dir.m_startDate);

    // A MASTER shorter than its header is cut and holds no records (EMASTER's two, without data
    // files, are not taken back); the save keeps it aside before it writes it anew.
    WriteFileBytes(folder.File("MASTER"), std::string(20, '\0'));
    CExportDirectory damaged;
    damaged.Init(FORMAT_METASTOCK);
    // Open still succeeds on the short MASTER and does not refuse it; the loss is reported only
    // through LastError.
    EXPECT_EQ(1, damaged.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10));
    EXPECT_FALSE(damaged.MasterRefused());
    EXPECT_EQ(0, damaged.GetSymbolCount());
    EXPECT_NE(std::string::npos, damaged.LastError().find("is cut short")) << damaged.LastError();
    // The save copies the damaged bytes unchanged to MASTER.damaged, then writes a header-only
    // MASTER because the table is empty.
    EXPECT_EQ(1, damaged.Save());
    EXPECT_EQ(std::string(20, '\0'), ReadFileBytes(folder.File("MASTER.damaged")));
    EXPECT_EQ(53u, ReadFileBytes(folder.File("MASTER")).size());
}

TEST(ExportDirectory, HermesFolderListsAscFiles)
{
    StoreTestFolder folder;
    // Each .asc file becomes a symbol named after it. For ABC the test expects 38354.0 and
    // 38355.0, the dates of its first and last lines.
    WriteFileBytes(folder.File("ABC.asc"), "20050102,10.5,11,10.25,10.75,1200\r\n20050103,10.5,11,10.25,10.75,1300\r\n");
    WriteFileBytes(folder.File("DEF.asc"), "20050104,1,1,1,1,1\r\n");
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    // m_startDate is set beforehand to show that Open with FORMAT_HERMES leaves it alone.
    dir.m_startDate = 123.0;
    ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_HERMES, 10));
    ASSERT_EQ(2, dir.GetSymbolCount());
    const int abc = dir.FindSymbol("ABC");
    ASSERT_GE(abc, 0);
    EXPECT_GE(dir.FindSymbol("DEF"), 0);
    EXPECT_EQ(38354.0, dir.GetSymbol(abc)->firstDate);
    EXPECT_EQ(38355.0, dir.GetSymbol(abc)->lastDate);
    EXPECT_EQ(123.0, dir.m_startDate);
    // Save returns 1, and afterwards MasterExists is true.
    EXPECT_EQ(1, dir.Save());
    EXPECT_TRUE(dir.MasterExists());
}
