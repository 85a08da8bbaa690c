/*
 * Wraps a device context handle obtained elsewhere: Attach stores it, Detach hands it back, and
 * the destructor only detaches, never releasing or deleting the context. The drawing methods pass
 * the stored handle to the GDI function of the same name; CPen owns its pen and deletes it on
 * destruction.
 */
#include "winlib/DC.h"

CDC::~CDC() { Detach(); }

BOOL CDC::Attach(HDC dc) {
  // Refuses a null handle and a second attach while one is held, so a held context is never
  // silently replaced.
  if (m_hDC || !dc) return FALSE;
  m_hDC = dc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  return dc;
}

int CDC::SaveDC() { return ::SaveDC(m_hDC); }
BOOL CDC::RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
int CDC::SelectClipRgn(HRGN region) { return ::SelectClipRgn(m_hDC, region); }
HGDIOBJ CDC::SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }

// ExtTextOut with ETO_OPAQUE and no text fills the rectangle with the background colour, which is
// set for the call and then put back.
void CDC::FillSolidRect(const RECT& rect, COLORREF color) {
  COLORREF old = ::SetBkColor(m_hDC, color);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

SIZE CDC::GetTextExtent(const char* text, int length) const {
  SIZE size = {0, 0};
  ::GetTextExtentPoint32A(m_hDC, text, length, &size);
  return size;
}

int CDC::DrawText(const char* text, int length, RECT* rect, UINT format) {
  return ::DrawTextA(m_hDC, text, length, rect, format);
}

BOOL CDC::MoveTo(int x, int y) { return ::MoveToEx(m_hDC, x, y, nullptr); }
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

CPen::CPen(int style, int width, COLORREF color) : m_hPen(::CreatePen(style, width, color)) {}
CPen::~CPen() { DeleteObject(); }

// Clears the handle after deleting, so the destructor's later call does nothing.
void CPen::DeleteObject() {
  if (m_hPen) ::DeleteObject(m_hPen);
  m_hPen = nullptr;
}
