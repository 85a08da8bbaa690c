// A scriptable data server of our own for the tests, and later for the demo server. It
// listens on 127.0.0.1 at an ephemeral port and speaks the data-server protocol as the
// server side does:
//
//   connection  the client sends an eight-byte header: version<<4|6, 0x60, request type,
//               command, session (big-endian)
//   status      the server answers with status bytes: 0 = wait, 2 = refused, any other
//               value (normally 1) = go on
//   blocks      N (4 bytes big-endian) and N payload bytes, N <= 4092; N <= 0 ends a list
//               (0 normal end, -1 database error, -2 search cancelled, other: error)
//   NK blocks   a tag byte, a 24-bit length and the payload; length 0 ends a list
//
// Every connection runs in its own thread: the server reads the header, records it and
// calls the handler registered for its command byte. A handler scripts the whole answer
// through FakeSession; when it returns the server closes the connection gracefully.
//
//   fake::FakeServer server;
//   server.Handle(63, [](fake::FakeSession& s) {           // one command, one handler
//       fake::WireReader body;
//       if (!s.ReadBlock(body)) return;
//       std::string account = body.String();
//       s.SendStatus(1);
//       s.SendBlock(fake::WireWriter().Long(4711).String("Welcome"));
//       s.SendEndOfList(0);
//   });
//   server.Start();                                        // then point the client at
//   SetServerHost("127.0.0.1"); g_ServerPort = server.Port();
//
// Handlers for the individual commands live in tests/fakeserver/handlers/, one file per
// command group, each offering a function that registers its handler with a script of the
// data to serve (every .cpp there is built into this library). The core here has no
// GoogleTest in it, so the same server runs on its own as a demo server.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakeserver/Wire.h"

namespace fake {

struct RequestHeader
{
    uint8_t version = 0;       // high nibble of byte 0
    uint8_t lowNibble = 0;     // low nibble of byte 0, 6 from our client
    uint8_t marker = 0;        // byte 1, 0x60
    uint8_t requestType = 0;   // byte 2
    uint8_t command = 0;       // byte 3
    int32_t session = 0;       // bytes 4..7
    uint8_t raw[8] = {};
};

class FakeServer;

// One client connection, as seen by a handler. Every call returns false once the
// connection has failed or the peer has closed; a handler simply returns then.
class FakeSession
{
public:
    const RequestHeader& Header() const { return m_Header; }
    // False once the connection has failed or the peer has closed it.
    bool Ok() const { return m_bOk; }

    // --- reading what the client sends
    // One length-prefixed block; `block` receives its payload, `n` the announced length.
    bool ReadBlock(WireReader& block, int32_t* n = nullptr);
    bool ReadRaw(void* data, size_t n);
    bool ReadShort(int16_t& value);   // unframed 2 bytes
    bool ReadLong(int32_t& value);    // unframed 4 bytes

    // --- writing the answer
    bool SendStatus(uint8_t status);
    bool SendStatus(std::initializer_list<uint8_t> statuses);
    bool SendBlock(const WireWriter& payload);
    // A block header announcing n followed by exactly the given bytes (which may be fewer
    // or more than n, to script broken answers).
    bool SendBlockAnnouncing(int32_t n, const void* data, size_t size);
    bool SendEndOfList(int32_t status = 0);
    bool SendNKBlock(uint8_t tag, const WireWriter& payload);
    bool SendNKEnd(uint8_t tag = 0);
    bool SendLong(int32_t value);     // unframed
    bool SendByte(uint8_t value);     // unframed (server datum)
    bool SendRaw(const void* data, size_t n);
    // Sends payload as a block when it has reached `threshold` bytes, then clears it; the
    // client's writers use 3996 for the lists they send.
    bool SendBlockIfFull(WireWriter& payload, size_t threshold = 3996);

    // --- scripting the connection itself
    void Close();                     // an early close: the client's next read fails
    // Says nothing until the client closes the connection or ms have passed.
    void Stall(int milliseconds);
    // Sends a status byte 0 (wait) every intervalMs until the client closes the connection or
    // the server stops: a server that never ends its wait.
    void SendWaitBytesUntilClosed(int intervalMs);
    // Records a failure of the script; FakeServer::Errors() reports it.
    void Fail(const std::string& what);

private:
    friend class FakeServer;
    FakeSession(FakeServer& server, SOCKET socket) : m_Server(server), m_Socket(socket) {}

    FakeServer& m_Server;
    SOCKET m_Socket;
    RequestHeader m_Header;
    bool m_bOk = true;
};

class FakeServer
{
public:
    using Handler = std::function<void(FakeSession&)>;

    FakeServer();
    ~FakeServer();

    // The handler for one command byte; replaces an earlier one.
    void Handle(int command, Handler handler);
    // The handler registered for a command (empty when none), so that a test can wrap it.
    Handler HandlerFor(int command) const;
    // For commands without a handler; without one the server closes the connection.
    void HandleDefault(Handler handler);
    // Takes every connection before any header is read (for transport tests).
    void HandleRaw(Handler handler);

    // Listens on 127.0.0.1; port 0 picks an ephemeral one. Starts Windows Sockets itself.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_Port; }

    // What the server has seen, in the order the connections were accepted.
    std::vector<RequestHeader> Headers() const;
    int Connections() const;
    std::vector<std::string> Errors() const;
    // Waits until `count` connections have ended (handler returned, connection closed).
    bool WaitForFinished(int count, int milliseconds) const;

private:
    friend class FakeSession;
    void AcceptLoop();
    void Serve(SOCKET socket);
    void RecordError(const std::string& what);
    bool Stopping() const { return m_bStopping.load(); }

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Finished;
    std::map<int, Handler> m_Handlers;
    Handler m_Default;
    Handler m_Raw;
    std::vector<RequestHeader> m_Headers;
    std::vector<std::string> m_Errors;
    std::vector<SOCKET> m_Open;
    int m_nConnections = 0;
    int m_nFinished = 0;

    SOCKET m_Listen = INVALID_SOCKET;
    uint16_t m_Port = 0;
    std::atomic<bool> m_bStopping{false};
    std::thread m_Acceptor;
    // Connection threads with their "done" marks; finished ones are joined as new
    // connections arrive, so that a long-running demo server keeps no dead threads.
    struct SessionThread
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<SessionThread> m_Sessions;
};

}  // namespace fake
