// A save of the masters killed between two of its replacements (MasterSaveChild.cpp): the set
// left mixed is healed by the next update, whether it merges or replaces, so that every master
// file names the dates of the data files. A save killed while it keeps a damaged master aside
// leaves no part of a copy.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ForeignFolderFixtures.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "StoreTestHelpers.h"
#include "support/KillableChild.h"
#include "TempFolder.h"

namespace {

constexpr int kMasterSymbols = 40;
constexpr int kXMasterSymbols = 3;

ForeignEntry Fe(int fileNumber, int32_t last)
{
    ForeignEntry e;
    e.fileNumber = fileNumber;
    e.symbol = "S" + std::to_string(fileNumber);
    e.name = "Symbol number " + std::to_string(fileNumber);
    e.first = 20050103;
    e.last = last;
    return e;
}

std::string DataFileName(int fileNumber)
{
    return "F" + std::to_string(fileNumber) + (fileNumber > 255 ? ".MWD" : ".DAT");
}

// A folder whose masters name 3 January 2005 as every last date, while the data files hold
// bars up to 10 January: the update wrote the bars, its master save is still to come.
void MakeFolder(const TempFolder& folder)
{
    std::vector<ForeignEntry> master, xmaster;
    for (int n = 1; n <= kMasterSymbols; ++n)
        master.push_back(Fe(n, 20050103));
    for (int n = 300; n < 300 + kXMasterSymbols; ++n)
        xmaster.push_back(Fe(n, 20050103));
    WriteFileBytes(folder.File("MASTER"), ForeignMasterFile(master, kMasterSymbols));
    WriteFileBytes(folder.File("EMASTER"), ForeignEMasterFile(master, kMasterSymbols));
    WriteFileBytes(folder.File("XMASTER"), ForeignXMasterFile(xmaster));
    std::vector<std::string> records;
    for (int d : {3, 4, 5, 6, 7, 10})
        records.push_back(MsRecord(7, {MsDate(2005, 1, d), 1, 2, 1, 2, 3}));
    for (const std::vector<ForeignEntry>* list : {&master, &xmaster})
        for (const ForeignEntry& e : *list)
            WriteFileBytes(folder.File(DataFileName(e.fileNumber)), MsDataFile(7, records));
}

// What the next update does: every symbol gets the bars of the last days again, merged or
// replacing its history, and its dates from the bars; then the master is saved.
void Update(const TempFolder& folder, bool replace)
{
    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    ASSERT_EQ(dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 1) << dir.LastError();
    for (ExportSymbolInfo& entry : dir.m_symbols) {
        CExportDataFile file;
        ASSERT_TRUE(file.LoadBars(dir.m_directory, &entry, FORMAT_METASTOCK)) << file.LastError();
        PeriodeArray received;
        for (int d : {5, 6, 7, 10})
            received.push_back(Bar(Day(2005, 1, d), 1, 2, 1, 2, 3));
        if (replace)
            file.m_bars = received;
        else
            file.MergeBars(&received);
        ASSERT_EQ(file.SaveBars(replace ? 1 : 0), 1) << file.LastError();
        entry.firstDate = DayNumberToOleDate(file.m_bars.front().day, 0).GetValue();
        entry.lastDate = DayNumberToOleDate(file.m_bars.back().day, 0).GetValue();
    }
    ASSERT_EQ(dir.Save(), 1) << dir.LastError();
}

// The last dates as each master file holds them: MASTER, EMASTER and XMASTER side by side.
struct LastDates {
    std::vector<float> master, emaster;
    std::vector<int32_t> xmaster;
};

LastDates ReadLastDates(const TempFolder& folder)
{
    LastDates dates;
    const std::string m = ReadFileBytes(folder.File("MASTER")), e = ReadFileBytes(folder.File("EMASTER")),
                      x = ReadFileBytes(folder.File("XMASTER"));
    for (size_t r = 53; r + 53 <= m.size(); r += 53)
        dates.master.push_back(MbfAt(m, r + 29));
    for (size_t r = 192; r + 192 <= e.size(); r += 192)
        dates.emaster.push_back(IeeeAt(e, r + 72));
    for (size_t r = 150; r + 150 <= x.size(); r += 150)
        dates.xmaster.push_back(I32(x, r + 116));
    return dates;
}

void ExpectEveryMasterNames10January(const TempFolder& folder)
{
    const LastDates dates = ReadLastDates(folder);
    ASSERT_EQ(dates.master.size(), (size_t)kMasterSymbols);
    ASSERT_EQ(dates.emaster.size(), (size_t)kMasterSymbols);
    ASSERT_EQ(dates.xmaster.size(), (size_t)kXMasterSymbols);
    int staleE = 0, staleM = 0, staleX = 0;
    for (int i = 0; i < kMasterSymbols; ++i) {
        staleM += dates.master[(size_t)i] != MsDate(2005, 1, 10);
        staleE += dates.emaster[(size_t)i] != MsDate(2005, 1, 10);
    }
    for (int32_t d : dates.xmaster)
        staleX += d != 20050110;
    EXPECT_EQ(staleM, 0);
    EXPECT_EQ(staleE, 0);
    EXPECT_EQ(staleX, 0);
}

} // namespace

