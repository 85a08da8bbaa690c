/*
 * Drives a virtual report list of an export directory's symbols: the control holds only a row
 * count, and OnGetDispInfo supplies each cell from the entry that m_sortIndex maps the row to.
 * Resort rebuilds that index and quick-sorts it by column and direction; SortByColumn keeps
 * selected symbols selected across a re-sort. Typed characters search forward by name or symbol
 * prefix. Rows can be dragged onto another list; the parent is asked with m_checkMessage whether a
 * row accepts the drop and is posted m_dropMessage on release. EntryAt throws until SetDirectory
 * gives a directory.
 */
#include "NVXZenbar/ui/ExpSymbolListCtrl.h"

#include "NVXZenbar/store/ExportDirectory.h"
#include "winlib/Exceptions.h"
#include "winlib/Module.h"

#include <oleauto.h>

#include <cstdio>
#include <cstring>

WL_BEGIN_MESSAGE_MAP(CExpSymbolListCtrl, CListCtrl)
    WL_ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
    WL_ON_NOTIFY_REFLECT(LVN_GETDISPINFOA, OnGetDispInfo)
    WL_ON_MESSAGE(WM_CHAR, OnChar)
    WL_ON_NOTIFY_REFLECT(LVN_BEGINDRAG, OnBeginDrag)
    WL_ON_WM_MOUSEMOVE(OnMouseMove)
    WL_ON_WM_LBUTTONDOWN(OnLButtonDown)
    WL_ON_WM_RBUTTONDOWN(OnRButtonDown)
    WL_ON_WM_LBUTTONUP(OnLButtonUp)
    WL_ON_WM_SETFOCUS(OnSetFocus)
    WL_ON_WM_KILLFOCUS(OnKillFocus)
    WL_ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
WL_END_MESSAGE_MAP()

namespace {
// Once m_typedLength reaches this count, further characters go to the control's default handling.
const int kTypedTextLimit = 30;
// A gap longer than this between two characters clears the typed text and restarts the search from
// row 0.
const DWORD kTypingPauseMs = 1000;

// Lower-cases with the system's ANSI rules, so SelectMatching can find a name by substring
// regardless of case.
std::string Lower(const char* text)
{
    std::string s = text;
    if (!s.empty())
        CharLowerBuffA(&s[0], static_cast<DWORD>(s.size()));
    return s;
}
}

CExpSymbolListCtrl::CExpSymbolListCtrl()
{
    std::memset(m_displayBuffer, 0, sizeof(m_displayBuffer));
    std::memset(m_typedText, 0, sizeof(m_typedText));
    m_header.m_sortColumn = -1;
}

CExpSymbolListCtrl::~CExpSymbolListCtrl()
{
    if (m_hWnd)
        DestroyWindow();
}

void CExpSymbolListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    m_header.AttachToList(*this);
}

