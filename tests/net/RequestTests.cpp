// Request framing against the fake data server: open sequence, header and status bytes,
// blocks, NK blocks, end-of-list status, unframed values, failures of the connection.
#include <winsock2.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "NVXZenbar/net/ChartRequest.h"
#include "NVXZenbar/net/KatalogRequest.h"
#include "NVXZenbar/net/SearchRequest.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/UserRequest.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NetTestSupport.h"
#include "fakeserver/FakeServer.h"

namespace {

using fake::FakeSession;
using fake::WireReader;
using fake::WireWriter;

// Fixture with one fake server per test, started by the first Serve, plus a default socket and the
// running flag that the requests poll.
class RequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // writeHeader reads the header version from a global, so it is reset here and in TearDown;
        // otherwise one test's version would carry into the next.
        g_HeaderVersion = 0;
        SetRequestTimeOut(kRequestTimeOutMs);
    }
    void TearDown() override
    {
        // The server is stopped before its errors are read, so failures recorded by handlers that
        // were still running are included. The front() in the message is only evaluated when the
        // check fails, so it never runs on an empty list.
        server.Stop();
        EXPECT_TRUE(server.Errors().empty()) << server.Errors().front();
        // Tests change the time-out and the wait-byte limit, so both are restored to their
        // defaults.
        SetRequestTimeOut(kRequestTimeOutMs);
        SetWaitByteLimit(kWaitByteLimitMs);
        g_HeaderVersion = 0;
    }
    void Serve(int command, fake::FakeServer::Handler handler)
    {
        server.Handle(command, std::move(handler));
        // Port stays 0 until the server has started. Later Serve calls only add handlers to the
        // running server.
        if (server.Port() == 0)
        {
            ASSERT_TRUE(server.Start());
        }
        // Open reads the host and port from globals, so both point at the fake server after every
        // Serve.
        SetServerHost("127.0.0.1");
        g_ServerPort = server.Port();
    }

    // Sends the account check's header on a connection of its own and reads the status bytes;
    // the connection is closed when it returns.
    CaughtIOException CheckAccountHeader(int& result)
    {
        CWinSocket sock;
        CUserRequest req;
        req.Open(&sock, &running);
        // Each call uses its own socket and closes it, so every case ends one session, and
        // WaitForFinished can count those sessions.
        CaughtIOException e = CatchIO([&] { result = req.writeHeader(Command::CheckAccount, 0); });
        sock.Close();
        return e;
    }

    fake::FakeServer server;
    CWinSocket socket;
    RunningFlag running{1};
};

// ---- header

TEST_F(RequestTest, HeaderNamesVersionTypeCommandAndSession)
{
    // One handler for each command code the cases send: 43, 3, 121 and 4.
    Serve(43, [](FakeSession& s) { s.SendStatus(1); });
    Serve(3, [](FakeSession& s) { s.SendStatus(1); });
    Serve(121, [](FakeSession& s) { s.SendStatus(1); });
    Serve(4, [](FakeSession& s) { s.SendStatus(1); });

    // Header bytes: the first holds the version in its upper four bits and 6 in its lower four
    // (version 0 gives 0x06, version 5 gives 0x56). Then come 0x60, the request type (user 1,
    // search 2, katalog 3, chart 9) and the command code. The session follows as four big-endian
    // bytes: 258 gives 0,0,1,2 and -2 gives FF FF FF FE.
    const struct
    {
        std::unique_ptr<CServerRequest> request;
        Command command;
        int32_t session;
        uint8_t version;
        std::vector<uint8_t> expected;
    } cases[] = {
        {std::make_unique<CUserRequest>(), Command::ClientInfo, 0, 0, {0x06, 0x60, 1, 43, 0, 0, 0, 0}},
        {std::make_unique<CUserRequest>(), Command::ClientInfo, 0, 5, {0x56, 0x60, 1, 43, 0, 0, 0, 0}},
        {std::make_unique<CKatalogRequest>(), Command::KatalogStructure, 258, 5, {0x56, 0x60, 3, 3, 0, 0, 1, 2}},
        {std::make_unique<CSearchRequest>(), Command::SymbolSearch, -2, 5, {0x56, 0x60, 2, 121, 0xFF, 0xFF, 0xFF, 0xFE}},
        {std::make_unique<CChartRequest>(), Command::ChartDaily, 0x01020304, 5, {0x56, 0x60, 9, 4, 1, 2, 3, 4}},
    };
    size_t i = 0;
    for (const auto& c : cases)
    {
        g_HeaderVersion = c.version;
        CWinSocket sock;
        c.request->Open(&sock, &running);
        EXPECT_EQ(c.request->writeHeader(c.command, c.session), 1);
        sock.Close();
        // WaitForFinished counts sessions ended since the server started. Case i therefore waits
        // for i sessions, and its header is the last one recorded.
        ASSERT_TRUE(server.WaitForFinished(static_cast<int>(++i), 10000));
        fake::RequestHeader last = server.Headers().back();
        std::vector<uint8_t> raw(last.raw, last.raw + 8);
        EXPECT_EQ(raw, c.expected) << i;
    }
}

