/*
 * Owns one image list handle from creation to destruction; Create and the destructor both go
 * through DeleteImageList, so at most one list is held.
 */
#include "winlib/ImageList.h"

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  DeleteImageList();
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList != nullptr;
}

int CImageList::Add(HBITMAP bitmap, COLORREF maskColor) {
  if (!m_hImageList || !bitmap) return -1;
  return ImageList_AddMasked(m_hImageList, bitmap, maskColor);
}

int CImageList::GetImageCount() const {
  return m_hImageList ? ImageList_GetImageCount(m_hImageList) : 0;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  BOOL done = ImageList_Destroy(m_hImageList);
  // Cleared even when destroying fails, so a handle is not destroyed twice.
  m_hImageList = nullptr;
  return done;
}
