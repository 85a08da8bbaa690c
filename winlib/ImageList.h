// CImageList: owns one image list of the common controls (the pictures of tree and list
// items), built from a bitmap of the resources.
#pragma once
#include <windows.h>
#include <commctrl.h>

class CImageList {
 public:
  CImageList() = default;
  ~CImageList();
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  // flags: ILC_COLOR32, ILC_MASK...; replaces a list created before.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Adds the bitmap's images (one per cx pixels of its width) with `maskColor` as the
  // transparent colour; the index of the first one, or -1.
  int Add(HBITMAP bitmap, COLORREF maskColor);
  int GetImageCount() const;
  BOOL DeleteImageList();

  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  operator HIMAGELIST() const { return m_hImageList; }

 private:
  HIMAGELIST m_hImageList = nullptr;
};
