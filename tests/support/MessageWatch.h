// Events for tests that wait until a window of the dialog's thread has handled a message: a
// thread hook on the calling thread sees every message its windows handle, also those other
// threads sent them (a worker setting a text, a handler disabling a button).
#pragma once

#include <windows.h>

#include <functional>

class MessageWatch
{
public:
    using Match = std::function<bool(const CWPRETSTRUCT& message)>;

    // Watches the calling thread's windows; the event is set once `match` holds for a message
    // after the window procedure has handled it. Destroyed on the same thread.
    explicit MessageWatch(Match match);
    ~MessageWatch();
    MessageWatch(const MessageWatch&) = delete;
    MessageWatch& operator=(const MessageWatch&) = delete;

    HANDLE Event() const { return m_Event; }
    bool Seen() const { return WaitForSingleObject(m_Event, 0) == WAIT_OBJECT_0; }
    // From another thread (the dialog's thread would not dispatch while it waits here).
    bool Wait(DWORD timeoutMs = 10000) const { return WaitForSingleObject(m_Event, timeoutMs) == WAIT_OBJECT_0; }
    void Reset() { ResetEvent(m_Event); }

private:
    static LRESULT CALLBACK Handled(int code, WPARAM wParam, LPARAM lParam);

    Match m_Match;
    DWORD m_Thread;
    HANDLE m_Event;
    HHOOK m_Hook;
};
