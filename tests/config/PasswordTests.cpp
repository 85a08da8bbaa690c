// The protected password store: round trip, an unreadable store, and a failed write that must
// leave the stored password and the user record as they were.
#include "ConfigTestFolder.h"

#include "NVXZenbar/config/ConfigStore.h"
#include "filelib/FileReplace.h"
#include "NVXZenbar/config/PasswordStore.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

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
        // Each write replaces the whole store with these two pairs. The second pair has an empty
        // account, so Find must keep "4711" apart from the empty key, and an empty account is a
        // key like any other.
        ASSERT_TRUE(WritePasswordStore(path, {{"4711", password}, {"", "other"}}, error)) << error;
        PasswordStoreContent content;
        ASSERT_EQ(PasswordLoad::Loaded, LoadPasswordStore(path, content));
        std::string read;
        ASSERT_TRUE(content.Find("4711", read));
        EXPECT_EQ(password, read);
        ASSERT_TRUE(content.Find("", read));
        EXPECT_EQ("other", read);
        // An account that was never written is not found, even though the store holds other
        // entries.
        EXPECT_FALSE(content.Find("4712", read));
    }
    std::string error;
    EXPECT_FALSE(WritePasswordStore(path, {{"4711", std::string(260, 'z')}}, error));
}

TEST(PasswordStore, MissingAndUnreadableStores)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    const std::string path = folder.File(PASSWORD_STORE_FILE);
    PasswordStoreContent content;
    // A store that does not exist yet loads as Missing, which is kept apart from a store that
    // cannot be read.
    EXPECT_EQ(PasswordLoad::Missing, LoadPasswordStore(path, content));
    // Sixty-four bytes that are not protected data cannot be unprotected, so the load reports
    // Unreadable.
    WriteBytes(path, std::vector<unsigned char>(64, 0xAB));
    EXPECT_EQ(PasswordLoad::Unreadable, LoadPasswordStore(path, content));
    // An empty file still counts as a present store, so it loads as Unreadable and not as Missing.
    WriteBytes(path, {});
    EXPECT_EQ(PasswordLoad::Unreadable, LoadPasswordStore(path, content));
    // The same content object went through both failed loads, and neither one left an entry in it.
    EXPECT_TRUE(content.entries.empty());
}

namespace {
// Starts from fresh defaults on each call, so every other setting is saved at its default. This is
// a whole save through Store, with empty directory lists and a default layout, so it writes both
// the user record and the password store.
void StoreAccount(CConfigStore& config, const char* account, const char* password)
{
    UserSettings settings;
    InitUserSettings(&settings);
    std::strcpy(settings.account, account);
    std::strcpy(settings.password, password);
    config.Store(settings, {}, {}, WindowLayout());
}

// Only the settings are kept; the sort flag, the directories, the lists and the layout are read
// and then dropped.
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
    // The user record's bytes before the failing save, to compare with afterwards.
    const std::vector<unsigned char> user = FileBytes(folder.File(CONFIG_USER_FILE));

