// The report list of export directories: folder, format, number of symbols and linked
// catalog per row. A row's item data is the directory's index in the table it was filled
// from, whatever order the rows are sorted in. A click on a column header sorts by it.
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/ui/HeaderCtrlEx.h"
#include "winlib/ListCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

class CExpDirListCtrl : public CListCtrl
{
public:
    CExpDirListCtrl();
    // The list window goes first, so its header object is released by the header's own end.
    ~CExpDirListCtrl() override;

    void PreSubclassWindow() override;
    // "Directory", "Format", "No. Symbols", "linked catalog"; grid lines and full-row selection.
    void InitColumns();
    // Sizes the columns to the list's room (FitColumnWidths): the other columns as wide as
    // their titles and entries need, the directory column the rest; where the room is short,
    // the folders are the last entries to be cut. The list does so itself while the columns are
    // as it last sized them: when it is filled, resized, or shows or hides its check boxes.
    void FitColumns();
    // The check boxes of the active list's directories, shown or hidden.
    void ShowCheckBoxes(bool show);
    // The widths stored with the window layout; from then on the list no longer sizes the
    // columns itself, and only the directory column follows the list's width.
    void RestoreColumnWidths(const std::vector<int>& widths);
    // Shows the table's directories, only those of `formatFilter` unless it is -1, and sorts
    // them again by the current column in the current direction.
    void Fill(const std::vector<NVXZenbaroutInfo>& table, int formatFilter);
    // Counts every row's symbols again from its master and refreshes its catalog name.
    // A row whose index lies outside the table raises CInvalidArgException.
    void Recount(const std::vector<NVXZenbaroutInfo>& table);
    BOOL ContainsDir(int tableIndex) const;
    // Selects (only) the first row of that directory, without focus or scrolling.
    BOOL SelectDir(int tableIndex);
    // Sorts by the column; the same column again inverts the direction.
    void SortByColumn(int column);
    // The comparison of two rows by their row numbers before the sort.
    int CompareItems(int row1, int row2) const;

    int32_t m_sortColumn = 0;       // persisted by the main dialog
    int32_t m_sortDirection = 0;    // a flag: numbers ascend and texts descend when non-zero
    const std::vector<NVXZenbaroutInfo>* m_table = nullptr;   // as last filled; not owned
    int32_t m_nextColumn = 0;
    CHeaderCtrlEx m_header;

    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnSize(UINT type, int cx, int cy);

    WL_DECLARE_MESSAGE_MAP()

private:
    // The width the columns share: the client width less a vertical scroll bar's, whether or
    // not one is shown, so that rows coming and going do not move the columns.
    int ColumnRoom() const;
    // Each column's title with the sort arrow beside it.
    std::vector<int> TitleWidths() const;
    // Whether the columns still have the widths the last FitColumns gave them.
    bool ColumnsAsFitted() const;
    std::vector<int> m_fittedWidths;    // empty once the layout or the user set widths
    int m_nColumnRoom = -1;             // the room at the last resize
    static int CALLBACK CompareCallback(LPARAM row1, LPARAM row2, LPARAM list);
    std::vector<std::string> m_sortTexts;   // the sort column's texts by row number, during a sort
};

// The number of symbols in a directory's master (0 when it is missing or unreadable).
int CountDirectorySymbols(const NVXZenbaroutInfo& record);

// Widths for columns that need `least` (the title beside the sort arrow) and want `wanted` (their
// widest entry) in `room` pixels: every column but the first gets what it wants and the first
// takes the rest. Where the room is short, the other columns give up their entries' room in
// proportion before the first column's entries are cut, and those before any title is cut.
std::vector<int> FitColumnWidths(const std::vector<int>& least, const std::vector<int>& wanted, int room);
