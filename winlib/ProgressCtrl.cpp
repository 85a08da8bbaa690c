/*
 * Wraps a progress bar by sending PBM_ messages to its window. Create registers the progress class
 * on every call before creating the control.
 */
#include "winlib/ProgressCtrl.h"

#include <commctrl.h>

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  INITCOMMONCONTROLSEX init = {sizeof(init), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&init);
  return CWnd::Create(PROGRESS_CLASSA, "", style, rect, parent, id);
}
void CProgressCtrl::SetRange32(int lower, int upper) {
  // PBM_SETRANGE32 takes full int bounds, unlike the 16-bit PBM_SETRANGE.
  SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  PBRANGE range = {0, 0};
  // Both bounds come back in the structure; wParam TRUE only picks which bound is also the message
  // result.
  SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  lower = range.iLow;
  upper = range.iHigh;
}
// SetPos, OffsetPos and StepIt return the position before the change, and SetStep returns the
// previous step.
int CProgressCtrl::SetPos(int pos) {
  return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos)));
}
int CProgressCtrl::GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
int CProgressCtrl::OffsetPos(int delta) {
  return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta)));
}
int CProgressCtrl::SetStep(int step) {
  return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step)));
}
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