TEST(MasterSetKill, KillBetweenTwoMasterReplacementsIsHealedByTheNextUpdate)
{
    const struct {
        int replaced;   // master files replaced before the kill
        const char* what;
    } kills[] = {
        {1, "new MASTER, old EMASTER and XMASTER"},
        {2, "new MASTER and EMASTER, old XMASTER"},
    };
    int n = 0;
    for (const auto& kill : kills) {
        for (bool replace : {false, true}) {
            SCOPED_TRACE(std::string(kill.what) + (replace ? ", replacing rerun" : ", merging rerun"));
            TempFolder folder;
            MakeFolder(folder);
            const LastDates before = ReadLastDates(folder);
            const std::string name = "zelk-pricefile-master-kill-" + std::to_string(GetCurrentProcessId()) + "-" +
                                     std::to_string(++n);
            HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
            ASSERT_NE(nullptr, event);
            {
                KillableChild child("master_save_child.exe");
                const std::string folderArg = folder.Path().substr(0, folder.Path().size() - 1);
                ASSERT_TRUE(child.StartAndWait("\"" + folderArg + "\" " + std::to_string(kill.replaced) + " " + name,
                                               event));
                child.Kill();
            }
            CloseHandle(event);

            // The set is mixed as the kill left it.
            const LastDates mixed = ReadLastDates(folder);
            EXPECT_EQ(mixed.master[0], MsDate(2005, 1, 10));
            EXPECT_EQ(mixed.emaster[0], kill.replaced >= 2 ? MsDate(2005, 1, 10) : before.emaster[0]);
            EXPECT_EQ(mixed.xmaster[0], before.xmaster[0]);

            // Two updates after it, as an unattended run does them day after day.
            for (int run = 1; run <= 2; ++run) {
                SCOPED_TRACE(run);
                Update(folder, replace);
                ExpectEveryMasterNames10January(folder);
            }
            CExportDirectory dir;
            dir.Init(FORMAT_METASTOCK);
            ASSERT_EQ(dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 1) << dir.LastError();
            EXPECT_TRUE(dir.LastError().empty()) << dir.LastError();
            for (const ExportSymbolInfo& entry : dir.m_symbols)
                EXPECT_EQ(entry.emasterRead || entry.inXMaster, true) << entry.symbol;
        }
    }
}

// A save killed inside the copy of a cut MASTER that it keeps aside, its bytes written but not
// yet under its name: the folder holds no part of a copy and MASTER as it was, and the next
// update keeps the whole cut file as MASTER.damaged, not beside a cut copy that would stay for
// good, and lists every symbol again.
TEST(MasterSetKill, KillInsideTheCopyOfADamagedMasterLeavesNoPartOfIt)
{
    TempFolder folder;
    MakeFolder(folder);
    const std::string cut = ReadFileBytes(folder.File("MASTER")).substr(0, 31 * 53);
    WriteFileBytes(folder.File("MASTER"), cut);
    const std::string name = "zelk-pricefile-copy-kill-" + std::to_string(GetCurrentProcessId());
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(nullptr, event);
    {
        KillableChild child("master_save_child.exe");
        const std::string folderArg = folder.Path().substr(0, folder.Path().size() - 1);
        ASSERT_TRUE(child.StartAndWait("\"" + folderArg + "\" copy " + name, event))
            << "the save did not stop inside the copy it keeps";
        child.Kill();
    }
    CloseHandle(event);
    EXPECT_FALSE(PathExists(folder.File("MASTER.damaged")));
    EXPECT_TRUE(ReadFileBytes(folder.File("MASTER")) == cut);

    Update(folder, false);
    EXPECT_TRUE(ReadFileBytes(folder.File("MASTER.damaged")) == cut);
    EXPECT_FALSE(PathExists(folder.File("MASTER.damaged-2")));
    ExpectEveryMasterNames10January(folder);
}