void CExpSymbolListCtrl::InitColumns()
{
    InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    InsertColumn(1, "Symbol", LVCFMT_LEFT, 80);
    InsertColumn(2, "From", LVCFMT_LEFT, 80);
    InsertColumn(3, "To", LVCFMT_LEFT, 80);
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

// Both are sent to the parent during a drag: checkMessage asks whether a row may take the drop (0
// means yes), dropMessage reports the drop with the row in wParam.
void CExpSymbolListCtrl::SetMessageIds(UINT dropMessage, UINT checkMessage)
{
    m_dropMessage = dropMessage;
    m_checkMessage = checkMessage;
}

void CExpSymbolListCtrl::SetDirectory(CExportDirectory* directory)
{
    // The control may ask for rows' texts as soon as it learns the new count (to keep its
    // focused row in view): by then no row may be selected or focused any more, and the index
    // must map every row to an entry of the new table, not of the one shown before.
    SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_directory = directory;
    m_sortIndex.clear();
    // With m_sortIndex cleared, Resort refills it for the new directory before SetItemCountEx lets
    // the control ask for rows.
    Resort();
    SetItemCountEx(directory ? directory->GetSymbolCount() : 0, 0);
    // Inverted first because SortByColumn inverts it again for the same column, so the current
    // direction survives; e.g. 1 becomes 0 here and 1 again there.
    m_sortDirection = m_sortDirection ? 0 : 1;
    SortByColumn(m_sortColumn);
    Invalidate(TRUE);
}

void CExpSymbolListCtrl::SortByColumn(int column)
{
    // Selection is remembered by entry index, because row numbers point at other entries once
    // m_sortIndex is reordered.
    std::vector<int> selected;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
        selected.push_back(GetSymbolIndex(row));
    SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (column == m_sortColumn)
        m_sortDirection = m_sortDirection ? 0 : 1;
    m_sortColumn = column;
    Resort();
    for (int index : selected) {
        for (size_t row = 0; row < m_sortIndex.size(); ++row) {
            if (m_sortIndex[row] == index) {
                SetItemState(static_cast<int>(row), LVIS_SELECTED, LVIS_SELECTED);
                break;
            }
        }
    }
    m_header.SetSortColumn(m_sortColumn, m_sortDirection);
    KeepAFocusedRow();
    Invalidate(TRUE);
}

void CExpSymbolListCtrl::Resort()
{
    if (!m_directory)
        return;
    const int n = m_directory->GetSymbolCount();
    m_sortIndex.resize(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        m_sortIndex[r] = r;
    // Column -1 leaves rows in the directory's order. With n of 0, Sort(0, -1) does nothing.
    if (m_sortColumn != -1)
        Sort(0, n - 1);
}

const ExportSymbolInfo& CExpSymbolListCtrl::EntryAt(int element) const
{
    // Checks both the row and the index it maps to, calling ThrowInvalidArgException rather than
    // reading out of range.
    if (!m_directory || element < 0 || static_cast<size_t>(element) >= m_sortIndex.size())
        ThrowInvalidArgException();
    const int index = m_sortIndex[element];
    if (index < 0 || index >= m_directory->GetSymbolCount())
        ThrowInvalidArgException();
    return m_directory->m_symbols[index];
}

int CExpSymbolListCtrl::CompareEntries(const ExportSymbolInfo& entry, const ExportSymbolInfo& pivot) const
{
    switch (m_sortColumn) {
    case 0:
        // Names and symbols compare without regard to case; dates by their difference.
        return _stricmp(entry.name, pivot.name);
    case 1:
        return _stricmp(entry.symbol, pivot.symbol);
    case 2:
        // The difference of OLE dates is truncated to whole days: entries 0.4 of a day apart give
        // 0 and count as equal.
        return static_cast<int>(entry.firstDate - pivot.firstDate);
    case 3:
        return static_cast<int>(entry.lastDate - pivot.lastDate);
    default:
        return 0;
    }
}

// Quicksort of m_sortIndex[low..high] around the middle entry; direction 1 sorts ascending, 0
// descending. It recurses into the left part and loops on the right part, so only left parts add
// recursion depth.
void CExpSymbolListCtrl::Sort(int low, int high)
{
    while (low <= high) {
        // Copied by value: the swaps below change which entry EntryAt returns for the middle row.
        const ExportSymbolInfo pivot = EntryAt((low + high) / 2);
        int i = low;
        int j = high;
        while (i <= j) {
            if (m_sortDirection) {
                // The i < high and j > low bounds keep both scans inside the range even after the
                // pivot's slot has been swapped away.
                while (i < high && CompareEntries(EntryAt(i), pivot) < 0)
                    ++i;
                while (j > low && CompareEntries(EntryAt(j), pivot) > 0)
                    --j;
            } else {
                while (i < high && CompareEntries(EntryAt(i), pivot) > 0)
                    ++i;
                while (j > low && CompareEntries(EntryAt(j), pivot) < 0)
                    --j;
            }
            if (i <= j) {
                std::swap(m_sortIndex[i], m_sortIndex[j]);
                ++i;
                --j;
            }
        }
        if (low < j)
            Sort(low, j);
        // A right part of at most one row needs no pass; otherwise it becomes the next loop pass.
        if (i >= high)
            break;
        low = i;
    }
}

// Row to entry index, or -1 for a row outside the index.
int CExpSymbolListCtrl::GetSymbolIndex(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_sortIndex.size())
        return -1;
    return m_sortIndex[row];
}

// Selects every row whose symbol equals the text or whose name contains it, both without regard to
// case; e.g. "ab" selects symbol "AB" and name "Cabot". Scrolls only when exactly one row matched.
void CExpSymbolListCtrl::SelectMatching(const std::string& text)
{
    if (text.empty())
        return;
    const std::string wanted = Lower(text.c_str());
    SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (size_t row = 0; row < m_sortIndex.size(); ++row) {
        const ExportSymbolInfo& entry = EntryAt(static_cast<int>(row));
        if (_stricmp(entry.symbol, wanted.c_str()) == 0 || Lower(entry.name).find(wanted) != std::string::npos)
            SetItemState(static_cast<int>(row), LVIS_SELECTED, LVIS_SELECTED);
    }
    if (GetSelectedCount() == 1)
        EnsureVisible(GetNextItem(-1, LVNI_SELECTED), FALSE);
}

// Compares the name or symbol, by sort column, with the typed prefix and flips the sign when
// descending, so a negative result means the entry comes before the typed text in display order.
// Date columns give 0, which stops the search at once.
int CExpSymbolListCtrl::TypeAheadCompare(const ExportSymbolInfo* entry) const
{
    int result = 0;
    if (m_sortColumn == 0)
        result = _strnicmp(entry->name, m_typedText, static_cast<size_t>(m_typedLength));
    else if (m_sortColumn == 1)
        result = _strnicmp(entry->symbol, m_typedText, static_cast<size_t>(m_typedLength));
    return m_sortDirection ? result : -result;
}

void CExpSymbolListCtrl::OnColumnClick(NMHDR* header, LRESULT* result)
{
    const NMLISTVIEW* view = reinterpret_cast<const NMLISTVIEW*>(header);
    if (view->iSubItem >= 0)
        SortByColumn(view->iSubItem);
    *result = 0;
}

void CExpSymbolListCtrl::OnGetDispInfo(NMHDR* header, LRESULT* result)
{
    NMLVDISPINFOA* info = reinterpret_cast<NMLVDISPINFOA*>(header);
    const ExportSymbolInfo& entry = EntryAt(info->item.iItem);
    switch (info->item.iSubItem) {
    case 0:
        info->item.pszText = const_cast<char*>(entry.name);
        break;
    case 1:
        info->item.pszText = const_cast<char*>(entry.symbol);
        break;
    case 2:
    case 3: {
        const double date = info->item.iSubItem == 2 ? entry.firstDate : entry.lastDate;
        m_displayBuffer[0] = 0;
        if (date != 0.0) {
            SYSTEMTIME time = {};
            VariantTimeToSystemTime(date, &time);
            std::snprintf(m_displayBuffer, sizeof(m_displayBuffer), "%02ld/%02ld/%04ld",
                          static_cast<long>(time.wDay), static_cast<long>(time.wMonth), static_cast<long>(time.wYear));
        }
        info->item.pszText = m_displayBuffer;
        break;
    }
    default:
        break;
    }
    *result = 0;
}

LRESULT CExpSymbolListCtrl::OnChar(WPARAM character, LPARAM)
{
    // Enter, Tab, '#', '+', '-', Ctrl combinations and an unsorted list go to the control's own
    // handling instead of type-ahead.
    if (character == 13 || character == 9 || character == '#' || character == '+' || character == '-' ||
        m_sortColumn == -1 || (GetKeyState(VK_CONTROL) & 0x8000))
        return Default();
    // A pause starts a new search, also after a burst that reached the length limit.
    const DWORD now = GetTickCount();
    // Unsigned subtraction still gives the elapsed time when the tick count wraps.
    if (now - m_typedTime > kTypingPauseMs) {
        std::memset(m_typedText, 0, sizeof(m_typedText));
        m_typedPosition = 0;
        m_typedLength = 0;
    }
    m_typedTime = now;
    if (m_typedLength >= kTypedTextLimit)
        return Default();
    m_typedText[m_typedLength++] = static_cast<char>(character);
    m_typedText[m_typedLength] = 0;

    const int rows = GetItemCount();
    // Moves forward from the last match only, e.g. typing "b" then "r" goes from the first B row
    // on to the first BR row.
    while (m_typedPosition < rows && GetSymbolIndex(m_typedPosition) >= 0 &&
           TypeAheadCompare(&EntryAt(m_typedPosition)) < 0)
        ++m_typedPosition;
    if (m_typedPosition < rows) {
        SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        SetItemState(m_typedPosition, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EnsureVisible(m_typedPosition, FALSE);
    } else {
        // The search went past the last row: none is selected, and the focus stays where it was.
        SetItemState(-1, 0, LVIS_SELECTED);
    }
    KeepAFocusedRow();
    return 0;
}

void CExpSymbolListCtrl::KeepAFocusedRow()
{
    // Gives a focused list with rows but no focused row one: the first selected row, else the top
    // visible row.
    if (::GetFocus() != m_hWnd || GetItemCount() == 0 || GetNextItem(-1, LVNI_FOCUSED) >= 0)
        return;
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    SetItemState(selected >= 0 ? selected : GetTopIndex(), LVIS_FOCUSED, LVIS_FOCUSED);
}

void CExpSymbolListCtrl::OnSetFocus(HWND)
{
    Default();
    KeepAFocusedRow();
    // Without rows the list itself carries the focus mark (OnCustomDraw).
    if (GetItemCount() == 0)
        Invalidate(TRUE);
}

void CExpSymbolListCtrl::OnKillFocus(HWND)
{
    Default();
    if (GetItemCount() == 0)
        Invalidate(TRUE);
}

void CExpSymbolListCtrl::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    const NMLVCUSTOMDRAW* draw = reinterpret_cast<const NMLVCUSTOMDRAW*>(header);
    *result = CDRF_DODEFAULT;
    // The control marks only a focused row; an empty list with the focus is framed by the mark
    // once the control has drawn it. Any other paint is the control's alone.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        // Post-paint is requested only for an empty, focused list whose focus cues the UI state
        // does not hide.
        if (GetItemCount() == 0 && ::GetFocus() == m_hWnd && !(SendMessage(WM_QUERYUISTATE) & UISF_HIDEFOCUS))
            *result = CDRF_NOTIFYPOSTPAINT;
        return;
    }
    if (draw->nmcd.dwDrawStage != CDDS_POSTPAINT)
        return;
    RECT room;
    GetClientRect(&room);
    RECT titles = {0, 0, 0, 0};
    if (HWND header = GetHeaderCtrl())
        ::GetWindowRect(header, &titles);
    // The frame starts below the header, by its window height, and sits one pixel inside the
    // client edges.
    room.top += titles.bottom - titles.top;
    InflateRect(&room, -1, -1);
    if (room.top < room.bottom && room.left < room.right)
        DrawFocusRect(draw->nmcd.hdc, &room);
}

