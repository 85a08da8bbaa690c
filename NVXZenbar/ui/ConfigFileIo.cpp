/*
 * Gives the configuration code its file and buffer access. ReadWholeFile loads a whole file and
 * tells a file that cannot be opened from one that fails while being read. ReplaceFileWith writes
 * to a side file, flushes it and moves it over the target, so a failed write leaves the target as
 * it was. KeepDamagedCopy copies a refused file to a free name. ConfigReader moves a position
 * forward through a byte buffer, and ConfigWriter appends to a byte vector; both handle text as
 * fixed-size fields padded with zeros.
 */
#include "NVXZenbar/ui/ConfigFileIo.h"

#include <windows.h>

#include <cstring>

ReadFileResult ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ReadFileResult::Missing;
    LARGE_INTEGER size;
    ReadFileResult result = ReadFileResult::Failed;
    // The files are small images; anything near the 32-bit range is not one of ours.
    if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < 0x40000000) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        size_t done = 0;
        result = ReadFileResult::Read;
        while (done < bytes.size()) {
            DWORD got = 0;
            DWORD want = static_cast<DWORD>(bytes.size() - done);
            if (!ReadFile(file, bytes.data() + done, want, &got, nullptr)) {
                result = ReadFileResult::Failed;
                break;
            }
            // A read of 0 bytes is end of file: the file shrank after its size was taken, and the
            // vector is cut below to the bytes that arrived.
            if (got == 0)
                break;
            done += got;
        }
        bytes.resize(done);
    }
    CloseHandle(file);
    // A failed read hands back an empty vector, never part of the file.
    if (result != ReadFileResult::Read)
        bytes.clear();
    return result;
}

bool ReplaceFileWith(const std::string& path, const void* data, size_t size, std::string& error)
{
    // The content goes to the path plus ".new" first, e.g. "a.cfg" is written as "a.cfg.new", so
    // the target changes only once the whole content is on disk.
    const std::string temp = path + ".new";
    HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "Cannot create " + temp;
        return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        DWORD put = 0;
        // Each WriteFile gets at most 0x100000 bytes, so the cast to DWORD cannot cut a large
        // size; a short write (put below want) ends the loop as a failure.
        DWORD want = static_cast<DWORD>(size - done > 0x100000 ? 0x100000 : size - done);
        ok = WriteFile(file, bytes + done, want, &put, nullptr) && put == want;
        done += put;
    }
    ok = ok && FlushFileBuffers(file);
    if (!CloseHandle(file))
        ok = false;
    if (!ok) {
        DeleteFileA(temp.c_str());
        error = "Cannot write " + temp;
        return false;
    }
    // REPLACE_EXISTING overwrites the target and WRITE_THROUGH returns only once the move is on
    // disk; on failure the side file is removed and the target is left as it was.
    if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp.c_str());
        error = "Cannot replace " + path;
        return false;
    }
    return true;
}

std::string KeepDamagedCopy(const std::string& path)
{
    // Tries path.damaged, then path.damaged-2 up to path.damaged-99. CopyFileA with TRUE refuses
    // to overwrite, so a name that is taken moves on to the next one. Any other error, or all 99
    // names taken, gives an empty string.
    for (int n = 1; n < 100; ++n) {
        std::string copy = path + ".damaged";
        if (n > 1)
            copy += "-" + std::to_string(n);
        if (CopyFileA(path.c_str(), copy.c_str(), TRUE))
            return copy;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return std::string();
    }
    return std::string();
}

size_t ConfigReader::ReadSome(void* out, size_t size)
{
    // Copies no more than remains and moves the position by what was copied, so a request past the
    // end gives a short count.
    size_t n = size < Remaining() ? size : Remaining();
    if (n)
        std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return n;
}

// All or nothing: when fewer than size bytes remain, nothing is consumed.
bool ConfigReader::Read(void* out, size_t size)
{
    if (size > Remaining())
        return false;
    ReadSome(out, size);
    return true;
}

// The whole field is consumed even when its text ends early. The text stops at the first zero
// byte, or takes all size bytes when there is none, and terminated says which; e.g. "ab\0\0" of
// size 4 gives "ab" and true.
bool ConfigReader::ReadText(std::string& text, size_t size, bool& terminated)
{
    terminated = false;
    if (size > Remaining())
        return false;
    const char* field = reinterpret_cast<const char*>(m_data + m_pos);
    m_pos += size;
    terminated = IsTerminated(field, size);
    text.assign(field, terminated ? std::strlen(field) : size);
    return true;
}

void ConfigWriter::Write(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

bool ConfigWriter::WriteText(const std::string& text, size_t size)
{
    // The field must keep at least one zero after the text, and a zero inside the text would cut
    // it short on reading. E.g. a size of 8 takes at most 7 characters, padded with zeros to 8
    // bytes.
    if (text.size() >= size || std::memchr(text.data(), 0, text.size()))
        return false;
    Write(text.data(), text.size());
    m_bytes.insert(m_bytes.end(), size - text.size(), 0);
    return true;
}

bool IsTerminated(const char* field, size_t size)
{
    return std::memchr(field, 0, size) != nullptr;
}
