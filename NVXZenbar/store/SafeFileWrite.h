// The store's files are written and read whole through the file layer (filelib/), the one
// replacing writer and whole-file reader that the configuration and the definition-file
// exchange use as well. Every save of a master or a price data file replaces the file
// atomically: a kill or a failed save at any moment leaves the old file or the new one,
// never a cut or empty file. These are the store's names for them, in its error style
// (a bool and an error text).
#pragma once

#include <cstddef>
#include <string>

#include "filelib/FileError.h"
#include "filelib/FileReplace.h"
#include "filelib/PlainFile.h"
#include "filelib/WholeFile.h"

using filelib::FileExists;
using filelib::WindowsErrorText;

// Replaces (or creates) `path` with exactly `size` bytes of `data`. true on success; on
// failure false, `error` (when given) names the file and the Windows error, and the old
// file is untouched.
inline bool WriteFileReplacing(const char* path, const void* data, size_t size, std::string* error = nullptr)
{
    return filelib::ReplaceFileContents(path, data, size, error);
}

// Reads the whole file. false when it cannot be opened or read completely (`error` says why).
inline bool ReadWholeFile(const char* path, std::string& contents, std::string* error = nullptr)
{
    return filelib::ReadWholeFile(path, contents, error) == filelib::ReadResult::Read;
}
