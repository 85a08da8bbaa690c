// The configuration files damaged at random: whatever is loaded holds texts that end inside
// their fields, every file found damaged is kept aside before a save may replace it, and what
// was loaded is saved and loaded again unchanged and without a word.
#include "fuzz/FuzzSupport.h"

#include "NVXZenbar/config/ConfigStore.h"
#include "NVXZenbar/config/PasswordStore.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>

namespace {

// Collects one load's outputs. The constructor initialises settings before Load fills them, and
// the destructor frees the list objects, so the pointers in lists are owned here.
struct Loaded
{
    Loaded() { InitUserSettings(&settings); }
    ~Loaded() { FreeDirLists(lists); }
    UserSettings settings;
    bool sortStateRead = false;
    std::vector<NVXZenbaroutInfo> directories;
    std::vector<CNVXDirListInfo*> lists;
    WindowLayout window;
    std::vector<std::string> problems;
};

// ASSERT_TRUE in a void helper returns only from this function, so if SetFolder fails the caller
// goes on with out unfilled.
void LoadFrom(const std::string& folder, Loaded& out)
{
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder));
    config.Load(out.settings, out.sortStateRead, out.directories, out.lists, out.window);
    out.problems = config.Problems();
}

// path must fit in record.path, because strcpy checks no length. A zero catalog gets an empty
// catalog name.
NVXZenbaroutInfo Directory(const char* path, int format, int32_t catalog)
{
    NVXZenbaroutInfo record;
    std::strcpy(record.path, path);
    record.format = format;
    record.startDate = 45000.0;
    record.catalogId = catalog;
    std::strcpy(record.catalogName, catalog ? "Catalog" : "");
    record.interval = 10;
    return record;
}

// The sample every case damages: an account, three directories, two lists and a layout.
std::map<std::string, Bytes> SampleFiles(const std::string& folder)
{
    // The sample is produced by CConfigStore::Store itself, so the bytes to damage are exactly
    // what the store writes, password store included.
    UserSettings settings;
    InitUserSettings(&settings);
    std::strcpy(settings.account, "4711");
    std::strcpy(settings.password, "secret");
    std::vector<NVXZenbaroutInfo> directories = {Directory("C:\\A\\", 4, 0), Directory("C:\\B\\", 5, 77),
                                                 Directory("D:\\C\\", 21, 0)};
    std::vector<CNVXDirListInfo*> lists;
    for (int i = 0; i < 2; ++i)
    {
        CNVXDirListInfo* list = new CNVXDirListInfo;
        std::strcpy(list->name, i ? "Second" : "First");
        list->paths = i ? std::vector<std::string>{"C:\\B\\", "D:\\C\\"} : std::vector<std::string>{"C:\\A\\"};
        lists.push_back(list);
    }
    WindowLayout window;
    window.hasPlacement = true;
    // WINDOWPLACEMENT needs its length field set to its own size.
    window.placement.length = sizeof(window.placement);
    window.placement.rcNormalPosition = RECT{10, 10, 800, 600};
    window.splitter = 300;
    window.hasColumns = true;
    window.columnWidths = {100, 80, 60};
    CConfigStore config;
    // EXPECT, not ASSERT, because gtest's fatal assertions only work in functions returning void.
    EXPECT_TRUE(config.SetFolder(folder));
    config.Store(settings, directories, lists, window);
    // Store has used the lists by now, so the objects allocated above are freed here.
    FreeDirLists(lists);
    std::map<std::string, Bytes> files;
    for (const char* name : {CONFIG_USER_FILE, CONFIG_DIR_FILE, CONFIG_LIST_FILE, CONFIG_WINDOW_FILE, PASSWORD_STORE_FILE})
    {
        const std::string bytes = ReadFileBytes(config.PathOf(name));
        files[name] = Bytes(bytes.begin(), bytes.end());
    }
    return files;
}

void Clear(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    // folder must end in a separator, because both the pattern and the deleted names are appended
    // to it directly. Subfolders are left in place.
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileA((folder + found.cFileName).c_str());
    while (FindNextFileA(find, &found));
    FindClose(find);
}

bool Terminated(const char* field, size_t size)
{
    // True when a NUL lies inside the field, so strlen and the string functions stay within it.
    return std::memchr(field, 0, size) != nullptr;
}

}  // namespace

