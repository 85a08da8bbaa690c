/*
 * Creates one topmost popup tool tip and registers whole control windows as its tools, each keyed
 * by an owner window and the control's handle. Mouse messages reach it only through RelayEvent.
 */
#include "winlib/ToolTipCtrl.h"

#include <commctrl.h>

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  INITCOMMONCONTROLSEX init = {sizeof(init), ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  // m_owner stays null when there is no parent, and each tool then falls back to its own parent
  // window as the key.
  m_owner = parent ? parent->m_hWnd : nullptr;
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | style,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_owner, nullptr);
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, const char* text) {
  return tool ? AddTool(tool->m_hWnd, text) : FALSE;
}

BOOL CToolTipCtrl::AddTool(HWND tool, const char* text) {
  if (!m_hWnd || !tool) return FALSE;
  TOOLINFOA info = {};
  info.cbSize = TTTOOLINFOA_V1_SIZE;
  // No TTF_SUBCLASS: the owning dialog relays mouse messages from PreTranslateMessage.
  info.uFlags = TTF_IDISHWND;
  info.hwnd = m_owner ? m_owner : ::GetParent(tool);
  // With TTF_IDISHWND the id is the control's handle, so the tip covers the control's whole
  // window.
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = const_cast<char*>(text ? text : "");
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::UpdateTipText(HWND tool, const char* text) {
  TOOLINFOA info = {};
  info.cbSize = TTTOOLINFOA_V1_SIZE;
  // The owner and id must match those AddTool used, or the control finds no tool to update.
  info.hwnd = m_owner ? m_owner : ::GetParent(tool);
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = const_cast<char*>(text ? text : "");
  SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }

void CToolTipCtrl::RelayEvent(MSG* msg) {
  if (m_hWnd && msg) SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
}

int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
