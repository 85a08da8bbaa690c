/*
 * Gives a path's last part the spelling its folder lists, using one FindFirstFileA lookup. It
 * falls back to the path as given.
 */
#include "filelib/PathCase.h"

#include <windows.h>

namespace filelib {

std::string PathInOwnSpelling(const std::string& path)
{
    // A wildcard would let the lookup match some other name.
    if (path.find_first_of("*?") != std::string::npos)
        return path;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return path;
    FindClose(find);
    const size_t slash = path.find_last_of("\\/");
    const size_t folder = slash == std::string::npos ? (path.size() >= 2 && path[1] == ':' ? 2 : 0) : slash + 1;
    const std::string name = found.cFileName;
    // A short alias found for a long name differs in length or letters, so it is not taken over.
    if (name.size() != path.size() - folder || !SameIgnoringCase(name.c_str(), path.c_str() + folder, name.size()))
        return path;
    return path.substr(0, folder) + name;
}

}  // namespace filelib