TEST(ConfigFuzz, DamagedFilesLoadSoundlyAndRoundTrip)
{
    TestFolder folder("zelk-fuzz-config-");
    const std::map<std::string, Bytes> sample = SampleFiles(folder.Path());
    const char* const damageable[] = {CONFIG_USER_FILE, CONFIG_DIR_FILE, CONFIG_LIST_FILE, CONFIG_WINDOW_FILE};
    const int cases = FuzzCases(30);
    int problems = 0;
    for (int c = 0; c < cases; ++c)
    {
        // Each case's seed is hashed from the target name and the case index. SCOPED_TRACE prints
        // it with any failure so the case can be rerun.
        const uint64_t seed = CaseSeed("config", c);
        SCOPED_TRACE(seed);
        FuzzRng rng(seed);
        // Clearing also removes the .damaged copies of the previous case, so any copy found below
        // belongs to this case.
        Clear(folder.Path());
        std::map<std::string, Bytes> files = sample;
        // One or two damages, each to one of the four files chosen at random, possibly the same
        // file twice. The password store is written back undamaged.
        for (size_t n = 1 + rng.Below(2); n > 0; --n)
            Mutate(files[damageable[rng.Below(4)]], rng);
        for (const auto& file : files)
            WriteFileBytes(folder.File(file.first), std::string(file.second.begin(), file.second.end()));

        Loaded first;
        LoadFrom(folder.Path(), first);
        // Counts the cases whose load reported at least one problem.
        problems += first.problems.empty() ? 0 : 1;
        ASSERT_TRUE(Terminated(first.settings.account, sizeof first.settings.account) &&
                    Terminated(first.settings.password, sizeof first.settings.password) &&
                    Terminated(first.settings.inputFile, sizeof first.settings.inputFile) &&
                    Terminated(first.settings.outputFile, sizeof first.settings.outputFile));
        for (const NVXZenbaroutInfo& d : first.directories)
            ASSERT_TRUE(Terminated(d.path, sizeof d.path) && Terminated(d.catalogName, sizeof d.catalogName));
        for (const CNVXDirListInfo* list : first.lists)
        {
            ASSERT_TRUE(Terminated(list->name, sizeof list->name));
            for (const std::string& path : list->paths)
                ASSERT_LT(path.size(), DIR_LIST_TEXT_SIZE);
        }
        // A file that was reported is kept aside with the bytes it had.
        for (const char* name : damageable)
        {
            const std::string copy = folder.File(name) + ".damaged";
            if (PathExists(copy))
            {
                const std::string kept = ReadFileBytes(copy);
                // files holds this case's damaged bytes, not the sample, so the copy must match
                // the damaged file.
                EXPECT_EQ(files[name], Bytes(kept.begin(), kept.end())) << name;
            }
        }

        // What was loaded is saved whole, and loads again the same without a problem.
        CConfigStore config;
        ASSERT_TRUE(config.SetFolder(folder.Path()));
        UserSettings settings = first.settings;
        config.Store(settings, first.directories, first.lists, first.window);
        // gtest evaluates the streamed message only when the expectation fails. front() is
        // therefore read only when Problems() is not empty.
        EXPECT_TRUE(config.Problems().empty()) << config.Problems().front();
        Loaded second;
        LoadFrom(folder.Path(), second);
        EXPECT_TRUE(second.problems.empty()) << second.problems.front();
        ASSERT_EQ(first.directories.size(), second.directories.size());
        if (!first.directories.empty())
        {
            // memcmp compares whole records, bytes after each terminator included, so a reloaded
            // record must match byte for byte.
            EXPECT_EQ(0, std::memcmp(first.directories.data(), second.directories.data(),
                                     first.directories.size() * sizeof(NVXZenbaroutInfo)));
        }
        ASSERT_EQ(first.lists.size(), second.lists.size());
        for (size_t i = 0; i < first.lists.size(); ++i)
        {
            EXPECT_STREQ(first.lists[i]->name, second.lists[i]->name);
            EXPECT_EQ(first.lists[i]->paths, second.lists[i]->paths);
            EXPECT_EQ(first.lists[i]->format, second.lists[i]->format);
        }
        EXPECT_STREQ(first.settings.account, second.settings.account);
        EXPECT_STREQ(first.settings.password, second.settings.password);
        EXPECT_STREQ(first.settings.inputFile, second.settings.inputFile);
        EXPECT_EQ(first.settings.formatFilter, second.settings.formatFilter);
        EXPECT_EQ(first.window.columnWidths, second.window.columnWidths);
    }
    // Across all cases at least one load must have reported a problem, which shows the damage
    // reached the loader's checks.
    EXPECT_GT(problems, 0);
}
