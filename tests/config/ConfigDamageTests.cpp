// Damaged configuration files are refused with a message naming them, their content is kept
// in a copy, and the next save does not take the only copy of the user's data.
#include "ConfigTestFolder.h"

#include "NVXZenbar/config/ConfigStore.h"
#include "NVXZenbar/config/PasswordStore.h"
#include "filelib/FileReplace.h"
#include "support/HeldFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>

namespace {

// Writes a native int32 at `at`. When the file is shorter than at + 4, the vector is first grown
// with zeros.
void Put32(std::vector<unsigned char>& bytes, size_t at, int32_t value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    std::memcpy(&bytes[at], &value, 4);
}

// A sound state, stored, as the base that each case then damages.
void StoreSample(const ConfigTestFolder& folder)
{
    // The stored sample gives a directory file of two 544-byte records. It also gives a 1320-byte
    // list file: the count, DAX with one path from 4 to 531, and TecDAX with two paths from 532 to
    // 1319.
    UserSettings settings;
    InitUserSettings(&settings);
    std::strcpy(settings.account, "4711");
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory("C:\\A\\", 5, 10), MakeDirectory("C:\\B\\", 4, 10)};
    std::vector<CNVXDirListInfo*> lists = {MakeList("DAX", {"C:\\A\\"}), MakeList("TecDAX", {"C:\\A\\", "C:\\B\\"})};
    WindowLayout window;
    window.columnWidths = {180, 150};
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    config.Store(settings, dirs, lists, window);
    FreeDirLists(lists);
}

// The sample stored, then the file at `path` damaged by `damage`; the bytes the file holds now.
std::vector<unsigned char> StoreDamagedSample(const ConfigTestFolder& folder, const std::string& path,
                                              const std::function<void(std::vector<unsigned char>&)>& damage)
{
    StoreSample(folder);
    std::vector<unsigned char> bytes = FileBytes(path);
    damage(bytes);
    WriteBytes(path, bytes);
    // The damaged bytes are returned so the test can compare them with the copy the load sets
    // aside.
    return bytes;
}

// What one load of the configuration fills, starting from the defaults.
struct LoadedConfig
{
    // The settings start from InitUserSettings, so a refused user file shows up as the default
    // values.
    LoadedConfig() { InitUserSettings(&settings); }
    void Load() { config.Load(settings, sortStateRead, dirs, lists, window); }

    UserSettings settings;
    bool sortStateRead = false;
    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    WindowLayout window;
    CConfigStore config;
};

