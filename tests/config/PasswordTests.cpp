// The protected password store: round trip, an unreadable store, and a failed write that must
// leave the stored password and the user record as they were.
#include "ConfigTestFolder.h"

#include "NVXZenbar/ui/ConfigStore.h"
#include "filelib/FileReplace.h"
#include "NVXZenbar/ui/PasswordStore.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>

TEST(PasswordStore, RoundTripsAnyPasswordIncludingEmpty)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    const std::string path = folder.File(PASSWORD_STORE_FILE);
    const std::string passwords[] = {"", "x", "p\xe4ss w\xf6rd", std::string(259, 'z')};
    for (const std::string& password : passwords) {
        std::string error;
        ASSERT_TRUE(StoreProtectedPassword(path, password, error)) << error;
        std::string read;
        ASSERT_EQ(PasswordLoad::Loaded, LoadProtectedPassword(path, read));
        EXPECT_EQ(password, read);
    }
}

TEST(PasswordStore, MissingAndUnreadableStores)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    const std::string path = folder.File(PASSWORD_STORE_FILE);
    std::string read = "unchanged";
    EXPECT_EQ(PasswordLoad::Missing, LoadProtectedPassword(path, read));
    WriteBytes(path, std::vector<unsigned char>(64, 0xAB));
    EXPECT_EQ(PasswordLoad::Unreadable, LoadProtectedPassword(path, read));
    WriteBytes(path, {});
    EXPECT_EQ(PasswordLoad::Unreadable, LoadProtectedPassword(path, read));
    EXPECT_EQ("unchanged", read);
}

namespace {
void StoreAccount(CConfigStore& config, const char* account, const char* password)
{
    UserSettings settings;
    InitUserSettings(&settings);
    std::strcpy(settings.account, account);
    std::strcpy(settings.password, password);
    config.Store(settings, {}, {}, WindowLayout());
}

UserSettings LoadAccount(CConfigStore& config)
{
    UserSettings settings;
    InitUserSettings(&settings);
    bool sortStateRead;
    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    WindowLayout window;
    config.Load(settings, sortStateRead, dirs, lists, window);
    return settings;
}
}

TEST(PasswordStore, FailedStoreWriteNeverEmptiesTheStoredPassword)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    StoreAccount(config, "4711", "alpha");
    ASSERT_TRUE(config.Problems().empty());
    const std::vector<unsigned char> user = FileBytes(folder.File(CONFIG_USER_FILE));

    const std::string blocker = filelib::TemporaryPathFor(folder.File(PASSWORD_STORE_FILE).c_str());
    CreateDirectoryA(filelib::TemporaryFolderFor(folder.File(PASSWORD_STORE_FILE).c_str()).c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
    StoreAccount(config, "4712", "beta");
    ASSERT_EQ(1u, config.Problems().size());
    EXPECT_NE(std::string::npos, config.Problems()[0].find(CONFIG_USER_FILE));
    EXPECT_EQ(user, FileBytes(folder.File(CONFIG_USER_FILE)));
    RemoveDirectoryA(blocker.c_str());
    RemoveDirectoryA(filelib::TemporaryFolderFor(folder.File(PASSWORD_STORE_FILE).c_str()).c_str());

    UserSettings loaded = LoadAccount(config);
    EXPECT_STREQ("4711", loaded.account);
    EXPECT_STREQ("alpha", loaded.password);
}

TEST(PasswordStore, OldScrambledFieldMovesIntoTheStore)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    StoreAccount(config, "4711", "");
    DeleteFileA(folder.File(PASSWORD_STORE_FILE).c_str());
    std::vector<unsigned char> user = FileBytes(folder.File(CONFIG_USER_FILE));
    char field[260] = "old-secret";
    ScrambleText(field);
    std::memcpy(&user[268], field, sizeof(field));
    WriteBytes(folder.File(CONFIG_USER_FILE), user);

    UserSettings loaded = LoadAccount(config);
    EXPECT_STREQ("old-secret", loaded.password);
    config.Store(loaded, {}, {}, WindowLayout());
    user = FileBytes(folder.File(CONFIG_USER_FILE));
    EXPECT_TRUE(std::all_of(user.begin() + 268, user.begin() + 528, [](unsigned char c) { return c == 0; }));
    EXPECT_STREQ("old-secret", LoadAccount(config).password);
}

TEST(PasswordStore, UnreadableStoreFallsBackToTheFieldAndIsKeptAside)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    StoreAccount(config, "4711", "alpha");
    const std::vector<unsigned char> garbage(40, 0x11);
    WriteBytes(folder.File(PASSWORD_STORE_FILE), garbage);
    UserSettings loaded = LoadAccount(config);
    ASSERT_EQ(1u, config.Problems().size());
    EXPECT_NE(std::string::npos, config.Problems()[0].find(PASSWORD_STORE_FILE));
    EXPECT_STREQ("", loaded.password);
    EXPECT_EQ(garbage, FileBytes(folder.File(PASSWORD_STORE_FILE) + ".damaged"));
}
