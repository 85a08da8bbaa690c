// Splits a text held in memory into lines (LF or CR LF ends).
#pragma once

#include "NVXZenbar/store/MemFile.h"

enum { ASCII_LINE_BUFFER = 260 };

class CLineMemFile : public CMemFile
{
public:
    CLineMemFile() {}
    ~CLineMemFile() override;

    // Copies the next line into out (ASCII_LINE_BUFFER bytes) with one LF at its end, a CR
    // before the LF dropped; a last line without LF gets one too. Returns 1, or 0 when no data
    // remains. A line longer than the buffer is cut to fit and LineTooLong() is set for it.
    int ReadLine(char* out);
    bool LineTooLong() const { return m_lineTooLong; }

private:
    bool m_lineTooLong = false;
};
