// CIconButton: a push button that shows an icon, drawn by the button object itself so that a
// disabled button shows a greyed form of its icon (the system's own disabled drawing of an icon
// button is a flat grey square on some platforms).
#pragma once
#include "winlib/Button.h"

class CIconButton : public CButton {
 public:
  CIconButton() = default;
  ~CIconButton() override;
  CIconButton(const CIconButton&) = delete;
  CIconButton& operator=(const CIconButton&) = delete;

  // Shows the icon (owned by the caller, as with BM_SETIMAGE) and makes the button draw
  // itself. Call after the button is attached to its window.
  void SetIconImage(HICON icon);

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void Draw(const DRAWITEMSTRUCT& item);

  HICON m_icon = nullptr;
  HICON m_greyIcon = nullptr;  // made from m_icon, owned here
  SIZE m_iconSize = {0, 0};
};

namespace winlib {
// A copy of the icon in light grey, keeping its transparency; null when it cannot be made.
// The caller destroys it.
HICON CreateGreyedIcon(HICON icon, SIZE* size);
}  // namespace winlib
