// Worker threads: names, exceptions stopped at the thread entry, and waiting on a thread
// while the waiting thread keeps dispatching the messages the worker sends it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "winlib/DialogSeam.h"
#include "winlib/MessagePump.h"
#include "winlib/Wnd.h"
#include "winlib/WorkerThread.h"

namespace {

struct NameProbe {
  char name[64] = {0};
};

UINT ReadOwnName(void* param) {
  NameProbe* probe = static_cast<NameProbe*>(param);
  winlib::GetThreadName(GetCurrentThread(), probe->name, sizeof(probe->name));
  return 3;
}

UINT Throw(void*) { throw std::runtime_error("worker failed"); }

struct SendProbe {
  HWND target;
  std::atomic<int> answered{0};
};

UINT SendToUi(void* param) {
  SendProbe* probe = static_cast<SendProbe*>(param);
  probe->answered = static_cast<int>(SendMessageA(probe->target, WM_APP + 9, 0, 0));
  return 0;
}

class CAnswerWnd : public CWnd {
 public:
  int calls = 0;
  LRESULT OnAsk(WPARAM, LPARAM) { ++calls; return 77; }
  WL_DECLARE_MESSAGE_MAP()
};

WL_BEGIN_MESSAGE_MAP(CAnswerWnd, CWnd)
  WL_ON_MESSAGE(WM_APP + 9, OnAsk)
WL_END_MESSAGE_MAP()

// Starts suspended, keeps a handle of its own, then lets the thread run and waits for it.
DWORD RunAndWait(WorkerThreadProc proc, void* param, const char* name) {
  CWinThread* thread = BeginWorkerThread(proc, param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, name);
  EXPECT_NE(nullptr, thread);
  if (!thread) return 0;
  HANDLE handle = thread->DuplicateThreadHandle();
  thread->ResumeThread();  // from here on the object may delete itself at any time
  EXPECT_TRUE(winlib::WaitForHandlePumping(handle));
  DWORD code = 0;
  GetExitCodeThread(handle, &code);
  CloseHandle(handle);
  return code;
}

TEST(WorkerThread, RunsWithItsNameSetBeforeItStarts) {
  NameProbe probe;
  EXPECT_EQ(3u, RunAndWait(&ReadOwnName, &probe, "NVX Update"));
  EXPECT_STREQ("NVX Update", probe.name);
}

TEST(WorkerThread, AnExceptionStopsAtTheThreadEntryAndIsReported) {
  std::string reported;
  winlib::SetMessageBoxAnswerer([&](const winlib::MessageBoxRequest& r) {
    reported = r.text;
    return IDOK;
  });
  EXPECT_EQ(static_cast<DWORD>(-1), RunAndWait(&Throw, nullptr, nullptr));
  winlib::SetMessageBoxAnswerer(nullptr);
  EXPECT_EQ("worker failed", reported);
}

TEST(WorkerThread, WaitingDispatchesWhatTheWorkerSends) {
  CAnswerWnd window;
  ASSERT_TRUE(window.CreateEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  SendProbe probe;
  probe.target = window.m_hWnd;
  RunAndWait(&SendToUi, &probe, "sender");
  EXPECT_EQ(77, probe.answered.load());
  EXPECT_EQ(1, window.calls);
  window.DestroyWindow();
}

}  // namespace
