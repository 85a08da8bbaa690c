// What a report list's columns show of their titles and texts, measured in the list's font, and
// the room they need to show them whole.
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

// The titles the list's header shows, column by column.
inline std::vector<std::string> ColumnTitles(HWND list)
{
    std::vector<std::string> titles;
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
        titles.push_back(title);
    }
    return titles;
}

// The room a column needs for its title whole beside the sort arrow.
inline int TitleNeed(HWND list, const std::string& title)
{
    return TextWidth(list, title) + 5 * MarginUnit(list);
}

// The titles of the columns too narrow to show them whole beside the sort arrow.
inline std::vector<std::string> CutTitles(HWND list)
{
    std::vector<std::string> cut;
    const std::vector<std::string> titles = ColumnTitles(list);
    for (size_t i = 0; i < titles.size(); ++i)
        if (ColumnWidth(list, (int)i) < TitleNeed(list, titles[i]))
            cut.push_back(titles[i]);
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

// The room each column needs to show its cell texts whole: the widest text with a margin unit
// on either side, after what the list draws before the text in the first column (a check box).
inline std::vector<int> EntryNeeds(HWND list)
{
    const int unit = MarginUnit(list);
    const int rows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
    const int columns = (int)SendMessageA(header, HDM_GETITEMCOUNT, 0, 0);
    int before = 0;
    if (rows > 0)
    {
        RECT row = {}, label = {};
        row.left = LVIR_BOUNDS;
        label.left = LVIR_LABEL;
        SendMessageA(list, LVM_GETITEMRECT, 0, (LPARAM)&row);
        SendMessageA(list, LVM_GETITEMRECT, 0, (LPARAM)&label);
        before = label.left - row.left;
    }
    std::vector<int> needs(columns > 0 ? columns : 0, 0);
    for (int column = 0; column < columns; ++column)
        for (int r = 0; r < rows; ++r)
        {
            char text[300] = "";
            LVITEMA item = {};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, r, (LPARAM)&item);
            const int need = (column == 0 ? before : 0) + TextWidth(list, text) + 2 * unit;
            if (need > needs[column])
                needs[column] = need;
        }
    return needs;
}

// The room each column needs for its title whole beside the sort arrow.
inline std::vector<int> TitleNeeds(HWND list)
{
    std::vector<int> needs;
    for (const std::string& title : ColumnTitles(list))
        needs.push_back(TitleNeed(list, title));
    return needs;
}

// The columns after the first that keep room beyond their titles while texts of the first
// column are cut: empty when the first column shows its texts whole or no other column does.
inline std::vector<int> ColumnsKeptWhileTheFirstIsCut(HWND list)
{
    const std::vector<int> entries = EntryNeeds(list), titles = TitleNeeds(list);
    std::vector<int> kept;
    if (entries.empty() || ColumnWidth(list, 0) >= entries[0])
        return kept;
    for (size_t i = 1; i < entries.size() && i < titles.size(); ++i)
        if (ColumnWidth(list, (int)i) > titles[i])
            kept.push_back((int)i);
    return kept;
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
