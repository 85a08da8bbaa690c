#include "fakeserver/FakeServer.h"

#include <ws2tcpip.h>

#include <chrono>
#include <cstring>

namespace fake {

namespace {

// Server sockets never wait longer than this for the client, so that a broken test ends.
const DWORD kServerReceiveTimeOutMs = 20000;
// After the handler has returned the server waits this long for the client to close.
const int kLingerMs = 5000;

// Waits up to ms for the socket to become readable; false on time-out.
bool WaitReadable(SOCKET s, int ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    // Winsock ignores select's first argument; an error result (-1) counts as not readable.
    return select(0, &set, nullptr, nullptr, &tv) > 0;
}

bool SendAll(SOCKET s, const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0)
    {
        // send may accept fewer bytes than asked, so the loop resends the rest; 0 or SOCKET_ERROR
        // ends it with false.
        int sent = send(s, p, static_cast<int>(n), 0);
        if (sent <= 0)
            return false;
        p += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

bool ReceiveAll(SOCKET s, void* data, size_t n)
{
    char* p = static_cast<char*>(data);
    while (n > 0)
    {
        // recv returns 0 on an orderly close and SOCKET_ERROR on error or when SO_RCVTIMEO
        // expires; both give false.
        int got = recv(s, p, static_cast<int>(n), 0);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

void PutBigEndian(uint8_t* p, uint32_t v)
{
    // Most significant byte first, e.g. 0x01020304 becomes 01 02 03 04.
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

}  // namespace

// --- FakeSession -------------------------------------------------------------------------

bool FakeSession::ReadRaw(void* data, size_t n)
{
    // Once m_bOk is false no further read is tried, so a handler can chain calls and check only
    // the last result.
    if (m_bOk && !ReceiveAll(m_Socket, data, n))
        m_bOk = false;
    return m_bOk;
}

bool FakeSession::ReadBlock(WireReader& block, int32_t* n)
{
    uint8_t head[4];
    if (!ReadRaw(head, 4))
        return false;
    int32_t len = static_cast<int32_t>((static_cast<uint32_t>(head[0]) << 24) | (head[1] << 16) | (head[2] << 8) | head[3]);
    if (n)
        *n = len;
    // A negative length yields an empty payload, but the caller still gets the announced value
    // through n.
    std::vector<uint8_t> payload(len > 0 ? static_cast<size_t>(len) : 0);
    // Anything above 4092 bytes is recorded as a server error and ends the session; e.g. 4093
    // fails, while 4092 is read.
    if (len > 4092)
    {
        Fail("client announced a block of " + std::to_string(len) + " bytes");
        return m_bOk = false;
    }
    // A zero length reads nothing and yields an empty reader.
    if (!payload.empty() && !ReadRaw(payload.data(), payload.size()))
        return false;
    block = WireReader(std::move(payload));
    return true;
}

bool FakeSession::ReadShort(int16_t& value)
{
    uint8_t b[2];
    if (!ReadRaw(b, 2))
        return false;
    // Big-endian signed, e.g. bytes FF FE give -2.
    value = static_cast<int16_t>((b[0] << 8) | b[1]);
    return true;
}

bool FakeSession::ReadLong(int32_t& value)
{
    uint8_t b[4];
    if (!ReadRaw(b, 4))
        return false;
    value = static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
    return true;
}

bool FakeSession::SendRaw(const void* data, size_t n)
{
    if (m_bOk && !SendAll(m_Socket, data, n))
        m_bOk = false;
    return m_bOk;
}

bool FakeSession::SendStatus(uint8_t status)
{
    return SendRaw(&status, 1);
}

bool FakeSession::SendStatus(std::initializer_list<uint8_t> statuses)
{
    std::vector<uint8_t> bytes(statuses);
    return SendRaw(bytes.data(), bytes.size());
}

bool FakeSession::SendBlockAnnouncing(int32_t n, const void* data, size_t size)
{
    std::vector<uint8_t> bytes(4 + size);
    // The announced length n need not equal size; SendEndOfList sends a bare status word this way.
    PutBigEndian(bytes.data(), static_cast<uint32_t>(n));
    if (size)
        std::memcpy(bytes.data() + 4, data, size);
    return SendRaw(bytes.data(), bytes.size());
}

bool FakeSession::SendBlock(const WireWriter& payload)
{
    // An oversized block is recorded as an error but still sent.
    if (payload.Size() > 4092)
        Fail("handler built a block of " + std::to_string(payload.Size()) + " bytes");
    return SendBlockAnnouncing(static_cast<int32_t>(payload.Size()), payload.Bytes().data(), payload.Size());
}

bool FakeSession::SendEndOfList(int32_t status)
{
    return SendBlockAnnouncing(status, nullptr, 0);
}

bool FakeSession::SendNKBlock(uint8_t tag, const WireWriter& payload)
{
    if (payload.Size() > 4092)
        Fail("handler built an NK block of " + std::to_string(payload.Size()) + " bytes");
    std::vector<uint8_t> bytes(4 + payload.Size());
    // The length is masked to 24 bits and its top byte is replaced by the tag, e.g. tag 7 with 10
    // bytes gives 07 00 00 0A.
    PutBigEndian(bytes.data(), static_cast<uint32_t>(payload.Size()) & 0xFFFFFFu);
    bytes[0] = tag;
    if (payload.Size())
        std::memcpy(bytes.data() + 4, payload.Bytes().data(), payload.Size());
    return SendRaw(bytes.data(), bytes.size());
}

bool FakeSession::SendNKEnd(uint8_t tag)
{
    uint8_t bytes[4] = {tag, 0, 0, 0};
    return SendRaw(bytes, 4);
}

bool FakeSession::SendLong(int32_t value)
{
    uint8_t b[4];
    PutBigEndian(b, static_cast<uint32_t>(value));
    return SendRaw(b, 4);
}

bool FakeSession::SendByte(uint8_t value)
{
    return SendRaw(&value, 1);
}

bool FakeSession::SendBlockIfFull(WireWriter& payload, size_t threshold)
{
    // Below the threshold nothing is sent and the current state is returned; at or above it the
    // block is sent and cleared, even if the send failed.
    if (payload.Size() < threshold)
        return m_bOk;
    bool ok = SendBlock(payload);
    payload.Clear();
    return ok;
}

void FakeSession::Close()
{
    // Half-close: the client sees an orderly close; the socket itself is closed after
    // the client has closed its end, so that nothing it sent turns into a reset.
    shutdown(m_Socket, SD_SEND);
    // Marks the session as ended so that the handler's later reads and sends do nothing.
    m_bOk = false;
}

void FakeSession::Stall(int milliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Polls in 50 ms steps so that Stop is noticed; anything the client sends meanwhile is
    // discarded.
    while (!m_Server.Stopping() && std::chrono::steady_clock::now() < end)
    {
        if (!WaitReadable(m_Socket, 50))
            continue;
        char discard[256];
        if (recv(m_Socket, discard, sizeof(discard), 0) <= 0)
        {
            m_bOk = false;   // the client has given up
            return;
        }
    }
}

void FakeSession::SendWaitBytesUntilClosed(int intervalMs)
{
    // Sends one zero byte per interval until a send fails, the client closes, or the server stops.
    while (!m_Server.Stopping() && SendStatus(0))
    {
        Stall(intervalMs);
        if (!m_bOk)
            return;
    }
}

void FakeSession::Fail(const std::string& what)
{
    m_Server.RecordError(what);
}

// --- FakeServer --------------------------------------------------------------------------

FakeServer::FakeServer() {}

FakeServer::~FakeServer()
{
    Stop();
}

void FakeServer::Handle(int command, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A later registration for the same command replaces the earlier one.
    m_Handlers[command] = std::move(handler);
}

FakeServer::Handler FakeServer::HandlerFor(int command) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Handlers.find(command);
    // Returns a copy taken under the lock, or an empty Handler when none is registered.
    return it != m_Handlers.end() ? it->second : Handler();
}

void FakeServer::HandleDefault(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Default = std::move(handler);
}

void FakeServer::HandleRaw(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Raw = std::move(handler);
}

bool FakeServer::Start(uint16_t port)
{
    WSADATA data;
    // Each successful Start is balanced by the WSACleanup in Stop.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    m_Listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_Listen == INVALID_SOCKET)
    {
        WSACleanup();
        return false;
    }
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(addr);
    // getsockname reads back the bound port, which the system chooses when port is 0.
    if (bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(m_Listen, SOMAXCONN) != 0 ||
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    {
        closesocket(m_Listen);
        m_Listen = INVALID_SOCKET;
        WSACleanup();   // Stop() would not balance the start-up of a server that never ran
        return false;
    }
    m_Port = ntohs(addr.sin_port);
    // Reset before the accept thread starts, so a server can be started again after Stop.
    m_bStopping = false;
    m_Acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void FakeServer::Stop()
{
    // A server that never started, or has already stopped, returns here without calling
    // WSACleanup, which keeps the start-up count balanced; the destructor relies on this.
    if (m_Listen == INVALID_SOCKET && !m_Acceptor.joinable())
        return;
    m_bStopping = true;
    // The acceptor is joined before the listen socket is closed, so AcceptLoop never waits on a
    // closed socket.
    if (m_Acceptor.joinable())
        m_Acceptor.join();
    if (m_Listen != INVALID_SOCKET)
    {
        closesocket(m_Listen);
        m_Listen = INVALID_SOCKET;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Shutting down every open socket wakes session threads blocked in recv; closing them is
        // left to Serve.
        for (SOCKET s : m_Open)
            shutdown(s, SD_BOTH);
    }
    // m_Sessions is touched here only after the acceptor has joined, because AcceptLoop changes it
    // without the lock.
    for (SessionThread& t : m_Sessions)
        if (t.thread.joinable())
            t.thread.join();
    m_Sessions.clear();
    WSACleanup();
}

void FakeServer::AcceptLoop()
{
    while (!m_bStopping)
    {
        // The 50 ms poll lets the loop see m_bStopping within about 50 ms.
        if (!WaitReadable(m_Listen, 50))
            continue;
        SOCKET s = accept(m_Listen, nullptr, nullptr);
        if (s == INVALID_SOCKET)
            continue;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            ++m_nConnections;
            m_Open.push_back(s);
        }
        // Finished session threads are joined and dropped on each new connection, so the list does
        // not grow without bound.
        for (auto it = m_Sessions.begin(); it != m_Sessions.end();)
        {
            if (it->done->load())
            {
                it->thread.join();
                it = m_Sessions.erase(it);
            }
            else
                ++it;
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The shared done flag outlives the thread's lambda; it is set after Serve returns, so the
        // reaping loop never joins a running thread.
        m_Sessions.push_back({std::thread([this, s, done] {
                                  Serve(s);
                                  *done = true;
                              }),
                              done});
    }
}

void FakeServer::Serve(SOCKET s)
{
    DWORD timeOut = kServerReceiveTimeOutMs;
    // A 20 s receive time-out makes a blocked read fail instead of hanging a broken test.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeOut), sizeof(timeOut));

    FakeSession session(*this, s);
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        handler = m_Raw;
    }
    // A raw handler gets the socket before any header byte is read.
    if (!handler)
    {
        uint8_t* raw = session.m_Header.raw;
        if (session.ReadRaw(raw, 8))
        {
            RequestHeader& h = session.m_Header;
            // Header layout: byte 0 holds the version (high nibble) and another nibble, then
            // marker, request type, command, and a big-endian session; e.g. session bytes 00 00 12
            // 67 give 4711.
            h.version = raw[0] >> 4;
            h.lowNibble = raw[0] & 0x0F;
            h.marker = raw[1];
            h.requestType = raw[2];
            h.command = raw[3];
            h.session = static_cast<int32_t>((static_cast<uint32_t>(raw[4]) << 24) | (raw[5] << 16) | (raw[6] << 8) | raw[7]);
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Headers.push_back(h);
            auto it = m_Handlers.find(h.command);
            // An unknown command falls back to m_Default; if that is empty, or the header read
            // failed, no handler runs.
            handler = it != m_Handlers.end() ? it->second : m_Default;
        }
    }

    if (handler)
    {
        try
        {
            // Exceptions are recorded rather than propagated, so they appear in Errors(), which
            // DirectoryTest::TearDown expects to be empty.
            handler(session);
        }
        catch (const std::exception& e)
        {
            RecordError(e.what());
        }
        catch (...)
        {
            RecordError("handler threw");
        }
    }

    // Let the client read everything and close first.
    shutdown(s, SD_SEND);
    // Lingers up to 5 s, discarding input, until the client closes or errors (recv <= 0) or the
    // server stops.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLingerMs);
    while (!m_bStopping && std::chrono::steady_clock::now() < end)
    {
        if (!WaitReadable(s, 50))
            continue;
        char discard[512];
        if (recv(s, discard, sizeof(discard), 0) <= 0)
            break;
    }

    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto it = m_Open.begin(); it != m_Open.end(); ++it)
        if (*it == s)
        {
            // Removed under the lock before closesocket, so Stop never shuts down a handle that is
            // already closed.
            m_Open.erase(it);
            break;
        }
    closesocket(s);
    ++m_nFinished;
    // Wakes WaitForFinished callers with the new count.
    m_Finished.notify_all();
}

void FakeServer::RecordError(const std::string& what)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Errors.push_back(what);
}

std::vector<RequestHeader> FakeServer::Headers() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Returns a copy so callers read it without holding the lock.
    return m_Headers;
}

int FakeServer::Connections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nConnections;
}

std::vector<std::string> FakeServer::Errors() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Errors;
}

bool FakeServer::WaitForFinished(int count, int milliseconds) const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // True as soon as at least count sessions have finished, false if the time runs out first.
    return m_Finished.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_nFinished >= count; });
}

}  // namespace fake
