/*
 * Wraps the handler already registered for one command so that a scripted number of its requests
 * get a connection fault in place of the usual answer. The returned script is shared with the
 * wrapping lambda, and its fields are read and its counter updated under its mutex, so a test can
 * change the settings while sessions run. Once `times` requests were faulted, later requests go to
 * the wrapped handler unchanged. The wrapper captures whatever HandlerFor returns at arming time,
 * so the real handler must be registered first.
 */
#include "fakeserver/handlers/ConnectionFaults.h"

#include <vector>

namespace fake {

std::shared_ptr<ConnectionFaultScript> ArmConnectionFault(FakeServer& server, int command, ConnectionFault fault,
                                                          int times)
{
    auto script = std::make_shared<ConnectionFaultScript>();
    script->fault = fault;
    script->times = times;
    // Captured by value; it may be empty, and then a request past the fault limit gets no answer
    // from this wrapper.
    FakeServer::Handler inner = server.HandlerFor(command);
    server.Handle(command, [script, inner](FakeSession& s) {
        // Copies taken under the lock, so the switch below runs unlocked and a session stalling
        // for stallMs does not hold up other sessions.
        ConnectionFault fault;
        int stallMs, waitBytes, waitIntervalMs;
        {
            std::lock_guard<std::mutex> lock(script->mutex);
            // times -1 never ends the faults; with times 2 the first two requests are faulted and
            // the third goes to the wrapped handler.
            if (script->times >= 0 && script->faulted >= script->times)
            {
                if (inner)
                    inner(s);
                return;
            }
            ++script->faulted;
            fault = script->fault;
            stallMs = script->stallMs;
            waitBytes = script->waitBytes;
            waitIntervalMs = script->waitIntervalMs;
        }
        switch (fault)
        {
        case ConnectionFault::Close:
            s.Close();
            break;
        case ConnectionFault::Stall:
            // The stall follows only a status byte that actually went out.
            if (s.SendStatus(1))
                s.Stall(stallMs);
            break;
        case ConnectionFault::Busy:
            s.SendStatus(2);
            break;
        case ConnectionFault::OversizeBlock:
        {
            // The block's announced length equals its 5000 content bytes.
            std::vector<uint8_t> bytes(5000, 0x41);
            if (s.SendStatus(1))
                s.SendBlockAnnouncing(static_cast<int32_t>(bytes.size()), bytes.data(), bytes.size());
            break;
        }
        case ConnectionFault::WaitForever:
            s.SendWaitBytesUntilClosed(waitIntervalMs);
            break;
        case ConnectionFault::WaitThenServe:
        case ConnectionFault::WaitThenClose:
        case ConnectionFault::WaitThenStall:
            // SendStatus results are not checked here, so the follow-up runs even when a status
            // byte could not be sent.
            for (int i = 0; i < waitBytes; ++i)
                s.SendStatus(0);
            if (fault == ConnectionFault::WaitThenStall)
                s.Stall(stallMs);
            else if (fault == ConnectionFault::WaitThenClose)
                s.Close();
            else if (inner)
                inner(s);
            break;
        }
    });
    return script;
}

}  // namespace fake
