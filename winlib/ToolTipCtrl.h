// CToolTipCtrl: thin wrapper of a tool tip window for the controls of one dialog.
#pragma once
#include "winlib/Wnd.h"

class CToolTipCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, DWORD style = 0);
  // A tool for the whole window of `tool` (a control of the parent).
  BOOL AddTool(CWnd* tool, const char* text);
  BOOL AddTool(HWND tool, const char* text);
  void UpdateTipText(HWND tool, const char* text);
  void Activate(BOOL activate);
  // Hands a mouse message of the parent's windows to the tool tip.
  void RelayEvent(MSG* msg);
  int GetToolCount() const;

 private:
  HWND m_owner = nullptr;
};
