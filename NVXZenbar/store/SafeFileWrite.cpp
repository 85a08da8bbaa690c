/*
 * Writes and reads whole files through Win32 and turns failures into texts that name the file and
 * the system error. WriteFileReplacing writes the new bytes into a uniquely named temporary file
 * beside the target, flushes it, closes it and only then moves it over the target; every failure
 * path deletes the temporary and returns false with the target as it was. ReadWholeFile sizes a
 * string from the file's size and reads until it is full or the file ends. WindowsErrorText and
 * SetFileError build the messages, and SetFileError writes nothing when no error string is given.
 */
#include "NVXZenbar/store/SafeFileWrite.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

std::string WindowsErrorText(unsigned long code)
{
    char text[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                             text, sizeof(text), nullptr);
    // The system text ends in a line break, which is cut off so the message stays on one line:
    // "Access is denied.\r\n" becomes "Access is denied.".
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' '))
        text[--n] = 0;
    char buf[320];
    // With no system text, n is 0 and the result is just the code, for instance "Windows error 5".
    std::snprintf(buf, sizeof(buf), "Windows error %lu%s%s", code, n ? ": " : "", text);
    return buf;
}

namespace {

void SetFileError(std::string* error, const char* what, const char* path, DWORD code)
{
    if (error)
        *error = std::string(what) + " \"" + path + "\": " + WindowsErrorText(code);
}

} // namespace

bool FileExists(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteFileReplacing(const char* path, const void* data, size_t size, std::string* error)
{
    // The temporary file lies in the target's folder, so that the final move is a rename on
    // the same volume and never a copy.
    char folder[MAX_PATH];
    size_t len = std::strlen(path);
    // The copy into folder takes len + 1 bytes with the terminator, so len must stay below
    // MAX_PATH.
    if (len == 0 || len >= MAX_PATH) {
        if (error)
            *error = std::string("Cannot write \"") + path + "\": the path is too long";
        return false;
    }
    std::memcpy(folder, path, len + 1);
    char* slash = std::strrchr(folder, '\\');
    char* slash2 = std::strrchr(folder, '/');
    // Either separator may appear, and the later of the two marks the end of the folder.
    if (slash2 > slash)
        slash = slash2;
    // The cut keeps the trailing separator; a bare file name falls back to the current folder.
    if (slash)
        slash[1] = 0;
    else
        std::strcpy(folder, ".\\");

    // A read-only file is the user's word that it must not change; the rename below would not
    // always honour it (for instance where the process may write anything).
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileError(error, "Cannot replace the read-only file", path, ERROR_ACCESS_DENIED);
        return false;
    }

    char temp[MAX_PATH];
    // With 0 as the unique number, the call also creates the empty file, which is why every later
    // failure must delete it.
    if (!GetTempFileNameA(folder, "~zk", 0, temp)) {
        SetFileError(error, "Cannot create a temporary file in", folder, GetLastError());
        return false;
    }
    // No sharing, so no other handle can open the temporary file while it is being filled.
    HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetFileError(error, "Cannot write", temp, GetLastError());
        DeleteFileA(temp);
        return false;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    bool ok = true;
    DWORD code = 0;
    while (left > 0) {
        // WriteFile takes a DWORD count, so large buffers go out in 256 MiB pieces: 600 MiB is
        // written as 256, 256 and 88 MiB.
        DWORD chunk = left > 0x10000000 ? 0x10000000 : (DWORD)left;
        DWORD written = 0;
        if (!WriteFile(file, p, chunk, &written, nullptr) || written != chunk) {
            ok = false;
            code = GetLastError();
            break;
        }
        p += chunk;
        left -= chunk;
    }
    // The bytes must be on disk before the move makes the new file visible under the target's
    // name.
    if (ok && !FlushFileBuffers(file)) {
        ok = false;
        code = GetLastError();
    }
    // The handle is closed before the move, since it was opened without sharing.
    CloseHandle(file);
    if (!ok) {
        SetFileError(error, "Cannot write", temp, code);
        DeleteFileA(temp);
        return false;
    }
    // Write-through makes the call return only after the move itself has reached the disk.
    if (!MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        SetFileError(error, "Cannot replace", path, GetLastError());
        DeleteFileA(temp);
        return false;
    }
    return true;
}

bool ReadWholeFile(const char* path, std::string& contents, std::string* error)
{
    contents.clear();
    // Sharing read and write lets the file be read while another process holds it open for
    // writing.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetFileError(error, "Cannot open", path, GetLastError());
        return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart > 0x7FFFFFFF) {
        DWORD code = GetLastError();
        CloseHandle(file);
        if (error)
            *error = std::string("Cannot read \"") + path + "\": " +
                     (size.QuadPart > 0x7FFFFFFF ? std::string("the file is too large") : WindowsErrorText(code));
        return false;
    }
    try {
        // A size up to 2 GiB may not fit in memory, and the resulting bad_alloc is reported as an
        // error instead of propagating.
        contents.resize((size_t)size.QuadPart);
    } catch (...) {
        CloseHandle(file);
        if (error)
            *error = std::string("Cannot read \"") + path + "\": not enough memory";
        return false;
    }
    size_t done = 0;
    while (done < contents.size()) {
        DWORD got = 0;
        // This fits in a DWORD, as the size was capped at 0x7FFFFFFF above.
        DWORD want = (DWORD)(contents.size() - done);
        if (!ReadFile(file, &contents[done], want, &got, nullptr)) {
            DWORD code = GetLastError();
            CloseHandle(file);
            SetFileError(error, "Cannot read", path, code);
            contents.clear();
            return false;
        }
        // A successful read of zero bytes means the end of the file came before the expected size.
        if (got == 0)
            break;
        done += got;
    }
    CloseHandle(file);
    // A file that shrank while it was read is cut to what arrived; callers check the length.
    contents.resize(done);
    return true;
}
