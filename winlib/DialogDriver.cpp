/*
 * Drives a modal dialog from a script for tests. RunModalScript installs NotifyModalShown as the
 * modal-shown hook, records the script in a thread-local PendingScript and starts the dialog; once
 * DoModal reports the dialog shown, a zero-delay thread timer runs the script from the dialog's
 * own message loop with a DialogDriver on its window. The driver clicks, types, sends keys and
 * reads controls by id; afterwards a dialog still open is ended with -2, and the outcome is
 * returned as a ModalRun.
 */
#include "winlib/DialogDriver.h"

#include <exception>
#include <vector>

#include "winlib/Dialog.h"
#include "winlib/MessagePump.h"

namespace winlib {
namespace {

// Per-run state shared by RunModalScript, the shown hook and the timer callback; it lives on
// RunModalScript's stack, so t_pending must not point at it after that returns.
struct PendingScript {
  std::function<void(DialogDriver&)> script;
  CDialog* dialog = nullptr;
  ModalRun* run = nullptr;
  UINT_PTR timer = 0;
};

// The run waiting for its dialog; RunModalScript keeps the previous value and puts it back when
// its own run is still pending at the end.
thread_local PendingScript* t_pending = nullptr;

void CALLBACK RunScriptTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // Thread timers repeat, so the timer is killed first to run the script only once.
  KillTimer(nullptr, id);
  PendingScript* pending = t_pending;
  // Ignores a timer that is not this run's.
  if (!pending || pending->timer != id || !pending->dialog) return;
  // Cleared before the script runs, so the shown hook ignores any dialog the script opens itself.
  t_pending = nullptr;
  CDialog* dialog = pending->dialog;
  pending->run->scriptRan = true;
  DialogDriver driver(dialog->m_hWnd);
  // Exceptions are caught here rather than unwinding through the timer callback and the message
  // loop; their message goes into run->error.
  try {
    pending->script(driver);
  } catch (const std::exception& e) {
    pending->run->error = e.what();
  } catch (...) {
    pending->run->error = "unknown exception";
  }
  // A script that returns without closing a modal dialog would leave DoModal waiting; -2 ends it
  // and leftOpen records that.
  if (dialog->IsModal() && !dialog->IsModalEnded()) {
    pending->run->leftOpen = true;
    dialog->EndDialog(-2);
  }
}

// Installed as the dialogs' modal-shown hook by the first script run.
void NotifyModalShown(CDialog* dialog) {
  PendingScript* pending = t_pending;
  // Acts only for the pending run's dialog, and only once: a later showing finds the timer already
  // set.
  if (!pending || pending->dialog != dialog || pending->timer) return;
  // A thread timer starts the script from the dialog's own loop.
  pending->timer = SetTimer(nullptr, 0, 0, &RunScriptTimer);
}

}  // namespace

DialogDriver::DialogDriver(HWND window) : m_window(window) {}

HWND DialogDriver::Item(int id) const { return GetDlgItem(m_window, id); }

bool DialogDriver::Click(int id) {
  HWND item = Item(id);
  if (!item || !IsWindowEnabled(item) || !IsWindowVisible(item)) return false;
  SendMessageA(item, BM_CLICK, 0, 0);
  return true;
}

void DialogDriver::Command(int id, int code) {
  // Sent synchronously, with the control's handle as lParam; null when the id has no control.
  SendMessageA(m_window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(id)));
}

