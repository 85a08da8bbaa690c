/*
 * Keeps the file's bytes either in a vector of its own that grows as it is written, or in a
 * caller's buffer attached for reading only. Read, Write and Seek share one position, which stays
 * within 0..length.
 */
#include "NVXZenbar/store/MemFile.h"

#include <algorithm>
#include <cstring>

// A grow step of zero becomes 1, as in SetGrowBytes.
CMemFile::CMemFile(size_t growBytes) : m_growBytes(growBytes ? growBytes : 1) {}

CMemFile::~CMemFile() {}

void CMemFile::Attach(const void* buffer, size_t size)
{
    m_own.clear();
    m_own.shrink_to_fit();
    m_attached = static_cast<const uint8_t*>(buffer);
    m_length = m_attached ? size : 0;
    m_position = 0;
}

void CMemFile::Detach()
{
    m_attached = nullptr;
    m_length = 0;
    m_position = 0;
}

size_t CMemFile::Read(void* out, size_t count)
{
    // The position never passes the length (Seek clamps it and Write raises the length with it),
    // so the subtraction stays in range; at the end n is 0 and nothing is copied.
    const size_t n = std::min(count, m_length - m_position);
    if (n)
        std::memcpy(out, Data() + m_position, n);
    m_position += n;
    return n;
}

bool CMemFile::Write(const void* data, size_t count)
{
    if (m_attached)
        return false;
    const size_t needed = m_position + count;
    if (needed > m_own.size()) {
        // Example: size 1024, step 1024, position 1000, count 100 gives needed 1100 and a resize
        // to 2048.
        size_t grown = m_own.size() + m_growBytes;
        m_own.resize(std::max(needed, grown));
    }
    if (count)
        std::memcpy(m_own.data() + m_position, data, count);
    m_position = needed;
    m_length = std::max(m_length, needed);
    return true;
}

size_t CMemFile::Seek(long long offset, SeekPosition from)
{
    long long base = from == begin ? 0 : from == current ? (long long)m_position : (long long)m_length;
    long long target = base + offset;
    if (target < 0)
        target = 0;
    if (target > (long long)m_length)
        target = (long long)m_length;
    m_position = (size_t)target;
    return m_position;
}
