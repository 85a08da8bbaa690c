// Saving and loading the configuration: byte-for-byte round trips, first start, empty files,
// the older user-settings form and the window layout as far as it reaches.
#include "ConfigTestFolder.h"

#include "NVXZenbar/config/ConfigStore.h"
#include "NVXZenbar/config/PasswordStore.h"
#include "filelib/FileReplace.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include <cstddef>
#include <cstring>

namespace {

// Holds everything one Load fills. The constructor sets the settings to their defaults, so a load
// that finds no files leaves those defaults. The destructor frees the heap-allocated lists through
// FreeDirLists, so any Loaded owns the lists it holds, including those made by MakeList.
struct Loaded
{
    Loaded() { InitUserSettings(&settings); }
    ~Loaded() { FreeDirLists(lists); }
    UserSettings settings;
    bool sortStateRead = false;
    std::vector<NVXZenbaroutInfo> directories;
    std::vector<CNVXDirListInfo*> lists;
    WindowLayout window;
};

// Uses the caller's store when one is given, so the test can read its Problems() afterwards;
// otherwise it uses a local one. A failing ASSERT_TRUE returns only from this helper, and the
// calling test goes on.
void LoadFrom(const ConfigTestFolder& folder, Loaded& out, CConfigStore* store = nullptr)
{
    CConfigStore local;
    CConfigStore& config = store ? *store : local;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    config.Load(out.settings, out.sortStateRead, out.directories, out.lists, out.window);
}

// Every part of the layout gets a nonzero value, so a round trip shows that each part is written
// and read back. The test files use the splitters 420 and 300 and the four widths as expected
// values.
WindowLayout SampleLayout()
{
    WindowLayout layout;
    layout.hasPlacement = true;
    layout.placement.length = sizeof(WINDOWPLACEMENT);
    layout.placement.showCmd = SW_SHOWNORMAL;
    layout.placement.rcNormalPosition = RECT{10, 20, 1010, 620};
    layout.splitter = 420;
    layout.hasColumns = true;
    layout.columnWidths = {180, 150, 40, 130};
    layout.searchPlacement.length = sizeof(WINDOWPLACEMENT);
    layout.searchPlacement.rcNormalPosition = RECT{5, 5, 805, 505};
    layout.searchSplitter = 300;
    return layout;
}

// Fills many fields with nonzero values. The list paths repeat directory paths from the
// directories vector. The password test later finds selectedDir = 1 at byte 1280 of the stored
// record.
void FillSample(Loaded& state)
{
    std::strcpy(state.settings.account, "4711");
    std::strcpy(state.settings.password, "s3cret");
    state.settings.formatFilter = 4;
    state.settings.activeList = 2;
    std::strcpy(state.settings.inputFile, "C:\\defs\\in.txt");
    state.settings.dirSortColumn = 2;
    state.settings.dirSortDirection = 1;
    state.settings.symbolSortColumn = 1;
    state.settings.searchSortColumn = 3;
    state.settings.searchSortDirection = 1;
    state.settings.selectedDir = 1;
    state.directories = {MakeDirectory("C:\\Data\\MS\\", 4, 10), MakeDirectory("C:\\Data\\Ascii\\", 5, 30),
                         MakeDirectory("D:\\Hermes\\", 17, 5)};
    state.lists = {MakeList("DAX", {"C:\\Data\\MS\\"}), MakeList("Nasdaq", {"C:\\Data\\Ascii\\", "D:\\Hermes\\"})};
    state.window = SampleLayout();
}

// Writes all files through a fresh store. The streamed Problems().front() is evaluated only when
// the expectation fails, that is when the list is not empty, so front() is never called on an
// empty list.
void StoreTo(const ConfigTestFolder& folder, Loaded& state)
{
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    config.Store(state.settings, state.directories, state.lists, state.window);
    EXPECT_TRUE(config.Problems().empty()) << config.Problems().front();
}

// The four files compared byte for byte after a round trip. The password store file is not among
// them.
const char* const kFiles[] = {CONFIG_USER_FILE, CONFIG_DIR_FILE, CONFIG_LIST_FILE, CONFIG_WINDOW_FILE};

} // namespace

