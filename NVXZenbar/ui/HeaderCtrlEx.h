// The column header of the report lists: the sort column's item is drawn by the control
// itself, with its title and a small raised triangle at the right that points up for a
// non-zero direction and down for 0.
#pragma once

#include "winlib/HeaderCtrl.h"

class CListCtrl;

class CHeaderCtrlEx : public CHeaderCtrl
{
public:
    // Marks `column` (-1: none) and redraws; returns the previous sort column. A column once
    // marked stays owner-drawn, and is drawn as a plain title when no longer the sort column.
    int SetSortColumn(int column, int direction);
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortDirection() const { return m_sortDirection; }

    // Takes over the header of a report list once the list has its window; does nothing
    // when the list has none yet or the header is already taken over.
    void AttachToList(CListCtrl& list);

    void DrawItem(DRAWITEMSTRUCT* drawItem) override;

    int m_sortColumn = -1;      // the owning list sets -1 at its construction
    int m_sortDirection = 0;    // read only for the sort column
};
