// Windows takes a path in any letter case as the same file; the program's tables of paths
// keep each in one spelling.
#pragma once

#include <cstddef>
#include <string>

namespace filelib {

// The path with A..Z in lower case and '/' as '\'.
inline std::string PathInOneCase(std::string path)
{
    for (char& c : path)
        c = c == '/' ? '\\' : c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return path;
}

// Whether the first `n` characters of a and b are the same but for the case of A..Z.
inline bool SameIgnoringCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace filelib
