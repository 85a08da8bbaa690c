/*
 * Keeps account passwords in a file protected for the current user by the Windows data-protection
 * API. WritePasswordStore builds the second form in memory: the form byte, then each account and
 * password, each NUL-ended. It protects that text and hands the result to ReplaceFileWith.
 * LoadPasswordStore unprotects the file and accepts either the single-password first form or the
 * pairs of the second; Find then looks passwords up in the loaded content. Every clear-text buffer
 * is overwritten with SecureZeroMemory before it is released.
 */
#include "NVXZenbar/config/PasswordStore.h"

#include "NVXZenbar/config/ConfigFileIo.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>

namespace {
// The first byte of the protected text names its form; it also lets an empty password be
// protected like any other.
const unsigned char kFormSinglePassword = 1;    // the password alone, for any account
const unsigned char kFormAccountPasswords = 2;  // pairs of account and password, each NUL-ended
const size_t kTextFieldSize = 260;
// A store holds the new pair and, during a save that changes the account, the old one.
const size_t kMostEntries = 8;

// SecureZeroMemory is used because its clearing of a buffer about to be discarded is not dropped
// the way a plain memset can be; clear then empties the string.
void Wipe(std::string& text)
{
    if (!text.empty())
        SecureZeroMemory(&text[0], text.size());
    text.clear();
}

bool FitsField(const std::string& text)
{
    return text.size() < kTextFieldSize && text.find('\0') == std::string::npos;
}

// Splits the pairs of the second form; false when they are not whole NUL-ended texts.
bool ParsePairs(const unsigned char* data, size_t size, std::vector<StoredPassword>& entries)
{
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (p < end) {
        const char* accountEnd = static_cast<const char*>(std::memchr(p, 0, end - p));
        if (!accountEnd)
            return false;
        const char* password = accountEnd + 1;
        const char* passwordEnd = static_cast<const char*>(std::memchr(password, 0, end - password));
        // More than kMostEntries pairs refuses the whole text, and so does a password with no NUL
        // before the end; for example, "a", NUL, "p" lacks the final NUL and fails.
        if (!passwordEnd || entries.size() == kMostEntries)
            return false;
        StoredPassword entry;
        entry.account.assign(p, accountEnd);
        entry.password.assign(password, passwordEnd);
        entries.push_back(entry);
        // The check comes after the push, so texts that are too long already sit in the entries
        // and are wiped with the rest when the caller empties the content.
        if (!FitsField(entries.back().account) || !FitsField(entries.back().password))
            return false;
        p = passwordEnd + 1;
    }
    // A second-form text with no pairs, only the form byte, is refused.
    return !entries.empty();
}
}

bool PasswordStoreContent::Find(const std::string& account, std::string& password) const
{
    for (const StoredPassword& entry : entries) {
        // A first-form store matches any account that is asked for and returns its single
        // password.
        if (anyAccount || entry.account == account) {
            password = entry.password;
            return true;
        }
    }
    return false;
}

void PasswordStoreContent::Wipe()
{
    for (StoredPassword& entry : entries)
        ::Wipe(entry.password);
    entries.clear();
    anyAccount = false;
}

PasswordLoad LoadPasswordStore(const std::string& path, PasswordStoreContent& content)
{
    // The content is emptied first, so every result other than Loaded leaves it empty.
    content.Wipe();
    std::vector<unsigned char> bytes;
    ReadFileResult read = ReadWholeFile(path, bytes);
    if (read == ReadFileResult::Missing)
        return PasswordLoad::Missing;
    if (read != ReadFileResult::Read || bytes.empty())
        return PasswordLoad::Unreadable;
    DATA_BLOB in = {static_cast<DWORD>(bytes.size()), bytes.data()};
    DATA_BLOB out = {0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return PasswordLoad::Unreadable;
    PasswordLoad result = PasswordLoad::Unreadable;
    // The first form is one form byte, then at most 259 bytes with no NUL; 6 bytes of output mean
    // a 5-byte password.
    if (out.cbData >= 1 && out.pbData[0] == kFormSinglePassword && out.cbData - 1 < kTextFieldSize &&
        !std::memchr(out.pbData + 1, 0, out.cbData - 1)) {
        StoredPassword entry;
        entry.password.assign(reinterpret_cast<const char*>(out.pbData + 1), out.cbData - 1);
        content.entries.push_back(entry);
        ::Wipe(entry.password);
        content.anyAccount = true;
        result = PasswordLoad::Loaded;
    } else if (out.cbData >= 1 && out.pbData[0] == kFormAccountPasswords) {
        if (ParsePairs(out.pbData + 1, out.cbData - 1, content.entries))
            result = PasswordLoad::Loaded;
        else
            content.Wipe();
    }
    // The unprotected copy is zeroed before LocalFree on every path that reaches here, whether it
    // loaded or not.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return result;
}

bool WritePasswordStore(const std::string& path, const std::vector<StoredPassword>& entries, std::string& error)
{
    std::string plain(1, static_cast<char>(kFormAccountPasswords));
    for (const StoredPassword& entry : entries) {
        if (!FitsField(entry.account) || !FitsField(entry.password)) {
            Wipe(plain);
            error = "The account or the password does not fit its 260-byte field";
            return false;
        }
        plain += entry.account;
        plain += '\0';
        plain += entry.password;
        plain += '\0';
    }
    // plain always holds at least the form byte, so &plain[0] is a valid pointer even for an empty
    // entry list.
    DATA_BLOB in = {static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(&plain[0])};
    DATA_BLOB out = {0, nullptr};
    BOOL ok = CryptProtectData(&in, L"Korvane Vantrel account", nullptr, nullptr, nullptr,
                               CRYPTPROTECT_UI_FORBIDDEN, &out);
    Wipe(plain);
    if (!ok) {
        error = "The password could not be protected (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // The protected blob comes from the system allocator and is released with LocalFree once
    // ReplaceFileWith returns.
    bool written = ReplaceFileWith(path, out.pbData, out.cbData, error);
    LocalFree(out.pbData);
    return written;
}