// The test folder starts absent. Load creates it and leaves settings equal to InitUserSettings
// byte for byte, with size 0, no sort state, no directories, no lists and no placement.
TEST(ConfigRoundTrip, FirstStartCreatesTheFolderAndKeepsDefaults)
{
    ConfigTestFolder folder;
    ASSERT_FALSE(PathExists(folder.Path()));
    Loaded state;
    LoadFrom(folder, state);
    EXPECT_TRUE(PathExists(folder.Path()));
    UserSettings defaults;
    InitUserSettings(&defaults);
    EXPECT_EQ(0, std::memcmp(&defaults, &state.settings, sizeof(defaults)));
    EXPECT_EQ(0, state.settings.size);
    EXPECT_FALSE(state.sortStateRead);
    EXPECT_TRUE(state.directories.empty());
    EXPECT_TRUE(state.lists.empty());
    EXPECT_FALSE(state.window.hasPlacement);
}

TEST(ConfigRoundTrip, DefaultsOfANewRecord)
{
    UserSettings s;
    // Filling the record with 0x55 first means each checked field must be set by InitUserSettings
    // and is not merely left zeroed.
    std::memset(&s, 0x55, sizeof(s));
    InitUserSettings(&s);
    EXPECT_EQ(0x10000, s.version);
    EXPECT_EQ(-1, s.formatFilter);
    EXPECT_STREQ("input.txt", s.inputFile);
    EXPECT_STREQ("output.txt", s.outputFile);
    EXPECT_EQ(0, s.activeList);
    EXPECT_EQ(0, s.dirSortColumn);
    EXPECT_EQ(0, s.symbolSortDirection);
    // These pin the on-disk offsets that other tests poke directly. The password field at 268 is
    // blanked on disk and patched by ScrambleRead. selectedDir at 1280, plus its 4 bytes, gives
    // the 1284-byte record size.
    static_assert(offsetof(UserSettings, password) == 268, "");
    static_assert(offsetof(UserSettings, inputFile) == 536, "");
    static_assert(offsetof(UserSettings, reserved) == 1056, "");
    static_assert(offsetof(UserSettings, dirSortColumn) == 1256, "");
    static_assert(offsetof(UserSettings, selectedDir) == 1280, "");
}

TEST(ConfigRoundTrip, StoreLoadStoreGivesTheSameBytes)
{
    ConfigTestFolder first, second;
    Loaded state;
    FillSample(state);
    StoreTo(first, state);

    // Expected sizes: one 1284-byte record; three 544-byte directory records; for the list file, 4
    // bytes plus 268 per list plus 260 per path (DAX has 1 path and Nasdaq has 2), so 1320 bytes;
    // and 116 bytes of window layout, the "Whole" length used by WindowRead.
    EXPECT_EQ(1284u, FileBytes(first.File(CONFIG_USER_FILE)).size());
    EXPECT_EQ(3u * 544u, FileBytes(first.File(CONFIG_DIR_FILE)).size());
    EXPECT_EQ(4u + (268u + 260u) + (268u + 2u * 260u), FileBytes(first.File(CONFIG_LIST_FILE)).size());
    EXPECT_EQ(52u + 16u + 48u, FileBytes(first.File(CONFIG_WINDOW_FILE)).size());

    Loaded loaded;
    LoadFrom(first, loaded);
    EXPECT_TRUE(loaded.sortStateRead);
    // The whole record matches, including the password. The password test shows the password is
    // not in this file on disk, so it comes back from the password store.
    EXPECT_EQ(0, std::memcmp(&state.settings, &loaded.settings, sizeof(UserSettings)));
    EXPECT_STREQ("s3cret", loaded.settings.password);
    ASSERT_EQ(3u, loaded.directories.size());
    EXPECT_EQ(0, std::memcmp(state.directories.data(), loaded.directories.data(), 3 * 544));
    ASSERT_EQ(2u, loaded.lists.size());
    EXPECT_STREQ("Nasdaq", loaded.lists[1]->name);
    EXPECT_EQ(state.lists[1]->paths, loaded.lists[1]->paths);
    // MakeList sets no format, and the loaded first list reports DIR_LIST_FORMAT_NONE.
    EXPECT_EQ(DIR_LIST_FORMAT_NONE, loaded.lists[0]->format);
    EXPECT_EQ(state.window.columnWidths, loaded.window.columnWidths);
    EXPECT_EQ(420, loaded.window.splitter);
    EXPECT_EQ(300, loaded.window.searchSplitter);

    // Storing what was loaded into a second folder, then comparing every file, shows that load
    // followed by store reproduces the same bytes.
    StoreTo(second, loaded);
    for (const char* name : kFiles)
        EXPECT_EQ(FileBytes(first.File(name)), FileBytes(second.File(name))) << name;
}