struct DamageCase
{
    // The last argument of INSTANTIATE_TEST_SUITE_P turns this into the test's name.
    const char* name;
    const char* file;
    std::function<void(std::vector<unsigned char>&)> damage;
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

// Each case damages one file of a sound sample so that the store refuses that file whole. One
// problem names the file, the file's bytes are copied aside unchanged, and a later save does not
// overwrite that copy.
TEST_P(DamagedFile, IsRefusedKeptAsideAndNotOverwrittenByLess)
{
    ConfigTestFolder folder;
    const std::string path = folder.File(GetParam().file);
    const std::vector<unsigned char> bytes = StoreDamagedSample(folder, path, GetParam().damage);

    LoadedConfig loaded;
    ASSERT_TRUE(loaded.config.SetFolder(folder.Path()));
    loaded.Load();

    ASSERT_EQ(1u, loaded.config.Problems().size());
    EXPECT_NE(std::string::npos, loaded.config.Problems()[0].find(GetParam().file)) << loaded.config.Problems()[0];
    EXPECT_NE(std::string::npos, loaded.config.Problems()[0].find("damaged")) << loaded.config.Problems()[0];
    EXPECT_EQ(bytes, FileBytes(path + ".damaged"));

    // The refused part keeps its defaults; the other files are read as usual.
    const std::string file = GetParam().file;
    // A refused part stays at its defaults: no directories, no lists, or the empty account from
    // InitUserSettings. The other files give the two stored directories, the two lists and account
    // 4711.
    EXPECT_EQ(file == CONFIG_DIR_FILE ? 0u : 2u, loaded.dirs.size());
    EXPECT_EQ(file == CONFIG_LIST_FILE ? 0u : 2u, loaded.lists.size());
    EXPECT_STREQ(file == CONFIG_USER_FILE ? "" : "4711", loaded.settings.account);
    if (file == CONFIG_WINDOW_FILE) {
        EXPECT_FALSE(loaded.window.hasPlacement);
    }
    // A refused directory or list file lost what the user defined; the others lost no directory
    // or list.
    const bool lost = file == CONFIG_DIR_FILE || file == CONFIG_LIST_FILE;
    // A refused user or window file is a problem, but it does not count as a lost directory or
    // list.
    ASSERT_EQ(lost ? 1u : 0u, loaded.config.LeftUndone().size());
    if (lost) {
        EXPECT_EQ(std::string("the ") + (file == CONFIG_DIR_FILE ? "directory records" : "lists") + " of " + file +
                      " were not loaded",
                  loaded.config.LeftUndone()[0]);
    }

    // Saving what was loaded leaves the damaged copy as it was and clears what the load had left
    // undone.
    loaded.config.Store(loaded.settings, loaded.dirs, loaded.lists, loaded.window);
    EXPECT_EQ(bytes, FileBytes(path + ".damaged"));
    EXPECT_TRUE(loaded.config.LeftUndone().empty()) << loaded.config.LeftUndone()[0];
    FreeDirLists(loaded.lists);
}

// List cases damage the 1320-byte sample list file. They set a count of -2, cut the file to 3
// bytes, or set a path count of 99 at 4 + 264, which the file has no room for. Others put 260
// filler bytes over the first list's name or first path, so that no zero ends them. Directory
// cases fill the second record's path at 544 or the first record's catalogName at 280. User cases
// fill the account at 8 or the output file at 796. Window cases set the column count at 48 to 5000
// or -1.
INSTANTIATE_TEST_SUITE_P(Files, DamagedFile, ::testing::Values(
    DamageCase{"ListCountNegative", CONFIG_LIST_FILE, [](std::vector<unsigned char>& b) { Put32(b, 0, -2); }},
    DamageCase{"ListCountCut", CONFIG_LIST_FILE, [](std::vector<unsigned char>& b) { b.resize(3); }},
    DamageCase{"ListPathCountAbsurd", CONFIG_LIST_FILE, [](std::vector<unsigned char>& b) { Put32(b, 4 + 264, 99); }},
    DamageCase{"ListNameWithoutEnd", CONFIG_LIST_FILE,
               [](std::vector<unsigned char>& b) { std::memset(&b[4], 'x', 260); }},
    DamageCase{"ListPathWithoutEnd", CONFIG_LIST_FILE,
               [](std::vector<unsigned char>& b) { std::memset(&b[4 + 268], 'x', 260); }},
    DamageCase{"DirPathWithoutEnd", CONFIG_DIR_FILE,
               [](std::vector<unsigned char>& b) { std::memset(&b[544], 'p', 260); }},
    DamageCase{"DirCatalogWithoutEnd", CONFIG_DIR_FILE,
               [](std::vector<unsigned char>& b) { std::memset(&b[280], 'c', 260); }},
    DamageCase{"UserAccountWithoutEnd", CONFIG_USER_FILE,
               [](std::vector<unsigned char>& b) { std::memset(&b[8], 'a', 260); }},
    DamageCase{"UserOutputWithoutEnd", CONFIG_USER_FILE,
               [](std::vector<unsigned char>& b) { std::memset(&b[796], 'o', 260); }},
    DamageCase{"WindowColumnCountAbsurd", CONFIG_WINDOW_FILE, [](std::vector<unsigned char>& b) { Put32(b, 48, 5000); }},
    DamageCase{"WindowColumnCountNegative", CONFIG_WINDOW_FILE, [](std::vector<unsigned char>& b) { Put32(b, 48, -1); }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Files damaged only at their end: every whole record before the damage is read, the file is
// kept aside and reported once, and the next save writes those records whole.
struct TailCase
{
    const char* name;
    const char* file;
    std::function<void(std::vector<unsigned char>&)> damage;
    size_t directories;   // read back
    size_t lists;
    const char* reason;   // in the message
    const char* lost;     // what the load left undone; null: no directory or list was lost
};

class FileDamagedAtItsEnd : public ::testing::TestWithParam<TailCase> {};

// Unlike the cases above, here the file is read up to the damage. The message names the file, the
// reason and the .damaged copy, and the whole records kept first are the sample's own.
TEST_P(FileDamagedAtItsEnd, KeepsItsWholeRecords)
{
    ConfigTestFolder folder;
    const std::string path = folder.File(GetParam().file);
    const std::vector<unsigned char> bytes = StoreDamagedSample(folder, path, GetParam().damage);

    LoadedConfig loaded;
    ASSERT_TRUE(loaded.config.SetFolder(folder.Path()));
    loaded.Load();

    ASSERT_EQ(1u, loaded.config.Problems().size());
    const std::string& message = loaded.config.Problems()[0];
    EXPECT_NE(std::string::npos, message.find(GetParam().file)) << message;
    EXPECT_NE(std::string::npos, message.find(GetParam().reason)) << message;
    EXPECT_NE(std::string::npos, message.find(".damaged")) << message;
    EXPECT_EQ(bytes, FileBytes(path + ".damaged"));
    ASSERT_EQ(GetParam().directories, loaded.dirs.size());
    ASSERT_EQ(GetParam().lists, loaded.lists.size());
    if (!loaded.dirs.empty()) {
        EXPECT_STREQ("C:\\A\\", loaded.dirs[0].path);
    }
    if (!loaded.lists.empty()) {
        EXPECT_STREQ("DAX", loaded.lists[0]->name);
        EXPECT_EQ(std::vector<std::string>{"C:\\A\\"}, loaded.lists[0]->paths);
    }
    if (GetParam().lost) {
        EXPECT_EQ(std::vector<std::string>{GetParam().lost}, loaded.config.LeftUndone());
    } else {
        EXPECT_TRUE(loaded.config.LeftUndone().empty()) << loaded.config.LeftUndone()[0];
    }

    // The save writes the whole records alone; the next load has nothing to report.
    loaded.config.Store(loaded.settings, loaded.dirs, loaded.lists, loaded.window);
    EXPECT_TRUE(loaded.config.Problems().empty());
    EXPECT_EQ(bytes, FileBytes(path + ".damaged"));
    std::vector<NVXZenbaroutInfo> dirsAgain;
    std::vector<CNVXDirListInfo*> listsAgain;
    // A fresh store reads what the save wrote, so any problem left over would show in
    // again.Problems().
    CConfigStore again;
    ASSERT_TRUE(again.SetFolder(folder.Path()));
    again.Load(loaded.settings, loaded.sortStateRead, dirsAgain, listsAgain, loaded.window);
    EXPECT_TRUE(again.Problems().empty());
    EXPECT_EQ(loaded.dirs.size(), dirsAgain.size());
    EXPECT_EQ(loaded.lists.size(), listsAgain.size());
    FreeDirLists(loaded.lists);
    FreeDirLists(listsAgain);
}

// The directory cases add 17 bytes after the 1088 bytes of two records, or cut the file at 544 +
// 100 so that one record stays whole. In the list cases, one byte after the last list loses
// nothing. 1320 - 100 = 1220 ends inside the second list's second path (1060 to 1319), and 4 + 268
// + 260 + 30 = 562 is 30 bytes into the second list's name at 532. A 204-byte file ends inside the
// first list's name. A count of 1000000 over two whole lists stops the read where a third list
// would begin.
INSTANTIATE_TEST_SUITE_P(Files, FileDamagedAtItsEnd, ::testing::Values(
    // NVXExpDir.cfg has no count: a fragment is what is left of a record that was cut.
    TailCase{"DirFragmentAfterTheLastRecord", CONFIG_DIR_FILE,
             [](std::vector<unsigned char>& b) { b.resize(b.size() + 17, 0x5A); }, 2, 2, "17 bytes",
             "a directory record of NVXExpDir.cfg was not loaded"},
    TailCase{"DirCutInTheSecondRecord", CONFIG_DIR_FILE,
             [](std::vector<unsigned char>& b) { b.resize(544 + 100); }, 1, 2, "100 bytes",
             "a directory record of NVXExpDir.cfg was not loaded"},
    // Every list the count promises was read.
    TailCase{"ListBytesAfterTheLast", CONFIG_LIST_FILE,
             [](std::vector<unsigned char>& b) { b.push_back(7); }, 2, 2, "1 byte follows its last list", nullptr},
    TailCase{"ListCutInAPath", CONFIG_LIST_FILE,
             [](std::vector<unsigned char>& b) { b.resize(b.size() - 100); }, 2, 1, "inside list 2 of the 2",
             "the lists of NVXLstDir.cfg after its first one were not loaded"},
    TailCase{"ListCutInAListHead", CONFIG_LIST_FILE,
             [](std::vector<unsigned char>& b) { b.resize(4 + 268 + 260 + 30); }, 2, 1, "inside list 2",
             "the lists of NVXLstDir.cfg after its first one were not loaded"},
    TailCase{"ListCutInTheFirstList", CONFIG_LIST_FILE,
             [](std::vector<unsigned char>& b) { b.resize(4 + 200); }, 2, 0, "inside list 1 of the 2",
             "the lists of NVXLstDir.cfg were not loaded"},
    TailCase{"ListCountAboveTheLists", CONFIG_LIST_FILE,
             [](std::vector<unsigned char>& b) { Put32(b, 0, 1000000); }, 2, 2, "inside list 3 of the 1000000",
             "the lists of NVXLstDir.cfg after its first 2 were not loaded"}),
    [](const ::testing::TestParamInfo<TailCase>& info) { return std::string(info.param.name); });

// The second refusal of the same file leaves the first copy in .damaged and puts the new bytes in
// .damaged-2.
TEST(ConfigDamage, SecondRefusalKeepsTheFirstCopy)
{
    ConfigTestFolder folder;
    StoreSample(folder);
    const std::string path = folder.File(CONFIG_LIST_FILE);
    std::vector<unsigned char> first = {1, 2, 3};
    WriteBytes(path, first);
    UserSettings settings;
    InitUserSettings(&settings);
    bool sortStateRead;
    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    WindowLayout window;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    config.Load(settings, sortStateRead, dirs, lists, window);
    std::vector<unsigned char> second = {9, 9};
    WriteBytes(path, second);
    // dirs is emptied so the second load starts from an empty vector, as the first did. lists
    // stays empty because the list file is refused both times.
    dirs.clear();
    config.Load(settings, sortStateRead, dirs, lists, window);
    EXPECT_EQ(first, FileBytes(path + ".damaged"));
    EXPECT_EQ(second, FileBytes(path + ".damaged-2"));
}

TEST(ConfigDamage, FailedWriteKeepsTheOldFile)
{
    ConfigTestFolder folder;
    StoreSample(folder);
    const std::string path = folder.File(CONFIG_DIR_FILE);
    const std::vector<unsigned char> before = FileBytes(path);
    // A folder where the new file would be written makes the write fail.
    const std::string temp = filelib::TemporaryPathFor(path.c_str());
    // The folder for temporary files may already exist, so this call's result is not checked; only
    // the inner directory must be created.
    CreateDirectoryA(filelib::TemporaryFolderFor(path.c_str()).c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
    UserSettings settings;
    InitUserSettings(&settings);
    std::vector<NVXZenbaroutInfo> none;
    std::vector<CNVXDirListInfo*> lists;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    config.Store(settings, none, lists, WindowLayout());
    // The directory file is the only failure, so the other three files give no problem.
    ASSERT_EQ(1u, config.Problems().size());
    EXPECT_NE(std::string::npos, config.Problems()[0].find(CONFIG_DIR_FILE));
    EXPECT_EQ(before, FileBytes(path));
    // RemoveDirectoryA removes only empty directories, so the inner one is removed first.
    RemoveDirectoryA(temp.c_str());
    RemoveDirectoryA(filelib::TemporaryFolderFor(path.c_str()).c_str());
}

// A 300-character path does not fit the 260-byte field. The save names the list, keeps the old
// list file and reports it as not written, instead of storing a shortened path.
TEST(ConfigDamage, OverlongListPathIsNotCutButKeepsTheOldFile)
{
    ConfigTestFolder folder;
    StoreSample(folder);
    const std::vector<unsigned char> before = FileBytes(folder.File(CONFIG_LIST_FILE));
    std::vector<CNVXDirListInfo*> lists = {MakeList("Long", {std::string(300, 'x')})};
    UserSettings settings;
    InitUserSettings(&settings);
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    config.Store(settings, {}, lists, WindowLayout());
    ASSERT_EQ(1u, config.Problems().size());
    EXPECT_NE(std::string::npos, config.Problems()[0].find("Long"));
    EXPECT_EQ(before, FileBytes(folder.File(CONFIG_LIST_FILE)));
    EXPECT_EQ(std::vector<std::string>{"NVXLstDir.cfg could not be written"}, config.LeftUndone());
    FreeDirLists(lists);
}

// A file the save cannot write keeps its old content and is named; each but the window layout
// is work left undone. The password store is written only when it changes, and a store that
// cannot be written keeps NVXExpUsr.cfg as it was.
struct UnwritableCase
{
    const char* name;
    const char* held;            // the file another program holds open while the save runs
    bool newPassword;            // the save has a password the store does not hold
    const char* leftUndone;      // null: nothing left undone
};

class UnwritableFile : public ::testing::TestWithParam<UnwritableCase> {};

// Each case holds one file open while Store runs. That file keeps its bytes and the first problem
// names it, and a save after the file is released writes everything.
TEST_P(UnwritableFile, IsNamedAndLeftUndoneUnlessItIsTheWindowLayout)
{
    ConfigTestFolder folder;
    StoreSample(folder);
    const std::string path = folder.File(GetParam().held);
    const std::vector<unsigned char> before = FileBytes(path);
    ASSERT_FALSE(before.empty());

    LoadedConfig loaded;
    ASSERT_TRUE(loaded.config.SetFolder(folder.Path()));
    loaded.Load();
    ASSERT_TRUE(loaded.config.Problems().empty()) << loaded.config.Problems()[0];
    // A new password makes the save write the password store, so that holding the store is felt.
    if (GetParam().newPassword)
        std::strcpy(loaded.settings.password, "changed");
    {
        // The file is released when held leaves this block, before the second Store.
        HeldFiles held({path});
        ASSERT_TRUE(held.AllHeld());
        loaded.config.Store(loaded.settings, loaded.dirs, loaded.lists, loaded.window);
    }
    EXPECT_EQ(before, FileBytes(path));
    ASSERT_FALSE(loaded.config.Problems().empty());
    EXPECT_NE(std::string::npos, loaded.config.Problems()[0].find(GetParam().held)) << loaded.config.Problems()[0];
    if (GetParam().leftUndone) {
        EXPECT_EQ(std::vector<std::string>{GetParam().leftUndone}, loaded.config.LeftUndone());
    } else {
        EXPECT_TRUE(loaded.config.LeftUndone().empty()) << loaded.config.LeftUndone()[0];
    }

    // Once the file can be written again, the save leaves nothing undone.
    loaded.config.Store(loaded.settings, loaded.dirs, loaded.lists, loaded.window);
    EXPECT_TRUE(loaded.config.Problems().empty()) << loaded.config.Problems()[0];
    EXPECT_TRUE(loaded.config.LeftUndone().empty());
    FreeDirLists(loaded.lists);
}

// The window layout is the one file whose failed write leaves nothing undone. A held password
// store is reported as NVXExpUsr.cfg not written.
INSTANTIATE_TEST_SUITE_P(Files, UnwritableFile, ::testing::Values(
    UnwritableCase{"Directories", CONFIG_DIR_FILE, false, "NVXExpDir.cfg could not be written"},
    UnwritableCase{"Lists", CONFIG_LIST_FILE, false, "NVXLstDir.cfg could not be written"},
    UnwritableCase{"UserRecord", CONFIG_USER_FILE, false, "NVXExpUsr.cfg could not be written"},
    UnwritableCase{"PasswordStore", PASSWORD_STORE_FILE, true, "NVXExpUsr.cfg could not be written"},
    UnwritableCase{"WindowLayout", CONFIG_WINDOW_FILE, false, nullptr}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

// A list record is built by hand: name "Mine", format 7 and one path whose 260 bytes hold C:\X\, a
// zero and then junk. Read must replace the path the list held before, take the path only up to
// its zero, and consume exactly 260 + 4 + 4 + 260 = 528 bytes.
TEST(ConfigDamage, ListReadEmptiesPathsAndTakesEachUpToItsNul)
{
    ConfigWriter writer;
    writer.WriteText("Mine", 260);
    writer.WriteInt32(7);
    writer.WriteInt32(1);
    std::vector<unsigned char> path(260, 0);
    // Ten bytes are copied: the five characters, the zero and four more. The remaining 250 bytes
    // stay zero.
    std::memcpy(path.data(), "C:\\X\\\0junk", 10);
    writer.Write(path.data(), path.size());
    ConfigReader reader(writer.Bytes());
    CNVXDirListInfo list;
    list.paths = {"old"};
    std::string error;
    ASSERT_TRUE(list.Read(reader, error)) << error;
    EXPECT_STREQ("Mine", list.name);
    EXPECT_EQ(7, list.format);
    EXPECT_EQ(std::vector<std::string>{"C:\\X\\"}, list.paths);
    EXPECT_TRUE(reader.AtEnd());
}
}