// ---- status bytes

TEST_F(RequestTest, StatusBytesAfterTheHeader)
{
    // A 0 is a wait byte and is read past. The first non-zero byte other than 2 becomes
    // writeHeader's result, while 2 throws. A close before any status leaves the result 0 without
    // an exception, and a close after a 0 throws as if 2 had been sent.
    const struct
    {
        std::vector<uint8_t> statuses;
        bool closeAfter;
        int result;          // when no exception
        const char* thrown;  // step of the exception, or nullptr
    } cases[] = {
        {{1}, false, 1, nullptr},
        {{0, 0, 0, 1}, false, 1, nullptr},
        {{7}, false, 7, nullptr},
        {{0, 0, 9}, false, 9, nullptr},
        {{}, true, 0, nullptr},          // no status at all: the body's first read fails
        {{2}, false, 0, "writeHeader|cRequestRunning"},
        {{0, 0, 2}, false, 0, "writeHeader|cRequestRunning"},
        {{0}, true, 0, "writeHeader|cRequestRunning"},   // a failed read after a 0 counts as 2
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Stall keeps the connection open, so the result comes from the status bytes alone and not
        // from a close.
        Serve(55, [&c](FakeSession& s) {
            for (uint8_t b : c.statuses)
                s.SendStatus(b);
            if (c.closeAfter)
                s.Close();
            else
                s.Stall(10000);
        });
        int result = -1;
        CaughtIOException e = CheckAccountHeader(result);
        if (c.thrown)
        {
            EXPECT_TRUE(e.thrown) << n;
            // Only the step before " Grund: " is compared, so the case does not depend on which
            // socket code follows it.
            EXPECT_EQ(e.text.substr(0, e.text.find(" Grund: ")), c.thrown) << n;
        }
        else
        {
            EXPECT_FALSE(e.thrown) << n << " " << e.text;
            EXPECT_EQ(result, c.result) << n;
        }
        ASSERT_TRUE(server.WaitForFinished(++n, 10000));
    }
}

// The wait bytes of one answer end at the wait-byte limit: a server that computes for less
// than the limit is answered as usual; one that sends wait bytes for ever ends the request as
// a failed connection, although each byte came well within the receive time-out.
TEST_F(RequestTest, WaitBytesEndAtTheirLimit)
{
    // 5000 ms limit: the server's 300 ms of wait bytes stays far below it, while the endless
    // server reaches it.
    SetWaitByteLimit(5000);
    const struct
    {
        int waitMs;          // how long the server sends wait bytes; -1 for ever
        const char* thrown;  // the exception's text, or nullptr
    } cases[] = {
        {300, nullptr},
        {-1, "writeHeader: the server kept the request waiting for more than 5 seconds"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        Serve(55, [&c](FakeSession& s) {
            if (c.waitMs < 0)
            {
                // Wait bytes keep arriving until the client gives up, so only the wait-byte limit
                // can end this request.
                s.SendWaitBytesUntilClosed(100);
                return;
            }
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.waitMs);
            // SendStatus returns false once the client is gone, which ends the loop early.
            while (std::chrono::steady_clock::now() < end && s.SendStatus(0))
                s.Stall(100);
            s.SendStatus(1);
            s.Stall(10000);
        });
        int result = -1;
        CaughtIOException e = CheckAccountHeader(result);
        if (c.thrown)
        {
            EXPECT_TRUE(e.thrown) << n;
            // The whole text is compared, because this failure carries its own sentence instead of
            // the socket-error reason.
            EXPECT_EQ(c.thrown, e.text) << n;
        }
        else
        {
            EXPECT_FALSE(e.thrown) << n << " " << e.text;
            EXPECT_EQ(1, result) << n;
        }
        ASSERT_TRUE(server.WaitForFinished(++n, 10000));
    }
}

// ---- open sequence