// After a store, the 260 bytes of the password field (268 to 527) are zero on disk while the
// in-memory record keeps the password. The password store file is not empty and does not contain
// the clear text.
TEST(ConfigRoundTrip, PasswordFieldOnDiskIsZeroAndMemoryKeepsIt)
{
    ConfigTestFolder folder;
    Loaded state;
    FillSample(state);
    StoreTo(folder, state);
    EXPECT_STREQ("s3cret", state.settings.password);
    std::vector<unsigned char> user = FileBytes(folder.File(CONFIG_USER_FILE));
    for (size_t i = 268; i < 528; ++i)
        ASSERT_EQ(0, user[i]) << i;
    EXPECT_EQ(1, user[1280]);   // the shown directory is written
    std::vector<unsigned char> store = FileBytes(folder.File(PASSWORD_STORE_FILE));
    ASSERT_FALSE(store.empty());
    EXPECT_EQ(std::search(store.begin(), store.end(), "s3cret", "s3cret" + 6), store.end());
}

// With nothing filled in, the list file is still created but is empty, and so is the directory
// file. Reading zero-length files back reports no problem and yields no entries.
TEST(ConfigRoundTrip, NoListsAndNoDirectoriesGiveEmptyFiles)
{
    ConfigTestFolder folder;
    Loaded state;
    StoreTo(folder, state);
    EXPECT_TRUE(PathExists(folder.File(CONFIG_LIST_FILE)));
    EXPECT_TRUE(FileBytes(folder.File(CONFIG_LIST_FILE)).empty());
    EXPECT_TRUE(FileBytes(folder.File(CONFIG_DIR_FILE)).empty());
    Loaded loaded;
    CConfigStore config;
    LoadFrom(folder, loaded, &config);
    EXPECT_TRUE(config.Problems().empty());
    EXPECT_TRUE(loaded.lists.empty());
    EXPECT_TRUE(loaded.directories.empty());
}

// Two saves in a row must leave no entries matching "*.new" or "~zk*" in the folder.
TEST(ConfigRoundTrip, SaveLeavesNoTemporaryFiles)
{
    ConfigTestFolder folder;
    Loaded state;
    FillSample(state);
    StoreTo(folder, state);
    StoreTo(folder, state);
    for (const char* pattern : {"*.new", "~zk*"}) {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder.Path() + pattern).c_str(), &found);
        EXPECT_EQ(INVALID_HANDLE_VALUE, find) << pattern;
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
    }
}

TEST(ConfigRoundTrip, SaveRemovesWhatAKilledSaveLeft)
{
    // A save killed before its rename leaves its temporary file (also of a file no save
    // writes any more); earlier editions left "<file>.new". The next save takes them away
    // and writes the files whole.
    ConfigTestFolder folder;
    // ConfigTestFolder leaves the folder absent, so it is created here, because the leftovers must
    // exist before the first store.
    ASSERT_TRUE(CreateDirectoryA(folder.Path().c_str(), nullptr));
    Loaded state;
    FillSample(state);
    const std::string path = folder.File(CONFIG_DIR_FILE);
    // Leftovers covered: the temporary path of the directory file, its ".new" form, the temporary
    // path of a file no save writes, and a "~zk" file lying directly in the folder.
    const std::string leftovers[] = {filelib::TemporaryPathFor(path.c_str()), path + ".new",
                                     filelib::TemporaryPathFor(folder.File("gone.cfg").c_str()),
                                     folder.File("~zkNVXExpDir.cfg.tmp")};
    // The folder returned by TemporaryFolderFor is created so that leftovers can be written. The
    // test later expects the save to have removed it as well.
    CreateDirectoryA(filelib::TemporaryFolderFor(path.c_str()).c_str(), nullptr);
    for (const std::string& leftover : leftovers)
        WriteFileBytes(leftover, "half");
    StoreTo(folder, state);
    for (const std::string& leftover : leftovers)
        EXPECT_FALSE(PathExists(leftover)) << leftover;
    EXPECT_FALSE(PathExists(filelib::TemporaryFolderFor(path.c_str())));
    Loaded loaded;
    CConfigStore config;
    LoadFrom(folder, loaded, &config);
    EXPECT_TRUE(config.Problems().empty());
    // A matching record count shows that the directory file was written whole and that the "half"
    // leftovers did not end up in it.
    EXPECT_EQ(state.directories.size(), loaded.directories.size());
}

