// Worker threads: exceptions stopped at the thread entry, and waiting on a thread while the
// waiting thread keeps dispatching the messages the worker sends it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "winlib/DialogSeam.h"
#include "winlib/MessagePump.h"
#include "winlib/Wnd.h"
#include "winlib/WorkerThread.h"

namespace {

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
DWORD RunAndWait(WorkerThreadProc proc, void* param) {
  CWinThread* thread = BeginWorkerThread(proc, param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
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

TEST(WorkerThread, AnExceptionStopsAtTheThreadEntryAndIsReported) {
  std::string reported;
  winlib::SetMessageBoxAnswerer([&](const winlib::MessageBoxRequest& r) {
    reported = r.text;
    return IDOK;
  });
  EXPECT_EQ(static_cast<DWORD>(-1), RunAndWait(&Throw, nullptr));
  winlib::SetMessageBoxAnswerer(nullptr);
  EXPECT_EQ("worker failed", reported);
}

TEST(WorkerThread, WaitingDispatchesWhatTheWorkerSends) {
  CAnswerWnd window;
  ASSERT_TRUE(window.CreateEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  SendProbe probe;
  probe.target = window.m_hWnd;
  EXPECT_EQ(0u, RunAndWait(&SendToUi, &probe));
  EXPECT_EQ(77, probe.answered.load());
  EXPECT_EQ(1, window.calls);
  window.DestroyWindow();
}

// A slot that the worker clears ends the wait while the thread runs on; without a handle of
// its own the wait watches done() alone. The worker's send is answered in both.
TEST(WorkerThread, AWaitOnTheSlotEndsWhenTheWorkerClearsIt) {
  for (bool withHandle : {true, false}) {
    SCOPED_TRACE(withHandle ? "thread object" : "slot alone");
    CAnswerWnd window;
    ASSERT_TRUE(window.CreateEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    struct Plan {
      SendProbe probe;
      std::atomic<CWinThread*> slot{nullptr};
      HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    } plan;
    plan.probe.target = window.m_hWnd;
    WorkerThreadProc proc = [](void* param) -> UINT {
      Plan* p = static_cast<Plan*>(param);
      SendToUi(&p->probe);
      p->slot = nullptr;
      PostMessageA(p->probe.target, WM_NULL, 0, 0);  // wakes the waiting thread
      return WaitForSingleObject(p->release, 10000) == WAIT_OBJECT_0 ? 0 : 1;
    };
    CWinThread* thread = BeginWorkerThread(proc, &plan, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, thread);
    HANDLE handle = thread->DuplicateThreadHandle();
    plan.slot = thread;
    thread->ResumeThread();
    auto cleared = [&plan] { return plan.slot.load() == nullptr; };
    if (withHandle)
      WaitForWorkerPumping(thread, cleared);
    else
      EXPECT_TRUE(winlib::WaitForHandlePumping(nullptr, cleared));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(handle, 0));
    EXPECT_EQ(77, plan.probe.answered.load());
    SetEvent(plan.release);
    EXPECT_TRUE(winlib::WaitForHandlePumping(handle));
    DWORD code = 9;
    GetExitCodeThread(handle, &code);
    EXPECT_EQ(0u, code);
    CloseHandle(handle);
    CloseHandle(plan.release);
    window.DestroyWindow();
  }
}

}  // namespace