// A socket whose first connection attempts fail with a scripted error before any packet
// is sent, so that the retry rule can be seen without a real time-out.
class ScriptedSocket : public CWinSocket
{
public:
    // m_Failures lists, in order, the errors for the first connection attempts. attempts counts
    // every Create call, including the one passed on to the real socket.
    explicit ScriptedSocket(std::vector<int> failures) : m_Failures(std::move(failures)) {}
    int Create(unsigned short port, int type, const char* address, int reuse) override
    {
        ++attempts;
        if (attempts <= static_cast<int>(m_Failures.size()))
        {
            // Returning 0 reports the failure, and the last error set just before it is the code
            // the request reads.
            WSASetLastError(m_Failures[attempts - 1]);
            return 0;
        }
        return CWinSocket::Create(port, type, address, reuse);
    }
    int attempts = 0;

private:
    std::vector<int> m_Failures;
};

TEST_F(RequestTest, OpenRetriesOnceUnlessTheFirstAttemptTimedOut)
{
    Serve(63, [](FakeSession& s) { s.SendStatus(1); });
    // One refused attempt is retried and the second succeeds. When the second attempt fails as
    // well, the exception carries the second code. A first time-out is not retried, so attempts
    // stays 1. On failure the socket is closed, and the text matches a CIOException built for the
    // step "Open".
    const struct
    {
        std::vector<int> failures;
        int attempts;
        int thrownCode;   // 0: opened
    } cases[] = {
        {{}, 1, 0},
        {{WSAECONNREFUSED}, 2, 0},
        {{WSAECONNREFUSED, WSAECONNRESET}, 2, WSAECONNRESET},
        {{WSAETIMEDOUT}, 1, WSAETIMEDOUT},
    };
    for (const auto& c : cases)
    {
        ScriptedSocket sock(c.failures);
        CUserRequest req;
        CaughtIOException e = CatchIO([&] { req.Open(&sock, &running); });
        EXPECT_EQ(sock.attempts, c.attempts);
        if (c.thrownCode)
        {
            EXPECT_TRUE(e.thrown);
            EXPECT_EQ(e.code, c.thrownCode);
            EXPECT_EQ(e.text, CIOException("Open", c.thrownCode).GetText());
            EXPECT_FALSE(sock.IsOpen());
        }
        else
        {
            EXPECT_FALSE(e.thrown) << e.text;
            EXPECT_TRUE(sock.IsOpen());
        }
    }
}

TEST_F(RequestTest, OpenToAClosedPortFailsAfterTwoAttempts)
{
    // Binding to port 0 on loopback lets the system pick a free port. Reading the port back and
    // closing the probe leaves no listener there, so a connect is refused at once.
    SOCKET probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(addr);
    bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    closesocket(probe);
    SetServerHost("127.0.0.1");
    g_ServerPort = ntohs(addr.sin_port);

    ScriptedSocket sock({});
    CSearchRequest req;
    CaughtIOException e = CatchIO([&] { req.Open(&sock, &running); });
    EXPECT_TRUE(e.thrown);
    EXPECT_EQ(e.code, WSAECONNREFUSED);
    // Refused is retried once, unlike a time-out, so there are two attempts.
    EXPECT_EQ(sock.attempts, 2);
}

TEST_F(RequestTest, OpenToAServerNameThatDoesNotResolveNamesTheLookUp)
{
    SetServerHost("no-such-server.invalid");   // the reserved domain never resolves
    g_ServerPort = 5000;
    CWinSocket sock;
    CUserRequest req;
    CaughtIOException e = CatchIO([&] { req.Open(&sock, &running); });
    EXPECT_TRUE(e.thrown);
    EXPECT_EQ(e.code, WSAHOST_NOT_FOUND);
    // 11001 lies above 10112, so the text carries no name after the number.
    EXPECT_EQ(e.text, "Open Grund: Socketfehler: 11001");
    EXPECT_FALSE(sock.IsOpen());
    // TearDown does not reset the host, so it is pointed back at loopback here.
    SetServerHost("127.0.0.1");
}

TEST_F(RequestTest, OpenSetsBlockingModeAndTimeOuts)
{
    Serve(63, [](FakeSession& s) { s.SendStatus(1); });
    // Both the default and 700 ms must reach the socket as its receive and send time-outs, in
    // milliseconds.
    for (int timeOut : {int(kRequestTimeOutMs), 700})
    {
        SetRequestTimeOut(timeOut);
        CWinSocket sock;
        CUserRequest req;
        req.Open(&sock, &running);
        for (int option : {SO_RCVTIMEO, SO_SNDTIMEO})
        {
            DWORD value = 0;
            int size = sizeof(value);
            ASSERT_EQ(getsockopt(sock.GetHandle(), SOL_SOCKET, option, reinterpret_cast<char*>(&value), &size), 0);
            EXPECT_EQ(value, static_cast<DWORD>(timeOut));
        }
    }
    // GetRequestTimeOut returns the last value set.
    EXPECT_EQ(GetRequestTimeOut(), 700);
}

