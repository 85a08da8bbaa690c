// CDC: a device context wrapper for drawing code; CPen: one GDI pen. A CDC attached to a
// context it did not create (a WM_DRAWITEM context) only detaches; one it obtained itself
// releases it.
#pragma once
#include <windows.h>

#include <string>

class CDC {
 public:
  CDC() = default;
  ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  BOOL Attach(HDC dc);
  HDC Detach();
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  int SaveDC();
  BOOL RestoreDC(int saved);
  // Selects a copy of the region as clip region; the region object stays the caller's.
  int SelectClipRgn(HRGN region);
  HGDIOBJ SelectObject(HGDIOBJ object);
  void FillSolidRect(const RECT& rect, COLORREF color);
  SIZE GetTextExtent(const char* text, int length) const;
  int DrawText(const char* text, int length, RECT* rect, UINT format);
  BOOL MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  COLORREF GetPixel(int x, int y) const;

 private:
  HDC m_hDC = nullptr;
};

class CPen {
 public:
  CPen(int style, int width, COLORREF color);
  ~CPen();
  CPen(const CPen&) = delete;
  CPen& operator=(const CPen&) = delete;
  HPEN GetSafeHandle() const { return m_hPen; }
  operator HPEN() const { return m_hPen; }
  void DeleteObject();

 private:
  HPEN m_hPen;
};
