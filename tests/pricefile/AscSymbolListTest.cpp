/*
 * Tests the reading of a folder of .asc files as a symbol list. Each file's name becomes the
 * symbol, and its first and last lines give the date range, through LoadAscSymbolList and through
 * CExportDirectory::Open with FORMAT_HERMES. CExportDataFile::ReadAscFirstLast reads only the
 * first and last bars of one file. Each test writes its own files into a TempFolder, so the tests
 * share no files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "NVXZenbar/store/AscSymbolList.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "StoreTestHelpers.h"
#include "TempFolder.h"

// Only ABC.asc and DEF.asc become entries. TOOLONGNAME.asc is reported in `skipped`, one name per
// line ending in "\n". GHI.ascii and JKL.prn are neither listed nor reported. ABC's three lines
// give 3 Jan as the first date and 7 Jan as the last, and the name is the symbol itself.
TEST(AscSymbolList, FilesAreTheSymbolsWithTheirFirstAndLastDates)
{
    TempFolder folder;
    WriteFileBytes(folder.File("ABC.asc"), "20050103,1,2,0.5,1.5,10\r\n20050104,1,2,0.5,1.5,10\r\n20050107,1,2,0.5,1.5,10\r\n");
    WriteFileBytes(folder.File("DEF.asc"), "20040102,1,2,0.5,1.5,10\r\n");  // one line: first = last
    WriteFileBytes(folder.File("TOOLONGNAME.asc"), "20040102,1,2,0.5,1.5,10\r\n");
    WriteFileBytes(folder.File("GHI.ascii"), "20040102,1,2,0.5,1.5,10\r\n");
    WriteFileBytes(folder.File("JKL.prn"), "20040102,1,2,0.5,1.5,10\r\n");

    std::vector<ExportSymbolInfo> symbols;
    std::string skipped, error;
    ASSERT_EQ(LoadAscSymbolList(folder.Path().c_str(), symbols, &skipped, &error), 1) << error;
    ASSERT_EQ(symbols.size(), 2u);
    // The test does not rely on the order of the entries, so it sorts them by symbol before
    // indexing.
    std::sort(symbols.begin(), symbols.end(),
              [](const ExportSymbolInfo& a, const ExportSymbolInfo& b) { return std::string(a.symbol) < b.symbol; });
    EXPECT_STREQ(symbols[0].symbol, "ABC");
    EXPECT_STREQ(symbols[0].name, "ABC");
    EXPECT_EQ(symbols[0].firstDate, Ole(2005, 1, 3));
    EXPECT_EQ(symbols[0].lastDate, Ole(2005, 1, 7));
    // Entries loaded from a folder carry no id or file number, and each has a field count of 7.
    EXPECT_EQ(symbols[0].id, 0);
    EXPECT_EQ(symbols[0].fileNumber, 0);
    EXPECT_EQ(symbols[0].fieldCount, 7);
    EXPECT_STREQ(symbols[1].symbol, "DEF");
    EXPECT_EQ(symbols[1].firstDate, Ole(2004, 1, 2));
    EXPECT_EQ(symbols[1].lastDate, Ole(2004, 1, 2));
    EXPECT_EQ(skipped, "TOOLONGNAME.asc\n");
}

// With FORMAT_HERMES, CExportDirectory::Open lists the same .asc entries as LoadAscSymbolList. An
// empty folder still opens with result 1 and no symbols. A folder that does not exist gives 0 and
// a non-empty error text.
TEST(AscSymbolList, DirectoryOfFormat17ListsItsFiles)
{
    TempFolder folder;
    WriteFileBytes(folder.File("ABC.asc"), "20050103,1,2,0.5,1.5,10\r\n");
    CExportDirectory dir;
    dir.Init(FORMAT_HERMES);
    dir.m_startDate = Ole(2001, 1, 1);
    ASSERT_EQ(dir.Open(folder.Path().c_str(), FORMAT_HERMES, 10), 1) << dir.LastError();
    ASSERT_EQ(dir.m_symbols.size(), 1u);
    EXPECT_STREQ(dir.m_symbols[0].symbol, "ABC");

    TempFolder empty;
    CExportDirectory none;
    none.Init(FORMAT_HERMES);
    EXPECT_EQ(none.Open(empty.Path().c_str(), FORMAT_HERMES, 10), 1);
    EXPECT_TRUE(none.m_symbols.empty());

    std::vector<ExportSymbolInfo> symbols;
    std::string error;
    // `skipped` may be null; the missing subfolder makes the call fail before any file is looked
    // at.
    EXPECT_EQ(LoadAscSymbolList((folder.Path() + "missing\\").c_str(), symbols, nullptr, &error), 0);
    EXPECT_FALSE(error.empty());
}

// The file holds 401 bars followed by a blank line. ReadAscFirstLast must give exactly two bars:
// the first (3 Jan 2005) and the last (28 Feb 2006), and the trailing blank line must not count as
// a bar.
TEST(AscSymbolList, FirstAndLastLineOfALongFile)
{
    TempFolder folder;
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "20050103,1,2,0.5,1.5,10\r\n";
    text += "20060228,3,4,2.5,3.5,20\r\n\r\n";  // a blank line after the last bar
    WriteFileBytes(folder.File("BIG.asc"), text);
    ExportSymbolInfo e = Entry("BIG", 0);
    CExportDataFile file;
    ASSERT_TRUE(file.ReadAscFirstLast(folder.Path().c_str(), &e));
    ASSERT_EQ(file.m_bars.size(), 2u);
    EXPECT_EQ(file.m_bars[0].day, Day(2005, 1, 3));
    EXPECT_EQ(file.m_bars[1].day, Day(2006, 2, 28));
    EXPECT_EQ(file.m_bars[1].close, 3.5f);

    // An empty file and a file that does not exist both make ReadAscFirstLast return false.
    WriteFileBytes(folder.File("NONE.asc"), "");
    ExportSymbolInfo n = Entry("NONE", 0);
    CExportDataFile empty;
    EXPECT_FALSE(empty.ReadAscFirstLast(folder.Path().c_str(), &n));
    ExportSymbolInfo m = Entry("MISSING", 0);
    EXPECT_FALSE(empty.ReadAscFirstLast(folder.Path().c_str(), &m));
}
