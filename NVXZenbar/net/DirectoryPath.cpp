/*
 * Walks the path level by level, creating each intermediate folder that a file search does not
 * find, then creates the last folder alone so that the result tells whether it was new.
 */
#include "NVXZenbar/net/DirectoryPath.h"

#include <windows.h>
#include <string>

namespace {

// A file search for exactly this path: true when a file or folder of that name exists.
bool PathEntryExists(const std::string& path)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

} // namespace

int CreateDirectoryPath(const char* path)
{
    if (!path)
        return 0;
    std::string rest(path);
    std::string built;
    // The part before the first backslash is never checked: for "C:\a\b" built starts as "C:", the
    // loop makes "C:\a", then "C:\a\b" is created.
    size_t slash = rest.find('\\');
    if (slash != std::string::npos)
    {
        built = rest.substr(0, slash);
        rest.erase(0, slash + 1);
    }
    while ((slash = rest.find('\\')) != std::string::npos)
    {
        built += '\\';
        built += rest.substr(0, slash);
        rest.erase(0, slash + 1);
        if (!PathEntryExists(built) && !CreateDirectoryA(built.c_str(), nullptr))
            return 0;
    }
    std::string last = built + '\\' + rest;
    return CreateDirectoryA(last.c_str(), nullptr) ? 1 : 0;
}
