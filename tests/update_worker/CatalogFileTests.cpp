// The data files the catalog synchronisation makes for new symbols: an empty file for an
// ASCII symbol, created plainly and never over a file that is already there; none for a
// MetaStock symbol, whose file comes with its first bars.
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

CatalogInstrument Record(int32_t id)
{
    CatalogInstrument r;
    std::memset(&r, 0, sizeof(r));
    r.id = id;
    std::strcpy(r.symbol, ("Z" + std::to_string(id)).c_str());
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
    for (const char* pattern : {"*.DAT", "*.MWD"})
    {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder + pattern).c_str(), &found);
        EXPECT_EQ(INVALID_HANDLE_VALUE, find) << found.cFileName;
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
    }
}
