#include "NVXZenbar/net/ServerConnection.h"

#include "NVXZenbar/net/WinSection.h"

#include <cstring>

char g_ServerHost[kServerHostSize] = "";
std::atomic<int> g_ServerPort{443};
std::atomic<uint8_t> g_HeaderVersion{0};

// The built-in default data server; a setting that the configuration file normally
// overrides with its own host and port.
char g_DefaultServerHost[kServerHostSize] = "127.0.0.1";

namespace {

// Guards g_ServerHost; built on first use, so that a host set during static construction
// finds it.
CWinSection& HostLock()
{
    static CWinSection lock;
    return lock;
}

void CopyHostInto(char* destination, const char* host)
{
    const size_t length = strnlen(host, kServerHostSize - 1);
    std::memcpy(destination, host, length);
    destination[length] = 0;
}

}  // namespace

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
    CWinSectionLock lock(HostLock());
    CopyHostInto(g_ServerHost, host);
}

void CopyServerHost(char (&host)[kServerHostSize])
{
    CWinSectionLock lock(HostLock());
    CopyHostInto(host, g_ServerHost);
}

void UseDefaultServerIfPortZero()
{
    if (g_ServerPort.load() != 0)
        return;
    CWinSectionLock lock(HostLock());
    if (g_ServerPort.load() != 0)
        return;
    CopyHostInto(g_ServerHost, g_DefaultServerHost);
    g_ServerPort = kDefaultServerPort;
}
