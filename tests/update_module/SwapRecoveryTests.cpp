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
        std::vector<std::string> notDeleted;
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, failed, notDeleted), RecoveryResult::Done);
        EXPECT_EQ(SnapshotFolder(folder.Path()), c.after);
        // Nothing is left to do the next time.
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, failed, notDeleted), RecoveryResult::Nothing);
    }
}

namespace
{

// The bytes of a record of the client and the library in `phase`, as the run writes it.
std::string RecordBytes(SwapPhase phase, const std::vector<SwapRecordEntry>& entries)
{
    TestFolder source("recsrc");
    SwapRecord record;
    record.phase = phase;
    record.entries = entries;
    EXPECT_TRUE(WriteSwapRecord(source.Path(), record));
    return ReadFileBytes(SwapRecordPath(source.Path()));
}

const std::vector<SwapRecordEntry> CLIENT_AND_LIBRARY = {{"zelk.exe", true}, {"NVXZenbar.dll", true},
                                                         {"sub\\table.bin", true}};

// Killed between two replacements: the client and the table are new, the library is not yet.
const FolderSnapshot UNFINISHED = {{"zelk.exe", "new client"},         {"zelk.exe.updold", "old client"},
                                   {"NVXZenbar.dll", "old library"},   {"NVXZenbar.dll.updnew", "new library"},
                                   {"sub\\", "<folder>"},              {"sub\\table.bin", "new table"},
                                   {"sub\\table.bin.updold", "old table"}};
const FolderSnapshot ALL_OLD = {{"zelk.exe", "old client"}, {"NVXZenbar.dll", "old library"},
                                {"sub\\", "<folder>"}, {"sub\\table.bin", "old table"}};
// Every new file in place, the previous files not yet deleted.
const FolderSnapshot ALL_IN_PLACE = {{"zelk.exe", "new client"},        {"zelk.exe.updold", "old client"},
                                     {"NVXZenbar.dll", "new library"},  {"NVXZenbar.dll.updold", "old library"},
                                     {"sub\\", "<folder>"},             {"sub\\table.bin", "new table"}};
const FolderSnapshot ALL_NEW = {{"zelk.exe", "new client"}, {"NVXZenbar.dll", "new library"},
                                {"sub\\", "<folder>"}, {"sub\\table.bin", "new table"}};

// Files with the suffixes of the module's temporary files beside names that no list may give:
// the module's settings, a name ending in "_", a name that is itself a new file.
const FolderSnapshot NOT_THE_MODULES = {{"zelkupd.ini.updold", "settings of another program"},
                                        {"notes.tx_.updnew", "another program's notes"},
                                        {"sub\\a.updnew.updold", "another program's file"}};

// `files` with `more` added or replacing what they name.
FolderSnapshot With(FolderSnapshot files, const FolderSnapshot& more)
{
    for (const auto& file : more)
        files[file.first] = file.second;
    return files;
}

void MakeFiles(const TestFolder& folder, const FolderSnapshot& files)
{
    for (const auto& file : files)
        if (file.second == "<folder>")
            CreateDirectoryA(folder.File(file.first).c_str(), nullptr);
    for (const auto& file : files)
        if (file.second != "<folder>")
            WriteFileBytes(folder.File(file.first), file.second);
}

}  // namespace

