// Plain file facts and the plain creation of an empty file.
#pragma once

#include <string>

namespace filelib {

// Whether `path` names an existing file (not a folder).
bool FileExists(const char* path);

// Creates `path` as an empty file unless something of that name exists already, which then
// stays as it is. Creating an empty file is all-or-nothing by itself, so it needs no
// temporary file. false (and *error) only when the file could not be created.
bool CreateEmptyFileIfMissing(const char* path, std::string* error = nullptr);

}  // namespace filelib
