// CButton: thin wrapper of a push button, check box or radio button.
#pragma once
#include "winlib/Wnd.h"

class CButton : public CWnd {
 public:
  BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetState() const;
  // Sets the picture of a button with BS_BITMAP or BS_ICON; returns the previous one.
  HBITMAP SetBitmap(HBITMAP bitmap);
  HICON SetIcon(HICON icon);
  void Click();
};
