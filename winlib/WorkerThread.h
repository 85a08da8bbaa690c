// Worker-thread start: CWinThread is the thread object that BeginWorkerThread hands back. By
// default it deletes itself when the thread ends, so a caller that keeps the pointer in a
// slot must create the thread suspended, store it, then resume it, and the worker clears the
// slot as its last step. A caller that waits for the thread duplicates its handle first
// (DuplicateThreadHandle): the object may be gone by the time the wait starts.
#pragma once
#include <windows.h>

#include <functional>

typedef UINT (*WorkerThreadProc)(void* param);

class CWinThread {
 public:
  ~CWinThread();
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  HANDLE m_hThread;
  DWORD m_nThreadID;
  // TRUE: the object deletes itself (and closes its handle) when the thread ends.
  BOOL m_bAutoDelete;

  DWORD ResumeThread();
  DWORD SuspendThread();
  BOOL SetThreadPriority(int priority);
  // A new handle of the thread, owned by the caller (CloseHandle), or null.
  HANDLE DuplicateThreadHandle() const;

 private:
  CWinThread(WorkerThreadProc proc, void* param);
  static unsigned __stdcall Entry(void* self);
  friend CWinThread* BeginWorkerThread(WorkerThreadProc, void*, int, UINT, DWORD);

  WorkerThreadProc m_proc;
  void* m_param;
};

// Starts `proc(param)` in a new thread; null when the thread could not be created.
// createFlags may hold CREATE_SUSPENDED (to store or name the thread before it runs).
// An exception that leaves `proc` is caught at the thread entry and reported.
CWinThread* BeginWorkerThread(WorkerThreadProc proc, void* param,
                              int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                              DWORD createFlags = 0);

// Waits until the thread of `thread` has ended, or until slotCleared() reports true after a
// batch of messages, dispatching the calling thread's window messages meanwhile: a worker that
// still changes the waiting thread's windows gets its answers. The object may delete itself
// when its thread ends, so it is read once, at once, for a handle of the caller's own. Code that
// knows no windows and waits for a slot of these objects reaches this wait through the
// thread's type, so that the window calls stay in this layer.
void WaitForWorkerPumping(CWinThread* thread, const std::function<bool()>& slotCleared);
