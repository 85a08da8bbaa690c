#include "NVXZenbar/ui/UpdateRunner.h"

#include <shellapi.h>
#include <cstdlib>
#include <cstring>

bool GetUpdateRunnerPath(std::string& path)
{
    char module[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;

    char drive[_MAX_DRIVE] = {}, folder[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
    _splitpath(module, drive, folder, name, ext);
    size_t folderLength = strlen(folder);
    if (folderLength > 0 && (folder[folderLength - 1] == '\\' || folder[folderLength - 1] == '/'))
        folder[folderLength - 1] = 0;

    char joined[_MAX_PATH * 2] = {};
    _makepath(joined, drive, folder, "ZELKUPDRUN", "EXE");
    path = joined;
    return true;
}

bool StartUpdateRunner(HWND owner, const std::string& path)
{
    // Some shells report success for a program file that is not there; the client would then
    // end for an update that never starts.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    HINSTANCE result = ShellExecuteA(owner, "open", path.c_str(), nullptr, nullptr, SW_HIDE);
    return reinterpret_cast<UINT_PTR>(result) > 32;
}

bool IsWebAddress(const char* address)
{
    if (!address)
        return false;
    return _strnicmp(address, "http://", 7) == 0 || _strnicmp(address, "https://", 8) == 0;
}
