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

bool WaitForHandlePumping(HANDLE handle) {
  if (!handle) return false;
  bool quit = false;
  int quitCode = 0;
  bool signalled = false;
  for (;;) {
    DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0) {
      signalled = true;
      break;
    }
    if (result != WAIT_OBJECT_0 + 1) break;
    // A quit request is kept for the outer loop until the wait is over.
    Pump(false, &quit, &quitCode);
  }
  if (quit) PostQuitMessage(quitCode);
  return signalled;
}

}  // namespace winlib
