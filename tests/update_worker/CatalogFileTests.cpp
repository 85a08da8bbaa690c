// The data files the catalog synchronisation makes for new symbols: an empty file for an
// ASCII symbol, created plainly at the end of the run and never over a file that is already
// there; none for a MetaStock symbol, whose file comes with its first bars.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "UpdateTestSupport.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/update/CatalogSync.h"

namespace {

CatalogInstrument Record(int32_t id, const char* symbol = nullptr)
{
    CatalogInstrument r;
    std::memset(&r, 0, sizeof(r));
    r.id = id;
    std::strcpy(r.symbol, symbol ? symbol : ("Z" + std::to_string(id)).c_str());
    std::strcpy(r.name, "Synthetic");
    return r;
}

}  // namespace

TEST(CatalogFiles, NewAsciiSymbolsGetAnEmptyFileAndKeepAnExistingOne)
{
    TestFolder tmp{"catfile_"};
    const std::string folder = tmp.Sub("asc");
    NVXZenbaroutInfo info = MakeDirectory(folder, FORMAT_ASCII_COMMA, OleOf(730000), 5);
    // A file of that name from before, in a form the store would write differently.
    const std::string kept = "050102,10.5,11,10.25,10.75,1200\r\n";
    WriteFileBytes(folder + "Z2.prn", kept);

    CExportDirectory directory;
    directory.Init(FORMAT_ASCII_COMMA);
    ASSERT_TRUE(directory.Open(info.path, info.format, info.interval));
    CatalogSyncStats stats;
    ApplyCatalogList(directory, info, {Record(1), Record(2)}, stats);
    EXPECT_EQ(2, stats.added);
    EXPECT_FALSE(PathExists(folder + "Z1.prn"));   // made once the run knows it is needed
    CreateEmptyDataFiles(stats.emptyFiles);
    EXPECT_TRUE(PathExists(folder + "Z1.prn"));
    EXPECT_EQ("", ReadFileBytes(folder + "Z1.prn"));
    EXPECT_EQ(kept, ReadFileBytes(folder + "Z2.prn"));
}

TEST(CatalogFiles, NewMetaStockSymbolsGetNoFileBeforeTheirBars)
{
    TestFolder tmp{"catfile_"};
    const std::string folder = tmp.Sub("ms");
    NVXZenbaroutInfo info = MakeDirectory(folder, FORMAT_METASTOCK, OleOf(730000), 5);
    CExportDirectory directory;
    directory.Init(FORMAT_METASTOCK);
    ASSERT_TRUE(directory.Open(info.path, info.format, info.interval));
    CatalogSyncStats stats;
    ApplyCatalogList(directory, info, {Record(1)}, stats);
    EXPECT_EQ(1, stats.added);
    EXPECT_TRUE(stats.emptyFiles.empty());
    for (const char* pattern : {"*.DAT", "*.MWD"})
    {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder + pattern).c_str(), &found);
        EXPECT_EQ(INVALID_HANDLE_VALUE, find) << found.cFileName;
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
    }
}

// File names do not tell case apart: a second instrument whose symbol differs only in case
// would share the first one's file, so it is not taken over.
TEST(CatalogFiles, SymbolsDifferingOnlyInCaseNeverShareAFile)
{
    TestFolder tmp{"catfile_"};
    const std::string folder = tmp.Sub("case");
    NVXZenbaroutInfo info = MakeDirectory(folder, FORMAT_ASCII_COMMA, OleOf(730000), 5);
    CExportDirectory directory;
    directory.Init(FORMAT_ASCII_COMMA);
    ASSERT_TRUE(directory.Open(info.path, info.format, info.interval));
    CatalogSyncStats stats;
    ApplyCatalogList(directory, info, {Record(1, "QQ"), Record(2, "qq"), Record(3, "Qr")}, stats);
    EXPECT_EQ(2, stats.added);
    EXPECT_EQ(1, stats.skippedRecords);
    ASSERT_EQ(2u, directory.m_symbols.size());
    EXPECT_STREQ("QQ", directory.m_symbols[0].symbol);
    EXPECT_STREQ("Qr", directory.m_symbols[1].symbol);
}