// ---- blocks both ways

TEST_F(RequestTest, BlocksBothWays)
{
    Serve(131, [](FakeSession& s) {
        s.SendStatus(1);
        WireReader first, second;
        int32_t n = 0;
        // 9 payload bytes: 4 for the long and 5 for the string "ABCD".
        if (!s.ReadBlock(first, &n) || n != 9 || first.Long() != 2 || first.String() != "ABCD")
            return s.Fail("first block");
        // writeBlock of an empty block sent nothing, so the next block follows directly.
        if (!s.ReadBlock(second) || second.Short() != -3)
            return s.Fail("second block");
        s.SendBlock(WireWriter().Long(42).String("answer"));
        s.SendEndOfList(0);
    });
    CSearchRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::SymbolLookup, 7);
    req.Out().writeLong(2);
    req.Out().writeString("ABCD");
    EXPECT_EQ(req.writeData(), 1);
    // writeData sends Out as one block and empties it. The following writeBlock therefore finds
    // nothing, sends nothing and returns 0, and a second writeData on the empty stream throws
    // "writeData Size".
    EXPECT_TRUE(req.Out().IsEmpty());
    EXPECT_EQ(req.writeBlock(), 0);
    EXPECT_STREAM_FAILURE(req.writeData(), "writeData Size");
    req.Out().writeShort(-3);
    EXPECT_EQ(req.writeBlock(), 1);

    ASSERT_EQ(req.readBlock(), 1);
    // 11 bytes: 4 for the long 42 and 7 for "answer".
    EXPECT_EQ(req.In().GetSize(), 11);
    EXPECT_EQ(req.In().readLong(), 42);
    char text[20];
    req.In().readString(text, sizeof(text));
    EXPECT_STREQ(text, "answer");
    EXPECT_FALSE(req.In().HasData());
    // The end-of-list block makes readBlock return 0, and a status of 0 leaves the size at 0.
    EXPECT_EQ(req.readBlock(), 0);
    EXPECT_EQ(req.In().GetSize(), 0);
}

TEST_F(RequestTest, ListOfRecordsOverSeveralBlocks)
{
    // Each record takes 5 bytes: a long and a byte.
    const int kRecords = 2000;   // 10000 bytes: two full blocks and a rest
    Serve(121, [](FakeSession& s) {
        s.SendStatus(1);
        WireWriter block;
        for (int i = 0; i < kRecords; ++i)
        {
            block.Long(i).Byte(i & 0xFF);
            s.SendBlockIfFull(block);
        }
        if (block.Size())
            s.SendBlock(block);
        s.SendEndOfList(0);
    });
    CSearchRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::SymbolSearch, 1);
    int count = 0, blocks = 0;
    bool inOrder = true;
    // IsRunning is checked in both loops, so a cleared flag stops the reading between records as
    // well as between blocks.
    while (req.IsRunning() && req.readBlock())
    {
        ++blocks;
        while (req.IsRunning() && req.In().HasData())
        {
            inOrder = inOrder && req.In().readLong() == count && req.In().readByte() == (count & 0xFF);
            ++count;
        }
    }
    EXPECT_EQ(count, kRecords);
    EXPECT_EQ(blocks, 3);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(req.In().GetSize(), 0);
}

TEST_F(RequestTest, ClearedRunningFlagEndsTheListLoops)
{
    Serve(11, [](FakeSession& s) {
        s.SendStatus(1);
        s.SendBlock(WireWriter().Long(1).Long(2).Long(3));
        s.SendBlock(WireWriter().Long(4));
        s.SendEndOfList(-1);
    });
    CKatalogRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::KatalogContent, 1);
    std::vector<int32_t> read;
    while (req.IsRunning() && req.readBlock())
        while (req.IsRunning() && req.In().HasData())
        {
            read.push_back(req.In().readLong());
            // Clearing the flag after the second long leaves the third long and the whole second
            // block unread.
            if (read.size() == 2)
                running = 0;   // as the dialog does from its own thread
        }
    EXPECT_EQ(read, (std::vector<int32_t>{1, 2}));
    char text[260] = "unchanged";
    // The end of the list was never reached, so no database error is reported: 1 comes back and
    // the text is untouched.
    EXPECT_EQ(req.GetDatabaseErrorText(text), 1);
    EXPECT_STREQ(text, "unchanged");
}

