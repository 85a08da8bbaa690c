// Driving a modal dialog from a test. RunModalScript runs the dialog with DoModal and, once
// the dialog is shown, runs the script inside the dialog's own message loop, on the
// dialog's thread: the script clicks, types and reads controls as a user would, waits
// (dispatching messages) for what the dialog or its workers do, and ends the dialog.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

class CDialog;

namespace winlib {

class DialogDriver {
 public:
  explicit DialogDriver(HWND window);

  HWND Window() const { return m_window; }
  HWND Item(int id) const;

  // A user's click on a button: nothing (false) when the button is disabled or hidden.
  // Moves the focus to the button, checks an automatic radio button or check box, and
  // sends BN_CLICKED to the dialog.
  bool Click(int id);
  // Sends WM_COMMAND (id, code) to the window as a control would.
  void Command(int id, int code = BN_CLICKED);
  // Posts WM_COMMAND (id, BN_CLICKED) without a control handle, as a worker does.
  void PostCommand(int id);
  // Focuses the edit control and types the text character by character.
  void Type(int id, const char* text);
  void SetText(int id, const char* text);
  void Focus(int id);

  // A key pressed and released as the keyboard delivers it (to the focused control; with no
  // focus, to the active window as a system key), with Shift held when asked; the messages it
  // leads to are dispatched.
  void PressKey(UINT key, bool shift = false);
  // The id of the control with the focus; 0 when no control of the dialog has it.
  int FocusedId() const;

  std::string Text(int id) const;
  bool Enabled(int id) const;
  bool Visible(int id) const;
  bool Checked(int id) const;
  bool HasFocus(int id) const;

  // Dispatches waiting messages (as the modal loop would).
  void Pump();
  // Dispatches messages until `done` holds; false when `timeoutMs` passed first.
  bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);

  // Ends the modal dialog with a result.
  void End(INT_PTR result);

 private:
  HWND m_window;
};

// What keeps the dialog's visible controls from being whole: each one that reaches out of the
// client area, and each pair of them that overlap, named by their ids. Empty when all are whole.
std::string ControlsNotWhole(HWND dialog);

struct ModalRun {
  INT_PTR result = -1;
  bool scriptRan = false;
  // The dialog was still open when the script returned; it was ended with -2 then.
  bool leftOpen = false;
  std::string error;  // an exception that left the script
};

ModalRun RunModalScript(CDialog& dialog, std::function<void(DialogDriver&)> script);
// The same for a dialog that a function of its own runs modally (start calls DoModal).
ModalRun RunModalScript(CDialog& dialog, std::function<void(DialogDriver&)> script,
                        const std::function<INT_PTR()>& start);

}  // namespace winlib
