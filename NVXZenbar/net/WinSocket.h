// One blocking IPv4 TCP connection to the data server, and the one-time start-up of
// Windows Sockets. The primitives never throw: they return 0 and leave the Windows Sockets
// error as the thread's last error (WSAGetLastError), which the request layer turns into a
// CIOException.
//
// Input is buffered: under Wine every recv costs a round trip to the wine server whatever
// its size, so one recv of up to 1 MB serves the many small exact-length reads of a
// block-framed answer. Each Receive still hands out exactly the bytes asked for and leaves
// the rest in the buffer; only a Receive that needs more than the buffer holds calls recv,
// and each such call waits at most the socket's receive time-out and sees the peer's close.
#pragma once

#include <winsock2.h>
#include <cstdint>
#include <memory>

// Starts Windows Sockets with exactly the requested version; returns 1 at once when it is
// already started (whatever version is asked), 0 when the start-up fails.
int InitWinSock(int major, int minor);

class CWinSocket
{
public:
    CWinSocket();
    virtual ~CWinSocket();   // closes the socket

    // Creates an IPv4 socket and binds it to the local address (dotted IPv4 text, or any
    // address when nullptr) and port.
    virtual int Create(unsigned short localPort = 0, int socketType = SOCK_STREAM,
                       const char* localAddress = nullptr, int reuse = 0);
    // Closes the socket if there is one; calling it again does nothing.
    virtual void Close();
    // Receives exactly length bytes, first from the input buffer, then with recv calls; the
    // peer's close ends it with WSAECONNABORTED. With flags other than 0 the bytes beyond
    // the buffered ones are received directly with those flags.
    virtual int Receive(void* buffer, int length, int flags = 0);
    // One send call that must take the whole buffer; a short send counts as a failure.
    virtual int Send(const void* data, int length, int flags = 0);

    // One connection attempt to host at the process-wide server port (g_ServerPort).
    int Connect(const char* host);
    // A blocking connect to host (dotted IPv4, else resolved by name) and port. A name that
    // does not resolve fails with the look-up's error (WSAHOST_NOT_FOUND, WSATRY_AGAIN, ...).
    int ConnectTo(const char* host, int port);

    SOCKET GetHandle() const { return m_hSocket; }
    bool IsOpen() const { return m_hSocket != INVALID_SOCKET; }
    // Bytes handed out by Receive since the last connection attempt (the log-on's speed
    // report reads it); bytes still waiting in the input buffer are not counted yet.
    uint32_t GetReceivedBytes() const { return m_nReceivedBytes; }
    // Bytes that arrived and wait in the input buffer for the next Receive.
    int GetBufferedBytes() const { return m_nInputEnd - m_nInputStart; }

    // A history answer of a hundred megabytes is read in a few hundred calls instead of
    // thousands.
    enum { kInputBufferSize = 1024 * 1024 };

protected:
    SOCKET m_hSocket;
    uint32_t m_nReceivedBytes;

private:
    // Forgets buffered input: a new connection or a closed one has none.
    void DropInput() { m_nInputStart = m_nInputEnd = 0; }

    // Allocated at the first Receive and kept until the object ends, so that a Close from
    // another thread never frees memory a Receive is using.
    std::unique_ptr<char[]> m_pInput;
    int m_nInputStart;   // first buffered byte not yet handed out
    int m_nInputEnd;     // one past the last buffered byte

    CWinSocket(const CWinSocket&) = delete;
    CWinSocket& operator=(const CWinSocket&) = delete;
};
