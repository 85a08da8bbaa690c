/*
 * Implements the request connection. Open connects and prepares the socket, writeHeader sends the
 * eight-byte header and consumes the status bytes, readServerDatum reads single bytes, and Close
 * releases the socket and streams. The time-out and wait limit are process-wide atomics that are
 * read again on each Open and writeHeader. Failures are thrown as heap-allocated CIOException
 * pointers that the caller frees.
 */
#include "NVXZenbar/net/ServerRequest.h"

#include <chrono>
#include <string>

#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/WinSocket.h"

namespace {
std::atomic<int> g_RequestTimeOutMs{kRequestTimeOutMs};
std::atomic<int> g_WaitByteLimitMs{kWaitByteLimitMs};

// "more than 10 minutes" (whole minutes), else in seconds.
std::string WaitLimitText(int milliseconds)
{
    // E.g. 600000 gives "10 minutes"; 90000 is not a whole number of minutes and gives "90
    // seconds"; 1500 rounds up to "2 seconds".
    if (milliseconds >= 60000 && milliseconds % 60000 == 0)
    {
        const int minutes = milliseconds / 60000;
        return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    }
    const int seconds = (milliseconds + 999) / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

[[noreturn]] void FailSocket(const char* step, int code)
{
    // Thrown as a pointer; callers catch CIOException* and free it.
    throw new CIOException(step, code);
}
}  // namespace

void SetRequestTimeOut(int milliseconds)
{
    g_RequestTimeOutMs = milliseconds;
}

int GetRequestTimeOut()
{
    return g_RequestTimeOutMs.load();
}

void SetWaitByteLimit(int milliseconds)
{
    g_WaitByteLimitMs = milliseconds;
}

int GetWaitByteLimit()
{
    return g_WaitByteLimitMs.load();
}

CServerRequest::CServerRequest(RequestType type) : m_RequestType(type) {}

CServerRequest::~CServerRequest()
{
    // The streams are emptied but the socket is left alone; the socket's own destructor closes it.
    m_OutStream.Clear();
    m_InStream.Clear();
}

int CServerRequest::Open(CWinSocket* socket, const RunningFlag* running)
{
    // Stored before any check, so the running flag and socket are set even when Open throws.
    m_pSocket = socket;
    m_pRunning = running;
    if (!socket)
        FailSocket("Open", WSAENOTSOCK);

    // A copy: the client-info worker may replace the host while this connection opens.
    char host[kServerHostSize];
    CopyServerHost(host);
    if (!socket->Connect(host))
    {
        int error = WSAGetLastError();
        // A short pause before the single retry.
        Sleep(250);
        // A timed-out attempt would only time out again; a refused one may be a server
        // that is just restarting.
        if (error == WSAETIMEDOUT)
            FailSocket("Open", error);
        if (!socket->Connect(host))
            FailSocket("Open", WSAGetLastError());
    }

    // FIONBIO with 0 sets blocking mode, in which the receive and send time-outs below apply.
    u_long nonBlocking = 0;
    if (ioctlsocket(socket->GetHandle(), FIONBIO, &nonBlocking) != 0)
        FailSocket("SetBlocking", WSAGetLastError());

    // One value serves as both the receive and the send time-out.
    DWORD timeOut = static_cast<DWORD>(GetRequestTimeOut());
    if (setsockopt(socket->GetHandle(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeOut), sizeof(timeOut)) != 0 ||
        setsockopt(socket->GetHandle(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeOut), sizeof(timeOut)) != 0)
        FailSocket("SetTimeOut", WSAGetLastError());
    return 1;
}

int CServerRequest::writeHeader(Command command, int32_t session)
{
    uint32_t s = static_cast<uint32_t>(session);
    // E.g. version 5 and session 0x01020304 give 56 60, type, command, 01 02 03 04.
    unsigned char header[8] = {
        static_cast<unsigned char>((g_HeaderVersion.load() << 4) | 6),
        0x60,
        static_cast<unsigned char>(m_RequestType),
        static_cast<unsigned char>(command),
        static_cast<unsigned char>(s >> 24),
        static_cast<unsigned char>(s >> 16),
        static_cast<unsigned char>(s >> 8),
        static_cast<unsigned char>(s),
    };
    if (!m_pSocket || !m_pSocket->Send(header, sizeof(header), 0))
        FailSocket("writeHeader", WSAGetLastError());

    unsigned char status = 0;
    // No status at all is left to the body's first read to report.
    if (!m_pSocket->Receive(&status, 1, 0))
        return 0;
    // 0 asks the client to keep waiting; each wait is bounded by the receive time-out, and all
    // of them together by the wait-byte limit.
    const int limit = GetWaitByteLimit();
    const auto waitStart = std::chrono::steady_clock::now();
    while (status == 0)
    {
        // The limit is checked before each further read, so a long run of status 0 bytes ends with
        // this text once the total wait reaches the limit.
        if (std::chrono::steady_clock::now() - waitStart >= std::chrono::milliseconds(limit))
            throw new CIOException(
                ("writeHeader: the server kept the request waiting for more than " + WaitLimitText(limit)).c_str());
        // A failed read counts as a refusal and is thrown below with the socket error.
        if (!m_pSocket->Receive(&status, 1, 0))
            status = 2;
    }
    if (status == 2)
        FailSocket("writeHeader|cRequestRunning", WSAGetLastError());
    // Any final status other than 0 or 2, e.g. 1, is returned.
    return status;
}

bool CServerRequest::readServerDatum()
{
    unsigned char datum = 0;
    if (!m_pSocket || !m_pSocket->Receive(&datum, 1, 0))
        FailSocket("readServerDatum", WSAGetLastError());
    // Any byte other than 1 yields false.
    return datum == 1;
}

void CServerRequest::Close()
{
    // A null socket is skipped; the streams are emptied either way.
    if (m_pSocket)
        m_pSocket->Close();
    m_OutStream.Clear();
    m_InStream.Clear();
}
