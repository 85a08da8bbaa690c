// The account password, kept in a file of the configuration folder protected with the
// current user's data-protection key (CryptProtectData), never in the clear.
//
// The store names the account each password belongs to, so that it is bound to the account
// of NVXExpUsr.cfg: a save that changes the account writes a store holding the old and the new
// account's password first, then the user record, then the store with the new one alone. A kill
// between any two of these steps leaves a record whose account finds its own password: the old
// pair or the new pair, never the old account with the new password.
#pragma once

#include <string>
#include <vector>

const char* const PASSWORD_STORE_FILE = "NVXExpPwd.dat";

enum class PasswordLoad { Loaded, Missing, Unreadable };

struct StoredPassword
{
    std::string account;
    std::string password;
};

// What the store holds. A store of the first form carries one password without an account;
// it stands for whatever account the user record names.
struct PasswordStoreContent
{
    std::vector<StoredPassword> entries;
    bool anyAccount = false;

    // The password stored for that account; false when none is.
    bool Find(const std::string& account, std::string& password) const;
    // Overwrites the passwords in memory and empties the content.
    void Wipe();
};

// Reads and unprotects the store. Unreadable: the file exists but is not a protected store of
// this user whose texts fit their 260-byte fields.
PasswordLoad LoadPasswordStore(const std::string& path, PasswordStoreContent& content);

// Protects the entries and puts the new store in place of the old one only when written whole;
// on failure the old store stays as it was.
bool WritePasswordStore(const std::string& path, const std::vector<StoredPassword>& entries, std::string& error);
