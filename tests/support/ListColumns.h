// What a report list's columns show of their titles and texts, measured in the list's font.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace listcolumns {

inline int TextWidth(HWND list, const std::string& text)
{
    return (int)SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, (LPARAM)text.c_str());
}

// The header's margin unit: a title is whole with one unit before it and four after it, where
// the sort arrow goes.
inline int MarginUnit(HWND list)
{
    return 2 * TextWidth(list, " ");
}

inline int ColumnWidth(HWND list, int column)
{
    return (int)SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0);
}

// The titles of the columns too narrow to show them whole beside the sort arrow.
inline std::vector<std::string> CutTitles(HWND list)
{
    std::vector<std::string> cut;
    HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
    const int columns = (int)SendMessageA(header, HDM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < columns; ++i)
    {
        char title[64] = "";
        HDITEMA item = {};
        item.mask = HDI_TEXT;
        item.pszText = title;
        item.cchTextMax = sizeof title;
        SendMessageA(header, HDM_GETITEMA, i, (LPARAM)&item);
        if (ColumnWidth(list, i) < TextWidth(list, title) + 5 * MarginUnit(list))
            cut.push_back(title);
    }
    return cut;
}

// The columns' widths together, and whether the list scrolls sideways.
inline int ColumnsWidth(HWND list)
{
    HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
    const int columns = (int)SendMessageA(header, HDM_GETITEMCOUNT, 0, 0);
    int sum = 0;
    for (int i = 0; i < columns; ++i)
        sum += ColumnWidth(list, i);
    return sum;
}

inline int ClientWidth(HWND list)
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(list, &client);
    return client.right;
}

inline bool ScrollsSideways(HWND list)
{
    return (GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL) != 0;
}

}  // namespace listcolumns
