#include "winlib/MessagePump.h"

#include "winlib/Dialog.h"

namespace winlib {
namespace {

// Dispatches what is waiting; a WM_QUIT is taken out and reported through *quitCode.
bool Pump(bool preTranslate, bool* quit, int* quitCode) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      *quit = true;
      *quitCode = static_cast<int>(msg.wParam);
      return false;
    }
    if (preTranslate && CDialog::RunPreTranslate(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

bool PumpAndRepostQuit(bool preTranslate) {
  bool quit = false;
  int code = 0;
  Pump(preTranslate, &quit, &code);
  if (quit) PostQuitMessage(code);
  return !quit;
}

}  // namespace

bool PumpWaitingMessages() { return PumpAndRepostQuit(false); }
bool PumpWaitingMessagesTranslated() { return PumpAndRepostQuit(true); }

bool WaitForHandlePumping(HANDLE handle, const std::function<bool()>& done) {
  if (!handle && !done) return false;
  bool quit = false;
  int quitCode = 0;
  bool ended = false;
  const DWORD count = handle ? 1 : 0;
  for (;;) {
    if (done && done()) {
      ended = true;
      break;
    }
    // Without a handle only done() tells the end, so the wait has a short time limit.
    DWORD result = MsgWaitForMultipleObjects(count, handle ? &handle : nullptr, FALSE,
                                             handle ? INFINITE : 20, QS_ALLINPUT);
    if (handle && result == WAIT_OBJECT_0) {
      ended = true;
      break;
    }
    if (result == WAIT_TIMEOUT) continue;
    if (result != WAIT_OBJECT_0 + count) break;  // the wait failed
    // Everything waiting is dispatched, also what follows a quit request: the next wait
    // reports only input that arrives after it.
    while (!Pump(false, &quit, &quitCode)) {
    }
  }
  if (quit) PostQuitMessage(quitCode);
  return ended;
}

}  // namespace winlib