    // A directory at the temporary path that the password store's replacement would write to makes
    // that write fail. The temporary folder is created first; its result is ignored because the
    // folder may already exist.
    const std::string blocker = filelib::TemporaryPathFor(folder.File(PASSWORD_STORE_FILE).c_str());
    CreateDirectoryA(filelib::TemporaryFolderFor(folder.File(PASSWORD_STORE_FILE).c_str()).c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
    StoreAccount(config, "4712", "beta");
    // Exactly one problem is reported, and it names the user record, which this save leaves
    // unreplaced after the store write failed.
    ASSERT_EQ(1u, config.Problems().size());
    EXPECT_NE(std::string::npos, config.Problems()[0].find(CONFIG_USER_FILE));
    EXPECT_EQ(user, FileBytes(folder.File(CONFIG_USER_FILE)));
    // The blockers are removed before loading, so nothing after this point depends on them.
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
    // An empty password leaves the store with nothing usable for this account, and deleting the
    // store makes the record the only source.
    StoreAccount(config, "4711", "");
    DeleteFileA(folder.File(PASSWORD_STORE_FILE).c_str());
    std::vector<unsigned char> user = FileBytes(folder.File(CONFIG_USER_FILE));
    // A 260-byte field that is zero past the text, scrambled as the record's old password field
    // held it.
    char field[260] = "old-secret";
    ScrambleText(field);
    std::memcpy(&user[268], field, sizeof(field));
    WriteBytes(folder.File(CONFIG_USER_FILE), user);

    UserSettings loaded = LoadAccount(config);
    EXPECT_STREQ("old-secret", loaded.password);
    // Saving after the load moves the password into the store and zeroes the old field in the
    // record.
    config.Store(loaded, {}, {}, WindowLayout());
    user = FileBytes(folder.File(CONFIG_USER_FILE));
    EXPECT_TRUE(std::all_of(user.begin() + 268, user.begin() + 528, [](unsigned char c) { return c == 0; }));
    // Once the field is zeroed, the password can only come from the store.
    EXPECT_STREQ("old-secret", LoadAccount(config).password);
}

TEST(PasswordStore, UnreadableStoreFallsBackToTheFieldAndIsKeptAside)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    StoreAccount(config, "4711", "alpha");
    const std::vector<unsigned char> garbage(40, 0x11);
    // Forty bytes that cannot be unprotected take the place of a valid store.
    WriteBytes(folder.File(PASSWORD_STORE_FILE), garbage);
    UserSettings loaded = LoadAccount(config);
    ASSERT_EQ(1u, config.Problems().size());
    EXPECT_NE(std::string::npos, config.Problems()[0].find(PASSWORD_STORE_FILE));
    // The fallback is the record's field, which the earlier save left zeroed, so the password
    // loads empty.
    EXPECT_STREQ("", loaded.password);
    // The unreadable bytes are set aside unchanged under the store's name with ".damaged"
    // appended.
    EXPECT_EQ(garbage, FileBytes(folder.File(PASSWORD_STORE_FILE) + ".damaged"));
}

namespace {
// A store of the first form: the password alone, protected as the earlier builds wrote it.
void WriteFirstFormStore(const std::string& path, const std::string& password)
{
    // The plain text is a single byte of value 1 followed by the password, with no account in it.
    std::string plain = std::string(1, '\1') + password;
    DATA_BLOB in = {static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(&plain[0])};
    DATA_BLOB out = {0, nullptr};
    // No entropy and no prompt are used; if this assert fails, it returns from this helper before
    // anything is written.
    ASSERT_TRUE(CryptProtectData(&in, L"test", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    WriteBytes(path, std::vector<unsigned char>(out.pbData, out.pbData + out.cbData));
    // The output buffer is allocated by CryptProtectData and must be released with LocalFree.
    LocalFree(out.pbData);
}

// The load's result is ignored: a missing or unreadable store counts as zero entries, because the
// content starts out empty.
size_t StoredEntries(const ConfigTestFolder& folder)
{
    PasswordStoreContent content;
    LoadPasswordStore(folder.File(PASSWORD_STORE_FILE), content);
    return content.entries.size();
}
}

TEST(PasswordStore, IsRewrittenOnlyWhenAccountOrPasswordChanged)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    StoreAccount(config, "4711", "alpha");
    const std::vector<unsigned char> first = FileBytes(folder.File(PASSWORD_STORE_FILE));
    ASSERT_FALSE(first.empty());

    // Protected bytes differ with every write: equal bytes mean the file was left alone.
    StoreAccount(config, "4711", "alpha");
    EXPECT_EQ(first, FileBytes(folder.File(PASSWORD_STORE_FILE)));
    UserSettings loaded = LoadAccount(config);
    // A load followed by a save with nothing changed must also leave the store's bytes alone.
    config.Store(loaded, {}, {}, WindowLayout());
    EXPECT_EQ(first, FileBytes(folder.File(PASSWORD_STORE_FILE)));

    StoreAccount(config, "4711", "beta");
    // A new password for the same account does rewrite the store.
    EXPECT_NE(first, FileBytes(folder.File(PASSWORD_STORE_FILE)));
    EXPECT_STREQ("beta", LoadAccount(config).password);
    StoreAccount(config, "4712", "beta");
    EXPECT_STREQ("4712", LoadAccount(config).account);
    EXPECT_STREQ("beta", LoadAccount(config).password);
    // After the account changed, only the new pair is left; the pair for 4711 was dropped.
    EXPECT_EQ(1u, StoredEntries(folder));
}

// A save cut short between its writes: each state a kill can leave behind must load as the old
// or the new account-password pair.
TEST(PasswordStore, SaveCutShortLeavesTheOldOrTheNewPair)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    StoreAccount(config, "4711", "alpha");

