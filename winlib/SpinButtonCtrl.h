// CSpinButtonCtrl: thin wrapper of an up-down control.
#pragma once
#include "winlib/Wnd.h"

class CSpinButtonCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange32(int lower, int upper);
  void GetRange32(int& lower, int& upper) const;
  int SetPos32(int pos);
  int GetPos32() const;
  HWND SetBuddy(HWND buddy);
};
