// Windows takes a path in any letter case as the same file; the program's tables of paths
// keep each in one spelling.
#pragma once

#include <string>

namespace filelib {

// The path with A..Z in lower case and '/' as '\'.
inline std::string PathInOneCase(std::string path)
{
    for (char& c : path)
        c = c == '/' ? '\\' : c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return path;
}

}  // namespace filelib