void DialogDriver::PostCommand(int id) {
  // Posted, so the command is handled only when messages are next pumped.
  PostMessageA(m_window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

void DialogDriver::Type(int id, const char* text) {
  Focus(id);
  HWND item = Item(id);
  for (const char* p = text; p && *p; ++p) {
    // The cast through unsigned char keeps bytes above 127 from becoming negative WPARAM values.
    SendMessageA(item, WM_CHAR, static_cast<unsigned char>(*p), 1);
  }
}

void DialogDriver::SetText(int id, const char* text) { SetDlgItemTextA(m_window, id, text); }

void DialogDriver::Focus(int id) {
  HWND item = Item(id);
  if (item) SetFocus(item);
}

void DialogDriver::PressKey(UINT key, bool shift) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // Only the Shift entry is changed and later put back, so the rest of the thread's keyboard state
  // stays as it was.
  const BYTE shiftBefore = keys[VK_SHIFT];
  if (shift) {
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
  }
  HWND focus = GetFocus();
  HWND target = focus ? focus : GetActiveWindow();
  if (!target) target = m_window;
  // Without a focus the keys go as system keys to the active window, as the platform does; the
  // key-up lParam sets the previous-state and transition bits.
  PostMessageA(target, focus ? WM_KEYDOWN : WM_SYSKEYDOWN, key, 1);
  PostMessageA(target, focus ? WM_KEYUP : WM_SYSKEYUP, key, 0xC0000001);
  // The posted keys are handled here, while the set Shift is still in the keyboard state.
  PumpWaitingMessagesTranslated();
  if (shift) {
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shiftBefore;
    SetKeyboardState(keys);
  }
}

int DialogDriver::FocusedId() const {
  HWND focus = GetFocus();
  // 0 when the focus is outside the dialog; nested children count too, since IsChild checks all
  // descendants.
  return focus && IsChild(m_window, focus) ? GetDlgCtrlID(focus) : 0;
}

std::string DialogDriver::Text(int id) const {
  HWND item = Item(id);
  if (!item) return std::string();
  return CWnd::TextOf(item);
}

bool DialogDriver::Enabled(int id) const {
  HWND item = Item(id);
  return item && IsWindowEnabled(item);
}

bool DialogDriver::Visible(int id) const {
  HWND item = Item(id);
  // Reads the style bit rather than IsWindowVisible, so a control counts as visible while its
  // dialog is still hidden.
  return item && (GetWindowLongPtrA(item, GWL_STYLE) & WS_VISIBLE);
}

bool DialogDriver::Checked(int id) const {
  return IsDlgButtonChecked(m_window, id) == BST_CHECKED;
}

bool DialogDriver::HasFocus(int id) const {
  HWND item = Item(id);
  return item && GetFocus() == item;
}

void DialogDriver::Pump() { PumpWaitingMessagesTranslated(); }

bool DialogDriver::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpWaitingMessagesTranslated();
    if (done()) return true;
    // Unsigned subtraction keeps elapsed right across a GetTickCount wrap.
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return false;
    // Waits for input at most 20 ms and never past the deadline: with 5 ms left it waits 5.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - elapsed < 20 ? timeoutMs - elapsed : 20,
                              QS_ALLINPUT);
  }
}

void DialogDriver::End(INT_PTR result) {
  // Does nothing when the window is not a CDialog known to CWnd.
  CDialog* dialog = dynamic_cast<CDialog*>(CWnd::FromHandle(m_window));
  if (dialog) dialog->EndDialog(result);
}

ModalRun RunModalScript(CDialog& dialog, std::function<void(DialogDriver&)> script) {
  return RunModalScript(dialog, std::move(script), [&dialog] { return dialog.DoModal(); });
}

ModalRun RunModalScript(CDialog& dialog, std::function<void(DialogDriver&)> script,
                        const std::function<INT_PTR()>& start) {
  // The hook stays installed after the run; it acts only while t_pending points at a run.
  SetModalShownHook(&NotifyModalShown);
  ModalRun run;
  PendingScript pending;
  pending.script = std::move(script);
  pending.dialog = &dialog;
  pending.run = &run;
  PendingScript* outer = t_pending;
  t_pending = &pending;
  run.result = start();
  // Still current only when the timer never fired: a set timer is killed and the outer run
  // restored; otherwise RunScriptTimer already cleared t_pending.
  if (t_pending == &pending) {
    if (pending.timer) KillTimer(nullptr, pending.timer);
    t_pending = outer;
  }
  return run;
}

}  // namespace winlib

// Lists, in one text, each visible control not wholly inside the client area or with an empty
// rectangle, and each pair of visible controls that overlap; an empty text means none.
std::string winlib::ControlsNotWhole(HWND dialog) {
  RECT client;
  ::GetClientRect(dialog, &client);
  std::vector<std::pair<int, RECT>> controls;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    controls.emplace_back(::GetDlgCtrlID(child), r);
  }
  std::string problems;
  for (size_t i = 0; i < controls.size(); ++i) {
    const RECT& r = controls[i].second;
    if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom || r.right <= r.left ||
        r.bottom <= r.top)
      problems += "control " + std::to_string(controls[i].first) + " is cut; ";
    for (size_t j = i + 1; j < controls.size(); ++j) {
      RECT both;
      // Each pair is tested once, j after i; rectangles that only share an edge do not intersect,
      // since right and bottom are exclusive.
      if (::IntersectRect(&both, &r, &controls[j].second))
        problems += "controls " + std::to_string(controls[i].first) + " and " +
                    std::to_string(controls[j].first) + " overlap; ";
    }
  }
  return problems;
}
