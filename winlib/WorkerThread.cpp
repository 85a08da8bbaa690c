/*
 * Implements the thread object and its start. BeginWorkerThread allocates the object, starts Entry
 * suspended, fills in handle and id, and applies the priority. It then resumes the thread unless
 * the caller asked for it to stay suspended. Entry runs the procedure and reports any exception
 * that escapes it, returning exit code -1. It then deletes the object when auto-delete is set,
 * which also closes the handle. WaitForWorkerPumping reads the object once, for a duplicated
 * handle, before pumping messages.
 */
#include "winlib/WorkerThread.h"

#include <process.h>

#include "winlib/Exceptions.h"
#include "winlib/MessagePump.h"

CWinThread::CWinThread(WorkerThreadProc proc, void* param)
    : m_hThread(nullptr), m_nThreadID(0), m_bAutoDelete(TRUE), m_proc(proc), m_param(param) {}

CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
DWORD CWinThread::SuspendThread() { return ::SuspendThread(m_hThread); }
BOOL CWinThread::SetThreadPriority(int priority) {
  return ::SetThreadPriority(m_hThread, priority);
}

HANDLE CWinThread::DuplicateThreadHandle() const {
  HANDLE copy = nullptr;
  if (!m_hThread ||
      !DuplicateHandle(GetCurrentProcess(), m_hThread, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

unsigned __stdcall CWinThread::Entry(void* self) {
  CWinThread* thread = static_cast<CWinThread*>(self);
  unsigned code = 0;
  try {
    code = thread->m_proc(thread->m_param);
  } catch (...) {
    winlib::ReportCurrentException("worker thread");
    code = static_cast<unsigned>(-1);
  }
  // After this delete the object must not be touched; its destructor closes m_hThread, so a waiter
  // relies on its own duplicate.
  if (thread->m_bAutoDelete) delete thread;
  return code;
}

CWinThread* BeginWorkerThread(WorkerThreadProc proc, void* param, int priority, UINT stackSize,
                              DWORD createFlags) {
  if (!proc) return nullptr;
  CWinThread* thread = new CWinThread(proc, param);
  unsigned id = 0;
  // Always created suspended, so that the priority is set before the first line runs.
  uintptr_t handle = _beginthreadex(nullptr, stackSize, &CWinThread::Entry, thread,
                                    CREATE_SUSPENDED, &id);
  // A zero return means no thread was created, so no thread ever saw the object and it is deleted
  // here.
  if (!handle) {
    delete thread;
    return nullptr;
  }
  thread->m_hThread = reinterpret_cast<HANDLE>(handle);
  thread->m_nThreadID = id;
  if (priority != THREAD_PRIORITY_NORMAL) ::SetThreadPriority(thread->m_hThread, priority);
  if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(thread->m_hThread);
  return thread;
}

void WaitForWorkerPumping(CWinThread* thread, const std::function<bool()>& slotCleared) {
  if (!thread) return;
  // From here on only the duplicate is used; without one the slot alone tells the end.
  HANDLE handle = thread->DuplicateThreadHandle();
  winlib::WaitForHandlePumping(handle, slotCleared);
  if (handle) CloseHandle(handle);
}
