// The order in which a save puts its files on the disk: the data files whose dates a master
// records are flushed before that master replaces the old one, each master is flushed before its
// rename, and no temporary folder is left once the save is done.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "StoreTestHelpers.h"
#include "TempFolder.h"
#include "filelib/FileReplace.h"

namespace {

std::vector<std::pair<filelib::ReplaceStep, std::string>> g_Steps;

void Record(filelib::ReplaceStep step, const char* path)
{
    if (step != filelib::ReplaceStep::Wrote)
        g_Steps.emplace_back(step, path);
}

// Index of the first step of that kind for the file at or after `from`, or -1.
int StepIndex(filelib::ReplaceStep step, const std::string& path, int from = 0)
{
    for (size_t i = (size_t)from; i < g_Steps.size(); ++i)
        if (g_Steps[i].first == step && g_Steps[i].second == path)
            return (int)i;
    return -1;
}

}  // namespace

TEST(SaveOrder, DataFilesAreOnTheDiskBeforeTheMastersThatRecordTheirDates)
{
    for (int format : {FORMAT_METASTOCK, FORMAT_ASCII_COMMA}) {
        TempFolder folder;
        CExportDirectory dir;
        dir.Init(format);
        ASSERT_EQ(1, dir.Create(folder.Path().c_str(), Ole(2024, 1, 2), format)) << dir.LastError();
        for (int i = 0; i < 3; ++i) {
            ExportSymbolInfo e = Entry(("S" + std::to_string(i)).c_str(), 100 + i);
            ASSERT_EQ(1, dir.AddSymbol(&e));
        }
        ASSERT_EQ(1, dir.Save()) << dir.LastError();
        filelib::FlushReplacedFiles();

        g_Steps.clear();
        filelib::SetReplaceStepHook(Record);
        std::vector<std::string> dataFiles;
        for (ExportSymbolInfo& e : dir.m_symbols) {
            CExportDataFile file;
            file.LoadBars(dir.m_directory, &e, format);
            PeriodeArray received{Bar(Day(2024, 1, 3), 10, 11, 9, 10.5f, 100)};
            file.MergeBars(&received);
            ASSERT_EQ(1, file.SaveBars(0)) << file.LastError();
            e.lastDate = file.LastBarDate();
            dataFiles.push_back(file.m_fileName);
        }
        dir.m_modified = 1;
        const bool saved = dir.Save() == 1;
        filelib::SetReplaceStepHook(nullptr);
        ASSERT_TRUE(saved) << dir.LastError();

        const std::vector<std::string> masters =
            format == FORMAT_METASTOCK ? std::vector<std::string>{dir.m_masterPath, dir.m_emasterPath}
                                       : std::vector<std::string>{dir.m_masterPath};
        for (const std::string& master : masters) {
            const int renamed = StepIndex(filelib::ReplaceStep::Renamed, master);
            ASSERT_GE(renamed, 0) << master;
            const int created = StepIndex(filelib::ReplaceStep::Created, master);
            const int flushed = StepIndex(filelib::ReplaceStep::Flushed, master, created);
            EXPECT_TRUE(flushed > created && flushed < renamed) << master << " flushed at " << flushed;
            for (const std::string& data : dataFiles) {
                const int dataFlushed = StepIndex(filelib::ReplaceStep::Flushed, data);
                EXPECT_TRUE(dataFlushed >= 0 && dataFlushed < renamed)
                    << data << " flushed at " << dataFlushed << ", " << master << " renamed at " << renamed;
            }
        }
        EXPECT_FALSE(PathExists(folder.File("~zk.tmp"))) << format;
    }
}
