/*
 * Answers existence from file attributes. Creates an empty file with CREATE_NEW, so an existing
 * entry is never opened for writing or truncated.
 */
#include "filelib/PlainFile.h"

#include <windows.h>

#include "filelib/FileError.h"

namespace filelib {

bool FileExists(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateEmptyFileIfMissing(const char* path, std::string* error)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    const DWORD code = GetLastError();
    // Something already there counts as success and its contents stay untouched.
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
        return true;
    SetFileError(error, "Cannot create", path, code);
    return false;
}

}  // namespace filelib
