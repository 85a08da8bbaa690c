// CComboBox: thin wrapper of a combo box.
#pragma once
#include <string>

#include "winlib/Wnd.h"

// Holds no state of its own: every member works on the window handle kept by CWnd, so the control
// must be created or subclassed first.
class CComboBox : public CWnd {
 public:
  int AddString(const char* text);
  int InsertString(int index, const char* text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  // Empty for an invalid index or an empty item.
  std::string GetLBText(int index) const;
  int FindStringExact(int startAfter, const char* text) const;
  int SelectString(int startAfter, const char* text);
  void LimitText(int maxChars);
};
