// Faults of a whole connection, armed for one command on top of the handler registered for it:
// the server closes the connection right after the header, goes silent after its status byte
// (a stall: the client's receive time-out must end the wait), answers the
// header with the status that refuses a request while another one runs (busy), answers with a
// block longer than any block may be, or lets the client wait through status bytes 0 before the
// handler answers as usual (or before the connection closes or goes silent), or for ever. Faults inside an answer (a list's end status, a cut section) are
// scripted by the handlers themselves.
#pragma once

#include "fakeserver/FakeServer.h"

#include <memory>
#include <mutex>

namespace fake {

enum class ConnectionFault
{
    Close,           // closes the connection after reading the header
    Stall,           // status 1, then nothing until the client gives up (or stallMs have passed)
    Busy,            // status byte 2: a request is still running
    OversizeBlock,   // status 1, then a block announcing 5000 bytes
    WaitThenServe,   // waitBytes status bytes 0, then the registered handler answers
    WaitThenClose,   // waitBytes status bytes 0, then the connection closes
    WaitThenStall,   // waitBytes status bytes 0, then nothing until the client gives up
    WaitForever,     // a status byte 0 every waitIntervalMs until the client gives up
};

struct ConnectionFaultScript
{
    ConnectionFault fault = ConnectionFault::Close;
    int times = -1;          // requests that get the fault; -1 = every one
    int stallMs = 60000;     // well beyond the client's 30-second time-out
    int waitBytes = 3;
    int waitIntervalMs = 100;

    std::mutex mutex;
    int faulted = 0;         // requests that got the fault
};

// Wraps the handler now registered for `command` (register the command's handler first).
std::shared_ptr<ConnectionFaultScript> ArmConnectionFault(FakeServer& server, int command, ConnectionFault fault,
                                                          int times = -1);

}  // namespace fake
