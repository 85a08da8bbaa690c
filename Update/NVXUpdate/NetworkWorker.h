// The thread on which an update run makes its blocking WinINet calls, one at a time, while the
// window's thread waits for each of them dispatching its messages: the window keeps answering,
// a call that has not come back within the time-out fails, and Cancel ends the wait at once.
// A call waiting on the network cannot always be interrupted (Wine's WinINet ignores its
// time-out options, and closing a handle does not wake a call that uses it), so a call given
// up on is left to end by itself: the thread and everything the call uses live on until then.
#pragma once

#include "Update/NVXUpdate/UpdateView.h"

#include <windows.h>
#include <functional>
#include <memory>

enum class CallResult
{
    Done,
    TimedOut,
    Cancelled,
};

class CNetworkWorker
{
public:
    CNetworkWorker(CUpdateView& view, DWORD timeoutMs);
    // Lets the thread end after its current call and the calls left for it; never waits.
    ~CNetworkWorker();
    CNetworkWorker(const CNetworkWorker&) = delete;
    CNetworkWorker& operator=(const CNetworkWorker&) = delete;

    // Runs `call` on the thread and waits for it. A call must keep what it uses alive itself
    // (captured by value), since it may outlive the wait. Once a call has timed out or been
    // cancelled, no further call runs: every later one returns that result at once.
    CallResult Run(std::function<void()> call);
    // Runs `call` once the thread is free, and never waits for it: at once on a thread of its
    // own, or on this thread after the call given up on has ended. For closing handles: a close
    // lasts as long as the server goes on sending (Wine's WinINet reads all content nobody read
    // before a request's close returns), and only its own thread waits for it.
    void RunWhenFree(std::function<void()> call);

    DWORD TimeoutMs() const { return m_timeoutMs; }

private:
    struct Shared;
    static void ThreadMain(std::shared_ptr<Shared> shared);

    CUpdateView& m_view;
    DWORD m_timeoutMs;
    std::shared_ptr<Shared> m_shared;
    CallResult m_givenUp;  // Done while no call was given up on
};
