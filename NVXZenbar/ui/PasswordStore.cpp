/*
 * Keeps the password on disk as one protected blob: StoreProtectedPassword puts a format byte
 * before the text, protects the bytes for the current user and replaces the file;
 * LoadProtectedPassword reads the file, unprotects it and accepts the text only when the format
 * byte, the length and the NUL checks pass.
 */
#include "NVXZenbar/ui/PasswordStore.h"

#include "NVXZenbar/ui/ConfigFileIo.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <vector>

namespace {
// A fixed first byte lets an empty password be protected like any other (and shows the form).
const unsigned char kStoreFormat = 1;
const size_t kPasswordFieldSize = 260;
}

PasswordLoad LoadProtectedPassword(const std::string& path, std::string& password)
{
    std::vector<unsigned char> bytes;
    ReadFileResult read = ReadWholeFile(path, bytes);
    if (read == ReadFileResult::Missing)
        return PasswordLoad::Missing;
    // An existing but empty file counts as Unreadable, not as Missing.
    if (read != ReadFileResult::Read || bytes.empty())
        return PasswordLoad::Unreadable;
    DATA_BLOB in = {static_cast<DWORD>(bytes.size()), bytes.data()};
    DATA_BLOB out = {0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return PasswordLoad::Unreadable;
    PasswordLoad result = PasswordLoad::Unreadable;
    // Up to 259 text bytes pass, which leaves room for the terminator in the 260-byte field; an
    // embedded NUL would cut the text short there, so it is refused.
    if (out.cbData >= 1 && out.pbData[0] == kStoreFormat && out.cbData - 1 < kPasswordFieldSize &&
        !std::memchr(out.pbData + 1, 0, out.cbData - 1)) {
        password.assign(reinterpret_cast<const char*>(out.pbData + 1), out.cbData - 1);
        result = PasswordLoad::Loaded;
    }
    // The clear text is wiped before the buffer goes back to the system, whether or not it was
    // accepted.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return result;
}

bool StoreProtectedPassword(const std::string& path, const std::string& password, std::string& error)
{
    std::vector<unsigned char> plain(1 + password.size());
    plain[0] = kStoreFormat;
    std::memcpy(plain.data() + 1, password.data(), password.size());
    DATA_BLOB in = {static_cast<DWORD>(plain.size()), plain.data()};
    DATA_BLOB out = {0, nullptr};
    BOOL ok = CryptProtectData(&in, L"Korvane Vantrel account", nullptr, nullptr, nullptr,
                               CRYPTPROTECT_UI_FORBIDDEN, &out);
    // The clear copy is wiped at once, before the outcome of the protection is checked.
    SecureZeroMemory(plain.data(), plain.size());
    if (!ok) {
        error = "The password could not be protected (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    bool written = ReplaceFileWith(path, out.pbData, out.cbData, error);
    LocalFree(out.pbData);
    return written;
}