// Uses the module's drag cursor when a drop is allowed; if it cannot be loaded, or the drop is
// refused, the system arrow or no-entry cursor is used.
void CExpSymbolListCtrl::SetDragCursor(bool allowed) const
{
    HCURSOR cursor = nullptr;
    if (allowed)
        cursor = LoadCursorA(winlib::ResourceInstance(), MAKEINTRESOURCEA(IDC_SYMBOL_DRAG_CURSOR));
    if (!cursor)
        cursor = LoadCursorA(nullptr, allowed ? IDC_ARROW : IDC_NO);
    ::SetCursor(cursor);
}

CListCtrl* CExpSymbolListCtrl::ListUnder(POINT screenPoint) const
{
    // Null unless the window under the point maps to a CListCtrl object.
    return dynamic_cast<CListCtrl*>(CWnd::FromHandle(WindowFromPoint(screenPoint)));
}

void CExpSymbolListCtrl::OnBeginDrag(NMHDR*, LRESULT* result)
{
    m_dragging = 1;
    m_hoverRow = -1;
    m_hoverList = nullptr;
    // Capture keeps move and button-up messages coming here while the cursor is over other
    // windows.
    SetCapture(m_hWnd);
    SetDragCursor(true);
    *result = 0;
}

void CExpSymbolListCtrl::OnMouseMove(UINT, POINT point)
{
    if (m_dragging) {
        POINT screen = point;
        ClientToScreen(&screen);
        CListCtrl* target = ListUnder(screen);
        if (!target) {
            SetDragCursor(false);
        } else if (target != this) {
            POINT local = screen;
            target->ScreenToClient(&local);
            LVHITTESTINFO hit = {};
            // Only the vertical position counts: testing at x 0 finds the row even where the
            // cursor is right of the columns.
            hit.pt.x = 0;
            hit.pt.y = local.y;
            const int row = target->HitTest(&hit);
            // Work is done only when the hovered row changes; the parent is asked afresh for each
            // row, and no row reaches it as -1 cast to WPARAM.
            if (row != m_hoverRow) {
                bool changed = false;
                if (m_hoverRow >= 0) {
                    target->SetItemState(m_hoverRow, 0, LVIS_DROPHILITED);
                    changed = true;
                }
                m_hoverList = target;
                if (::SendMessageA(GetParent(), m_checkMessage, static_cast<WPARAM>(row), 0) == 0) {
                    if (row >= 0) {
                        target->SetItemState(row, LVIS_DROPHILITED, LVIS_DROPHILITED);
                        changed = true;
                    }
                    SetDragCursor(true);
                } else {
                    SetDragCursor(false);
                }
                if (changed) {
                    // Redraws the whole target so the cleared and the new highlight show together.
                    target->RedrawItems(0, target->GetItemCount() - 1);
                    target->UpdateWindow();
                }
                m_hoverRow = row;
            }
        }
    }
    Default();
}

