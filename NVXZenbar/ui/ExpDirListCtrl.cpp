#include "NVXZenbar/ui/ExpDirListCtrl.h"

#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "winlib/Exceptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

WL_BEGIN_MESSAGE_MAP(CExpDirListCtrl, CListCtrl)
    WL_ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
WL_END_MESSAGE_MAP()

namespace {
std::string UpperTrimmed(const std::string& text)
{
    std::string s = text;
    if (!s.empty())
        CharUpperBuffA(&s[0], static_cast<DWORD>(s.size()));
    const char* blanks = " \t\r\n\v\f";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

bool CountsAsNumber(const std::string& text, double value)
{
    return value != 0.0 || (!text.empty() && text[0] == '0');
}

int Sign(int value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}
}

int CountDirectorySymbols(const NVXZenbaroutInfo& record)
{
    CExportDirectory directory;
    directory.Init(FORMAT_ASCII_COMMA);
    directory.Open(record.path, record.format, record.interval);
    return directory.GetSymbolCount();
}

CExpDirListCtrl::CExpDirListCtrl()
{
    m_header.m_sortColumn = -1;
}

CExpDirListCtrl::~CExpDirListCtrl()
{
    if (m_hWnd)
        DestroyWindow();
}

void CExpDirListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    m_header.AttachToList(*this);
}

void CExpDirListCtrl::InitColumns()
{
    // Each column is wide enough for its title with the header's sort arrow beside it and,
    // where the list has the room, for a typical entry; together they fit the list's width at
    // its first size, so that no column needs a horizontal scroll. Widths the user set are
    // restored over these by the owner.
    static const struct { const char* title; const char* typical; } columns[] = {
        {"Directory", "C:\\Prices\\MetaStock\\"},
        {"Format", "Ascii: Comma Delimited"},
        {"No. Symbols", "10000"},
        {"linked catalog", "Equities/Europe/Blue chips Germany"}};
    const int count = static_cast<int>(sizeof columns / sizeof columns[0]);
    const std::vector<int> widths = FitColumnWidths(*this, [&](int i) { return columns[i].title; },
                                                    [&](int i) { return columns[i].typical; }, count);
    for (int i = 0; i < count; ++i)
        InsertColumn(m_nextColumn++, columns[i].title, LVCFMT_LEFT, widths[i]);
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

std::vector<int> FitColumnWidths(const CListCtrl& list, const std::function<const char*(int)>& title,
                                 const std::function<const char*(int)>& typical, int count)
{
    auto textWidth = [&list](const char* text) {
        return static_cast<int>(::SendMessageA(list.m_hWnd, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text)));
    };
    // The header's margin unit (CHeaderCtrlEx): one before the title, four after it in the
    // sort column, where the arrow is drawn.
    const int unit = 2 * textWidth(" ");
    const int cellMargin = 2 * unit + 2;
    std::vector<int> least(count), wanted(count);
    int leastSum = 0, wantedSum = 0;
    for (int i = 0; i < count; ++i)
    {
        least[i] = textWidth(title(i)) + 5 * unit;
        wanted[i] = std::max(least[i], textWidth(typical(i)) + cellMargin);
        leastSum += least[i];
        wantedSum += wanted[i];
    }
    RECT client = {0, 0, 0, 0};
    ::GetClientRect(list.m_hWnd, &client);
    // Rows enough for a vertical scroll bar take its width.
    const int room = client.right - client.left - ::GetSystemMetrics(SM_CXVSCROLL);
    std::vector<int> widths = wanted;
    if (wantedSum < room)
    {
        // The rest goes to the first and last columns, whose texts (folders, catalog paths)
        // vary most in length.
        const int rest = room - wantedSum;
        widths.front() += rest / 2;
        widths.back() += rest - rest / 2;
    }
    else if (leastSum < room)
    {
        // Each column gives up its room for the typical entry in proportion; no title is cut.
        const int give = wantedSum - room;
        int given = 0;
        for (int i = 0; i < count; ++i)
        {
            const int share = (wanted[i] - least[i]) * give / (wantedSum - leastSum);
            widths[i] -= share;
            given += share;
        }
        widths.front() -= give - given;
    }
    else
    {
        widths = least;
    }
    return widths;
}

