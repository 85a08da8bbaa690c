// Exchange of values between a dialog's controls and its members (DoDataExchange).
#pragma once
#include <windows.h>

#include <string>

class CWnd;

class CDataExchange {
 public:
  // Thrown by Fail to abandon the exchange; UpdateData catches it and returns FALSE.
  struct Failure {};

  CDataExchange(CWnd* dialog, BOOL saveAndValidate);

  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;

  // The control of the id (remembered for Fail), or null.
  HWND PrepareCtrl(int id);
  // Puts the focus on the last prepared control and abandons the exchange.
  [[noreturn]] void Fail();

 private:
  HWND m_lastControl;
};

// Binds `control` to the dialog's control `id` the first time (subclassing it).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// Window text.
void DDX_Text(CDataExchange* dx, int id, std::string& value);
// Window text as a decimal number; a text that is not a number fails the exchange with a
// message box.
void DDX_Text(CDataExchange* dx, int id, int& value);
// Window text as a decimal number with a point, whatever the locale, shown with six
// significant digits; a text that is not a number a float can hold fails the exchange with a
// message box.
void DDX_Text(CDataExchange* dx, int id, float& value);
// Check box state (0, 1, 2).
void DDX_Check(CDataExchange* dx, int id, int& value);
// Index of the checked radio button of the group that starts at `id`; -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
// Selected index of a combo box; -1 for none.
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
