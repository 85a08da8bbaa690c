// The symbol list of the shown export directory: a report list in owner-data mode. It holds
// no rows of its own; its sort index maps each row to an entry of the directory's symbol
// table. It sorts by name, symbol, first or last date, selects symbols matching a text,
// jumps to a symbol as its first letters are typed, and drags the selected symbols onto a
// row of another list (the directory list), asking and telling its parent window through
// two registered messages.
#pragma once

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/ui/HeaderCtrlEx.h"
#include "NVXZenbar/resource.h"
#include "winlib/ListCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

class CExportDirectory;

class CExpSymbolListCtrl : public CListCtrl
{
public:
    CExpSymbolListCtrl();
    // The list window goes first, so its header object is released by the header's own end.
    ~CExpSymbolListCtrl() override;

    void PreSubclassWindow() override;
    // "Name", "Symbol", "From", "To"; grid lines and full-row selection.
    void InitColumns();
    // Shows the directory (kept alive by the caller while shown) sorted as before, nothing selected.
    void SetDirectory(CExportDirectory* directory);
    // Sorts by the column, the same column again inverts the direction; selected symbols stay selected.
    void SortByColumn(int column);
    // Rebuilds the sort index for the shown directory.
    void Resort();
    // Sorts the index between two rows (inclusive).
    void Sort(int low, int high);
    // The symbol-table index shown in the row; -1 for a row outside the index.
    int GetSymbolIndex(int row) const;
    // Selects the symbols whose symbol equals the text or whose name contains it (any case).
    void SelectMatching(const std::string& text);
    // The typed text against the entry by the sort column; negated for a descending sort.
    int TypeAheadCompare(const ExportSymbolInfo* entry) const;
    // Ids of "NvxZenbar_DRAG_MSG" and "NvxZenbar_Checked_Linked_MSG", registered by the parent.
    void SetMessageIds(UINT dropMessage, UINT checkMessage);

    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnGetDispInfo(NMHDR* header, LRESULT* result);
    LRESULT OnChar(WPARAM character, LPARAM flags);
    void OnBeginDrag(NMHDR* header, LRESULT* result);
    void OnMouseMove(UINT flags, POINT point);
    void OnLButtonDown(UINT flags, POINT point);
    void OnRButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnSetFocus(HWND oldFocus);
    void OnKillFocus(HWND newFocus);
    void OnCustomDraw(NMHDR* header, LRESULT* result);

    int32_t m_sortColumn = -1;              // -1: rows in symbol-table order
    int32_t m_sortDirection = 1;            // non-zero ascending
    CExportDirectory* m_directory = nullptr;   // not owned
    std::vector<int32_t> m_sortIndex;       // row -> symbol-table index
    char m_displayBuffer[260];
    UINT m_dropMessage = 0;
    UINT m_checkMessage = 0;
    char m_typedText[52];
    int32_t m_typedPosition = 0;
    int32_t m_typedLength = 0;
    DWORD m_typedTime = 0;
    int32_t m_dragging = 0;
    int32_t m_hoverRow = -1;
    CListCtrl* m_hoverList = nullptr;       // the list m_hoverRow belongs to, while dragging
    CHeaderCtrlEx m_header;

    WL_DECLARE_MESSAGE_MAP()

private:
    const ExportSymbolInfo& EntryAt(int element) const;
    int CompareEntries(const ExportSymbolInfo& entry, const ExportSymbolInfo& pivot) const;
    CListCtrl* ListUnder(POINT screenPoint) const;
    void SetDragCursor(bool allowed) const;
    // Ends the drag however it ends: the capture released, and no row left as the drop target.
    void EndDrag();
    // While the list has the keyboard focus, one row carries the focused state, so that the
    // mark shows where the keys go: the first selected row, else the first one in view.
    void KeepAFocusedRow();
};
