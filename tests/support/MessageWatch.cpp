/*
 * Keeps a process-wide list of live watches under a lock, and each watch installs a
 * call-window-return hook on its creating thread. The hook copies the current thread's watches out
 * of the list under the lock. It then runs each watch's match outside the lock and sets that
 * watch's event on a hit.
 */
#include "support/MessageWatch.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The watches alive; a hook procedure has no data of its own.
std::mutex g_Lock;
std::vector<MessageWatch*> g_Watches;

}  // namespace

MessageWatch::MessageWatch(Match match)
    : m_Match(std::move(match)), m_Thread(GetCurrentThreadId()),
      m_Event(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Watches.push_back(this);
    }
    // The hook is installed after the watch is listed, so its first call already finds this watch.
    m_Hook = SetWindowsHookExA(WH_CALLWNDPROCRET, &Handled, nullptr, GetCurrentThreadId());
}

MessageWatch::~MessageWatch()
{
    UnhookWindowsHookEx(m_Hook);
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Watches.erase(std::find(g_Watches.begin(), g_Watches.end(), this));
    }
    CloseHandle(m_Event);
}

LRESULT CALLBACK MessageWatch::Handled(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION)
    {
        const CWPRETSTRUCT& message = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        // Only this thread's watches: they cannot end while their own thread is in here.
        std::vector<MessageWatch*> watches;
        {
            std::lock_guard<std::mutex> lock(g_Lock);
            for (MessageWatch* watch : g_Watches)
                if (watch->m_Thread == GetCurrentThreadId())
                    watches.push_back(watch);
        }
        // Matching runs outside the lock, so a match that creates or destroys a watch cannot
        // deadlock on the non-recursive mutex.
        for (MessageWatch* watch : watches)
            if (watch->m_Match && watch->m_Match(message))
                SetEvent(watch->m_Event);
    }
    // The message is always passed on, so other hooks on the thread still see it.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
