// Replacing program files: a destination held open by another program is tried 20 times, 500
// ms apart, and taken as soon as it is free; the previous files come back when the set is not
// complete; an entry on the way that is no plain file of the folder is never moved.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/ProgramFileSwap.h"
#include "support/UnixLink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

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
        CProgramFileSwap swap(folder.Path(), [&](DWORD ms) {
            pauses.push_back(ms);
            return true;
        });
        std::string notPlain;
        EXPECT_EQ(swap.Replace(folder.File("zelk.exe"), folder.File("new.tmp"), notPlain), PlaceResult::Failed);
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
    CProgramFileSwap swap(folder.Path(), [&](DWORD) {
        if (++pauses == 3)
            CloseHandle(lock);
        return true;
    });
    std::string notPlain;
    EXPECT_EQ(swap.Replace(folder.File("zelk.exe"), folder.File("new.tmp"), notPlain), PlaceResult::Placed);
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
        CProgramFileSwap swap(folder.Path(), nullptr);
        std::string notPlain;
        ASSERT_EQ(swap.Replace(folder.File("zelk.exe"), folder.File("n1.tmp"), notPlain), PlaceResult::Placed);
        ASSERT_EQ(swap.Replace(folder.File("NVXZenbar.dll"), folder.File("n2.tmp"), notPlain), PlaceResult::Placed);
        EXPECT_EQ(ReadFileBytes(folder.File("zelk.exe")), "new client");
        // Without Commit the object puts everything back when it goes.
    }
    FolderSnapshot after = SnapshotFolder(folder.Path());
    FolderSnapshot expected = {{"zelk.exe", "old client"}, {"zelkupd.exe", "old module"}, {"n3.tmp", "new module"}};
    EXPECT_EQ(after, expected);
}

TEST(ProgramFileSwapTest, EntryThatIsNoPlainFileOfTheFolderIsNeverMoved)
{
    TestFolder outside("swapout");
    WriteFileBytes(outside.File("outside.exe"), "a program outside the folder");
    struct Case
    {
        const char* what;
        const char* entry;  // the entry on the way
        bool link;          // a Unix link to the program outside; else a folder
    };
    const Case cases[] = {
        {"the destination is a link out of the folder", "zelk.exe", true},
        {"the destination is a folder", "zelk.exe", false},
        {"the previous file's place is a link", "zelk.exe.updold", true},
        {"the previous file's place is a folder", "zelk.exe.updold", false},
        {"the new file is a link", "new.tmp", true},
        {"the new file is a folder", "new.tmp", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestFolder folder("swapplain");
        for (const char* name : {"zelk.exe", "new.tmp"})
            if (strcmp(name, c.entry) != 0)
                WriteFileBytes(folder.File(name), name);
        std::unique_ptr<UnixFileLink> link;
        ASSERT_TRUE(PlaceEntryThatIsNoPlainFile(folder.File(c.entry), c.link, outside.File("outside.exe"), link));
        const FolderSnapshot before = SnapshotFolder(folder.Path());
        int pauses = 0;
        {
            CProgramFileSwap swap(folder.Path(), [&](DWORD) { return ++pauses > 0; });
            std::string notPlain;
            EXPECT_EQ(swap.Replace(folder.File("zelk.exe"), folder.File("new.tmp"), notPlain), PlaceResult::NotPlain);
            EXPECT_EQ(notPlain, folder.File(c.entry));
        }
        // Not even tried: it is no busy file that will be free in a while.
        EXPECT_EQ(pauses, 0);
        EXPECT_EQ(SnapshotFolder(folder.Path()), before);
        EXPECT_EQ(SnapshotFolder(outside.Path()), (FolderSnapshot{{"outside.exe", "a program outside the folder"}}));
    }
}
