// COldFile: one file of the earlier edition, opened for reading only and read front to back
// in little-endian values. It knows its size, so that a count read from the file can be held
// against what the rest of the file can hold before anything is reserved for it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class COldFile
{
public:
    COldFile();
    ~COldFile();
    COldFile(const COldFile&) = delete;
    COldFile& operator=(const COldFile&) = delete;

    // Opens an existing file for reading, others may read and write it meanwhile; false when
    // it cannot be opened.
    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

    // Exactly `size` bytes; false at a short read (what arrived is consumed all the same).
    bool Read(void* data, size_t size);
    bool ReadInt32(int32_t& value);
    bool ReadInt16(int16_t& value);
    bool ReadUInt8(uint8_t& value);
    // Reads and drops `size` bytes; false at a short read.
    bool Skip(size_t size);

    // Bytes not read yet.
    int64_t Remaining() const { return m_size - m_position; }

private:
    HANDLE m_hFile;
    int64_t m_size;
    int64_t m_position;
};

// A count read from an earlier file: 0 or below means none (`records` becomes 0, true). A count
// whose records, each at least `minimumRecordSize` bytes, cannot fit the rest of the file fails
// (false). Computed in 64 bits, so no count overflows the product.
bool CheckRecordCount(const COldFile& file, int32_t count, int64_t minimumRecordSize, int32_t& records);

// A counted text: a 32-bit length L, then L bytes without terminator, into a zero-filled field
// of `width` bytes. A length below 0 or at or above the width (the text would not keep its
// terminating NUL) fails the read, as a short read does.
bool ReadCountedText(COldFile& file, char* field, size_t width);
