#include "Update/NVXUpdate/ProgramFolder.h"

#include <windows.h>
#include <mbstring.h>

std::string GetProgramFolder()
{
    char path[1024] = {};
    DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof(path));
    if (length == 0 || length >= sizeof(path))
        return std::string();
    // A trail byte of a double-byte character can have the value of a backslash.
    unsigned char* last = _mbsrchr(reinterpret_cast<unsigned char*>(path), '\\');
    if (!last)
        return std::string();
    last[1] = 0;
    return path;
}
