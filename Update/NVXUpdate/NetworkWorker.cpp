/*
 * Hands each call to one detached thread through an auto-reset start event and a mutex-guarded
 * slot, then waits on the done event while the view dispatches messages. The thread co-owns the
 * shared block, so the block outlives the worker if a call given up on is still running. After a
 * time-out or a cancel the worker runs no further call through Run, and closing calls queued
 * meanwhile in `later` run once the thread leaves its loop.
 */
#include "Update/NVXUpdate/NetworkWorker.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

struct CNetworkWorker::Shared
{
    // Both events reset themselves when a wait takes them, so each start releases one call and
    // each done ends one wait.
    Shared()
        : start(CreateEventA(nullptr, FALSE, FALSE, nullptr)), done(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
          stop(false)
    {
    }
    ~Shared()
    {
        if (start)
            CloseHandle(start);
        if (done)
            CloseHandle(done);
    }

    HANDLE start;
    HANDLE done;
    std::mutex mutex;
    std::function<void()> call;                 // the call handed over with `start`
    std::vector<std::function<void()>> later;   // calls left for the end of the thread
    std::atomic<bool> stop;
};

CNetworkWorker::CNetworkWorker(CUpdateView& view, DWORD timeoutMs)
    : m_view(view), m_timeoutMs(timeoutMs), m_shared(std::make_shared<Shared>()), m_givenUp(CallResult::Done)
{
    // Without both events no call can be handed over, so the worker starts as if already timed
    // out, and every Run returns that at once.
    if (!m_shared->start || !m_shared->done)
        m_givenUp = CallResult::TimedOut;
    else
        std::thread(ThreadMain, m_shared).detach();
}

CNetworkWorker::~CNetworkWorker()
{
    // A thread stuck in a call given up on finds stop set once that call returns and leaves; an
    // idle thread wakes, finds no call, and leaves.
    m_shared->stop = true;
    if (m_shared->start)
        SetEvent(m_shared->start);
}

void CNetworkWorker::ThreadMain(std::shared_ptr<Shared> shared)
{
    for (;;)
    {
        WaitForSingleObject(shared->start, INFINITE);
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            call.swap(shared->call);
        }
        if (call)
            call();
        SetEvent(shared->done);
        if (shared->stop)
            break;
    }
    std::vector<std::function<void()>> later;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        later.swap(shared->later);
    }
    for (std::function<void()>& call : later)
        call();
}

CallResult CNetworkWorker::Run(std::function<void()> call)
{
    // A cancel seen before handing over a call stops this call and every later one, without a
    // wait.
    if (m_givenUp == CallResult::Done && m_view.CancelRequested())
        m_givenUp = CallResult::Cancelled;
    if (m_givenUp != CallResult::Done)
        return m_givenUp;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->call = std::move(call);
    }
    SetEvent(m_shared->start);
    switch (m_view.WaitPumping(m_shared->done, m_timeoutMs))
    {
    case CUpdateView::WaitResult::Signalled:
        return CallResult::Done;
    case CUpdateView::WaitResult::Cancelled:
        m_givenUp = CallResult::Cancelled;
        return m_givenUp;
    case CUpdateView::WaitResult::TimedOut:
    default:
        m_givenUp = CallResult::TimedOut;
        return m_givenUp;
    }
}

void CNetworkWorker::RunWhenFree(std::function<void()> call)
{
    if (m_givenUp == CallResult::Done)
    {
        try
        {
            // Only while no call hangs on the worker thread: a thread of its own runs the close at
            // once.
            std::thread(call).detach();
            return;
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the call waits for the end of this one.
        }
    }
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->later.push_back(std::move(call));
}
