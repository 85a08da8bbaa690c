/*
 * Wraps the common-controls up-down window: Create registers its class, then the other methods
 * forward 32-bit range, position and buddy messages to m_hWnd.
 */
#include "winlib/SpinButtonCtrl.h"

#include <commctrl.h>

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The up-down class must be registered before CWnd::Create can make a window of it.
  INITCOMMONCONTROLSEX init = {sizeof(init), ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&init);
  return CWnd::Create(UPDOWN_CLASSA, "", style, rect, parent, id);
}
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}
void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
  // The control writes both ends through the two pointers and returns nothing useful.
  SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}
int CSpinButtonCtrl::SetPos32(int pos) {
  return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos));
}
int CSpinButtonCtrl::GetPos32() const { return static_cast<int>(SendMessage(UDM_GETPOS32)); }
HWND CSpinButtonCtrl::SetBuddy(HWND buddy) {
  return reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy)));
}