namespace {
// Builds a 1048-byte record of the older form. The account is at 0, the scrambled password at 260,
// the filter and active list as int32 at 520 and 524, the input file at 528 and the output file at
// 788.
std::vector<unsigned char> OldFormRecord(const char* account, const char* scrambledPassword)
{
    std::vector<unsigned char> bytes(1048, 0);
    std::strcpy(reinterpret_cast<char*>(&bytes[0]), account);
    std::strcpy(reinterpret_cast<char*>(&bytes[260]), scrambledPassword);
    int32_t filter = 5, active = 1;
    std::memcpy(&bytes[520], &filter, 4);
    std::memcpy(&bytes[524], &active, 4);
    std::strcpy(reinterpret_cast<char*>(&bytes[528]), "defs.txt");
    std::strcpy(reinterpret_cast<char*>(&bytes[788]), "answer.txt");
    return bytes;
}

// Three directory records sharing one interval, as raw bytes, so that a directory file can be
// written directly.
std::vector<unsigned char> DirectoryFile(int16_t interval)
{
    std::vector<NVXZenbaroutInfo> records = {MakeDirectory("C:\\A\\", 5, interval),
                                             MakeDirectory("C:\\B\\", 4, interval),
                                             MakeDirectory("C:\\C\\", 9, interval)};
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(records.data());
    return std::vector<unsigned char>(raw, raw + records.size() * sizeof(NVXZenbaroutInfo));
}

// Works in a 260-byte buffer, so clear must be shorter than that. The result ends at the first
// NUL, so a byte that scrambles to NUL would cut it short.
std::string Scrambled(const char* clear)
{
    char text[260] = "";
    std::strcpy(text, clear);
    ScrambleText(text);
    return text;
}
}

// Loading the older form gives version 0 and size 1284 with no sort state read, copies each field
// across, and resets the intervals of 30 to 10. The next store writes the current form: 1284
// bytes, version 0x10000 and a blanked password byte.
TEST(ConfigOldForm, ConvertsTheRecordAndResetsIntervals)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    WriteBytes(folder.File(CONFIG_USER_FILE), OldFormRecord("12345", Scrambled("pass").c_str()));
    WriteBytes(folder.File(CONFIG_DIR_FILE), DirectoryFile(30));

    Loaded state;
    LoadFrom(folder, state, &config);
    EXPECT_TRUE(config.Problems().empty());
    EXPECT_EQ(0, state.settings.version);
    EXPECT_EQ(1284, state.settings.size);
    EXPECT_FALSE(state.sortStateRead);
    EXPECT_STREQ("12345", state.settings.account);
    EXPECT_STREQ("pass", state.settings.password);
    EXPECT_EQ(5, state.settings.formatFilter);
    EXPECT_EQ(1, state.settings.activeList);
    EXPECT_STREQ("defs.txt", state.settings.inputFile);
    EXPECT_STREQ("answer.txt", state.settings.outputFile);
    ASSERT_EQ(3u, state.directories.size());
    for (const NVXZenbaroutInfo& record : state.directories)
        EXPECT_EQ(10, record.interval);

    config.Store(state.settings, state.directories, state.lists, state.window);
    std::vector<unsigned char> user = FileBytes(folder.File(CONFIG_USER_FILE));
    ASSERT_EQ(1284u, user.size());
    int32_t version = 0;
    std::memcpy(&version, user.data(), 4);
    EXPECT_EQ(0x10000, version);
    EXPECT_EQ(0, user[268]);

    Loaded again;
    LoadFrom(folder, again);
    EXPECT_STREQ("pass", again.settings.password);   // now from the protected store
    EXPECT_EQ(0x10000, again.settings.version);
}

// A full 1284-byte record with version 0 is still converted, so intervals of 60 become 10. Because
// the record is full size, its sort state still counts as read.
TEST(ConfigOldForm, NewRecordWithVersionZeroCountsAsConverted)
{
    ConfigTestFolder folder;
    UserSettings record;
    InitUserSettings(&record);
    record.version = 0;
    record.size = 1284;
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&record);
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    WriteBytes(folder.File(CONFIG_USER_FILE), std::vector<unsigned char>(raw, raw + sizeof(record)));
    WriteBytes(folder.File(CONFIG_DIR_FILE), DirectoryFile(60));
    Loaded state;
    LoadFrom(folder, state, &config);
    ASSERT_EQ(3u, state.directories.size());
    EXPECT_EQ(10, state.directories[2].interval);
    EXPECT_TRUE(state.sortStateRead);
}

