/*
 * Draws a push button with an icon, and uses a greyed copy of the icon while the button is
 * disabled. SetIconImage makes that copy with CreateGreyedIcon, keeps the icon's size and turns
 * the button owner-drawn; OnChildNotify then takes each button WM_DRAWITEM and calls Draw.
 * CreateGreyedIcon reads the icon's colour and mask bitmaps as 32-bit pixels, turns each pixel
 * into a faded light grey, and builds a new icon whose alpha alone sets transparency.
 */
#include "winlib/IconButton.h"

#include <vector>

namespace winlib {
namespace {

// The description of a top-down 32-bit picture of the size.
BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run top down, so pixel i lies in row i / width.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Reads a bitmap as top-down 32-bit pixels.
bool ReadPixels(HDC dc, HBITMAP bitmap, int width, int height, std::vector<DWORD>& pixels) {
  BITMAPINFO info = TopDown32(width, height);
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  // Counts as success only when all height rows were copied.
  return GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                   DIB_RGB_COLORS) == height;
}

}  // namespace

HICON CreateGreyedIcon(HICON icon, SIZE* size) {
  ICONINFO iconInfo = {};
  if (!icon || !GetIconInfo(icon, &iconInfo)) return nullptr;
  HICON grey = nullptr;
  BITMAP bm = {};
  // Icons without a colour bitmap are not greyed: the result is null and size is left untouched.
  if (iconInfo.hbmColor && GetObjectA(iconInfo.hbmColor, sizeof(bm), &bm) && bm.bmWidth > 0 &&
      bm.bmHeight > 0) {
    const int width = bm.bmWidth, height = bm.bmHeight;
    HDC screen = GetDC(nullptr);
    std::vector<DWORD> color, mask;
    const bool haveColor = ReadPixels(screen, iconInfo.hbmColor, width, height, color);
    const bool haveMask = iconInfo.hbmMask && ReadPixels(screen, iconInfo.hbmMask, width, height, mask);
    bool hasAlpha = false;
    // A nonzero alpha byte anywhere means the icon has its own alpha; otherwise the mask supplies
    // it.
    for (DWORD pixel : color) hasAlpha = hasAlpha || (pixel >> 24) != 0;

    BITMAPINFO info = TopDown32(width, height);
    void* bits = nullptr;
    HBITMAP greyColor = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (haveColor && greyColor && bits) {
      DWORD* out = static_cast<DWORD*>(bits);
      for (size_t i = 0; i < color.size(); ++i) {
        const DWORD pixel = color[i];
        DWORD alpha = pixel >> 24;
        // A set mask pixel is transparent (alpha 0) and any other pixel is opaque (255); with no
        // mask, every pixel is opaque.
        if (!hasAlpha) alpha = (haveMask && mask[i] & 0x00FFFFFF) ? 0 : 255;
        const DWORD r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        // Weighted grey, then mapped into 110..220: black gives 110 and white gives 220.
        const DWORD luminance = (r * 30 + g * 59 + b * 11) / 100;
        const DWORD light = 110 + luminance * 110 / 255;  // washed out, as disabled text is
        // Three fifths of the alpha, so an opaque pixel gets 153 and the icon looks faded.
        alpha = alpha * 3 / 5;
        out[i] = (alpha << 24) | (light << 16) | (light << 8) | light;
      }
      // The mask is all zero: the alpha channel alone decides what shows.
      std::vector<BYTE> zeros(static_cast<size_t>((width + 15) / 16 * 2) * height, 0);
      // CreateBitmap takes rows padded to 16 bits: widths of 20 and of 32 pixels both need 4 bytes
      // a row.
      HBITMAP greyMask = CreateBitmap(width, height, 1, 1, zeros.data());
      ICONINFO greyInfo = {};
      greyInfo.fIcon = TRUE;
      greyInfo.hbmColor = greyColor;
      greyInfo.hbmMask = greyMask;
      if (greyMask) grey = CreateIconIndirect(&greyInfo);
      // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it
      // succeeded.
      if (greyMask) DeleteObject(greyMask);
    }
    if (greyColor) DeleteObject(greyColor);
    ReleaseDC(nullptr, screen);
    if (size) *size = SIZE{width, height};
  }
  // The bitmaps from GetIconInfo belong to the caller.
  if (iconInfo.hbmColor) DeleteObject(iconInfo.hbmColor);
  if (iconInfo.hbmMask) DeleteObject(iconInfo.hbmMask);
  return grey;
}

}  // namespace winlib

CIconButton::~CIconButton() {
  if (m_greyIcon) DestroyIcon(m_greyIcon);
}

void CIconButton::SetIconImage(HICON icon) {
  // Only the greyed copy is owned here; the icon itself stays the caller's.
  if (m_greyIcon) DestroyIcon(m_greyIcon);
  m_icon = icon;
  // The system icon size stands when the icon's own size cannot be read.
  m_iconSize = SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  m_greyIcon = winlib::CreateGreyedIcon(icon, &m_iconSize);
  if (!m_hWnd) return;
  LONG_PTR style = GetWindowLongPtrA(m_hWnd, GWL_STYLE);
  // Clears the type and image bits and sets BS_OWNERDRAW, so the system leaves the drawing to
  // WM_DRAWITEM.
  style = (style & ~static_cast<LONG_PTR>(BS_TYPEMASK | BS_ICON | BS_BITMAP)) | BS_OWNERDRAW;
  SetWindowLongPtrA(m_hWnd, GWL_STYLE, style);
  Invalidate(TRUE);
}

BOOL CIconButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item && item->CtlType == ODT_BUTTON) {
      Draw(*item);
      if (result) *result = TRUE;
      return TRUE;
    }
  }
  return CButton::OnChildNotify(message, wParam, lParam, result);
}

void CIconButton::Draw(const DRAWITEMSTRUCT& item) {
  RECT frame = item.rcItem;
  const bool pushed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  DrawFrameControl(item.hDC, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  HICON icon = disabled && m_greyIcon ? m_greyIcon : m_icon;
  if (icon) {
    const int shift = pushed ? 1 : 0;
    // Centres the icon: in a 40-pixel item with a 32-pixel icon, x is 4, or 5 when pushed.
    const int x = (item.rcItem.left + item.rcItem.right - m_iconSize.cx) / 2 + shift;
    const int y = (item.rcItem.top + item.rcItem.bottom - m_iconSize.cy) / 2 + shift;
    DrawIconEx(item.hDC, x, y, icon, m_iconSize.cx, m_iconSize.cy, 0, nullptr, DI_NORMAL);
  }
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
    RECT focus = item.rcItem;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(item.hDC, &focus);
  }
}
