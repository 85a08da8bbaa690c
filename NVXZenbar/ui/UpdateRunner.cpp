#include "NVXZenbar/ui/UpdateRunner.h"

#include "NVXZenbar/ui/ProgramFolder.h"

#include <shellapi.h>
#include <cstdlib>
#include <cstring>

bool GetUpdateRunnerPath(std::string& path)
{
    return ProgramFolderFile("ZELKUPDRUN.EXE", path);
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
