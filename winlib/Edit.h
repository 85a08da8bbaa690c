// CEdit: thin wrapper of an edit control.
#pragma once
#include "winlib/Wnd.h"

// Edit control wrapper whose methods each send the matching edit message; Create makes a window of
// the system EDIT class.
class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  void ReplaceSel(const char* text, BOOL canUndo = FALSE);
  void LimitText(int maxChars);
  BOOL SetReadOnly(BOOL readOnly = TRUE);
};
