// Naming a worker thread, and waiting for one while the waiting thread keeps dispatching its
// window messages.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

// Gives the thread a name that debuggers and crash tools show; has no other effect and never
// fails. A thread id of (DWORD)-1 names the calling thread.
void SetThreadName(DWORD threadId, const char* name);

// Waits until the thread has ended, or the wait fails, or slotCleared() reports true after a
// batch of messages, dispatching the calling thread's window messages meanwhile. The handle
// must stay valid for the whole wait (a duplicate the caller owns).
void WaitForThreadHandlePumping(HANDLE thread, const std::function<bool()>& slotCleared);

// A duplicate of a thread handle that the caller closes; nullptr when it cannot be made.
HANDLE DuplicateThreadHandle(HANDLE thread);
// Dispatches messages until slotCleared() reports true, for a thread whose handle is no
// longer at hand.
void WaitForSlotPumping(const std::function<bool()>& slotCleared);
// Waits on a duplicate of the worker's thread handle, or on slotCleared() alone when no
// duplicate can be made; the handle is read here and never again.
void WaitForWorkerPumping(HANDLE workerThread, const std::function<bool()>& slotCleared);

// Waits for the worker held in *slot (a thread object with a public m_hThread, or null) to end,
// dispatching window messages meanwhile. The worker clears the slot on every way it ends and its
// object may delete itself when it ends, so the object is touched only once, at the start, to
// duplicate its handle; the wait then runs on that duplicate.
template <class THREAD>
void WaitForThreadPumping(THREAD* volatile* slot)
{
    if (THREAD* thread = *slot)
        WaitForWorkerPumping(thread->m_hThread, [slot] { return *slot == nullptr; });
}

template <class THREAD>
void WaitForThreadPumping(std::atomic<THREAD*>* slot)
{
    if (THREAD* thread = slot->load())
        WaitForWorkerPumping(thread->m_hThread, [slot] { return slot->load() == nullptr; });
}
