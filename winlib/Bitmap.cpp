/*
 * Holds at most one bitmap: loading releases the previous one first, and DeleteObject returns
 * FALSE when nothing is held.
 */
#include "winlib/Bitmap.h"

#include "winlib/Module.h"

CBitmap::~CBitmap() { DeleteObject(); }

BOOL CBitmap::LoadBitmap(UINT resourceId) {
  DeleteObject();
  m_hBitmap = ::LoadBitmapA(winlib::ResourceInstance(), MAKEINTRESOURCEA(resourceId));
  return m_hBitmap != nullptr;
}

BOOL CBitmap::DeleteObject() {
  if (!m_hBitmap) return FALSE;
  BOOL done = ::DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
  return done;
}
