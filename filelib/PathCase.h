// Windows takes a path in any letter case as the same file; the program's tables of paths
// keep each in one spelling.
#pragma once

#include <cstddef>
#include <string>

namespace filelib {

// The character with A..Z in lower case; other characters as they are.
inline char LowerCaseAToZ(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The path with A..Z in lower case and '/' as '\'.
inline std::string PathInOneCase(std::string path)
{
    for (char& c : path)
        c = c == '/' ? '\\' : LowerCaseAToZ(c);
    return path;
}

// Whether the first `n` characters of a and b are the same but for the case of A..Z.
inline bool SameIgnoringCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (LowerCaseAToZ(a[i]) != LowerCaseAToZ(b[i]))
            return false;
    }
    return true;
}

// The path with its last part in the spelling the folder holds it in ("...\emaster" for a file
// that another program named so, whatever spelling the path gives); the path as it is when the
// file is missing. Only a spelling of the same name is taken over, never a short 8.3 alias.
std::string PathInOwnSpelling(const std::string& path);

}  // namespace filelib
