/*
 * Implements the blocking socket. Create makes and binds the socket, and Connect runs Create and
 * then ConnectTo at the shared server port. Receive serves exact-length reads from an input buffer
 * that recv refills, and Send is a single send. Create and Close both drop buffered input, so a
 * new connection never sees bytes from an earlier one. Failures return 0 and leave the cause as
 * the Windows Sockets last error.
 */
#include "NVXZenbar/net/WinSocket.h"

#include <ws2tcpip.h>

#include <cstring>
#include <new>

#include "NVXZenbar/net/ServerConnection.h"

namespace {
// Written by the start-up on the user-interface thread before any worker exists.
bool g_bWinSockStarted = false;

// Dotted IPv4 text to an address; false when the text is not one.
bool ParseDottedIPv4(const char* text, in_addr& addr)
{
    // A null text is rejected before inet_pton, which returns 1 only for valid dotted IPv4.
    return text && inet_pton(AF_INET, text, &addr) == 1;
}
}  // namespace

int InitWinSock(int major, int minor)
{
    // A later call skips WSAStartup, so the version asked for then is never checked.
    if (g_bWinSockStarted)
        return 1;
    WORD requested = MAKEWORD(major, minor);
    WSADATA data;
    if (WSAStartup(requested, &data) != 0)
        return 0;
    // A library that offers only a lower version still counts as a failure, and WSACleanup
    // balances the successful WSAStartup.
    if (data.wVersion != requested)
    {
        WSACleanup();
        return 0;
    }
    g_bWinSockStarted = true;
    return 1;
}

CWinSocket::CWinSocket() : m_hSocket(INVALID_SOCKET), m_nReceivedBytes(0), m_nInputStart(0), m_nInputEnd(0) {}

CWinSocket::~CWinSocket()
{
    Close();
}

int CWinSocket::Create(unsigned short localPort, int socketType, const char* localAddress, int reuse)
{
    DropInput();
    m_hSocket = socket(AF_INET, socketType, 0);
    if (m_hSocket == INVALID_SOCKET)
        return 0;

    int error = 0;
    sockaddr_in local;
    std::memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_port = htons(localPort);
    // A null address binds to any local address; text that is not dotted IPv4 becomes WSAEINVAL.
    if (localAddress == nullptr)
        local.sin_addr.s_addr = htonl(INADDR_ANY);
    else if (!ParseDottedIPv4(localAddress, local.sin_addr))
        error = WSAEINVAL;

    if (error == 0 && reuse)
    {
        BOOL on = TRUE;
        if (setsockopt(m_hSocket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof(on)) != 0)
            error = WSAGetLastError();
    }
    if (error == 0 && bind(m_hSocket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
        error = WSAGetLastError();

    // Close calls closesocket, which may overwrite the last error, so the saved code is set again
    // after it.
    if (error != 0)
    {
        Close();
        WSASetLastError(error);
        return 0;
    }
    return 1;
}

void CWinSocket::Close()
{
    DropInput();
    if (m_hSocket == INVALID_SOCKET)
        return;
    closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}

int CWinSocket::Connect(const char* host)
{
    m_nReceivedBytes = 0;
    if (!Create(0, SOCK_STREAM, nullptr, 0))
    {
        // The error is saved across Close so the caller reads the cause of the failed step.
        int error = WSAGetLastError();
        Close();
        WSASetLastError(error);
        return 0;
    }
    if (!ConnectTo(host, g_ServerPort.load()))
    {
        int error = WSAGetLastError();
        Close();
        WSASetLastError(error);
        return 0;
    }
    return 1;
}

int CWinSocket::ConnectTo(const char* host, int port)
{
    sockaddr_in remote;
    std::memset(&remote, 0, sizeof(remote));
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<u_short>(port));
    if (!ParseDottedIPv4(host, remote.sin_addr))
    {
        addrinfo hints;
        std::memset(&hints, 0, sizeof(hints));
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        // A host that is not dotted IPv4 and is null cannot be resolved, so it fails with
        // WSAEINVAL.
        if (!host)
        {
            WSASetLastError(WSAEINVAL);
            return 0;
        }
        // The look-up's own error (WSAHOST_NOT_FOUND for a name that does not exist) is the
        // reason the user reads: it tells a mistyped server name from a failed connection.
        addrinfo* result = nullptr;
        const int lookup = getaddrinfo(host, nullptr, &hints, &result);
        if (lookup != 0 || result == nullptr)
        {
            if (result)
                freeaddrinfo(result);
            // getaddrinfo returns its error code instead of setting it, so it is stored as the
            // last error here. A success with no result becomes WSANO_DATA.
            WSASetLastError(lookup != 0 ? lookup : WSANO_DATA);
            return 0;
        }
        // Only the first address is tried; the AF_INET hint makes ai_addr a sockaddr_in.
        remote.sin_addr = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
        freeaddrinfo(result);
    }
    // On failure the socket stays open with connect's error set; Connect is the one that closes
    // it.
    if (connect(m_hSocket, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0)
        return 0;
    return 1;
}

int CWinSocket::Receive(void* buffer, int length, int flags)
{
    char* p = static_cast<char*>(buffer);
    int received = 0;
    // Buffered bytes are served first. With 10 buffered and length 4, 4 are copied, the start
    // moves by 4, and recv is not called.
    if (length > 0 && m_nInputEnd > m_nInputStart)
    {
        int take = m_nInputEnd - m_nInputStart < length ? m_nInputEnd - m_nInputStart : length;
        std::memcpy(p, m_pInput.get() + m_nInputStart, static_cast<size_t>(take));
        m_nInputStart += take;
        received = take;
        m_nReceivedBytes += static_cast<uint32_t>(take);
    }
    if (received < length && !m_pInput && flags == 0)
        m_pInput.reset(new (std::nothrow) char[kInputBufferSize]);
    while (received < length)
    {
        const int missing = length - received;
        // A read as large as the buffer gains nothing from it; other flags than 0 (never
        // used by this program) must not have their bytes kept for a later plain read.
        const bool direct = !m_pInput || flags != 0 || missing >= kInputBufferSize;
        // A buffered refill happens only once the earlier copy has drained the buffer, so it reads
        // into the buffer's start.
        int n = direct ? recv(m_hSocket, p + received, missing, flags)
                       : recv(m_hSocket, m_pInput.get(), kInputBufferSize, 0);
        // A recv of 0 bytes means the peer closed the connection.
        if (n == 0)
        {
            WSASetLastError(WSAECONNABORTED);
            return 0;
        }
        if (n == SOCKET_ERROR)
            return 0;
        int take = n;
        if (!direct)
        {
            // With 8 bytes missing and 100 received, 8 are copied and 92 remain, with start 8 and
            // end 100.
            take = n < missing ? n : missing;
            std::memcpy(p + received, m_pInput.get(), static_cast<size_t>(take));
            m_nInputStart = take;
            m_nInputEnd = n;
        }
        received += take;
        m_nReceivedBytes += static_cast<uint32_t>(take);
    }
    return 1;
}

int CWinSocket::Send(const void* data, int length, int flags)
{
    int n = send(m_hSocket, static_cast<const char*>(data), length, flags);
    return n == length ? 1 : 0;
}
