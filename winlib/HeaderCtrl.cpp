/*
 * Wraps a header control: each item method sends one HDM_ message with the caller's structure,
 * whose mask the caller sets to choose the fields read or written.
 */
#include "winlib/HeaderCtrl.h"

int CHeaderCtrl::GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }

BOOL CHeaderCtrl::GetItem(int index, HDITEMA* item) const {
  return static_cast<BOOL>(
      SendMessage(HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

BOOL CHeaderCtrl::SetItem(int index, HDITEMA* item) {
  return static_cast<BOOL>(
      SendMessage(HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

BOOL CHeaderCtrl::GetItemRect(int index, RECT* rect) const {
  return static_cast<BOOL>(
      SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

// Headers with owner-drawn items override this; the list's WindowProc calls it.
void CHeaderCtrl::DrawItem(DRAWITEMSTRUCT*) {}
