// CHeaderCtrl: thin wrapper of a header control (the column header of a report list).
// Items with HDF_OWNERDRAW are drawn by DrawItem: the owning list passes the WM_DRAWITEM it
// receives for its header on to the header's object.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "winlib/Wnd.h"

class CHeaderCtrl : public CWnd {
 public:
  int GetItemCount() const;
  BOOL GetItem(int index, HDITEMA* item) const;
  BOOL SetItem(int index, HDITEMA* item);
  BOOL GetItemRect(int index, RECT* rect) const;

  // Draws one owner-drawn item; the base draws nothing.
  virtual void DrawItem(DRAWITEMSTRUCT* drawItem);
};
