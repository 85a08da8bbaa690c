// Worker-thread start: CWinThread is the thread object that BeginWorkerThread hands back. By
// default it deletes itself when the thread ends, so a caller that keeps the pointer in a
// slot must create the thread suspended, store it, then resume it, and the worker clears the
// slot as its last step. A caller that waits for the thread duplicates its handle first
// (DuplicateThreadHandle): the object may be gone by the time the wait starts.
#pragma once
#include <windows.h>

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
  friend CWinThread* BeginWorkerThread(WorkerThreadProc, void*, int, UINT, DWORD, const char*);

  WorkerThreadProc m_proc;
  void* m_param;
};

// Starts `proc(param)` in a new thread; null when the thread could not be created.
// createFlags may hold CREATE_SUSPENDED. A name, when given, is set before the thread runs.
// An exception that leaves `proc` is caught at the thread entry and reported.
CWinThread* BeginWorkerThread(WorkerThreadProc proc, void* param,
                              int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                              DWORD createFlags = 0, const char* name = nullptr);

namespace winlib {

// Gives a thread a name that debuggers and diagnostic tools show (the thread description of
// the system, where the system has one). Never fails and never raises an exception.
void NameThread(DWORD threadId, const char* name);
// The name set for a thread, or empty (for tests and diagnostics).
bool GetThreadName(HANDLE thread, char* buffer, size_t size);

}  // namespace winlib