    // Cut after the store was written, before the record was replaced.
    const std::string blocker = filelib::TemporaryPathFor(folder.File(CONFIG_USER_FILE).c_str());
    CreateDirectoryA(filelib::TemporaryFolderFor(folder.File(CONFIG_USER_FILE).c_str()).c_str(), nullptr);
    // This time the blocker sits at the user record's temporary path, so the store is written but
    // the record is not replaced.
    ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
    StoreAccount(config, "4712", "beta");
    EXPECT_EQ(1u, config.Problems().size());
    UserSettings loaded = LoadAccount(config);
    EXPECT_STREQ("4711", loaded.account);
    EXPECT_STREQ("alpha", loaded.password);
    // The store holds both the old and the new pair. The record still names 4711, and that account
    // picks its pair.
    EXPECT_EQ(2u, StoredEntries(folder));

    // Cut after the record was replaced, before the store dropped the old pair.
    std::vector<unsigned char> record = FileBytes(folder.File(CONFIG_USER_FILE));
    // Copies "4712" and its terminator over the account field at offset 8, which is what a
    // replaced record would hold.
    std::memcpy(&record[8], "4712", 5);
    WriteBytes(folder.File(CONFIG_USER_FILE), record);
    loaded = LoadAccount(config);
    EXPECT_STREQ("4712", loaded.account);
    // The password comes from the new pair that was left in the store.
    EXPECT_STREQ("beta", loaded.password);

    // The next whole save leaves the new pair alone in the store.
    RemoveDirectoryA(blocker.c_str());
    // With the blocker gone, the save completes and drops the pair that no longer matches the
    // record.
    config.Store(loaded, {}, {}, WindowLayout());
    EXPECT_TRUE(config.Problems().empty());
    EXPECT_EQ(1u, StoredEntries(folder));
    EXPECT_STREQ("beta", LoadAccount(config).password);

    // A new password for the same account cut short after the store: the new pair.
    CreateDirectoryA(filelib::TemporaryFolderFor(folder.File(CONFIG_USER_FILE).c_str()).c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
    // The same account with a new password: the store write that ran before the blocked record
    // already holds "gamma" for 4712.
    StoreAccount(config, "4712", "gamma");
    RemoveDirectoryA(blocker.c_str());
    loaded = LoadAccount(config);
    EXPECT_STREQ("4712", loaded.account);
    EXPECT_STREQ("gamma", loaded.password);
}

TEST(PasswordStore, FirstFormStoreServesTheRecordsAccountUntilTheNextChange)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    // The record names 4711 with an empty password, and a first-form store then replaces the one
    // this save wrote.
    StoreAccount(config, "4711", "");
    WriteFirstFormStore(folder.File(PASSWORD_STORE_FILE), "alpha");
    const std::vector<unsigned char> store = FileBytes(folder.File(PASSWORD_STORE_FILE));

    UserSettings loaded = LoadAccount(config);
    // The first-form store has no account of its own, so its password is served to the record's
    // account.
    EXPECT_STREQ("alpha", loaded.password);
    config.Store(loaded, {}, {}, WindowLayout());
    // A save with nothing changed leaves the first-form store untouched, byte for byte.
    EXPECT_EQ(store, FileBytes(folder.File(PASSWORD_STORE_FILE)));

    // A change of both, cut short before the record: the old pair still loads.
    const std::string blocker = filelib::TemporaryPathFor(folder.File(CONFIG_USER_FILE).c_str());
    CreateDirectoryA(filelib::TemporaryFolderFor(folder.File(CONFIG_USER_FILE).c_str()).c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
    StoreAccount(config, "4712", "beta");
    RemoveDirectoryA(blocker.c_str());
    // The record was never replaced, so it still names 4711, and the store still serves alpha for
    // it.
    loaded = LoadAccount(config);
    EXPECT_STREQ("4711", loaded.account);
    EXPECT_STREQ("alpha", loaded.password);
}
