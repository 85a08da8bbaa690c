// One blocking IPv4 TCP connection to the data server, and the one-time start-up of
// Windows Sockets. The primitives never throw: they return 0 and leave the Windows Sockets
// error as the thread's last error (WSAGetLastError), which the request layer turns into a
// CIOException.
#pragma once

#include <winsock2.h>
#include <cstdint>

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
    // Receives exactly length bytes; the peer's close ends it with WSAECONNABORTED.
    virtual int Receive(void* buffer, int length, int flags = 0);
    // One send call that must take the whole buffer; a short send counts as a failure.
    virtual int Send(const void* data, int length, int flags = 0);

    // One connection attempt to host at the process-wide server port (g_ServerPort).
    int Connect(const char* host);
    // A blocking connect to host (dotted IPv4, else resolved by name) and port.
    int ConnectTo(const char* host, int port);

    SOCKET GetHandle() const { return m_hSocket; }
    bool IsOpen() const { return m_hSocket != INVALID_SOCKET; }
    // Bytes received since the last connection attempt (the log-on's speed report reads it).
    uint32_t GetReceivedBytes() const { return m_nReceivedBytes; }

protected:
    SOCKET m_hSocket;
    uint32_t m_nReceivedBytes;

private:
    CWinSocket(const CWinSocket&) = delete;
    CWinSocket& operator=(const CWinSocket&) = delete;
};
