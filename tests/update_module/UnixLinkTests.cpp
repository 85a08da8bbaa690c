// The Unix links of the tests: one whose target the code under test deleted is still removed
// with its object, so that no later run finds it in a folder of the same name.
#include "support/TestFolder.h"
#include "support/UnixLink.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(UnixFileLinkTest, LinkWhoseTargetWasDeletedIsRemovedWithItsObject)
{
    TestFolder outside("linkout");
    TestFolder folder("linkin");
    WriteFileBytes(outside.File("target.txt"), "a file outside the folder");
    {
        UnixFileLink link(outside.File("target.txt"), folder.File("link.txt"));
        ASSERT_TRUE(link.Made());
        // Under Wine a delete of the link deletes its target, and the folder lists the link no more.
        ASSERT_TRUE(DeleteFileA(folder.File("link.txt").c_str()));
        ASSERT_FALSE(PathExists(outside.File("target.txt")));
        ASSERT_TRUE(SnapshotFolder(folder.Path()).empty());
    }
    // Nothing is left in the folder, not even what Windows cannot see.
    EXPECT_TRUE(RemoveDirectoryA(folder.Path().c_str())) << GetLastError();
}
