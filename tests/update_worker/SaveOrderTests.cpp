// The order in which an update run puts its files on the disk: the data files that the file
// threads wrote are flushed before the master that records their dates replaces the old one,
// every master is flushed before its rename, and a run that ends normally leaves no temporary
// folder behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "UpdateTestSupport.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/update/UpdateRun.h"
#include "filelib/FileReplace.h"

namespace {

std::mutex g_Mutex;
std::vector<std::pair<filelib::ReplaceStep, std::string>> g_Steps;

// Steps of every thread, in the order they were taken.
void Record(filelib::ReplaceStep step, const char* path)
{
    if (step == filelib::ReplaceStep::Wrote)
        return;
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Steps.emplace_back(step, path);
}

bool IsMaster(const std::string& path)
{
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    return name == "MASTER" || name == "EMASTER" || name == "XMASTER" || name == "nvxexp.mas";
}

}  // namespace

TEST(UpdateSaveOrder, DataFilesReachTheDiskBeforeTheirMasterAndNoTemporaryFolderIsLeft)
{
    UpdateServer srv;
    TestFolder tmp{"updso_"};
    const int32_t today = DayNumberToday();
    srv.script->catalogs[7] = Instruments(101, 40);
    const std::vector<NVXZenbaroutInfo> dirs = {
        MakeDirectory(tmp.Sub("ms"), FORMAT_METASTOCK, OleOf(today - 100), 7),
        MakeDirectory(tmp.Sub("asc"), FORMAT_ASCII_COMMA, OleOf(today - 100), 7),
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        UpdateRunData data;
        data.directories = dirs;
        for (size_t i = 0; i < dirs.size(); ++i)
            data.catalogMap.push_back({static_cast<int>(i), dirs[i].catalogId});
        data.account = "4711";
        data.password = "secret";
        data.kind = run == 0 ? UPDATE_KIND_DATE_RANGE : UPDATE_KIND_NORMAL;
        data.startDay = today - 90;
        data.endDay = today - 30;
        RecordingProgress progress;
        RunningFlag running{1};
        g_Steps.clear();
        filelib::SetReplaceStepHook(Record);
        UpdateRunResult result;
        {
            CUpdateRun update(data, running, progress);
            update.SetStartPause(0);
            result = update.Run();
        }
        filelib::SetReplaceStepHook(nullptr);
        ASSERT_EQ(UPDATE_RUN_FINISHED, result);

        // Every data file renamed before a master's rename was flushed before it; every master
        // was flushed between its creation and its rename.
        std::vector<std::string> renamedData, flushed;
        int masters = 0;
        std::lock_guard<std::mutex> lock(g_Mutex);
        for (const auto& step : g_Steps) {
            const std::string& path = step.second;
            if (step.first == filelib::ReplaceStep::Flushed) {
                flushed.push_back(path);
            } else if (step.first == filelib::ReplaceStep::Created && IsMaster(path)) {
                flushed.erase(std::remove(flushed.begin(), flushed.end(), path), flushed.end());
            } else if (step.first == filelib::ReplaceStep::Renamed && !IsMaster(path)) {
                renamedData.push_back(path);
            } else if (step.first == filelib::ReplaceStep::Renamed) {
                ++masters;
                EXPECT_NE(flushed.end(), std::find(flushed.begin(), flushed.end(), path)) << path << " not flushed";
                int unflushed = 0;
                for (const std::string& data : renamedData)
                    unflushed += std::find(flushed.begin(), flushed.end(), data) == flushed.end();
                EXPECT_EQ(0, unflushed) << "data files not flushed when " << path << " was renamed";
            }
        }
        EXPECT_GE(masters, 2);
        EXPECT_GE(renamedData.size(), 80u);
        for (const NVXZenbaroutInfo& d : dirs)
            EXPECT_FALSE(PathExists(std::string(d.path) + "~zk.tmp")) << d.path;
    }
}