TEST_F(RequestTest, EndOfListStatusStaysReadable)
{
    int n = 0;
    for (int32_t status : {0, -1, -2, -7})
    {
        Serve(3, [status](FakeSession& s) {
            s.SendStatus(1);
            s.SendBlock(WireWriter().Long(5));
            s.SendEndOfList(status);
        });
        CWinSocket sock;
        CKatalogRequest req;
        req.Open(&sock, &running);
        req.writeHeader(Command::KatalogStructure, 1);
        ASSERT_EQ(req.readBlock(), 1);
        EXPECT_EQ(req.readBlock(), 0);
        // The end-of-list status stays readable as In's size after readBlock returned 0; here it
        // is 0, -1, -2 or -7.
        EXPECT_EQ(req.In().GetSize(), status);
        EXPECT_FALSE(req.In().HasData());

        char text[260] = "unchanged";
        // Only -1 counts as a database error: the call returns 0 and writes the message. Every
        // other status returns 1 and leaves the text alone.
        EXPECT_EQ(req.GetDatabaseErrorText(text), status == -1 ? 0 : 1) << status;
        EXPECT_STREQ(text, status == -1 ? "The server reported a database error!" : "unchanged");
        running = 0;
        std::strcpy(text, "unchanged");
        // With the running flag cleared, even -1 reports nothing.
        EXPECT_EQ(req.GetDatabaseErrorText(text), 1);
        EXPECT_STREQ(text, "unchanged");
        running = 1;
        sock.Close();
        ASSERT_TRUE(server.WaitForFinished(++n, 10000));
    }
}

TEST_F(RequestTest, ReadDataRefusesAnEndOfListBlock)
{
    Serve(63, [](FakeSession& s) {
        s.SendStatus(1);
        s.SendBlock(WireWriter().Long(4711));
        s.SendEndOfList(-1);
    });
    CUserRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::Login, 0);
    // readData takes exactly one data block.
    EXPECT_EQ(req.readData(), 1);
    EXPECT_EQ(req.In().readLong(), 4711);
    // readData refuses the end-of-list block that follows and throws "readData Size".
    EXPECT_STREAM_FAILURE(req.readData(), "readData Size");
}

TEST_F(RequestTest, NKBlocksHandTheirTagToTheCaller)
{
    Serve(4, [](FakeSession& s) {
        s.SendStatus(1);
        s.SendBlock(WireWriter().Long(1));
        // An NK block starts with its tag byte and a 3-byte length, as the raw tail in the
        // buffered-read test shows.
        s.SendNKBlock(2, WireWriter().Bar(730000, 1234, 1234, 1234, 1234, 10));
        s.SendNKBlock(4, WireWriter().Long(99));
        s.SendNKEnd(4);
    });
    CChartRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::ChartDaily, 5);
    ASSERT_EQ(req.readBlock(), 1);
    unsigned char tag = 0;
    ASSERT_EQ(req.readBlockNK(tag), 1);
    EXPECT_EQ(tag, 2);
    int32_t date = 0, volume = 0;
    float o = 0, h = 0, l = 0, c = 0;
    // readCompress is given the block's tag to decode the bar. The price 1234 comes back as
    // 12.34f.
    req.In().readCompress(date, o, h, l, c, volume, tag);
    EXPECT_EQ(date, 730000);
    EXPECT_EQ(c, 12.34f);
    EXPECT_FALSE(req.In().HasData());
    ASSERT_EQ(req.readBlockNK(tag), 1);
    EXPECT_EQ(tag, 4);
    EXPECT_EQ(req.In().readLong(), 99);
    // The NK end makes readBlockNK return 0 and leaves the size at 0.
    EXPECT_EQ(req.readBlockNK(tag), 0);
    EXPECT_EQ(req.In().GetSize(), 0);
}

TEST_F(RequestTest, UnframedValues)
{
    Serve(55, [](FakeSession& s) {
        s.SendStatus(1);
        int16_t value = 0;
        if (!s.ReadShort(value) || value != 12345)
            return s.Fail("short");
        s.SendLong(-100);
        s.SendByte(1);
        s.SendByte(2);
        s.SendByte(0);
    });
    CUserRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::CheckAccount, 0);
    // writeShort sends its two bytes with no block length in front.
    EXPECT_EQ(req.writeShort(12345), 1);
    EXPECT_EQ(req.readLong(), -100);
    EXPECT_TRUE(req.readServerDatum());
    // readServerDatum is false for the byte 2 as well as for 0.
    EXPECT_FALSE(req.readServerDatum());   // true only for exactly 1
    EXPECT_FALSE(req.readServerDatum());
}

