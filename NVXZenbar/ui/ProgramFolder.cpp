/*
 * Builds the path of a file beside the running executable from the module's own file name.
 */
#include "NVXZenbar/ui/ProgramFolder.h"

#include <windows.h>

#include <cstring>

bool ProgramFolderFile(const char* name, std::string& path)
{
    char module[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    // A name that filled the buffer may have been cut.
    if (length == 0 || length >= MAX_PATH)
        return false;
    const char* slash = std::strrchr(module, '\\');
    const char* other = std::strrchr(module, '/');
    // Whichever separator comes last ends the folder and is kept, so "C:\App\x.exe" with name
    // "a.dat" gives "C:\App\a.dat".
    if (other && (!slash || other > slash))
        slash = other;
    if (!slash)
        return false;
    std::string joined(module, static_cast<size_t>(slash - module) + 1);
    joined += name;
    if (joined.size() >= MAX_PATH)
        return false;
    path = joined;
    return true;
}
