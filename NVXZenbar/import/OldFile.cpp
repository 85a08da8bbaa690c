/*
 * Wraps a read-only Win32 file handle with its size and a position counter, so callers can hold
 * counts against Remaining(). Every read goes through Read, which advances the position by what
 * arrived. The typed readers assemble little-endian integers from bytes. The two free helpers
 * check a record count or a length-prefixed text before anything is reserved or copied.
 */
#include "NVXZenbar/import/OldFile.h"

#include <cstring>

COldFile::COldFile() : m_hFile(INVALID_HANDLE_VALUE), m_size(0), m_position(0) {}

COldFile::~COldFile()
{
    Close();
}

bool COldFile::Open(const char* path)
{
    Close();
    if (!path || !path[0])
        return false;
    m_hFile = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(m_hFile, &size))
    {
        Close();
        return false;
    }
    m_size = size.QuadPart;
    m_position = 0;
    return true;
}

void COldFile::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_size = 0;
    m_position = 0;
}

bool COldFile::Read(void* data, size_t size)
{
    if (!IsOpen())
        return false;
    char* out = static_cast<char*>(data);
    while (size > 0)
    {
        // ReadFile takes a 32-bit count, so large requests go in chunks of 256 MiB. A zero-byte
        // read at the end of the file stops the loop instead of repeating.
        DWORD chunk = size > 0x10000000 ? 0x10000000 : (DWORD)size;
        DWORD got = 0;
        if (!::ReadFile(m_hFile, out, chunk, &got, nullptr) || got == 0)
            return false;
        m_position += got;
        out += got;
        size -= got;
    }
    return true;
}

bool COldFile::ReadInt32(int32_t& value)
{
    unsigned char bytes[4];
    if (!Read(bytes, sizeof(bytes)))
        return false;
    value = (int32_t)((uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) |
                      ((uint32_t)bytes[3] << 24));
    return true;
}

bool COldFile::ReadInt16(int16_t& value)
{
    unsigned char bytes[2];
    if (!Read(bytes, sizeof(bytes)))
        return false;
    value = (int16_t)((uint16_t)bytes[0] | ((uint16_t)bytes[1] << 8));
    return true;
}

bool COldFile::ReadUInt8(uint8_t& value)
{
    return Read(&value, 1);
}

bool COldFile::Skip(size_t size)
{
    char buffer[512];
    while (size > 0)
    {
        size_t chunk = size < sizeof(buffer) ? size : sizeof(buffer);
        if (!Read(buffer, chunk))
            return false;
        size -= chunk;
    }
    return true;
}

bool CheckRecordCount(const COldFile& file, int32_t count, int64_t minimumRecordSize, int32_t& records)
{
    records = 0;
    if (count <= 0)
        return true;
    // Both factors are 64-bit, so 2,000,000,000 records of 8 bytes need 16,000,000,000 bytes and
    // are refused rather than wrapping around.
    if ((int64_t)count * minimumRecordSize > file.Remaining())
        return false;
    records = count;
    return true;
}

bool ReadCountedText(COldFile& file, char* field, size_t width)
{
    std::memset(field, 0, width);
    int32_t length = 0;
    if (!file.ReadInt32(length))
        return false;
    // A length equal to the width is refused so that the last byte stays the NUL from memset; a
    // width of 260 allows at most 259 bytes.
    if (length < 0 || (uint64_t)length >= (uint64_t)width)
        return false;
    return file.Read(field, (size_t)length);
}
