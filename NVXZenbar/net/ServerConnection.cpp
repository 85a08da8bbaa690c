#include "NVXZenbar/net/ServerConnection.h"

#include <cstring>

char g_ServerHost[kServerHostSize] = "";
std::atomic<int> g_ServerPort{443};
std::atomic<uint8_t> g_HeaderVersion{0};

// The built-in default data server; a setting that the configuration file normally
// overrides with its own host and port.
char g_DefaultServerHost[kServerHostSize] = "127.0.0.1";

void SetDefaultServerHost(const char* host)
{
    if (!host)
        host = "";
    std::strncpy(g_DefaultServerHost, host, kServerHostSize - 1);
    g_DefaultServerHost[kServerHostSize - 1] = 0;
}

void SetServerHost(const char* host)
{
    if (!host)
        host = "";
    std::strncpy(g_ServerHost, host, kServerHostSize - 1);
    g_ServerHost[kServerHostSize - 1] = 0;
}

void UseDefaultServerIfPortZero()
{
    if (g_ServerPort.load() != 0)
        return;
    SetServerHost(g_DefaultServerHost);
    g_ServerPort = kDefaultServerPort;
}
