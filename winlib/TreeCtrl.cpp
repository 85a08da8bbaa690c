/*
 * Wraps a tree-view control by packing each request into a TVITEMA, TVINSERTSTRUCTA or
 * TVHITTESTINFO, sending it to m_hWnd and unpacking the reply. Items are HTREEITEM handles held by
 * the control; item data travels in lParam, so a caller's DWORD_PTR comes back as it went in. All
 * navigation goes through one TVM_GETNEXTITEM helper chosen by a TVGN code.
 */
#include "winlib/TreeCtrl.h"

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // WS_CHILD is forced in, so a caller's style need not carry it.
  return CWnd::Create(WC_TREEVIEWA, "", style | WS_CHILD, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM insertAfter) {
  return InsertItem(text, image, selectedImage, 0, parent, insertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selectedImage, DWORD_PTR data,
                                HTREEITEM parent, HTREEITEM insertAfter) {
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = insertAfter;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  // A null text becomes an empty label rather than being passed on.
  insert.item.pszText = const_cast<char*>(text ? text : "");
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  insert.item.lParam = static_cast<LPARAM>(data);
  return reinterpret_cast<HTREEITEM>(
      SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
  return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::DeleteAllItems() {
  // Deleting TVI_ROOT removes every item in the tree.
  return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
}

UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TVITEMA tv = {};
  // TVIF_HANDLE names the item by hItem; with TVIF_PARAM only lParam changes, leaving text and
  // images as they are.
  tv.mask = TVIF_HANDLE | TVIF_PARAM;
  tv.hItem = item;
  tv.lParam = static_cast<LPARAM>(data);
  return static_cast<BOOL>(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv)));
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMA tv = {};
  tv.mask = TVIF_HANDLE | TVIF_PARAM;
  tv.hItem = item;
  // A failed lookup gives 0, the same value as an item stored with data 0, including one from the
  // first InsertItem.
  if (!SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return 0;
  return static_cast<DWORD_PTR>(tv.lParam);
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
  char text[1024] = "";
  TVITEMA tv = {};
  tv.mask = TVIF_HANDLE | TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  // cchTextMax counts bytes, equal to characters for the ANSI message, so a longer label comes
  // back cut to 1023 characters plus the terminator.
  tv.cchTextMax = sizeof(text);
  if (!SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return std::string();
  // The control may hand back a pointer of its own instead of filling the buffer.
  return tv.pszText ? std::string(tv.pszText) : std::string();
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEMA tv = {};
  tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tv.hItem = item;
  // On failure the out parameters keep the caller's values.
  if (!SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return FALSE;
  image = tv.iImage;
  selectedImage = tv.iSelectedImage;
  return TRUE;
}

namespace {
// Every navigation getter funnels here: code picks the relation and item is the starting point,
// which TVGN_ROOT and TVGN_CARET ignore, so those pass null.
HTREEITEM NextItem(const CTreeCtrl& tree, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(
      tree.SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}
}  // namespace

HTREEITEM CTreeCtrl::GetRootItem() const { return NextItem(*this, nullptr, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
  return NextItem(*this, item, TVGN_PARENT);
}
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const { return NextItem(*this, item, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  return NextItem(*this, item, TVGN_NEXT);
}
HTREEITEM CTreeCtrl::GetSelectedItem() const { return NextItem(*this, nullptr, TVGN_CARET); }

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
  // TVGN_CARET makes the item the selection; passing null clears it.
  return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
  return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const {
  if (!rect) return FALSE;
  // The message takes the item in the rectangle it fills.
  *reinterpret_cast<HTREEITEM*>(rect) = item;
  return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
}

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const {
  TVHITTESTINFO info = {};
  info.pt = point;
  HTREEITEM item =
      reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  // flags is filled even when no item is hit, telling where the point fell, such as beside or
  // below the items.
  if (flags) *flags = info.flags;
  return item;
}

HIMAGELIST CTreeCtrl::SetImageList(HIMAGELIST images, int type) {
  return reinterpret_cast<HIMAGELIST>(
      SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(type), reinterpret_cast<LPARAM>(images)));
}

HIMAGELIST CTreeCtrl::GetImageList(int type) const {
  return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(type)));
}