TEST(SwapRecoveryTest, RecordThatCannotBeTrustedGivesWayToWhatTheFolderShows)
{
    const std::string replacing = RecordBytes(SwapPhase::Replacing, CLIENT_AND_LIBRARY);
    const std::string preparing = RecordBytes(SwapPhase::Preparing, CLIENT_AND_LIBRARY);
    struct Case
    {
        const char* what;
        std::string record;
        FolderSnapshot files;  // besides the record
        RecoveryResult result;
        FolderSnapshot after;
    };
    const Case cases[] = {
        {"cut to 30 bytes", replacing.substr(0, 30), UNFINISHED, RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"cut by one byte", replacing.substr(0, replacing.size() - 1), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"a phase that does not exist", replacing.substr(0, 12) + std::string("\x07\0\0\0", 4) + replacing.substr(16),
         UNFINISHED, RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"header zeroed", std::string(24, '\0') + replacing.substr(24), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"a name outside the folder", RecordBytes(SwapPhase::Replacing, {{"..\\zelk.exe", true}}), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        // Read, but the folder holds what no run leaves in the recorded phase.
        {"phase rewritten to preparing", preparing, UNFINISHED, RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"replacing, with a compressed copy left",
         replacing,
         {{"zelk.exe", "old client"}, {"zelk.exe.updnew", "new client"}, {"zelk.ex_", "compressed"},
          {"NVXZenbar.dll", "old library"}, {"NVXZenbar.dll.updnew", "cut library"}, {"NVXZenbar.dl_", "compressed"},
          {"sub\\", "<folder>"}, {"sub\\table.bin", "old table"}},
         RecoveryResult::PreviousFilesBack,
         {{"zelk.exe", "old client"}, {"zelk.ex_", "compressed"}, {"NVXZenbar.dll", "old library"},
          {"NVXZenbar.dl_", "compressed"}, {"sub\\", "<folder>"}, {"sub\\table.bin", "old table"}}},
        {"replacing, with a file never expanded",
         replacing,
         {{"zelk.exe", "old client"}, {"zelk.exe.updnew", "new client"}, {"NVXZenbar.dll", "old library"},
          {"NVXZenbar.dll.updnew", "new library"}, {"sub\\", "<folder>"}, {"sub\\table.bin", "old table"}},
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        // What the folder shows decides.
        {"cut, every new file in place", replacing.substr(0, 30), ALL_IN_PLACE, RecoveryResult::NewFilesKept, ALL_NEW},
        {"cut, no temporary file", replacing.substr(0, 30), ALL_OLD, RecoveryResult::Done, ALL_OLD},
        // Read, and what the folder holds fits the phase for every file it names, but the folder
        // holds temporary files of names the record lost.
        {"count 0, cut to its header", RecordBytes(SwapPhase::Replacing, {}), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"its last entry dropped",
         RecordBytes(SwapPhase::Replacing, {CLIENT_AND_LIBRARY[0], CLIENT_AND_LIBRARY[1]}), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"only its second entry kept", RecordBytes(SwapPhase::Replacing, {CLIENT_AND_LIBRARY[1]}), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        // Only the module's temporary files are acted on.
        {"cut, with files that are not the module's", replacing.substr(0, 30), With(UNFINISHED, NOT_THE_MODULES),
         RecoveryResult::PreviousFilesBack, With(ALL_OLD, NOT_THE_MODULES)},
        {"cut, every new file in place, with files that are not the module's", replacing.substr(0, 30),
         With(ALL_IN_PLACE, NOT_THE_MODULES), RecoveryResult::NewFilesKept, With(ALL_NEW, NOT_THE_MODULES)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestFolder folder("recbad");
        MakeFiles(folder, c.files);
        WriteFileBytes(SwapRecordPath(folder.Path()), c.record);
        std::string failed;
        std::vector<std::string> notDeleted;
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, failed, notDeleted), c.result);
        EXPECT_TRUE(notDeleted.empty());
        // The record is gone with the temporary files.
        EXPECT_EQ(SnapshotFolder(folder.Path()), c.after);
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, failed, notDeleted), RecoveryResult::Nothing);
    }
}

TEST(SwapRecoveryTest, UntrustedRecordIsToldInOneMessageOfWhatBecameOfTheFiles)
{
    const std::string record = "C:\\Zelk\\zelkupd.swp: the record of an interrupted update was damaged and has been removed; ";
    EXPECT_EQ(UntrustedRecordMessage(RecoveryResult::PreviousFilesBack, "C:\\Zelk\\", {}),
              record + "the previous program files were put back.");
    EXPECT_EQ(UntrustedRecordMessage(RecoveryResult::NewFilesKept, "C:\\Zelk\\", {}),
              record + "the new program files were all in place and stay.");
    EXPECT_EQ(UntrustedRecordMessage(RecoveryResult::PreviousFilesBack, "C:\\Zelk\\",
                                     {"C:\\Zelk\\zelk.exe.updnew", "C:\\Zelk\\sub\\table.bin.updnew"}),
              record + "the previous program files were put back. These files could not be deleted: "
                       "C:\\Zelk\\zelk.exe.updnew, C:\\Zelk\\sub\\table.bin.updnew.");
    for (RecoveryResult quiet : {RecoveryResult::Nothing, RecoveryResult::Done, RecoveryResult::Failed,
                                 RecoveryResult::RecordFailed})
        EXPECT_EQ(UntrustedRecordMessage(quiet, "C:\\Zelk\\", {}), "");
}

