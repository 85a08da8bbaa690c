/*
 * Compares folder paths in the header's normal form. The shared length helper counts off trailing
 * separators, and the remaining prefixes are compared without regard to case. Both search helpers
 * scan front to back with that comparison and return the first match's index.
 */
#include "NVXZenbar/config/FolderPath.h"

#include <cstring>
#include <string.h>   // _strnicmp

namespace {

size_t LengthWithoutTrailingBackslash(const char* path)
{
    size_t length = std::strlen(path);
    // Strips every trailing backslash or slash, so a path such as C:\A followed by two backslashes
    // drops from length 6 to 4; a path of separators alone drops to 0.
    while (length > 0 && (path[length - 1] == '\\' || path[length - 1] == '/'))
        --length;
    return length;
}

}  // namespace

std::string WithoutTrailingBackslash(const std::string& path)
{
    return path.substr(0, LengthWithoutTrailingBackslash(path.c_str()));
}

bool SameFolderPath(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    size_t lengthA = LengthWithoutTrailingBackslash(a);
    size_t lengthB = LengthWithoutTrailingBackslash(b);
    if (lengthA != lengthB)
        return false;
    // A path of backslashes alone is not the same as an empty one.
    if (lengthA == 0)
        return std::strcmp(a, b) == 0;
    // Only the first lengthA bytes are compared, so however many trailing separators either path
    // has, they never take part.
    return _strnicmp(a, b, lengthA) == 0;
}

int FindFolderPath(const std::vector<std::string>& paths, const std::string& path)
{
    for (size_t i = 0; i < paths.size(); ++i)
        if (SameFolderPath(paths[i], path))
            return static_cast<int>(i);
    return -1;
}

int FindDirectoryByPath(const std::vector<NVXZenbaroutInfo>& table, const char* path)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (SameFolderPath(table[i].path, path))
            return static_cast<int>(i);
    return -1;
}
