// The exception of the transport and stream layer. It is created with new and thrown by
// pointer; whoever catches it deletes it (FreeIOException) and ends the operation with its
// own failure result.
#pragma once

#include <cstdint>

class CIOException
{
public:
    enum { kMaxText = 516 };

    // A failed socket step: the step name, " Grund: " and the Windows Sockets error with its
    // symbolic name ("Socketfehler: 10060 WSAETIMEDOUT").
    CIOException(const char* step, int code);
    // A failure of the stream layer, which has no socket error: the bare step name, code 0.
    explicit CIOException(const char* step);

    const char* GetText() const { return m_szText; }
    int GetCode() const { return m_nCode; }

    char m_szText[kMaxText + 1];
    int32_t m_nCode;
};

// Deletes a caught exception; every catcher calls it (or deletes the exception itself).
void FreeIOException(CIOException* e);

// The symbolic Windows Sockets name of a code from 10004 to 10112 (its decimal digits where
// Windows Sockets names none); nullptr outside that range.
const char* GetSocketErrorName(int code);
