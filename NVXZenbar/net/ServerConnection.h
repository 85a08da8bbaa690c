// Process-wide values of the data-server connection: host, port and the protocol version
// put into every request header. The configuration sets host and port at start-up; the
// log-on and the account check set g_HeaderVersion to 5 before they open their connection.
#pragma once

#include <atomic>
#include <cstdint>

enum { kServerHostSize = 200 };   // at most 199 characters and the NUL

// The data server's host name or dotted IPv4 address.
extern char g_ServerHost[kServerHostSize];
// The data server's port; 443 until the configuration sets it. Atomic because the
// client-info worker may read it while the log-on replaces a port of 0.
extern std::atomic<int> g_ServerPort;
// Protocol version (high nibble of header byte 0): 0 at start, 5 after a log-on or account
// check. Atomic for the same reason as the port.
extern std::atomic<uint8_t> g_HeaderVersion;

// The built-in default server used by the log-on and the account check when the configured
// port is 0.
extern const char* const kDefaultServerHost;
enum { kDefaultServerPort = 5000 };

// Copies host into g_ServerHost, cut to 199 characters.
void SetServerHost(const char* host);
// When g_ServerPort is 0: host := kDefaultServerHost, port := 5000. Otherwise nothing.
void UseDefaultServerIfPortZero();
