// A request on its own TCP connection to the data server. One operation is:
//
//   CWinSocket socket;                       // both on the stack of the operation
//   CSearchRequest req;
//   RunningFlag running{1};                  // or the dialog's / worker's flag
//   req.Open(&socket, &running);             // connect (one retry), blocking, time-outs
//   req.writeHeader(Command::SymbolSearch, g_SessionId);
//   ... body: req.Out().write...; req.writeData(); req.readBlock(); req.In().read... ...
//   // the socket's destructor closes the connection
//
// catching CIOException* around it, deleting it and ending with the operation's own failure.
//
// Header, eight bytes in one send: (g_HeaderVersion << 4) | 6, 0x60, request type, command,
// session (big-endian 32-bit). The server then answers with status bytes: 0 means "wait"
// (read the next one), 2 means the request is refused ("writeHeader|cRequestRunning"),
// anything else ends the wait. The wait bytes of one answer end after kWaitByteLimitMs.
#pragma once

#include <cstdint>

#include "NVXZenbar/net/ClientRequest.h"
#include "NVXZenbar/net/Commands.h"

// The send and receive time-out of every request connection: 30000 ms. Tests shorten it
// with SetRequestTimeOut; the product never calls it.
enum { kRequestTimeOutMs = 30000 };
void SetRequestTimeOut(int milliseconds);
int GetRequestTimeOut();

// How long the status bytes 0 of one answer may keep a request waiting: 10 minutes. A busy
// server sends them while it computes, and gets that time; one that sends them for ever would
// hold an unattended run for ever, as each byte restarts the receive time-out. Tests shorten
// it with SetWaitByteLimit; the product never calls it.
enum { kWaitByteLimitMs = 10 * 60 * 1000 };
void SetWaitByteLimit(int milliseconds);
int GetWaitByteLimit();

class CServerRequest : public CClientRequest
{
public:
    explicit CServerRequest(RequestType type);
    virtual ~CServerRequest();

    // Stores both pointers, connects to g_ServerHost:g_ServerPort (a second attempt 250 ms
    // after a failure that was not WSAETIMEDOUT), switches to blocking mode and sets the
    // receive and send time-outs. Returns 1; throws "Open", "SetBlocking", "SetTimeOut".
    int Open(CWinSocket* socket, const RunningFlag* running);
    // Sends the header and waits through the status bytes; returns the final status byte
    // (0 when no status byte could be read). Throws "writeHeader",
    // "writeHeader|cRequestRunning", and (code 0) a text that says how long the server kept
    // the request waiting once the wait bytes pass GetWaitByteLimit.
    int writeHeader(Command command, int32_t session);
    // One unframed byte; true exactly when it is 1. "readServerDatum"
    bool readServerDatum();
    // Closes the socket and empties both streams.
    void Close();

    RequestType GetRequestType() const { return m_RequestType; }

protected:
    RequestType m_RequestType;
};
