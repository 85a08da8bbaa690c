// Writing a user's file whole, then replacing the old one.
//
// Every save of the store (masters and price data files) goes through
// WriteFileReplacing. It writes the new contents into a temporary file in the same folder,
// flushes it, and only then moves it over the old file (MoveFileEx with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). A save that fails half-way (disk full,
// file locked, power cut before the move) leaves the previous file as it was; the temporary
// file is removed on failure.
#pragma once

#include <cstddef>
#include <string>

// Replaces (or creates) `path` with exactly `size` bytes of `data`. true on success; on failure
// false, `error` (when given) holds a text naming the file and the Windows error, and the old
// file is untouched.
bool WriteFileReplacing(const char* path, const void* data, size_t size, std::string* error = nullptr);

// Reads the whole file. false when it cannot be opened or read completely (`error` says why).
bool ReadWholeFile(const char* path, std::string& contents, std::string* error = nullptr);

// Whether `path` names an existing file (not a folder).
bool FileExists(const char* path);

// "Windows error N: text" of a GetLastError code, for error messages.
std::string WindowsErrorText(unsigned long code);