TEST(SwapRecoveryTest, RecordHeldOpenElsewhereChangesNothing)
{
    TestFolder folder("recheld");
    MakeFiles(folder, UNFINISHED);
    WriteFileBytes(SwapRecordPath(folder.Path()), RecordBytes(SwapPhase::Replacing, CLIENT_AND_LIBRARY));
    FolderSnapshot before = SnapshotFolder(folder.Path());
    HANDLE held = CreateFileA(SwapRecordPath(folder.Path()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string failed;
    std::vector<std::string> notDeleted;
    EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, failed, notDeleted), RecoveryResult::RecordFailed);
    CloseHandle(held);
    EXPECT_EQ(failed, SwapRecordPath(folder.Path()));
    EXPECT_EQ(SnapshotFolder(folder.Path()), before);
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
    std::vector<std::string> notDeleted;
    EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), [&](DWORD) { return ++pauses < 3; }, failed, notDeleted),
              RecoveryResult::Failed);
    CloseHandle(lock);
    EXPECT_EQ(failed, folder.File("zelk.exe"));
    EXPECT_EQ(pauses, 3);
    EXPECT_TRUE(PathExists(SwapRecordPath(folder.Path())));
    EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, failed, notDeleted), RecoveryResult::Done);
    EXPECT_EQ(SnapshotFolder(folder.Path()), (FolderSnapshot{{"zelk.exe", "new client"}}));
}

TEST(SwapRecoveryTest, RecoveryByTheFolderWaitsForBusyFilesAndNamesTheOnesItCannotDelete)
{
    const std::string cut = RecordBytes(SwapPhase::Replacing, CLIENT_AND_LIBRARY).substr(0, 30);
    // Every new file in place; the library's previous file is the only copy left.
    FolderSnapshot libraryOnlyPrevious = ALL_IN_PLACE;
    libraryOnlyPrevious.erase("NVXZenbar.dll");
    struct Case
    {
        const char* what;
        FolderSnapshot files;
        const char* held;       // open without sharing, as a closing program holds it
        bool releasedAtFirstPause;
        RecoveryResult result;
        FolderSnapshot after;   // once the file is no longer held
        bool heldIsNotDeleted;  // named among the files that could not be deleted
    };
    const Case cases[] = {
        {"previous files alone: a busy one is deleted once free", ALL_IN_PLACE, "zelk.exe.updold", true,
         RecoveryResult::NewFilesKept, ALL_NEW, false},
        {"previous files alone: one without its destination goes back once free", libraryOnlyPrevious,
         "NVXZenbar.dll.updold", true, RecoveryResult::NewFilesKept,
         With(ALL_NEW, {{"NVXZenbar.dll", "old library"}}), false},
        {"previous files alone: one that stays busy is named", ALL_IN_PLACE, "zelk.exe.updold", false,
         RecoveryResult::NewFilesKept, With(ALL_NEW, {{"zelk.exe.updold", "old client"}}), true},
        {"a new file: a busy one is deleted once free", UNFINISHED, "NVXZenbar.dll.updnew", true,
         RecoveryResult::PreviousFilesBack, ALL_OLD, false},
        {"a new file that stays busy is named", UNFINISHED, "NVXZenbar.dll.updnew", false,
         RecoveryResult::PreviousFilesBack, With(ALL_OLD, {{"NVXZenbar.dll.updnew", "new library"}}), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestFolder folder("recbusy");
        MakeFiles(folder, c.files);
        WriteFileBytes(SwapRecordPath(folder.Path()), cut);
        HANDLE held = CreateFileA(folder.File(c.held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        int pauses = 0;
        RetryPause pause = [&](DWORD) {
            if (++pauses == 1 && c.releasedAtFirstPause)
                CloseHandle(held);
            return true;
        };
        std::string failed;
        std::vector<std::string> notDeleted;
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), pause, failed, notDeleted), c.result);
        if (!c.releasedAtFirstPause)
            CloseHandle(held);
        EXPECT_EQ(pauses, c.releasedAtFirstPause ? 1 : 20);
        EXPECT_EQ(notDeleted, c.heldIsNotDeleted ? std::vector<std::string>{folder.File(c.held)}
                                                 : std::vector<std::string>());
        EXPECT_EQ(SnapshotFolder(folder.Path()), c.after);
    }
}
