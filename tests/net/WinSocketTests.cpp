// The socket transport against the fake server's raw connections.
#include <winsock2.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NetTestSupport.h"
#include "fakeserver/FakeServer.h"

namespace {

// A port on 127.0.0.1 that nobody listens on.
uint16_t ClosedPort()
{
    // The zeroed sockaddr_in leaves sin_port at 0, so bind lets the system pick a free loopback
    // port, and getsockname writes that port back into addr.
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(addr);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    // Closing the socket frees the port again with no listener on it, so a connect to it is
    // refused.
    closesocket(s);
    // sin_port is in network byte order; ntohs turns it into the host value that the tests assign
    // to g_ServerPort.
    return ntohs(addr.sin_port);
}

class WinSocketTest : public ::testing::Test
{
protected:
    // Connect is given only a host, so the tests steer it to the fake server through g_ServerPort.
    // That global is set here from the port the started server reports.
    void Start(fake::FakeServer::Handler raw)
    {
        server.HandleRaw(std::move(raw));
        // An ASSERT inside a void helper returns only from the helper. A failed start still marks
        // the test as failed, but the test body goes on running.
        ASSERT_TRUE(server.Start());
        g_ServerPort = server.Port();
    }
    fake::FakeServer server;
};

// The only caller of InitWinSock in this program, so its start-up state is still fresh.
TEST(WinSockStartUp, StartsOnceWithTheRequestedVersion)
{
    EXPECT_EQ(InitWinSock(0, 0), 0);   // WSAStartup refuses version 0.0
    // The first successful start makes every later call return 1, whatever version it asks for.
    EXPECT_EQ(InitWinSock(2, 2), 1);
    EXPECT_EQ(InitWinSock(1, 1), 1);
    EXPECT_EQ(InitWinSock(0, 0), 1);   // already started: WSAStartup is not called again
}

TEST(WinSocket, ReceiveOfZeroBytesNeedsNoSocket)
{
    // A default-constructed socket has no connection. A Receive of zero bytes still returns 1
    // because there is nothing to wait for.
    CWinSocket s;
    char c;
    EXPECT_EQ(s.Receive(&c, 0, 0), 1);
}

TEST_F(WinSocketTest, ExactReceiveCollectsPiecesAndCountsThem)
{
    // The eight bytes come in two sends 50 ms apart, so Receive has to keep reading until all 8
    // are in.
    Start([](fake::FakeSession& s) {
        s.SendRaw("abc", 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.SendRaw("defgh", 5);
        char reply[4];
        // Fail is called only when four bytes did arrive and differ from "ping". A failed read
        // records no error.
        if (s.ReadRaw(reply, 4) && std::memcmp(reply, "ping", 4) != 0)
            s.Fail("unexpected bytes from the client");
    });
    CWinSocket sock;
    ASSERT_EQ(sock.Connect("127.0.0.1"), 1);
    char buffer[8];
    ASSERT_EQ(sock.Receive(buffer, 8, 0), 1);
    EXPECT_EQ(std::memcmp(buffer, "abcdefgh", 8), 0);
    // The count covers both pieces: 3 + 5 = 8.
    EXPECT_EQ(sock.GetReceivedBytes(), 8u);
    EXPECT_EQ(sock.Send("ping", 4, 0), 1);
    sock.Close();
    // Closing the client first lets the handler's read end, so Errors holds any Fail raised by the
    // handler.
    EXPECT_TRUE(server.WaitForFinished(1, 10000));
    EXPECT_TRUE(server.Errors().empty());
}

TEST_F(WinSocketTest, PeerCloseInTheMiddleOfAReceive)
{
    Start([](fake::FakeSession& s) {
        s.SendRaw("abc", 3);
        s.Close();
    });
    CWinSocket sock;
    ASSERT_EQ(sock.Connect("127.0.0.1"), 1);
    char buffer[8];
    // Receive asks for 8 bytes but the peer closes after 3. It returns 0 with WSAECONNABORTED as
    // the last error, and the count keeps the 3 bytes that arrived.
    EXPECT_EQ(sock.Receive(buffer, 8, 0), 0);
    EXPECT_EQ(WSAGetLastError(), WSAECONNABORTED);
    EXPECT_EQ(sock.GetReceivedBytes(), 3u);
}

TEST_F(WinSocketTest, ConnectByNameAndAgainAfterClose)
{
    // Every session runs this handler and gets one byte, so the second Connect below is the
    // server's second connection.
    Start([](fake::FakeSession& s) { s.SendRaw("x", 1); });
    CWinSocket sock;
    // The host here is a name that has to be resolved, unlike the dotted addresses used elsewhere.
    ASSERT_EQ(sock.Connect("localhost"), 1);
    char c;
    ASSERT_EQ(sock.Receive(&c, 1, 0), 1);
    sock.Close();
    sock.Close();   // a second close does nothing
    EXPECT_FALSE(sock.IsOpen());
    ASSERT_EQ(sock.Connect("127.0.0.1"), 1);
    EXPECT_EQ(sock.GetReceivedBytes(), 0u);   // the count starts again with each connection
    ASSERT_EQ(sock.Receive(&c, 1, 0), 1);
    EXPECT_EQ(server.Connections(), 2);
}

TEST(WinSocket, RefusedConnectionLeavesNoSocket)
{
    // With no listener on the port, Connect fails with WSAECONNREFUSED and must not keep the
    // socket it created.
    g_ServerPort = ClosedPort();
    CWinSocket sock;
    EXPECT_EQ(sock.Connect("127.0.0.1"), 0);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    EXPECT_FALSE(sock.IsOpen());
}

// The reserved top-level domain "invalid" never resolves, and its look-up leaves the machine
// without a query to any server.
const char kUnknownHost[] = "no-such-server.invalid";

TEST(WinSocket, HostNameThatDoesNotResolveFailsWithTheLookUpsError)
{
    // The port is closed too, so the result can only come from the failed look-up.
    g_ServerPort = ClosedPort();
    CWinSocket sock;
    EXPECT_EQ(sock.Connect(kUnknownHost), 0);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_FALSE(sock.IsOpen());
}

TEST(WinSocket, CreateTakesOnlyADottedLocalAddress)
{
    CWinSocket sock;
    EXPECT_EQ(sock.Create(0, SOCK_STREAM, "not-an-address", 0), 0);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_FALSE(sock.IsOpen());
    EXPECT_EQ(sock.Create(0, SOCK_STREAM, "127.0.0.1", 1), 1);
    EXPECT_TRUE(sock.IsOpen());
}

TEST(ServerConnection, DefaultServerReplacesOnlyAPortOfZero)
{
    // With a nonzero port, UseDefaultServerIfPortZero keeps both the host and the port that were
    // set.
    SetServerHost("data.example.test");
    g_ServerPort = 7000;
    UseDefaultServerIfPortZero();
    EXPECT_STREQ(g_ServerHost, "data.example.test");
    EXPECT_EQ(g_ServerPort.load(), 7000);

    // Port zero replaces both the host and the port: the host becomes g_DefaultServerHost and the
    // port 5000.
    g_ServerPort = 0;
    UseDefaultServerIfPortZero();
    EXPECT_STREQ(g_ServerHost, g_DefaultServerHost);
    EXPECT_EQ(g_ServerPort.load(), 5000);

    // A 300-character name is cut to 199 characters when copied into g_ServerHost.
    std::string longHost(300, 'h');
    SetServerHost(longHost.c_str());
    EXPECT_EQ(std::strlen(g_ServerHost), 199u);
    // Restores the loopback host that the other tests connect to.
    SetServerHost("127.0.0.1");
}

}  // namespace
