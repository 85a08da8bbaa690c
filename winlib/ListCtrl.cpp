/*
 * Wraps a report-style list view. Its methods pack their arguments into LVM_ messages, building an
 * LVITEMA or LVCOLUMNA where the message needs one, and return the control's answer. GetItemText
 * grows its buffer until the text fits, and the check box methods read and write the state image.
 * WindowProc hands owner-drawn header items to the header's object.
 */
#include "winlib/ListCtrl.h"

#include <vector>

#include "winlib/HeaderCtrl.h"

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // WS_CHILD is added whatever the caller passes.
  return CWnd::Create(WC_LISTVIEWA, "", style | WS_CHILD, rect, parent, id);
}

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width) {
  LVCOLUMNA col = {};
  col.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
  col.fmt = format;
  col.pszText = const_cast<char*>(heading);
  col.iSubItem = column;
  // A negative width leaves LVCF_WIDTH out of the mask, so no width is passed.
  if (width >= 0) {
    col.mask |= LVCF_WIDTH;
    col.cx = width;
  }
  // Returns the new column's index, or -1 on failure.
  return static_cast<int>(
      SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col)));
}

int CListCtrl::GetColumnWidth(int column) const {
  return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  return static_cast<BOOL>(
      SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)));
}

HWND CListCtrl::GetHeaderCtrl() const {
  return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
}

int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }

// Sets the item count of a virtual list, or reserves room for that many items in a normal one;
// flags are LVSICF_ values.
BOOL CListCtrl::SetItemCountEx(int count, DWORD flags) {
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count), static_cast<LPARAM>(flags)));
}

int CListCtrl::InsertItem(int item, const char* text) {
  LVITEMA lv = {};
  lv.mask = LVIF_TEXT;
  lv.iItem = item;
  lv.pszText = const_cast<char*>(text);
  // Inserts with text only; the result is the index the item got, or -1.
  return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv)));
}

BOOL CListCtrl::DeleteItem(int item) {
  return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item)));
}

BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text) {
  LVITEMA lv = {};
  lv.iSubItem = subItem;
  // The control takes the item from wParam, so lv.iItem is left unset.
  lv.pszText = const_cast<char*>(text);
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv)));
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
  // The control copies at most the buffer's size; a text that fills it may be cut, so grow.
  for (size_t size = 512;; size *= 4) {
    std::vector<char> buffer(size, '\0');
    LVITEMA lv = {};
    lv.iSubItem = subItem;
    lv.pszText = buffer.data();
    lv.cchTextMax = static_cast<int>(size);
    LRESULT length =
        SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
    // The control returns the characters copied, at most size - 1. A 600-character text gives 511
    // at size 512, so the loop grows to 2048, where 600 < 2047 ends it. Sizes run 512, 2048, 8192,
    // 32768, 131072, and the last returns what it got.
    size_t got = length > 0 ? static_cast<size_t>(length) : 0;
    // The length is capped at size - 1, so the string is taken from inside the buffer.
    if (got < size - 1 || size >= 0x10000) return std::string(buffer.data(), got < size ? got : size - 1);
  }
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  LVITEMA lv = {};
  lv.mask = LVIF_PARAM;
  lv.iItem = item;
  // The item's own value, handed back by GetItemData and given to the SortItems compare function.
  lv.lParam = static_cast<LPARAM>(data);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&lv)));
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  LVITEMA lv = {};
  lv.mask = LVIF_PARAM;
  lv.iItem = item;
  // Gives 0 both for an item that cannot be read and for one whose value is 0.
  if (!SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv))) return 0;
  return static_cast<DWORD_PTR>(lv.lParam);
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  return static_cast<UINT>(
      SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEMA lv = {};
  // Only the state bits in mask change.
  lv.stateMask = mask;
  lv.state = state;
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv)));
}

UINT CListCtrl::GetSelectedCount() const {
  return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT));
}

// A start of -1 searches from the first item; the LVNI_ flags choose which item counts as next.
int CListCtrl::GetNextItem(int start, UINT flags) const {
  return static_cast<int>(
      SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(flags, 0)));
}

BOOL CListCtrl::EnsureVisible(int item, BOOL partialOK) {
  return static_cast<BOOL>(
      SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), static_cast<LPARAM>(partialOK)));
}

BOOL CListCtrl::RedrawItems(int first, int last) {
  return static_cast<BOOL>(
      SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), static_cast<LPARAM>(last)));
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const {
  return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

BOOL CListCtrl::GetItemRect(int item, RECT* rect, UINT code) const {
  // LVM_GETITEMRECT reads which part of the item to measure (an LVIR_ code) from rect->left, so
  // rect must not be null.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(
      SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

int CListCtrl::GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }

// The state image index sits in bits 12 to 15 of the state: shifting by 12 turns 0x2000 into 2.
BOOL CListCtrl::GetCheck(int item) const {
  // State image 1 is the empty box, 2 the checked one.
  return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

DWORD CListCtrl::GetExtendedStyle() const {
  return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
  return static_cast<DWORD>(
      SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(exStyle)));
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
  // LVM_SORTITEMS takes the caller's data in wParam and the compare function in lParam; compare
  // gets two items' SetItemData values and that data.
  return static_cast<BOOL>(
      SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
}

LRESULT CListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The header is a child of the list, so its owner-draw requests arrive here. They go to the
  // header's object when its handle maps to a CHeaderCtrl; other draw requests take the default
  // path.
  if (message == WM_DRAWITEM) {
    DRAWITEMSTRUCT* drawItem = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (drawItem && drawItem->CtlType == ODT_HEADER) {
      if (CHeaderCtrl* header = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandle(drawItem->hwndItem))) {
        header->DrawItem(drawItem);
        return TRUE;
      }
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
