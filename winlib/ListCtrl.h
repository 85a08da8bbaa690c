// CListCtrl: thin wrapper of a list-view control, used in report view (columns, item texts
// and data, states, check boxes) and in owner-data mode (the owner supplies the texts
// through LVN_GETDISPINFO and the control only holds the item count).
// The list passes WM_DRAWITEM for its own header on to the header's object (CHeaderCtrl),
// so a header object attached to it can draw its owner-drawn items.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "winlib/Wnd.h"

class CHeaderCtrl;

class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Columns.
  int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
  int GetColumnWidth(int column) const;
  BOOL SetColumnWidth(int column, int width);
  // The list's own header window, or null.
  HWND GetHeaderCtrl() const;

  // Items.
  int GetItemCount() const;
  // Owner-data lists: the number of rows (LVM_SETITEMCOUNT).
  BOOL SetItemCountEx(int count, DWORD flags = 0);
  int InsertItem(int item, const char* text);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  BOOL SetItemText(int item, int subItem, const char* text);
  std::string GetItemText(int item, int subItem) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  UINT GetItemState(int item, UINT mask) const;
  // item -1: every row.
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetSelectedCount() const;
  int GetNextItem(int start, UINT flags) const;
  BOOL EnsureVisible(int item, BOOL partialOK);
  BOOL RedrawItems(int first, int last);
  int HitTest(LVHITTESTINFO* info) const;
  BOOL GetItemRect(int item, RECT* rect, UINT code) const;
  int GetTopIndex() const;

  // Check boxes (LVS_EX_CHECKBOXES).
  BOOL GetCheck(int item) const;
  BOOL SetCheck(int item, BOOL check = TRUE);

  DWORD GetExtendedStyle() const;
  DWORD SetExtendedStyle(DWORD exStyle);

  // Sorts with the callback; it receives the items' data and `data`.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
