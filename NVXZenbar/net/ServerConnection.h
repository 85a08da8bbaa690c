// Process-wide values of the data-server connection: host, port and the protocol version
// put into every request header. The configuration sets host and port at start-up; the
// log-on and the account check set g_HeaderVersion to 5 before they open their connection.
#pragma once

#include <atomic>
#include <cstdint>

enum { kServerHostSize = 200 };   // at most 199 characters and the NUL

// The data server's host name or dotted IPv4 address. Written through SetServerHost and
// UseDefaultServerIfPortZero only, and read through CopyServerHost by code that may run beside
// them: the client-info worker may replace it (port 0) while the log-on reads or replaces it.
extern char g_ServerHost[kServerHostSize];
// The data server's port; 443 until the configuration sets it. Atomic because the
// client-info worker may read it while the log-on replaces a port of 0.
extern std::atomic<int> g_ServerPort;
// Protocol version (high nibble of header byte 0): 0 at start, 5 after a log-on or account
// check. Atomic for the same reason as the port.
extern std::atomic<uint8_t> g_HeaderVersion;

// The built-in default server host, used by the log-on, the account check and the client
// identification when the configured port is 0. A setting: "127.0.0.1" until
// SetDefaultServerHost replaces it.
extern char g_DefaultServerHost[kServerHostSize];
enum { kDefaultServerPort = 5000 };

// Copies host into g_DefaultServerHost, cut to 199 characters.
void SetDefaultServerHost(const char* host);

// Copies host into g_ServerHost, cut to 199 characters, under the host's lock.
void SetServerHost(const char* host);
// The current host, copied under the host's lock (a whole text, never one half-replaced).
void CopyServerHost(char (&host)[kServerHostSize]);
// When g_ServerPort is 0: host := g_DefaultServerHost, port := 5000. Otherwise nothing. The test
// and both writes happen under the host's lock, so two callers never write the host at once.
void UseDefaultServerIfPortZero();
