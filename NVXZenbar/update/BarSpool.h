// A temporary store for the bars of a chart answer between reading and writing. The answer
// of one request may carry the history of thousands of symbols; the run keeps each completed
// section here and reads one symbol's bars back when it writes that symbol, so memory stays
// bounded by the largest single history. The file is deleted when the spool is destroyed;
// when no temporary file can be made the bars are kept in memory instead.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "NVXZenbar/store/Periode.h"

class CBarSpool
{
public:
    CBarSpool();
    ~CBarSpool();

    // Appends the bars; returns the offset to read them back from. Throws nothing: a write
    // error moves the spool into memory.
    int64_t Append(const PERIODE* bars, size_t count);
    // Reads count bars stored at offset; false when they cannot be read.
    bool Read(int64_t offset, size_t count, PeriodeArray& out);
    // Forgets every bar (the file is kept for the next answer).
    void Reset();

    bool InMemory() const { return m_hFile == INVALID_HANDLE_VALUE; }

private:
    CBarSpool(const CBarSpool&) = delete;
    CBarSpool& operator=(const CBarSpool&) = delete;

    bool OpenFile();
    bool Flush();
    void FallBackToMemory();
    // Reads bars that are already in the file, without flushing what is pending.
    bool ReadFromFile(int64_t offset, size_t count, PeriodeArray& out);

    HANDLE m_hFile;
    bool m_bTried;
    int64_t m_nFileSize;               // bytes written to the file
    std::vector<unsigned char> m_Pending; // appended, not yet written
    std::vector<PERIODE> m_Memory;     // used when there is no file
    // Offset of m_Memory[0]: bars before it were in a file that could not be read back, so
    // asking for them fails instead of handing out another symbol's bars.
    int64_t m_nMemoryBase;
};
