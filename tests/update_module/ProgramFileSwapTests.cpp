// Replacing program files: a destination held open by another program is tried 20 times, 500
// ms apart, and taken as soon as it is free; the previous files come back when the set is not
// complete.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/ProgramFileSwap.h"

#include <gtest/gtest.h>

namespace
{

// A lock on a file as a closing program holds it: open without any sharing.
HANDLE LockFile(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TEST(ProgramFileSwapTest, LockedDestinationIsTriedTwentyTimesThenLeftAsItWas)
{
    TestFolder folder("swaplock");
    WriteFileBytes(folder.File("zelk.exe"), "old");
    WriteFileBytes(folder.File("new.tmp"), "new");
    HANDLE lock = LockFile(folder.File("zelk.exe"));
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    std::vector<DWORD> pauses;
    {
        CProgramFileSwap swap([&](DWORD ms) {
            pauses.push_back(ms);
            return true;
        });
        EXPECT_FALSE(swap.Replace(folder.File("zelk.exe"), folder.File("new.tmp")));
    }
    CloseHandle(lock);
    EXPECT_EQ(pauses, std::vector<DWORD>(20, 500));
    FolderSnapshot expected = {{"zelk.exe", "old"}, {"new.tmp", "new"}};
    EXPECT_EQ(SnapshotFolder(folder.Path()), expected);
}

TEST(ProgramFileSwapTest, DestinationFreedDuringTheRetriesIsReplaced)
{
    TestFolder folder("swapfree");
    WriteFileBytes(folder.File("zelk.exe"), "old");
    WriteFileBytes(folder.File("new.tmp"), "new");
    HANDLE lock = LockFile(folder.File("zelk.exe"));
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    int pauses = 0;
    CProgramFileSwap swap([&](DWORD) {
        if (++pauses == 3)
            CloseHandle(lock);
        return true;
    });
    EXPECT_TRUE(swap.Replace(folder.File("zelk.exe"), folder.File("new.tmp")));
    EXPECT_EQ(pauses, 3);
    swap.Commit();
    FolderSnapshot expected = {{"zelk.exe", "new"}};
    EXPECT_EQ(SnapshotFolder(folder.Path()), expected);
}

TEST(ProgramFileSwapTest, IncompleteSetPutsThePreviousFilesBack)
{
    TestFolder folder("swapback");
    WriteFileBytes(folder.File("zelk.exe"), "old client");
    WriteFileBytes(folder.File("zelkupd.exe"), "old module");
    WriteFileBytes(folder.File("n1.tmp"), "new client");
    WriteFileBytes(folder.File("n2.tmp"), "new library");
    WriteFileBytes(folder.File("n3.tmp"), "new module");
    {
        CProgramFileSwap swap(nullptr);
        ASSERT_TRUE(swap.Replace(folder.File("zelk.exe"), folder.File("n1.tmp")));
        ASSERT_TRUE(swap.Replace(folder.File("NVXZenbar.dll"), folder.File("n2.tmp")));
        EXPECT_EQ(ReadFileBytes(folder.File("zelk.exe")), "new client");
        // Without Commit the object puts everything back when it goes.
    }
    FolderSnapshot after = SnapshotFolder(folder.Path());
    FolderSnapshot expected = {{"zelk.exe", "old client"}, {"zelkupd.exe", "old module"}, {"n3.tmp", "new module"}};
    EXPECT_EQ(after, expected);
}
