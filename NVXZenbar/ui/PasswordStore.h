// The account password, kept in a file of the configuration folder protected with the
// current user's data-protection key (CryptProtectData), never in the clear.
#pragma once

#include <string>

const char* const PASSWORD_STORE_FILE = "NVXExpPwd.dat";

enum class PasswordLoad { Loaded, Missing, Unreadable };

// Reads and unprotects the store. Unreadable: the file exists but is not a protected text
// of this user that fits the 260-byte password field.
PasswordLoad LoadProtectedPassword(const std::string& path, std::string& password);

// Protects the password and puts the new store in place of the old one only when written whole;
// on failure the old store stays as it was.
bool StoreProtectedPassword(const std::string& path, const std::string& password, std::string& error);