// A record written by the current store carries version 0x10000, so the directory intervals of 60
// are kept.
TEST(ConfigOldForm, CurrentRecordKeepsIntervals)
{
    ConfigTestFolder folder;
    Loaded state;
    StoreTo(folder, state);
    WriteBytes(folder.File(CONFIG_DIR_FILE), DirectoryFile(60));
    Loaded loaded;
    LoadFrom(folder, loaded);
    ASSERT_EQ(3u, loaded.directories.size());
    EXPECT_EQ(60, loaded.directories[0].interval);
}

// Cut to 300 bytes, the record still covers the account but not inputFile at 536. Fields past the
// cut keep their defaults, such as "input.txt" and a formatFilter of -1.
TEST(ConfigOldForm, ShortRecordReplacesOnlyItsFirstBytes)
{
    ConfigTestFolder folder;
    Loaded state;
    std::strcpy(state.settings.account, "99");
    StoreTo(folder, state);
    std::vector<unsigned char> user = FileBytes(folder.File(CONFIG_USER_FILE));
    user.resize(300);
    WriteBytes(folder.File(CONFIG_USER_FILE), user);
    Loaded loaded;
    LoadFrom(folder, loaded);
    EXPECT_STREQ("99", loaded.settings.account);
    EXPECT_STREQ("input.txt", loaded.settings.inputFile);
    EXPECT_EQ(-1, loaded.settings.formatFilter);
}

struct ScrambleCase
{
    const char* name;
    std::string stored;     // the password field as found in the record
    std::string expected;   // what is read back
};

class ScrambleRead : public ::testing::TestWithParam<ScrambleCase> {};

// Deleting the password store forces the password to come from the record. The stored string and
// its terminating NUL are written at offset 268.
TEST_P(ScrambleRead, FieldOfTheOlderFormIsUnscrambled)
{
    ConfigTestFolder folder;
    Loaded state;
    std::strcpy(state.settings.account, "1");
    StoreTo(folder, state);
    DeleteFileA(folder.File(PASSWORD_STORE_FILE).c_str());
    std::vector<unsigned char> user = FileBytes(folder.File(CONFIG_USER_FILE));
    std::memcpy(&user[268], GetParam().stored.c_str(), GetParam().stored.size() + 1);
    WriteBytes(folder.File(CONFIG_USER_FILE), user);
    Loaded loaded;
    LoadFrom(folder, loaded);
    EXPECT_EQ(GetParam().expected, std::string(loaded.settings.password));
}

// A stored byte 3 that unscrambles to NUL ends the password there.
std::string WithNulAt3()
{
    // The byte that "A" scrambles to, XORed with 'A', gives the value used to build byte 3 below.
    const unsigned char constant = static_cast<unsigned char>(Scrambled("A")[0] ^ 'A');
    std::string field = Scrambled("abcXdef");
    // Byte 3 is replaced so that, as the comment above says, it reads back as NUL, which leaves
    // only "abc".
    field[3] = static_cast<char>(3 ^ constant);
    return field;
}

INSTANTIATE_TEST_SUITE_P(Forms, ScrambleRead,
    ::testing::Values(ScrambleCase{"Plain", Scrambled("geheim"), "geheim"},
                      ScrambleCase{"Empty", "", ""},
                      ScrambleCase{"TurnsNul", WithNulAt3(), "abc"}),
    [](const ::testing::TestParamInfo<ScrambleCase>& info) { return std::string(info.param.name); });

// Applying ScrambleText twice restores each text. EXPECT_STRNE also shows that one pass changes
// the text.
TEST(ConfigScramble, IsItsOwnInverse)
{
    const char* texts[] = {"a", "password", "0123456789abcdefghijklmnopqrstuvwxyz"};
    for (const char* clear : texts) {
        char text[64];
        std::strcpy(text, clear);
        ScrambleText(text);
        EXPECT_STRNE(clear, text);
        ScrambleText(text);
        EXPECT_STREQ(clear, text);
    }
}

struct WindowCase
{
    const char* name;
    // Expected values follow: whether a placement and columns are read, how many widths come back,
    // and the search splitter.
    size_t keepBytes;          // the stored layout cut to this length
    bool placement;
    bool columns;
    size_t widths;
    int32_t searchSplitter;
};

class WindowRead : public ::testing::TestWithParam<WindowCase> {};

