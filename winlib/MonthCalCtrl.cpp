/*
 * Wraps a month calendar control by sending MCM_ messages to its window; Create first makes sure
 * the calendar window class exists.
 */
#include "winlib/MonthCalCtrl.h"

#include <commctrl.h>

void CMonthCalCtrl::EnsureClassRegistered() {
  WNDCLASSA info;
  // The common controls' date classes are registered only when no calendar class is found yet, so
  // repeated Create calls skip the initialization.
  if (!GetClassInfoA(nullptr, MONTHCAL_CLASSA, &info)) {
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_DATE_CLASSES};
    InitCommonControlsEx(&init);
  }
}

BOOL CMonthCalCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  EnsureClassRegistered();
  return CWnd::Create(MONTHCAL_CLASSA, "", style, rect, parent, id);
}
BOOL CMonthCalCtrl::GetMinReqRect(RECT* rect) const {
  return static_cast<BOOL>(SendMessage(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(rect)));
}
BOOL CMonthCalCtrl::SetCurSel(const SYSTEMTIME& date) {
  return static_cast<BOOL>(SendMessage(MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&date)));
}
BOOL CMonthCalCtrl::GetCurSel(SYSTEMTIME* date) const {
  return static_cast<BOOL>(SendMessage(MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(date)));
}
BOOL CMonthCalCtrl::SetToday(const SYSTEMTIME& date) {
  return static_cast<BOOL>(SendMessage(MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&date)));
}
DWORD CMonthCalCtrl::HitTest(POINT point, MCHITTESTINFO* hit) const {
  // The size of the first version of the structure is used, so the control fills only those fields
  // whatever structure version the headers declare.
  hit->cbSize = MCHITTESTINFO_V1_SIZE;
  hit->pt = point;
  return static_cast<DWORD>(SendMessage(MCM_HITTEST, 0, reinterpret_cast<LPARAM>(hit)));
}
