// A file held in memory: either a buffer of its own that grows as it is written, or a
// caller's buffer attached for reading. No window code; the store's text files use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CMemFile
{
public:
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    // growBytes: how much the own buffer grows at least each time a write needs more room.
    explicit CMemFile(size_t growBytes = 1024);
    virtual ~CMemFile();

    CMemFile(const CMemFile&) = delete;
    CMemFile& operator=(const CMemFile&) = delete;

    // Reads from the caller's buffer, which must outlive the attachment; writes are refused
    // while a buffer is attached. Attach drops any own data and sets the position to 0.
    void Attach(const void* buffer, size_t size);
    void Detach();

    size_t Read(void* out, size_t count);
    // Returns false (and writes nothing) when the buffer is attached.
    bool Write(const void* data, size_t count);
    // Sets the position; positions are clamped to 0..length. Returns the new position.
    size_t Seek(long long offset, SeekPosition from);
    size_t GetPosition() const { return m_position; }
    size_t GetLength() const { return m_length; }
    void SetGrowBytes(size_t growBytes) { m_growBytes = growBytes ? growBytes : 1; }

    // The file's bytes (length GetLength()).
    const uint8_t* Data() const { return m_attached ? m_attached : m_own.data(); }

private:
    std::vector<uint8_t> m_own;
    const uint8_t* m_attached = nullptr;
    size_t m_length = 0;
    size_t m_position = 0;
    size_t m_growBytes;
};