// Stores the full sample layout, cuts the file to keepBytes and reloads it. A shortened file must
// not be reported as a problem.
TEST_P(WindowRead, TakenAsFarAsItReaches)
{
    ConfigTestFolder folder;
    Loaded state;
    state.window = SampleLayout();
    StoreTo(folder, state);
    std::vector<unsigned char> bytes = FileBytes(folder.File(CONFIG_WINDOW_FILE));
    bytes.resize(GetParam().keepBytes);
    WriteBytes(folder.File(CONFIG_WINDOW_FILE), bytes);
    Loaded loaded;
    CConfigStore config;
    LoadFrom(folder, loaded, &config);
    EXPECT_TRUE(config.Problems().empty());
    EXPECT_EQ(GetParam().placement, loaded.window.hasPlacement);
    EXPECT_EQ(GetParam().columns, loaded.window.hasColumns);
    EXPECT_EQ(GetParam().widths, loaded.window.columnWidths.size());
    EXPECT_EQ(GetParam().searchSplitter, loaded.window.searchSplitter);
    // Only when the file is cut short of the whole 116 bytes and no search splitter is read must
    // the search placement also be left empty.
    if (GetParam().searchSplitter == 0 && GetParam().keepBytes < 116) {
        EXPECT_EQ(0u, loaded.window.searchPlacement.length);
    }
}

// 116 bytes give everything; 43 give nothing; 48 give the placement only; 80 give the placement
// and 4 widths but no search splitter; 0 give nothing.
INSTANTIATE_TEST_SUITE_P(Lengths, WindowRead,
    ::testing::Values(WindowCase{"Whole", 116, true, true, 4, 300},
                      WindowCase{"Under44", 43, false, false, 0, 0},
                      WindowCase{"PlacementAndSplitter", 48, true, false, 0, 0},
                      WindowCase{"NoSearchPlacement", 80, true, true, 4, 0},
                      WindowCase{"Empty", 0, false, false, 0, 0}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// A stored splitter of 0 does not make the layout count as absent: the placement and widths still
// come back.
TEST(ConfigWindow, StoredSplitterZeroStillCarriesPlacementAndWidths)
{
    ConfigTestFolder folder;
    Loaded state;
    state.window = SampleLayout();
    state.window.splitter = 0;
    StoreTo(folder, state);
    Loaded loaded;
    LoadFrom(folder, loaded);
    EXPECT_TRUE(loaded.window.hasPlacement);
    EXPECT_EQ(0, loaded.window.splitter);
    EXPECT_EQ(1010, loaded.window.placement.rcNormalPosition.right);
    EXPECT_EQ((std::vector<int32_t>{180, 150, 40, 130}), loaded.window.columnWidths);
}

TEST(ConfigServer, IniValuesAndDefaults)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    // With no ini file, the default host and port 443 are returned.
    ServerAddress none = config.ReadServer();
    EXPECT_EQ(DEFAULT_SERVER_NAME, none.host);
    EXPECT_EQ(443, none.port);
    WriteBytes(folder.File(CONFIG_INI_FILE),
               std::vector<unsigned char>{'[', 'N', 'V', 'X', 'Z', 'e', 'n', 'b', 'a', 'r', ']', '\r', '\n'});
    WritePrivateProfileStringA("NVXZenbar", "ServerName", "127.0.0.1", folder.File(CONFIG_INI_FILE).c_str());
    WritePrivateProfileStringA("NVXZenbar", "ServerPort", "0", folder.File(CONFIG_INI_FILE).c_str());
    // Passing all-null arguments makes the Win32 profile API flush its cached writes, so
    // ReadServer sees the new values.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, folder.File(CONFIG_INI_FILE).c_str());
    ServerAddress set = config.ReadServer();
    EXPECT_EQ("127.0.0.1", set.host);
    // A port of "0" is read as 0 and is not replaced by the default.
    EXPECT_EQ(0, set.port);
    // The host name is read into 200 bytes: at most 199 characters are taken.
    const std::string longHost(250, 'h');
    WritePrivateProfileStringA("NVXZenbar", "ServerName", longHost.c_str(), folder.File(CONFIG_INI_FILE).c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, folder.File(CONFIG_INI_FILE).c_str());
    EXPECT_EQ(longHost.substr(0, 199), config.ReadServer().host);
}

// The folder is the local application data folder plus a fixed subfolder with a trailing
// backslash, and it exists after LocateFolder.
TEST(ConfigFolder, LocatedInLocalApplicationData)
{
    CConfigStore config;
    ASSERT_TRUE(config.LocateFolder());
    char base[MAX_PATH];
    ASSERT_EQ(S_OK, SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base));
    EXPECT_EQ(std::string(base) + "\\Korvane Vantrel\\", config.Folder());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(config.Folder().c_str()));
}
