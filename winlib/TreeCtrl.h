// CTreeCtrl: thin wrapper of a tree-view control: items with text, images and item data,
// their parents, children and selection, and the tree's image list.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "winlib/Wnd.h"

class CTreeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Inserts an item with text, image and selected image below `parent` after `insertAfter`
  // (TVI_LAST: as last child); returns the new item or null.
  HTREEITEM InsertItem(const char* text, int image, int selectedImage,
                       HTREEITEM parent = TVI_ROOT, HTREEITEM insertAfter = TVI_LAST);
  // The same with the item's data, in one message.
  HTREEITEM InsertItem(const char* text, int image, int selectedImage, DWORD_PTR data,
                       HTREEITEM parent, HTREEITEM insertAfter);
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  UINT GetCount() const;

  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  std::string GetItemText(HTREEITEM item) const;
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;

  // Navigation; each returns null where there is no such item.
  HTREEITEM GetRootItem() const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetSelectedItem() const;
  BOOL SelectItem(HTREEITEM item);

  // code: TVE_EXPAND, TVE_COLLAPSE, TVE_TOGGLE.
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL EnsureVisible(HTREEITEM item);
  // textOnly TRUE: the rectangle of the item's text alone.
  BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
  HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;

  // type: TVSIL_NORMAL or TVSIL_STATE; returns the previous list.
  HIMAGELIST SetImageList(HIMAGELIST images, int type);
  HIMAGELIST GetImageList(int type) const;
};
