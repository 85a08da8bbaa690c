/*
 * Each ReadLine call copies the line at the current position and moves past it and its LF before
 * trimming it.
 */
#include "NVXZenbar/store/LineMemFile.h"

#include <cstring>

CLineMemFile::~CLineMemFile() {}

int CLineMemFile::ReadLine(char* out)
{
    out[0] = 0;
    m_lineTooLong = false;
    const size_t start = GetPosition();
    const size_t length = GetLength();
    if (start >= length)
        return 0;

    const char* text = reinterpret_cast<const char*>(Data()) + start;
    const size_t left = length - start;
    const void* lf = std::memchr(text, '\n', left);
    size_t lineLength = lf ? (size_t)(static_cast<const char*>(lf) - text) : left;
    Seek((long long)(start + lineLength + (lf ? 1 : 0)), begin);

    // A CR is dropped only before an LF; a last line ending in a bare CR keeps it.
    if (lf && lineLength > 0 && text[lineLength - 1] == '\r')
        --lineLength;
    // Room for the LF and the terminating NUL.
    const size_t room = ASCII_LINE_BUFFER - 2;
    // With 300 characters, 258 are kept and the LF and NUL fill the 260-byte buffer. The other 42
    // are skipped, because the position is already past them.
    if (lineLength > room) {
        lineLength = room;
        m_lineTooLong = true;
    }
    std::memcpy(out, text, lineLength);
    out[lineLength] = '\n';
    out[lineLength + 1] = 0;
    return 1;
}
