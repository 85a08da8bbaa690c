#include "NVXZenbar/ui/ExpDirListCtrl.h"

#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "winlib/Exceptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

WL_BEGIN_MESSAGE_MAP(CExpDirListCtrl, CListCtrl)
    WL_ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
    WL_ON_WM_SIZE(OnSize)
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

const char* const kColumnTitles[] = {"Directory", "Format", "No. Symbols", "linked catalog"};

int TextWidth(const CListCtrl& list, const char* text)
{
    return static_cast<int>(::SendMessageA(list.m_hWnd, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text)));
}

// The header's margin unit.
int MarginUnit(const CListCtrl& list)
{
    return 2 * TextWidth(list, " ");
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
    for (const char* title : kColumnTitles)
        InsertColumn(m_nextColumn++, title, LVCFMT_LEFT, 0);
    FitColumns();
    m_nColumnRoom = ColumnRoom();
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

int CExpDirListCtrl::ColumnRoom() const
{
    RECT client = {0, 0, 0, 0};
    ::GetClientRect(m_hWnd, &client);
    const bool scrollBar = (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VSCROLL) != 0;
    return client.right - client.left - (scrollBar ? 0 : ::GetSystemMetrics(SM_CXVSCROLL));
}

std::vector<int> CExpDirListCtrl::TitleWidths() const
{
    // Before InitColumns there are no columns to size.
    const size_t count = std::min(static_cast<size_t>(std::max(m_nextColumn, 0)), std::size(kColumnTitles));
    std::vector<int> least(count);
    const int unit = MarginUnit(*this);
    // The header's margins (CHeaderCtrlEx): one unit before the title, four after it in the
    // sort column, where the arrow is drawn.
    for (size_t i = 0; i < count; ++i)
        least[i] = TextWidth(*this, kColumnTitles[i]) + 5 * unit;
    return least;
}

void CExpDirListCtrl::FitColumns()
{
    const std::vector<int> least = TitleWidths();
    if (least.empty())
        return;
    // A cell's text has a unit of margin on either side; in the first column it follows the
    // check box, when the list shows them.
    const int cellMargin = 2 * MarginUnit(*this) + 2;
    std::vector<int> wanted = least;
    const int rows = GetItemCount();
    int beforeFolder = 0;
    if (rows > 0) {
        RECT row = {0, 0, 0, 0}, label = {0, 0, 0, 0};
        GetItemRect(0, &row, LVIR_BOUNDS);
        GetItemRect(0, &label, LVIR_LABEL);
        beforeFolder = std::max(0, static_cast<int>(label.left - row.left));
    }
    for (size_t i = 0; i < wanted.size(); ++i)
        for (int row = 0; row < rows; ++row) {
            const int text = TextWidth(*this, GetItemText(row, static_cast<int>(i)).c_str());
            wanted[i] = std::max(wanted[i], (i == 0 ? beforeFolder : 0) + text + cellMargin);
        }
    m_fittedWidths = FitColumnWidths(least, wanted, ColumnRoom());
    for (size_t i = 0; i < m_fittedWidths.size(); ++i)
        SetColumnWidth(static_cast<int>(i), m_fittedWidths[i]);
}

bool CExpDirListCtrl::ColumnsAsFitted() const
{
    if (m_fittedWidths.empty())
        return false;
    for (size_t i = 0; i < m_fittedWidths.size(); ++i)
        if (GetColumnWidth(static_cast<int>(i)) != m_fittedWidths[i])
            return false;
    return true;
}

void CExpDirListCtrl::ShowCheckBoxes(bool show)
{
    const DWORD style = GetExtendedStyle();
    SetExtendedStyle(show ? style | LVS_EX_CHECKBOXES : style & ~LVS_EX_CHECKBOXES);
    // The check boxes take room in the directory column, before the folders.
    if (ColumnsAsFitted())
        FitColumns();
}

void CExpDirListCtrl::RestoreColumnWidths(const std::vector<int>& widths)
{
    for (size_t i = 0; i < widths.size(); ++i)
        SetColumnWidth(static_cast<int>(i), widths[i]);
    m_fittedWidths.clear();
}

void CExpDirListCtrl::OnSize(UINT, int, int)
{
    Default();
    const int room = ColumnRoom();
    // Taken first: a new width can show or hide the horizontal scroll bar, and the resize that
    // comes with it inside SetColumnWidth must not take the same change of room once more.
    const int before = m_nColumnRoom;
    m_nColumnRoom = room;
    if (ColumnsAsFitted())
    {
        FitColumns();
    }
    else if (before >= 0 && room != before && GetHeaderCtrl())
    {
        // Widths the user or the layout chose stay; the directory column alone takes what the
        // list gained or lost, down to its whole title.
        const std::vector<int> least = TitleWidths();
        if (!least.empty())
            SetColumnWidth(0, std::max(least[0], GetColumnWidth(0) + room - before));
    }
    // The header repaints by itself only where it grew: right of its last item it would keep
    // the lines of the items it showed at the list's former size.
    if (HWND header = GetHeaderCtrl())
        ::InvalidateRect(header, nullptr, TRUE);
}

std::vector<int> FitColumnWidths(const std::vector<int>& least, const std::vector<int>& wanted, int room)
{
    std::vector<int> widths = wanted;
    if (widths.empty())
        return widths;
    int othersLeast = 0, othersWanted = 0;
    for (size_t i = 1; i < widths.size(); ++i)
    {
        othersLeast += least[i];
        othersWanted += wanted[i];
    }
    if (room - othersWanted >= wanted[0])
    {
        // The folders vary most in length: the directory column takes all the rest.
        widths[0] = room - othersWanted;
    }
    else if (room - othersLeast >= wanted[0])
    {
        // The folders tell the directories apart: each other column gives up its room for its
        // entries in proportion, so that the folders stay whole; no title is cut.
        const int allowed = room - wanted[0] - othersLeast;
        int given = 0;
        for (size_t i = 1; i < widths.size(); ++i)
        {
            widths[i] = least[i] + (wanted[i] - least[i]) * allowed / (othersWanted - othersLeast);
            given += widths[i];
        }
        widths[0] = room - given;
    }
    else if (room - othersLeast >= least[0])
    {
        // Only then are the folders cut: the other columns keep their titles, the directory
        // column the rest.
        for (size_t i = 1; i < widths.size(); ++i)
            widths[i] = least[i];
        widths[0] = room - othersLeast;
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
    if (ColumnsAsFitted())
        FitColumns();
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
    if (ColumnsAsFitted())
        FitColumns();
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
