// The data files the catalog synchronisation makes for new symbols: an empty file for an
// ASCII symbol, created plainly at the end of the run and never over a file that is already
// there (a Hermes symbol's at once: it is the symbol's entry in the list); none for a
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

// A new directory of the format in a folder of its own, open, and the catalog records applied
// to it.
struct AppliedCatalog
{
    AppliedCatalog(const char* name, int format, const std::vector<CatalogInstrument>& records,
                   const std::string& before = std::string())
        : folder(tmp.Sub(name)), info(MakeDirectory(folder, format, OleOf(730000), 5))
    {
        if (!before.empty())
            WriteFileBytes(folder + "Z2.prn", before);
        directory.Init(format);
        opened = directory.Open(info.path, info.format, info.interval) != 0;
        if (opened)
            ApplyCatalogList(directory, info, records, stats);
    }

    TestFolder tmp{"catfile_"};
    const std::string folder;
    NVXZenbaroutInfo info;
    CExportDirectory directory;
    bool opened = false;
    CatalogSyncStats stats;
};

}  // namespace

TEST(CatalogFiles, NewAsciiSymbolsGetAnEmptyFileAndKeepAnExistingOne)
{
    // A file of that name from before, in a form the store would write differently.
    const std::string kept = "050102,10.5,11,10.25,10.75,1200\r\n";
    AppliedCatalog c("asc", FORMAT_ASCII_COMMA, {CatalogRecord(1), CatalogRecord(2)}, kept);
    ASSERT_TRUE(c.opened);
    const std::string& folder = c.folder;
    EXPECT_EQ(2, c.stats.added);
    EXPECT_FALSE(PathExists(folder + "Z1.prn"));   // made once the run knows it is needed
    CreateEmptyDataFiles(c.stats.emptyFiles);
    EXPECT_TRUE(PathExists(folder + "Z1.prn"));
    EXPECT_EQ("", ReadFileBytes(folder + "Z1.prn"));
    EXPECT_EQ(kept, ReadFileBytes(folder + "Z2.prn"));
}

TEST(CatalogFiles, NewMetaStockSymbolsGetNoFileBeforeTheirBars)
{
    AppliedCatalog c("ms", FORMAT_METASTOCK, {CatalogRecord(1)});
    ASSERT_TRUE(c.opened);
    const std::string& folder = c.folder;
    EXPECT_EQ(1, c.stats.added);
    EXPECT_TRUE(c.stats.emptyFiles.empty());
    for (const char* pattern : {"*.DAT", "*.MWD"})
    {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder + pattern).c_str(), &found);
        EXPECT_EQ(INVALID_HANDLE_VALUE, find) << found.cFileName;
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
    }
}

// The entries of a large catalog take the room they need and no more, when added and when
// read back: a list grown by doubling holds up to twice that for the whole run.
TEST(CatalogFiles, TheEntriesOfALargeCatalogTakeOnlyTheirRoom)
{
    std::vector<CatalogInstrument> records;
    for (int id = 1; id <= 300; ++id)
        records.push_back(CatalogRecord(id));
    for (int format : {FORMAT_METASTOCK, FORMAT_ASCII_COMMA})
    {
        SCOPED_TRACE(format);
        AppliedCatalog c(format == FORMAT_METASTOCK ? "ms" : "asc", format, records);
        ASSERT_TRUE(c.opened);
        ASSERT_EQ(300u, c.directory.m_symbols.size());
        EXPECT_EQ(300u, c.directory.m_symbols.capacity());
        CExportDirectory again;
        again.Init(format);
        ASSERT_TRUE(again.Open(c.info.path, format, c.info.interval));
        ASSERT_EQ(300u, again.m_symbols.size());
        EXPECT_EQ(300u, again.m_symbols.capacity());
    }
}

// File names do not tell case apart: a second instrument whose symbol differs only in case
// would share the first one's file, so it is not taken over.
TEST(CatalogFiles, SymbolsDifferingOnlyInCaseNeverShareAFile)
{
    AppliedCatalog c("case", FORMAT_ASCII_COMMA, {CatalogRecord(1, "QQ"), CatalogRecord(2, "qq"), CatalogRecord(3, "Qr")});
    ASSERT_TRUE(c.opened);
    EXPECT_EQ(2, c.stats.added);
    ASSERT_EQ(1u, c.stats.refused.size());
    EXPECT_EQ("qq", c.stats.refused[0].symbol);
    ASSERT_EQ(2u, c.directory.m_symbols.size());
    EXPECT_STREQ("QQ", c.directory.m_symbols[0].symbol);
    EXPECT_STREQ("Qr", c.directory.m_symbols[1].symbol);
}

// A Hermes directory lists its symbols by their .asc files: a new symbol's file is there at
// once, so that the directory opened again lists it.
TEST(CatalogFiles, NewHermesSymbolsAreListedAtOnce)
{
    AppliedCatalog c("hermes", FORMAT_HERMES, {CatalogRecord(1), CatalogRecord(2)});
    ASSERT_TRUE(c.opened);
    EXPECT_EQ(2, c.stats.added);
    EXPECT_TRUE(c.stats.emptyFiles.empty());
    ASSERT_TRUE(PathExists(c.folder + "Z1.asc"));
    EXPECT_EQ("", ReadFileBytes(c.folder + "Z1.asc"));
    CExportDirectory again;
    again.Init(FORMAT_HERMES);
    ASSERT_TRUE(again.Open(c.info.path, FORMAT_HERMES, 10));
    ASSERT_EQ(2u, again.m_symbols.size());
    EXPECT_LE(0, again.FindSymbol("Z1"));
    EXPECT_LE(0, again.FindSymbol("Z2"));
}
