/*
 * Marking a sort column sets the owner-draw flag on that item and repaints the header. DrawItem
 * then paints each such item on the device context it is handed, and leaves that context in its
 * former state.
 */
#include "NVXZenbar/ui/HeaderCtrlEx.h"

#include "winlib/DC.h"
#include "winlib/ListCtrl.h"

void CHeaderCtrlEx::AttachToList(CListCtrl& list)
{
    if (!list.m_hWnd || m_hWnd)
        return;
    HWND header = list.GetHeaderCtrl();
    if (header && ::IsWindow(header))
        SubclassWindow(header);
}

int CHeaderCtrlEx::SetSortColumn(int column, int direction)
{
    int previous = m_sortColumn;
    m_sortDirection = direction;
    m_sortColumn = column;
    HDITEMA item = {};
    item.mask = HDI_FORMAT;
    // A column index the header lacks, -1 included, only stores the mark and repaints.
    if (GetItem(column, &item)) {
        item.fmt |= HDF_OWNERDRAW;
        SetItem(column, &item);
    }
    Invalidate(TRUE);
    return previous;
}

void CHeaderCtrlEx::DrawItem(DRAWITEMSTRUCT* drawItem)
{
    CDC dc;
    dc.Attach(drawItem->hDC);
    // Restored at the end, so the clip region and pens chosen here never reach the header's later
    // painting.
    const int saved = dc.SaveDC();

    RECT r = drawItem->rcItem;
    HRGN clip = CreateRectRgnIndirect(&r);
    dc.SelectClipRgn(clip);
    DeleteObject(clip);
    dc.FillSolidRect(r, GetSysColor(COLOR_BTNFACE));

    // Twice the width of a space: with a 4-pixel space o is 8, so the title keeps 8 pixels on the
    // left and, on the sort column, 32 on the right for the triangle.
    const int o = 2 * dc.GetTextExtent(" ", 1).cx;   // the margin unit

    char text[256] = "";
    HDITEMA item = {};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = text;
    item.cchTextMax = 255;
    GetItem(static_cast<int>(drawItem->itemID), &item);

    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (item.fmt & HDF_CENTER)
        format |= DT_CENTER;
    else if (item.fmt & HDF_RIGHT)
        format |= DT_RIGHT;
    else
        format |= DT_LEFT;

    // A pressed item moves its title, not its triangle.
    if (drawItem->itemState == ODS_SELECTED) {
        r.top += 2;
        r.left += 1;
        r.right += 1;
    }
    const bool sortColumn = static_cast<int>(drawItem->itemID) == m_sortColumn;
    r.left += o;
    r.right -= sortColumn ? 4 * o : o;
    // A column too narrow for its margins gets no title.
    if (r.left < r.right)
        dc.DrawText(text, -1, &r, format);

    if (sortColumn) {
        const RECT& q = drawItem->rcItem;
        const int x = q.right;
        const int y = q.bottom;
        CPen light(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ previousPen = dc.SelectObject(light);
        // The light pen draws the right-hand edge (and the base of the upward triangle), the
        // shadow pen the left-hand edge (and the top of the downward one), which gives the raised
        // look.
        if (m_sortDirection) {
            dc.MoveTo(x - 2 * o, o - 1);
            dc.LineTo(x - 3 * o / 2, y - o);
            dc.LineTo(x - 5 * o / 2 - 2, y - o);
            dc.MoveTo(x - 5 * o / 2 - 1, y - o - 1);
            dc.SelectObject(shadow);
            dc.LineTo(x - 2 * o, o - 2);
        } else {
            dc.MoveTo(x - 3 * o / 2, o - 1);
            dc.LineTo(x - 2 * o - 1, y - o + 1);
            dc.MoveTo(x - 2 * o - 1, y - o);
            dc.SelectObject(shadow);
            dc.LineTo(x - 5 * o / 2 - 1, o - 1);
            dc.LineTo(x - 3 * o / 2, o - 1);
        }
        // The former pen goes back before the two pens go out of scope.
        dc.SelectObject(previousPen);
    }

    dc.RestoreDC(saved);
    dc.Detach();
}
