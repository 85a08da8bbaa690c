// CMonthCalCtrl: thin wrapper of a month calendar control.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "winlib/Wnd.h"

class CMonthCalCtrl : public CWnd {
 public:
  // Registers the common controls' date classes first when the calendar class is missing.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL GetMinReqRect(RECT* rect) const;
  BOOL SetCurSel(const SYSTEMTIME& date);
  BOOL GetCurSel(SYSTEMTIME* date) const;
  BOOL SetToday(const SYSTEMTIME& date);
  // MCM_HITTEST at a client point; fills `hit` (its cbSize is set here).
  DWORD HitTest(POINT point, MCHITTESTINFO* hit) const;

  static void EnsureClassRegistered();
};
