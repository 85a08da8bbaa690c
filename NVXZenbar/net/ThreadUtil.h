// Naming a worker thread, and waiting for one while the waiting thread keeps dispatching its
// window messages.
#pragma once

#include <windows.h>

#include <atomic>

// Gives the thread a name that debuggers and crash tools show; has no other effect and never
// fails. A thread id of (DWORD)-1 names the calling thread.
void SetThreadName(DWORD threadId, const char* name);

// Waits for the worker held in *slot (a thread object or null) to end, dispatching the calling
// thread's window messages meanwhile; the slot is read again after every batch of messages. The
// worker clears the slot on every way it ends and its object may delete itself then.
//
// This layer makes no window call: the wait itself is WaitForWorkerPumping(thread,
// slotCleared) of the thread object's own layer, found through the thread's type (for the
// window layer's CWinThread, winlib/WorkerThread.h). A thread type without one does not compile,
// so no caller can end up in a wait that leaves a worker's calls on its windows unanswered.
template <class THREAD>
void WaitForThreadPumping(THREAD* volatile* slot)
{
    if (THREAD* thread = *slot)
        WaitForWorkerPumping(thread, [slot] { return *slot == nullptr; });
}

template <class THREAD>
void WaitForThreadPumping(std::atomic<THREAD*>* slot)
{
    if (THREAD* thread = slot->load())
        WaitForWorkerPumping(thread, [slot] { return slot->load() == nullptr; });
}
