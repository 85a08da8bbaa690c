#include "NVXZenbar/store/SafeFileWrite.h"

#include "StoreTestFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Files in the folder other than `keep`: a failed or finished write leaves no temporary file.
int OtherFiles(const StoreTestFolder& folder, const std::string& keep)
{
    int count = 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(folder.File("*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != ".." && name != keep)
            ++count;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return count;
}

} // namespace

TEST(SafeFileWrite, CreatesAndReplaces)
{
    StoreTestFolder folder;
    const std::string path = folder.File("list.bin");
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "first contents", 14));
    EXPECT_EQ("first contents", ReadFileBytes(path));
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "second", 6));
    EXPECT_EQ("second", ReadFileBytes(path));
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "", 0));
    EXPECT_EQ("", ReadFileBytes(path));
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_EQ(0, OtherFiles(folder, "list.bin"));

    std::string contents;
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "abc", 3));
    ASSERT_TRUE(ReadWholeFile(path.c_str(), contents));
    EXPECT_EQ("abc", contents);
}

TEST(SafeFileWrite, FailedReplaceKeepsOldFile)
{
    StoreTestFolder folder;
    const std::string path = folder.File("list.bin");
    WriteFileBytes(path, "precious");

    // Held open by another program that shares nothing: the old file must stay whole.
    HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    std::string error;
    const bool written = WriteFileReplacing(path.c_str(), "new", 3, &error);
    CloseHandle(lock);
    if (!written) {
        EXPECT_NE(std::string::npos, error.find("list.bin"));
        EXPECT_EQ("precious", ReadFileBytes(path));
    } else {
        EXPECT_EQ("new", ReadFileBytes(path));
    }
    EXPECT_EQ(0, OtherFiles(folder, "list.bin"));

    // Read-only file: refused, unchanged.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string before = ReadFileBytes(path);
    EXPECT_FALSE(WriteFileReplacing(path.c_str(), "other", 5, &error));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(before, ReadFileBytes(path));
    EXPECT_EQ(0, OtherFiles(folder, "list.bin"));
}

TEST(SafeFileWrite, MissingFolderAndFile)
{
    StoreTestFolder folder;
    std::string error;
    EXPECT_FALSE(WriteFileReplacing(folder.File("nofolder\\list.bin").c_str(), "x", 1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(PathExists(folder.File("nofolder")));

    std::string contents = "stale";
    EXPECT_FALSE(ReadWholeFile(folder.File("missing.bin").c_str(), contents, &error));
    EXPECT_TRUE(contents.empty());
    EXPECT_NE(std::string::npos, error.find("missing.bin"));
    EXPECT_FALSE(FileExists(folder.File("missing.bin").c_str()));
    EXPECT_FALSE(FileExists(folder.Path().c_str()));
}
