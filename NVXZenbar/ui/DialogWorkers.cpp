#include "NVXZenbar/ui/DialogWorkers.h"

#include "NVXZenbar/net/ThreadUtil.h"
#include "winlib/MessagePump.h"

#include <cstddef>

CDialogWorkers::~CDialogWorkers()
{
    for (const Started& started : m_Started)
        if (started.handle)
            CloseHandle(started.handle);
}

bool CDialogWorkers::Start(WorkerThreadProc proc, void* param, const char* name,
                           std::atomic<CWinThread*>& slot)
{
    // Threads that have ended need no wait any more.
    for (size_t i = 0; i < m_Started.size();)
    {
        if (m_Started[i].handle && WaitForSingleObject(m_Started[i].handle, 0) == WAIT_OBJECT_0)
        {
            CloseHandle(m_Started[i].handle);
            m_Started.erase(m_Started.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
    CWinThread* thread = BeginWorkerThread(proc, param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    slot.store(thread);
    if (!thread)
        return false;
    m_Started.push_back({thread->DuplicateThreadHandle(), &slot});
    SetThreadName(thread->m_nThreadID, name);
    thread->ResumeThread();
    return true;
}

void CDialogWorkers::WaitForAll()
{
    // Taken out first: a message dispatched during the wait may start another wait.
    std::vector<Started> all;
    all.swap(m_Started);
    for (const Started& started : all)
    {
        if (started.handle)
        {
            winlib::WaitForHandlePumping(started.handle);
            CloseHandle(started.handle);
        }
        else
        {
            // Without a handle of our own the slot is the only sign of the thread's end.
            std::atomic<CWinThread*>* slot = started.slot;
            winlib::WaitForHandlePumping(nullptr, [slot] { return slot->load() == nullptr; });
        }
    }
}
