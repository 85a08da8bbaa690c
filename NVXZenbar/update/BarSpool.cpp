/*
 * Appended bars first collect as bytes in m_Pending and are written to a temporary file, made at
 * the first Append, once that buffer reaches kFlushSize; Read flushes what is pending and reads
 * from the file. Offsets count bars, not bytes, from the first bar since the last Reset, so an
 * offset stays valid wherever the bar ends up. When the file cannot be made, or a flush fails,
 * FallBackToMemory moves the bars into m_Memory and closes the file; from then on InMemory is true
 * and every later bar stays in memory.
 */
#include "NVXZenbar/update/BarSpool.h"

#include <cstring>

namespace {
// Pending bytes held before a write, so that small answers cost few file calls.
const size_t kFlushSize = 256 * 1024;
}

CBarSpool::CBarSpool()
    : m_hFile(INVALID_HANDLE_VALUE), m_bTried(false), m_nFileSize(0), m_nMemoryBase(0)
{
}

CBarSpool::~CBarSpool()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
}

bool CBarSpool::OpenFile()
{
    // Set before the attempt, so a failed open is not tried again on each Append.
    m_bTried = true;
    char folder[MAX_PATH];
    char path[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, folder);
    // A result of MAX_PATH or more means the buffer was too small for the folder.
    if (n == 0 || n >= MAX_PATH)
        return false;
    if (!GetTempFileNameA(folder, "nvx", 0, path))
        return false;
    // With share mode 0 and delete-on-close, the file disappears when its handle closes, in the
    // destructor or in FallBackToMemory.
    m_hFile = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
    {
        // GetTempFileNameA has already made the file, so it is removed here.
        DeleteFileA(path);
        return false;
    }
    return true;
}

void CBarSpool::FallBackToMemory()
{
    // Bring what the file holds into memory, then go on there. The file is read directly:
    // going through Read would try the failed flush again and again.
    std::vector<PERIODE> all;
    int64_t base = m_nMemoryBase;
    if (m_hFile != INVALID_HANDLE_VALUE)
    {
        // With a base of 0, an unreadable file of 1000 bars moves the base to 1000: those offsets
        // are refused, and pending bars keep offsets 1000 and up.
        size_t count = static_cast<size_t>(m_nFileSize / static_cast<int64_t>(sizeof(PERIODE)));
        PeriodeArray part;
        if (count == 0 || ReadFromFile(0, count, part))
            all.swap(part);
        else
            base = static_cast<int64_t>(count);   // those bars are lost; their offsets fail
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
    size_t pending = m_Pending.size() / sizeof(PERIODE);
    size_t start = all.size();
    all.resize(start + pending);
    if (pending)
        std::memcpy(&all[start], m_Pending.data(), pending * sizeof(PERIODE));
    m_Pending.clear();
    m_Memory.swap(all);
    m_nMemoryBase = base;
    m_nFileSize = 0;
}

bool CBarSpool::Flush()
{
    if (m_Pending.empty())
        return true;
    LARGE_INTEGER pos;
    pos.QuadPart = m_nFileSize;
    if (!SetFilePointerEx(m_hFile, pos, nullptr, FILE_BEGIN))
        return false;
    DWORD written = 0;
    if (!WriteFile(m_hFile, m_Pending.data(), static_cast<DWORD>(m_Pending.size()), &written, nullptr) ||
        written != m_Pending.size())
        return false;
    m_nFileSize += written;
    m_Pending.clear();
    return true;
}

int64_t CBarSpool::Append(const PERIODE* bars, size_t count)
{
    if (!m_bTried && !OpenFile())
        m_hFile = INVALID_HANDLE_VALUE;
    if (InMemory())
    {
        int64_t offset = m_nMemoryBase + static_cast<int64_t>(m_Memory.size());
        m_Memory.insert(m_Memory.end(), bars, bars + count);
        return offset;
    }
    // 10 bars written and 3 pending give offset 13, which FallBackToMemory keeps by putting
    // pending bars after the file's.
    int64_t offset = (m_nFileSize + static_cast<int64_t>(m_Pending.size())) / static_cast<int64_t>(sizeof(PERIODE));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bars);
    m_Pending.insert(m_Pending.end(), p, p + count * sizeof(PERIODE));
    if (m_Pending.size() >= kFlushSize && !Flush())
        FallBackToMemory();
    return offset;
}

bool CBarSpool::Read(int64_t offset, size_t count, PeriodeArray& out)
{
    out.clear();
    if (count == 0)
        return true;
    if (InMemory())
    {
        if (offset < m_nMemoryBase)
            return false;
        size_t index = static_cast<size_t>(offset - m_nMemoryBase);
        if (index + count > m_Memory.size())
            return false;
        out.assign(m_Memory.begin() + index, m_Memory.begin() + index + count);
        return true;
    }
    if (!Flush())
    {
        FallBackToMemory();
        // Recurses once: InMemory is now true, so the call takes the memory branch.
        return Read(offset, count, out);
    }
    return ReadFromFile(offset, count, out);
}

bool CBarSpool::ReadFromFile(int64_t offset, size_t count, PeriodeArray& out)
{
    out.clear();
    int64_t byteOffset = offset * static_cast<int64_t>(sizeof(PERIODE));
    int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(PERIODE));
    // ReadFile takes its byte count as a DWORD; more than 0x7FFFFFFF bytes are refused.
    if (byteOffset < 0 || byteOffset + bytes > m_nFileSize || bytes > 0x7FFFFFFF)
        return false;
    out.resize(count);
    LARGE_INTEGER pos;
    pos.QuadPart = byteOffset;
    DWORD got = 0;
    if (!SetFilePointerEx(m_hFile, pos, nullptr, FILE_BEGIN) ||
        !ReadFile(m_hFile, out.data(), static_cast<DWORD>(bytes), &got, nullptr) || got != bytes)
    {
        out.clear();
        return false;
    }
    return true;
}

void CBarSpool::Reset()
{
    // The file is kept but not truncated; m_nFileSize at 0 makes Flush overwrite from the start,
    // and ReadFromFile never reads past it.
    m_Pending.clear();
    m_Memory.clear();
    m_nMemoryBase = 0;
    m_nFileSize = 0;
}
