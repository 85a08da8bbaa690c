// Folder paths as the configuration holds them (export-directory records, list members) in one
// normal form: the letter case and a trailing backslash make no difference, so "C:\Data\A" and
// "c:\data\a\" name the same folder. Records keep their paths as they were written; only the
// comparisons use this form.
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"

#include <string>
#include <vector>

// The path without its trailing backslashes (or slashes).
std::string WithoutTrailingBackslash(const std::string& path);

// Whether both paths name the same folder: equal ignoring case once their trailing backslashes
// are gone. Two empty paths are the same; an empty path is never the same as another.
bool SameFolderPath(const char* a, const char* b);
inline bool SameFolderPath(const std::string& a, const std::string& b)
{
    return SameFolderPath(a.c_str(), b.c_str());
}

// Index of the first path of the list that names the same folder as `path`, or -1.
int FindFolderPath(const std::vector<std::string>& paths, const std::string& path);
// Index of the first export-directory record of the table whose folder is `path`, or -1.
int FindDirectoryByPath(const std::vector<NVXZenbaroutInfo>& table, const char* path);
