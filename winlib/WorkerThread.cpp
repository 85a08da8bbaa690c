#include "winlib/WorkerThread.h"

#include <process.h>

#include <string>

#include "winlib/Exceptions.h"

namespace {

typedef HRESULT(WINAPI* SetThreadDescriptionFn)(HANDLE, PCWSTR);
typedef HRESULT(WINAPI* GetThreadDescriptionFn)(HANDLE, PWSTR*);

template <typename Fn>
Fn KernelFunction(const char* name) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  FARPROC address = kernel ? GetProcAddress(kernel, name) : nullptr;
  if (!address) {
    HMODULE base = GetModuleHandleA("kernelbase.dll");
    address = base ? GetProcAddress(base, name) : nullptr;
  }
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
}

}  // namespace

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
  if (thread->m_bAutoDelete) delete thread;
  return code;
}

CWinThread* BeginWorkerThread(WorkerThreadProc proc, void* param, int priority, UINT stackSize,
                              DWORD createFlags, const char* name) {
  if (!proc) return nullptr;
  CWinThread* thread = new CWinThread(proc, param);
  unsigned id = 0;
  // Always created suspended, so that priority and name are set before the first line runs.
  uintptr_t handle = _beginthreadex(nullptr, stackSize, &CWinThread::Entry, thread,
                                    CREATE_SUSPENDED, &id);
  if (!handle) {
    delete thread;
    return nullptr;
  }
  thread->m_hThread = reinterpret_cast<HANDLE>(handle);
  thread->m_nThreadID = id;
  if (priority != THREAD_PRIORITY_NORMAL) ::SetThreadPriority(thread->m_hThread, priority);
  if (name && *name) winlib::NameThread(id, name);
  if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(thread->m_hThread);
  return thread;
}

namespace winlib {

void NameThread(DWORD threadId, const char* name) {
  static const SetThreadDescriptionFn setDescription =
      KernelFunction<SetThreadDescriptionFn>("SetThreadDescription");
  if (!setDescription || !name) return;
  int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (length <= 0) return;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name, -1, &wide[0], length);
  HANDLE thread = OpenThread(THREAD_SET_LIMITED_INFORMATION, FALSE, threadId);
  if (!thread) return;
  setDescription(thread, wide.c_str());
  CloseHandle(thread);
}

bool GetThreadName(HANDLE thread, char* buffer, size_t size) {
  static const GetThreadDescriptionFn getDescription =
      KernelFunction<GetThreadDescriptionFn>("GetThreadDescription");
  if (!buffer || size == 0) return false;
  buffer[0] = 0;
  PWSTR wide = nullptr;
  if (!getDescription || FAILED(getDescription(thread, &wide)) || !wide) return false;
  WideCharToMultiByte(CP_ACP, 0, wide, -1, buffer, static_cast<int>(size), nullptr, nullptr);
  buffer[size - 1] = 0;
  LocalFree(wide);
  return true;
}

}  // namespace winlib