void CExpDirListCtrl::Fill(const std::vector<NVXZenbaroutInfo>& table, int formatFilter)
{
    m_table = &table;
    DeleteAllItems();
    for (size_t i = 0; i < table.size(); ++i) {
        const NVXZenbaroutInfo record = table[i];
        if (formatFilter != -1 && record.format != formatFilter)
            continue;
        int row = InsertItem(static_cast<int>(i), record.path);
        if (row < 0)
            continue;
        SetItemText(row, 1, GetFormatName(record.format));
        int count = formatFilter == -1 && record.symbolCount > 0 ? record.symbolCount : CountDirectorySymbols(record);
        SetItemText(row, 2, std::to_string(count).c_str());
        SetItemText(row, 3, record.catalogName);
        SetItemData(row, static_cast<DWORD_PTR>(i));
    }
    m_sortDirection = m_sortDirection ? 0 : 1;
    SortByColumn(m_sortColumn);
}

void CExpDirListCtrl::Recount(const std::vector<NVXZenbaroutInfo>& table)
{
    const int rows = GetItemCount();
    for (int row = 0; row < rows; ++row) {
        DWORD_PTR index = GetItemData(row);
        if (index >= table.size())
            ThrowInvalidArgException();
        const NVXZenbaroutInfo& record = table[index];
        SetItemText(row, 2, std::to_string(CountDirectorySymbols(record)).c_str());
        SetItemText(row, 3, record.catalogName);
    }
}

BOOL CExpDirListCtrl::ContainsDir(int tableIndex) const
{
    const int rows = GetItemCount();
    for (int row = 0; row < rows; ++row)
        if (GetItemData(row) == static_cast<DWORD_PTR>(tableIndex))
            return TRUE;
    return FALSE;
}

BOOL CExpDirListCtrl::SelectDir(int tableIndex)
{
    SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    const int rows = GetItemCount();
    for (int row = 0; row < rows; ++row) {
        if (GetItemData(row) == static_cast<DWORD_PTR>(tableIndex)) {
            SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
            return TRUE;
        }
    }
    return FALSE;
}

void CExpDirListCtrl::SortByColumn(int column)
{
    const int rows = GetItemCount();
    std::vector<DWORD_PTR> data(static_cast<size_t>(rows));
    // The texts are taken before the sort: the control moves rows while it sorts.
    m_sortTexts.assign(static_cast<size_t>(rows), std::string());
    for (int row = 0; row < rows; ++row) {
        data[row] = GetItemData(row);
        SetItemData(row, static_cast<DWORD_PTR>(row));
        m_sortTexts[row] = UpperTrimmed(GetItemText(row, column));
    }
    if (column == m_sortColumn)
        m_sortDirection = m_sortDirection ? 0 : 1;
    m_sortColumn = column;
    SortItems(&CExpDirListCtrl::CompareCallback, reinterpret_cast<DWORD_PTR>(this));
    for (int row = 0; row < rows; ++row) {
        DWORD_PTR before = GetItemData(row);
        if (before < data.size())
            SetItemData(row, data[before]);
    }
    m_sortTexts.clear();
    m_header.SetSortColumn(m_sortColumn, m_sortDirection);
}

int CALLBACK CExpDirListCtrl::CompareCallback(LPARAM row1, LPARAM row2, LPARAM list)
{
    return reinterpret_cast<const CExpDirListCtrl*>(list)->CompareItems(static_cast<int>(row1), static_cast<int>(row2));
}

int CExpDirListCtrl::CompareItems(int row1, int row2) const
{
    std::string a, b;
    if (row1 >= 0 && static_cast<size_t>(row1) < m_sortTexts.size() && row2 >= 0 &&
        static_cast<size_t>(row2) < m_sortTexts.size()) {
        a = m_sortTexts[row1];
        b = m_sortTexts[row2];
    } else {
        a = UpperTrimmed(GetItemText(row1, m_sortColumn));
        b = UpperTrimmed(GetItemText(row2, m_sortColumn));
    }
    bool numeric = false;
    double x = 0, y = 0;
    if (!a.empty() && !b.empty()) {
        x = std::atof(a.c_str());
        y = std::atof(b.c_str());
        numeric = CountsAsNumber(a, x) || CountsAsNumber(b, y);
    }
    // Row 1 follows row 2 for a positive result. A number comparison answers only "follows"
    // (1) or 0, never a negative value: the control's sort keeps a pair in place on 0.
    if (m_sortDirection) {
        if (numeric)
            return x >= y ? 1 : 0;
        return Sign(std::strcmp(b.c_str(), a.c_str()));
    }
    if (numeric)
        return y > x ? 1 : 0;
    return Sign(std::strcmp(a.c_str(), b.c_str()));
}

void CExpDirListCtrl::OnColumnClick(NMHDR* header, LRESULT* result)
{
    const NMLISTVIEW* view = reinterpret_cast<const NMLISTVIEW*>(header);
    if (view->iSubItem >= 0)
        SortByColumn(view->iSubItem);
    *result = 0;
}