void CExpSymbolListCtrl::OnLButtonDown(UINT, POINT)
{
    Default();
}

void CExpSymbolListCtrl::OnRButtonDown(UINT, POINT)
{
    // A right click cancels the drag without a drop.
    if (m_dragging)
        EndDrag();
    Default();
}

void CExpSymbolListCtrl::EndDrag()
{
    ReleaseCapture();
    // A row left drawn as the drop target would stay so after the drag: the owner does not take
    // a row in that state for a new selection.
    if (m_hoverList && m_hoverRow >= 0) {
        m_hoverList->SetItemState(m_hoverRow, 0, LVIS_DROPHILITED);
        m_hoverList->RedrawItems(m_hoverRow, m_hoverRow);
    }
    m_hoverList = nullptr;
    m_hoverRow = -1;
    m_dragging = 0;
}

void CExpSymbolListCtrl::OnLButtonUp(UINT, POINT point)
{
    if (m_dragging) {
        POINT screen = point;
        ClientToScreen(&screen);
        CListCtrl* target = ListUnder(screen);
        if (target && target != this) {
            target->SetItemState(m_hoverRow, 0, LVIS_DROPHILITED);
            // The parent is asked again on release; the drop is posted rather than sent, so it is
            // handled after EndDrag below has released capture.
            if (m_hoverRow >= 0 &&
                ::SendMessageA(GetParent(), m_checkMessage, static_cast<WPARAM>(m_hoverRow), 0) == 0)
                ::PostMessageA(GetParent(), m_dropMessage, static_cast<WPARAM>(m_hoverRow), 0);
            RedrawItems(0, GetItemCount() - 1);
            UpdateWindow();
        }
        EndDrag();
    }
    Default();
}