// ---- buffered input: one recv serves many blocks, each read takes only its own bytes

// The bytes of a block of n payload bytes whose byte i is (seed + i) & 0xFF.
std::vector<uint8_t> PatternBlock(int n, int seed)
{
    // A 4-byte big-endian length comes first, then the payload.
    std::vector<uint8_t> b = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(seed + i));
    return b;
}

TEST_F(RequestTest, BlockBoundariesInsideOneBufferedRead)
{
    // 60 blocks of assorted sizes (about 150 KB) sent in one piece, so that block headers
    // and payloads cross the end of the 64-KB input buffer at arbitrary places; an NK block,
    // an unframed long and the end of the list follow in the same piece.
    std::vector<int> sizes;
    for (int i = 0; i < 60; ++i)
        sizes.push_back(i % 3 == 0 ? 4092 : 1 + (i * 977) % 4092);
    Serve(4, [&sizes](FakeSession& s) {
        s.SendStatus(1);
        std::vector<uint8_t> all;
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            std::vector<uint8_t> b = PatternBlock(sizes[i], int(i));
            all.insert(all.end(), b.begin(), b.end());
        }
        const uint8_t tail[] = {7, 0, 0, 2, 0xAB, 0xCD,   // NK block: tag 7, 2 bytes
                                0xFF, 0xFF, 0xFF, 0xF6,   // unframed long -10
                                0, 0, 0, 0};              // end of the list
        all.insert(all.end(), tail, tail + sizeof(tail));
        s.SendRaw(all.data(), all.size());
    });
    CChartRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::ChartDaily, 1);
    // The count starts at 1 for the status byte. Each block then adds its 4 length bytes and its
    // payload, so a 4092-byte block adds 4096.
    uint32_t expectedCount = 1;   // the status byte
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        ASSERT_EQ(req.readBlock(), 1) << i;
        ASSERT_EQ(req.In().GetSize(), sizes[i]) << i;
        std::vector<uint8_t> payload(size_t(sizes[i]));
        req.In().readBlob(payload.data(), sizes[i]);
        for (int k = 0; k < sizes[i]; ++k)
            ASSERT_EQ(payload[size_t(k)], uint8_t(int(i) + k)) << "block " << i << " byte " << k;
        // Nothing of the next block is readable as part of this one.
        EXPECT_FALSE(req.In().HasData());
        // Reading past the block throws "readByte", even though the next block's bytes already sit
        // in the buffer.
        EXPECT_STREAM_FAILURE(req.In().readByte(), "readByte");
        expectedCount += 4 + uint32_t(sizes[i]);
        // Only the bytes handed out count as received, not those waiting in the buffer.
        EXPECT_EQ(socket.GetReceivedBytes(), expectedCount) << i;
    }
    unsigned char tag = 0;
    ASSERT_EQ(req.readBlockNK(tag), 1);
    EXPECT_EQ(tag, 7);
    // 0xABCD read as a signed short is negative, which is why the expected value is cast.
    EXPECT_EQ(req.In().readShort(), int16_t(0xABCD));
    // readLong takes the four unframed bytes FF FF FF F6, which is -10 in two's complement.
    EXPECT_EQ(req.readLong(), -10);
    // A zero length ends the list.
    EXPECT_EQ(req.readBlock(), 0);
    // Every byte of the single piece has been used up.
    EXPECT_EQ(socket.GetBufferedBytes(), 0);
}

