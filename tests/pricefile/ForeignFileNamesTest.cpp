// A MetaStock folder whose data files another program named F<n>.DAT and F<n>.MWD: they are
// opened and written by the names the folder holds, while new files get the store's own names.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ForeignFolderFixtures.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "StoreTestHelpers.h"
#include "TempFolder.h"

namespace {

// The names of the folder's files in their letter case.
std::set<std::string> Names(const TempFolder& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(folder.File("*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.insert(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

ForeignEntry Fe(int fileNumber, const char* symbol)
{
    ForeignEntry e;
    e.fileNumber = fileNumber;
    e.symbol = symbol;
    e.name = symbol;
    e.first = 20050103;
    e.last = 20050104;
    return e;
}

}  // namespace

TEST(ForeignFileNames, DataFilesAreOpenedByTheNamesTheFolderHolds)
{
    TempFolder folder;
    const std::vector<ForeignEntry> master = {Fe(1, "ABC"), Fe(2, "OWN"), Fe(3, "LOWER")};
    WriteFileBytes(folder.File("MASTER"), ForeignMasterFile(master, 3));
    WriteFileBytes(folder.File("EMASTER"), ForeignEMasterFile(master, 3));
    WriteFileBytes(folder.File("XMASTER"), ForeignXMasterFile({Fe(300, "XYZ")}));
    const std::string bars = MsDataFile(7, {MsRecord(7, {MsDate(2005, 1, 3), 10, 11, 9, 10.5f, 100}),
                                            MsRecord(7, {MsDate(2005, 1, 4), 10, 11, 9, 10.5f, 100})});
    const struct {
        const char* symbol;
        const char* held;   // the name the other program gave the file
    } files[] = {{"ABC", "F1.DAT"}, {"OWN", "f2.DAT"}, {"LOWER", "f3.dat"}, {"XYZ", "F300.MWD"}};
    for (const auto& f : files)
        WriteFileBytes(folder.File(f.held), bars);

    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10)) << dir.LastError();
    ASSERT_EQ(4u, dir.m_symbols.size());
    for (const auto& f : files) {
        ExportSymbolInfo* entry = nullptr;
        for (ExportSymbolInfo& e : dir.m_symbols)
            if (std::strcmp(e.symbol, f.symbol) == 0)
                entry = &e;
        ASSERT_NE(nullptr, entry) << f.symbol;
        CExportDataFile file;
        ASSERT_TRUE(file.LoadBars(dir.m_directory, entry, FORMAT_METASTOCK)) << file.LastError();
        EXPECT_EQ(folder.File(f.held), file.m_fileName);
        ASSERT_EQ(2u, file.m_bars.size());
        PeriodeArray received{Bar(Day(2005, 1, 5), 10, 11, 9, 10.75f, 200)};
        file.MergeBars(&received);
        ASSERT_EQ(1, file.SaveBars(0)) << file.LastError();
    }
    // Each file was written under the name it had; no second spelling came up.
    EXPECT_EQ((std::set<std::string>{"MASTER", "EMASTER", "XMASTER", "F1.DAT", "f2.DAT", "f3.dat", "F300.MWD"}),
              Names(folder));

    // A deleted file, and one another program removed since the folder was listed: the new
    // files of those numbers get the store's own names.
    CExportDataFile deleted;
    ASSERT_TRUE(deleted.MakeFileName(dir.m_directory, &dir.m_symbols[0], FORMAT_METASTOCK));
    EXPECT_EQ(folder.File("F1.DAT"), deleted.m_fileName);
    ASSERT_EQ(1, deleted.DeleteDataFile());
    ASSERT_TRUE(DeleteFileA(folder.File("F300.MWD").c_str()));
    for (ExportSymbolInfo* entry : {&dir.m_symbols[0], &dir.m_symbols[3]}) {
        CExportDataFile file;
        EXPECT_FALSE(file.LoadBars(dir.m_directory, entry, FORMAT_METASTOCK));
        EXPECT_EQ(DATAFILE_MISSING, file.LoadStatus());
        PeriodeArray received{Bar(Day(2005, 1, 5), 10, 11, 9, 10.75f, 200)};
        file.MergeBars(&received);
        ASSERT_EQ(1, file.SaveBars(0)) << file.LastError();
    }
    EXPECT_EQ((std::set<std::string>{"MASTER", "EMASTER", "XMASTER", "f1.DAT", "f2.DAT", "f3.dat", "f300.MWD"}),
              Names(folder));
}
