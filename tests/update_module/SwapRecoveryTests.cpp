// What a killed update run left in the program folder, as the next start finds it: a swap
// that had begun is finished, a run that was preparing or putting the previous files back is
// undone, and afterwards neither the record nor a temporary file is left.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/SwapRecord.h"
#include "Update/NVXUpdate/SwapRecovery.h"

#include <gtest/gtest.h>

namespace
{

// Two program files and their states: "old" and "new" contents, under the destination, its
// new file (".updnew"), its previous file (".updold") or its compressed copy ("_").
struct RecoveryCase
{
    const char* what;
    SwapPhase phase;
    FolderSnapshot files;  // besides the record
    FolderSnapshot after;
    bool tableExisted = true;
};

}  // namespace

TEST(SwapRecoveryTest, InterruptedRunsAreFinishedOrUndone)
{
    const RecoveryCase cases[] = {
        {"preparing: compressed copies and one new file", SwapPhase::Preparing,
         {{"zelk.exe", "old client"}, {"zelk.ex_", "compressed"}, {"zelk.exe.updnew", "new client"},
          {"table.bin", "old table"}, {"table.bi_", "compressed"}},
         {{"zelk.exe", "old client"}, {"table.bin", "old table"}}},
        {"replacing: nothing moved yet", SwapPhase::Replacing,
         {{"zelk.exe", "old client"}, {"zelk.exe.updnew", "new client"}, {"table.bin", "old table"},
          {"table.bin.updnew", "new table"}},
         {{"zelk.exe", "new client"}, {"table.bin", "new table"}}},
        {"replacing: killed between the two replacements", SwapPhase::Replacing,
         {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"table.bin", "old table"},
          {"table.bin.updnew", "new table"}},
         {{"zelk.exe", "new client"}, {"table.bin", "new table"}}},
        {"replacing: killed between the two moves of one file", SwapPhase::Replacing,
         {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"table.bin.updold", "old table"},
          {"table.bin.updnew", "new table"}},
         {{"zelk.exe", "new client"}, {"table.bin", "new table"}}},
        {"replacing: killed while the previous files were deleted", SwapPhase::Replacing,
         {{"zelk.exe", "new client"}, {"table.bin", "new table"}, {"table.bin.updold", "old table"}},
         {{"zelk.exe", "new client"}, {"table.bin", "new table"}}},
        {"rolling back: one file still new", SwapPhase::RollingBack,
         {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"table.bin", "old table"},
          {"table.bin.updnew", "new table"}},
         {{"zelk.exe", "old client"}, {"table.bin", "old table"}}},
        {"rolling back: one file already back", SwapPhase::RollingBack,
         {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"table.bin", "old table"}},
         {{"zelk.exe", "old client"}, {"table.bin", "old table"}}},
        {"rolling back: a file the run added goes", SwapPhase::RollingBack,
         {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"table.bin", "new table"}},
         {{"zelk.exe", "old client"}},
         false},
    };
    for (const RecoveryCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestFolder folder("recover");
        for (const auto& file : c.files)
            WriteFileBytes(folder.File(file.first), file.second);
        SwapRecord record;
        record.phase = c.phase;
        record.entries = {{"zelk.exe", true}, {"table.bin", c.tableExisted}};
        ASSERT_TRUE(WriteSwapRecord(folder.Path(), record));

        std::string failed;
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, failed), RecoveryResult::Done);
        EXPECT_EQ(SnapshotFolder(folder.Path()), c.after);
        // Nothing is left to do the next time.
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, failed), RecoveryResult::Nothing);
    }
}

TEST(SwapRecoveryTest, RecordThatCannotBeTrustedChangesNothing)
{
    struct Case
    {
        const char* what;
        std::string bytes;  // of the record
        RecoveryResult result;
        bool recordStays;
    };
    SwapRecord outside;
    outside.phase = SwapPhase::Replacing;
    outside.entries = {{"..\\zelk.exe", true}};
    TestFolder source("recsrc");
    ASSERT_TRUE(WriteSwapRecord(source.Path(), outside));
    std::string outsideBytes = ReadFileBytes(SwapRecordPath(source.Path()));
    SwapRecord good;
    good.phase = SwapPhase::Replacing;
    good.entries = {{"zelk.exe", true}};
    ASSERT_TRUE(WriteSwapRecord(source.Path(), good));
    std::string goodBytes = ReadFileBytes(SwapRecordPath(source.Path()));

    const Case cases[] = {
        // Killed while the record itself was written: its header is still zero.
        {"cut short", std::string(24, '\0') + goodBytes.substr(24), RecoveryResult::Done, false},
        {"entry missing", goodBytes.substr(0, goodBytes.size() - 1), RecoveryResult::RecordFailed, true},
        {"unknown phase", goodBytes.substr(0, 12) + std::string("\x07\0\0\0", 4) + goodBytes.substr(16),
         RecoveryResult::RecordFailed, true},
        {"name outside the folder", outsideBytes, RecoveryResult::RecordFailed, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestFolder folder("recbad");
        WriteFileBytes(folder.File("zelk.exe"), "old client");
        WriteFileBytes(folder.File("zelk.exe.updnew"), "new client");
        WriteFileBytes(SwapRecordPath(folder.Path()), c.bytes);
        FolderSnapshot before = SnapshotFolder(folder.Path());
        std::string failed;
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, failed), c.result);
        FolderSnapshot after = SnapshotFolder(folder.Path());
        EXPECT_EQ(after.count("zelkupd.swp"), c.recordStays ? 1u : 0u);
        before.erase("zelkupd.swp");
        after.erase("zelkupd.swp");
        if (c.result == RecoveryResult::RecordFailed)
        {
            EXPECT_EQ(failed, SwapRecordPath(folder.Path()));
            EXPECT_EQ(after, before);
        }
        else
            EXPECT_EQ(after, (FolderSnapshot{{"zelk.exe", "old client"}, {"zelk.exe.updnew", "new client"}}));
    }
}

TEST(SwapRecoveryTest, BusyDestinationKeepsTheRecordForTheNextStart)
{
    TestFolder folder("recbusy");
    WriteFileBytes(folder.File("zelk.exe"), "old client");
    WriteFileBytes(folder.File("zelk.exe.updnew"), "new client");
    SwapRecord record;
    record.phase = SwapPhase::Replacing;
    record.entries = {{"zelk.exe", true}};
    ASSERT_TRUE(WriteSwapRecord(folder.Path(), record));
    HANDLE lock = CreateFileA(folder.File("zelk.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    int pauses = 0;
    std::string failed;
    EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), [&](DWORD) { return ++pauses < 3; }, failed),
              RecoveryResult::Failed);
    CloseHandle(lock);
    EXPECT_EQ(failed, folder.File("zelk.exe"));
    EXPECT_EQ(pauses, 3);
    EXPECT_TRUE(PathExists(SwapRecordPath(folder.Path())));
    EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, failed), RecoveryResult::Done);
    EXPECT_EQ(SnapshotFolder(folder.Path()), (FolderSnapshot{{"zelk.exe", "new client"}}));
}
