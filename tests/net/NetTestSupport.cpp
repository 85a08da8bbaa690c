#include "NetTestSupport.h"

#include <winsock2.h>

namespace {
// Windows Sockets stays started for the whole test program, independently of InitWinSock
// (whose own start-up state one test checks) and of the fake servers that come and go.
class WinSockEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};

::testing::Environment* const g_WinSock = ::testing::AddGlobalTestEnvironment(new WinSockEnvironment);
}  // namespace
