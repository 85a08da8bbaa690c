/*
 * Reads a file whole into a string or a byte vector through one template. It opens the file
 * sharing read and write, checks the size against a limit and allocates once, then reads in chunks
 * until that size or an early end. Each failure closes the handle and, when error is given, fills
 * it.
 */
#include "filelib/WholeFile.h"

#include <windows.h>

#include "filelib/FileError.h"

namespace filelib {

namespace {

template <typename Buffer>
ReadResult ReadInto(const char* path, Buffer& contents, std::string* error, uint64_t maxSize)
{
    contents.clear();
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The failed open is the lookup of the name: a caller that only needs to know whether
        // the file is there asks no second time.
        const DWORD code = GetLastError();
        SetFileError(error, "Cannot open", path, code);
        // A missing folder counts as missing too, so callers treat it like a missing file.
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                            : ReadResult::NotOpened;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        const DWORD code = GetLastError();
        CloseHandle(file);
        SetFileError(error, "Cannot read", path, code);
        return ReadResult::Failed;
    }
    // The limit is checked before any memory is taken; with the default limit a 3 GB file is
    // refused here.
    if (size.QuadPart < 0 || (uint64_t)size.QuadPart > maxSize) {
        CloseHandle(file);
        if (error)
            *error = std::string("Cannot read \"") + path + "\": the file is too large";
        return ReadResult::Failed;
    }
    try {
        contents.resize((size_t)size.QuadPart);
    } catch (...) {
        CloseHandle(file);
        if (error)
            *error = std::string("Cannot read \"") + path + "\": not enough memory";
        return ReadResult::Failed;
    }
    size_t done = 0;
    while (done < contents.size()) {
        DWORD got = 0;
        const size_t left = contents.size() - done;
        // Each ReadFile asks for at most 0x40000000 bytes, since its count is a DWORD. With a
        // raised limit, a file of three times that size takes three reads.
        const DWORD want = left > 0x40000000 ? 0x40000000 : (DWORD)left;
        if (!ReadFile(file, (char*)&contents[0] + done, want, &got, nullptr)) {
            const DWORD code = GetLastError();
            CloseHandle(file);
            contents.clear();
            SetFileError(error, "Cannot read", path, code);
            return ReadResult::Failed;
        }
        // A zero read means the file ended early; resize(done) below keeps only what arrived.
        if (got == 0)
            break;
        done += got;
    }
    CloseHandle(file);
    contents.resize(done);
    return ReadResult::Read;
}

}  // namespace

ReadResult ReadWholeFile(const char* path, std::string& contents, std::string* error, uint64_t maxSize)
{
    return ReadInto(path, contents, error, maxSize);
}

ReadResult ReadWholeFile(const char* path, std::vector<unsigned char>& contents, std::string* error,
                         uint64_t maxSize)
{
    return ReadInto(path, contents, error, maxSize);
}

}  // namespace filelib