TEST_F(RequestTest, PeerCloseMidBlockAfterBufferedBlocks)
{
    // Two whole blocks and the start of a third arrive together, then the server closes:
    // the whole blocks are read from the buffer, and only the cut one fails.
    Serve(121, [](FakeSession& s) {
        s.SendStatus(1);
        std::vector<uint8_t> all = PatternBlock(300, 1);
        std::vector<uint8_t> second = PatternBlock(5, 2);
        std::vector<uint8_t> cut = PatternBlock(100, 3);
        all.insert(all.end(), second.begin(), second.end());
        // Only 44 bytes of the third block are sent: its 4 length bytes and 40 of its 100 payload
        // bytes.
        all.insert(all.end(), cut.begin(), cut.begin() + 4 + 40);
        s.SendRaw(all.data(), all.size());
        s.Close();
    });
    CSearchRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::SymbolSearch, 1);
    ASSERT_EQ(req.readBlock(), 1);
    EXPECT_EQ(req.In().GetSize(), 300);
    ASSERT_EQ(req.readBlock(), 1);
    EXPECT_EQ(req.In().GetSize(), 5);
    // The second block's first byte equals its seed, 2.
    EXPECT_EQ(req.In().readByte(), 2);
    CaughtIOException e = CatchIO([&] { req.readBlock(); });
    EXPECT_TRUE(e.thrown);
    EXPECT_EQ(e.code, WSAECONNABORTED);
    // Received bytes: 1 status + 304 + 9 for the two whole blocks + 44 of the cut one = 358.
    EXPECT_EQ(e.text, "readBlock Receive Data Grund: Socketfehler: 10053 WSAECONNABORTED");
    // The bytes of the cut block that did arrive are counted too.
    EXPECT_EQ(socket.GetReceivedBytes(), 1u + 304u + 9u + 44u);
}

TEST_F(RequestTest, TimeOutAfterTheBufferedBlocksRunOut)
{
    // The blocks that arrived are read at once; the receive time-out applies only to the
    // read that needs bytes the server has not sent.
    SetRequestTimeOut(300);
    Serve(11, [](FakeSession& s) {
        s.SendStatus(1);
        std::vector<uint8_t> all = PatternBlock(10, 0);
        std::vector<uint8_t> second = PatternBlock(20, 0);
        all.insert(all.end(), second.begin(), second.end());
        s.SendRaw(all.data(), all.size());
        s.Stall(15000);
    });
    CKatalogRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::KatalogContent, 1);
    ASSERT_EQ(req.readBlock(), 1);
    ASSERT_EQ(req.readBlock(), 1);
    EXPECT_EQ(req.In().GetSize(), 20);
    // The third read needs bytes the server never sends, so it waits out the 300 ms time-out.
    CaughtIOException e = CatchIO([&] { req.readBlock(); });
    EXPECT_TRUE(e.thrown);
    EXPECT_EQ(e.code, WSAETIMEDOUT);
    EXPECT_EQ(e.text, "readBlock Receive Size Grund: Socketfehler: 10060 WSAETIMEDOUT");
}

TEST_F(RequestTest, TimeOutCountsForEachWaitNotForTheWholeBlock)
{
    // A payload that trickles in, each piece well within the time-out but all of them
    // together taking longer than it, is read whole.
    SetRequestTimeOut(1200);
    Serve(121, [](FakeSession& s) {
        s.SendStatus(1);
        std::vector<uint8_t> block = PatternBlock(40, 5);
        // The first piece is 14 bytes: the 4 length bytes and 10 payload bytes. Three 10-byte
        // pieces follow at 700 ms intervals, ending at 44 bytes. That takes 2100 ms in all, more
        // than 1200, but no single wait exceeds 700 ms.
        s.SendRaw(block.data(), 14);
        for (size_t sent = 14; sent < block.size(); sent += 10)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            s.SendRaw(block.data() + sent, 10);
        }
    });
    CSearchRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::SymbolSearch, 1);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(req.readBlock(), 1);
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    std::vector<uint8_t> payload(40);
    req.In().readBlob(payload.data(), 40);
    // Byte 39 is (5 + 39) & 0xFF = 44.
    EXPECT_EQ(payload[39], uint8_t(5 + 39));
}

// ---- failures of the connection

TEST_F(RequestTest, OversizeBlockFailsBeforeItsPayload)
{
    int n = 0;
    for (bool nk : {false, true})
    {
        Serve(7, [nk](FakeSession& s) {
            s.SendStatus(1);
            // 4093 bytes, one more than 4092, the largest size accepted in the buffered-read test.
            std::vector<uint8_t> payload(4093, 0x55);
            if (nk)
            {
                // Tag 2, then the 3-byte length 0x000FFD, which is 4093.
                const uint8_t head[] = {2, 0x00, 0x0F, 0xFD};
                s.SendRaw(head, 4);
                s.SendRaw(payload.data(), payload.size());
            }
            else
                s.SendBlockAnnouncing(4093, payload.data(), payload.size());
            s.Stall(10000);
        });
        CWinSocket sock;
        CChartRequest req;
        req.Open(&sock, &running);
        req.writeHeader(Command::ChartIntraday, 5);
        unsigned char tag = 0;
        if (nk)
            EXPECT_STREAM_FAILURE(req.readBlockNK(tag), "readSizeNK");
        else
            EXPECT_STREAM_FAILURE(req.readBlock(), "readSize");
        // Only the status byte and the 4-byte length are read; the oversize payload is never
        // received.
        EXPECT_EQ(sock.GetReceivedBytes(), 1u + 4u);   // status byte and block length only
        sock.Close();
        ASSERT_TRUE(server.WaitForFinished(++n, 10000));
    }
}

