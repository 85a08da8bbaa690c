/*
 * Finds the earlier edition's folder by reading its uninstall command from the 32-bit registry
 * view. It takes the uninstaller's path out of that command, expands it to its long form and keeps
 * only the drive and directory. Any failure along the way yields an empty string.
 */
#include "NVXZenbar/import/OldEditionLocation.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

const char* const OLD_EDITION_UNINSTALL_KEY =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\bzk Vantrel";
const char* const OLD_EDITION_UNINSTALL_VALUE = "UninstallString";

std::string UninstallProgramPath(const std::string& command)
{
    size_t quote = command.find('"');
    if (quote == std::string::npos)
        return command.substr(0, command.find(' '));
    size_t end = command.find('"', quote + 1);
    return command.substr(quote + 1, end == std::string::npos ? std::string::npos : end - quote - 1);
}

std::string FindOldEditionFolder()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, OLD_EDITION_UNINSTALL_KEY, 0, KEY_READ | KEY_WOW64_32KEY,
                        &key) != ERROR_SUCCESS)
        return std::string();
    char value[MAX_PATH + 1] = {};
    // One byte less than the buffer is offered, so the terminator written below always has room.
    DWORD size = MAX_PATH;
    DWORD type = 0;
    LONG status = ::RegQueryValueExA(key, OLD_EDITION_UNINSTALL_VALUE, nullptr, &type,
                                     reinterpret_cast<BYTE*>(value), &size);
    ::RegCloseKey(key);
    // A longer value is not cut: a cut path names another file.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size > MAX_PATH)
        return std::string();
    value[size] = 0;   // a stored string need not carry its terminator
    std::string program = UninstallProgramPath(value);
    if (program.empty())
        return std::string();

    char longPath[MAX_PATH] = {};
    DWORD length = ::GetLongPathNameA(program.c_str(), longPath, sizeof(longPath));
    if (length == 0 || length >= sizeof(longPath))
        return std::string();
    char drive[_MAX_DRIVE] = {};
    char folder[_MAX_DIR] = {};
    _splitpath(longPath, drive, folder, nullptr, nullptr);
    std::string found = std::string(drive) + folder;
    while (!found.empty() && (found.back() == '\\' || found.back() == '/'))
        found.pop_back();
    return found;
}