TEST_F(RequestTest, PeerClosesInTheMiddleOfABlock)
{
    const struct
    {
        size_t sent;   // bytes of the block sent before the close
        // A close after 2 bytes cuts the length field and fails at "Receive Size". A close after
        // 14 bytes comes after the full length and 10 of the 100 payload bytes, and fails at
        // "Receive Data". Both report 10053.
        const char* expected;
    } cases[] = {
        {2, "readBlock Receive Size Grund: Socketfehler: 10053 WSAECONNABORTED"},
        {14, "readBlock Receive Data Grund: Socketfehler: 10053 WSAECONNABORTED"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        Serve(121, [&c](FakeSession& s) {
            s.SendStatus(1);
            const uint8_t block[] = {0, 0, 0, 100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
            s.SendRaw(block, c.sent);
            s.Close();
        });
        CWinSocket sock;
        CSearchRequest req;
        req.Open(&sock, &running);
        req.writeHeader(Command::SymbolSearch, 1);
        CaughtIOException e = CatchIO([&] { req.readBlock(); });
        EXPECT_TRUE(e.thrown);
        EXPECT_EQ(e.text, c.expected);
        EXPECT_EQ(e.code, WSAECONNABORTED);
        ASSERT_TRUE(server.WaitForFinished(++n, 10000));
    }
}

TEST_F(RequestTest, StalledServerEndsWithTheTimeOut)
{
    SetRequestTimeOut(300);
    Serve(11, [](FakeSession& s) {
        s.SendStatus(1);
        s.Stall(15000);
    });
    CKatalogRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::KatalogContent, 1);
    CaughtIOException e = CatchIO([&] { req.readBlock(); });
    EXPECT_TRUE(e.thrown);
    EXPECT_EQ(e.code, WSAETIMEDOUT);
    EXPECT_EQ(e.text, "readBlock Receive Size Grund: Socketfehler: 10060 WSAETIMEDOUT");
}

TEST_F(RequestTest, ShortRecordInsideABlockDoesNotReadTheEarlierBlock)
{
    Serve(131, [](FakeSession& s) {
        s.SendStatus(1);
        s.SendBlock(WireWriter().String("a long first record").Long(1));
        // This block holds only a short, with no long after it.
        s.SendBlock(WireWriter().Short(7));   // a record cut short: the long is missing
        s.SendEndOfList(0);
    });
    CSearchRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::SymbolLookup, 1);
    ASSERT_EQ(req.readBlock(), 1);
    ASSERT_EQ(req.readBlock(), 1);
    EXPECT_EQ(req.In().readShort(), 7);
    // In holds only the current block. The unread rest of the first block was dropped by the
    // second readBlock, so readLong fails instead of reaching back into it.
    EXPECT_STREAM_FAILURE(req.In().readLong(), "readLong");
}

TEST_F(RequestTest, CloseEndsTheConnectionAndEmptiesTheStreams)
{
    Serve(200, [](FakeSession& s) {
        s.SendStatus(1);
        s.SendBlock(WireWriter().Long(1));
    });
    CSearchRequest req;
    req.Open(&socket, &running);
    req.writeHeader(Command::DefinitionFile, 9);
    ASSERT_EQ(req.readBlock(), 1);
    req.Out().writeLong(5);
    // Close ends the socket and empties both streams, but the request keeps its type.
    req.Close();
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_TRUE(req.Out().IsEmpty());
    EXPECT_FALSE(req.In().HasData());
    EXPECT_EQ(req.In().GetSize(), 0);
    EXPECT_EQ(req.GetRequestType(), RequestType::Search);
    // A request on a closed connection fails with the step's text.
    CaughtIOException e = CatchIO([&] { req.readBlock(); });
    EXPECT_TRUE(e.thrown);
    // rfind with position 0 returns 0 only when the text begins with the prefix. The code after
    // the reason is not checked.
    EXPECT_EQ(e.text.rfind("readBlock Receive Size Grund: ", 0), 0u);
}

}  // namespace
