/*
 * Each shown row is resolved through m_index. Resort fills it with the order 0..n-1, and when a
 * sort column is set, Sort reorders it with CompareRecords. OnGetDispInfo then turns a row into
 * record text through RecordAt. SetCount and OnColumnClick both end the same way: they resort,
 * mark the column in the header and redraw. OnChar keeps a typed prefix, the time of the last key
 * and a search position across keystrokes, and moves the selection forward through the sorted
 * rows.
 */
#include "NVXZenbar/ui/SearchResultSymbolListCtrl.h"

#include "NVXZenbar/ui/ReferenceLookup.h"

#include <cstring>

WL_BEGIN_MESSAGE_MAP(CSearchResultSymbolListCtrl, CListCtrl)
    WL_ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
    WL_ON_NOTIFY_REFLECT(LVN_GETDISPINFOA, OnGetDispInfo)
    WL_ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
    WL_ON_MESSAGE(WM_CHAR, OnChar)
WL_END_MESSAGE_MAP()

namespace {

// Characters kept per burst; the typed buffer holds them plus the terminating zero.
const int kTypedTextLimit = 30;
// A gap longer than this between two keys starts a new prefix, searched again from the first row.
const DWORD kTypingPauseMs = 1000;

} // namespace

CSearchResultSymbolListCtrl::CSearchResultSymbolListCtrl()
    : m_tick([] { return GetTickCount(); })
{
    memset(m_textBuffer, 0, sizeof m_textBuffer);
    memset(m_typedText, 0, sizeof m_typedText);
    // No column is marked in the header until a sort is chosen.
    m_header.m_sortColumn = -1;
}

CSearchResultSymbolListCtrl::~CSearchResultSymbolListCtrl()
{
    if (m_hWnd)
        DestroyWindow();
}

void CSearchResultSymbolListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    // Runs after the base subclassing, so the header is attached to the list window now in place.
    m_header.AttachToList(*this);
}

void CSearchResultSymbolListCtrl::InitColumns()
{
    InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    InsertColumn(1, "Symbol", LVCFMT_LEFT, 80);
    InsertColumn(2, "Exchange", LVCFMT_LEFT, 80);
    InsertColumn(3, "Sec. Type", LVCFMT_LEFT, 80);
    InsertColumn(4, "Currency", LVCFMT_LEFT, 80);
    InsertColumn(5, "ISIN", LVCFMT_LEFT, 110);
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
}

void CSearchResultSymbolListCtrl::SetCount(int n)
{
    SetItemCountEx(n, 0);
    if (m_sortDirection)
        m_sortDirection = 1;
    Resort();
    m_header.SetSortColumn(m_sortColumn, m_sortDirection);
    Invalidate(TRUE);
}

void CSearchResultSymbolListCtrl::Resort()
{
    const int n = RecordCount();
    // The index is rebuilt on every call, so it always matches the source's current size; with
    // m_sortColumn at -1 the rows stay in the server's order.
    m_index.resize(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        m_index[static_cast<size_t>(r)] = r;
    // With n == 0, Sort would get high = -1; the guard skips the call.
    if (m_sortColumn != -1 && n > 0)
        Sort(0, n - 1);
}

int CSearchResultSymbolListCtrl::CompareRecords(const WATCH& a, const WATCH& b, int column)
{
    switch (column)
    {
    case 0: return _stricmp(a.sym.name, b.sym.name);
    case 1: return _stricmp(a.sym.symbol, b.sym.symbol);
    // Exchange and type compare by their stored numbers, not by the names shown in those columns,
    // so these columns sort in code order.
    case 2: return int(a.sym.exchange) - int(b.sym.exchange);
    case 3: return int(a.sym.securityType) - int(b.sym.securityType);
    case 4: return _stricmp(a.sym.currency, b.sym.currency);
    case 5: return _stricmp(a.sym.isin, b.sym.isin);
    default: return 0;
    }
}

void CSearchResultSymbolListCtrl::Sort(int low, int high)
{
    // Partitions the range around the middle row's record, recurses into the left part and loops
    // on the right part, so only left partitions add recursion depth.
    while (low <= high)
    {
        // A copy, so that the swaps below cannot change the pivot.
        const WATCH pivot = IndexedRecord((low + high) / 2);
        int i = low;
        int j = high;
        while (i <= j)
        {
            // For a descending sort the two scans swap their tests, so larger keys gather at the
            // low rows.
            if (m_sortDirection)
            {
                // The i < high and j > low bounds keep each scan inside the range even when the
                // comparison never stops it.
                while (i < high && CompareRecords(IndexedRecord(i), pivot, m_sortColumn) < 0)
                    ++i;
                while (j > low && CompareRecords(IndexedRecord(j), pivot, m_sortColumn) > 0)
                    --j;
            }
            else
            {
                while (i < high && CompareRecords(IndexedRecord(i), pivot, m_sortColumn) > 0)
                    ++i;
                while (j > low && CompareRecords(IndexedRecord(j), pivot, m_sortColumn) < 0)
                    --j;
            }
            if (i <= j)
            {
                std::swap(m_index[static_cast<size_t>(i)], m_index[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        }
        if (low < j)
            Sort(low, j);
        // Once i has passed high, the right part holds at most one row and needs no sorting.
        if (i >= high)
            break;
        low = i;
    }
}

int CSearchResultSymbolListCtrl::TypeAheadCompare(const WATCH& record) const
{
    int result = 0;
    if (m_sortColumn == 0)
        result = _strnicmp(record.sym.name, m_typedText, static_cast<size_t>(m_typedLength));
    else if (m_sortColumn == 1)
        result = _strnicmp(record.sym.symbol, m_typedText, static_cast<size_t>(m_typedLength));
    else
        return 0;
    // Negating for a descending sort keeps "negative" meaning "this row comes before the prefix in
    // row order", which the forward scan in OnChar relies on.
    return m_sortDirection ? result : -result;
}

const WATCH* CSearchResultSymbolListCtrl::RecordAt(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_index.size())
        return nullptr;
    const int32_t index = m_index[static_cast<size_t>(row)];
    // The index can hold stale entries if the source shrank before Resort ran; such a row yields
    // null.
    if (index < 0 || index >= RecordCount())
        return nullptr;
    return &(*m_records)[static_cast<size_t>(index)];
}

void CSearchResultSymbolListCtrl::OnColumnClick(NMHDR* header, LRESULT* result)
{
    const NMLISTVIEW* view = reinterpret_cast<const NMLISTVIEW*>(header);
    *result = 0;
    if (view->iSubItem < 0)
        return;
    // A click on the current column flips the direction; a click on another column keeps the
    // direction it had.
    if (view->iSubItem == m_sortColumn)
        m_sortDirection = m_sortDirection ? 0 : 1;
    m_sortColumn = view->iSubItem;
    Resort();
    m_header.SetSortColumn(m_sortColumn, m_sortDirection);
    Invalidate(TRUE);
}

void CSearchResultSymbolListCtrl::OnGetDispInfo(NMHDR* header, LRESULT* result)
{
    NMLVDISPINFOA* info = reinterpret_cast<NMLVDISPINFOA*>(header);
    *result = 0;
    const WATCH* record = RecordAt(info->item.iItem);
    if (!record)
    {
        // A row the list asks for before it has learnt the new count shows nothing.
        m_textBuffer[0] = 0;
        info->item.pszText = m_textBuffer;
        return;
    }
    switch (info->item.iSubItem)
    {
    // Name, symbol, currency and ISIN point straight into the record, so their text stays valid
    // only while the owner keeps the records.
    case 0:
        info->item.pszText = const_cast<char*>(record->sym.name);
        break;
    case 1:
        info->item.pszText = const_cast<char*>(record->sym.symbol);
        break;
    case 2:
    {
        // Exchange and type names come from lookups and are copied, truncated to fit, into the one
        // shared buffer; a failed lookup leaves the cell empty.
        m_textBuffer[0] = 0;
        BOERSE exchange;
        if (LookupExchange(record->sym.exchange, &exchange))
        {
            strncpy(m_textBuffer, exchange.name, sizeof m_textBuffer - 1);
            m_textBuffer[sizeof m_textBuffer - 1] = 0;
        }
        info->item.pszText = m_textBuffer;
        break;
    }
    case 3:
    {
        m_textBuffer[0] = 0;
        WPART type;
        if (LookupSecurityType(record->sym.securityType, &type))
        {
            strncpy(m_textBuffer, type.name, sizeof m_textBuffer - 1);
            m_textBuffer[sizeof m_textBuffer - 1] = 0;
        }
        info->item.pszText = m_textBuffer;
        break;
    }
    case 4:
        info->item.pszText = const_cast<char*>(record->sym.currency);
        break;
    case 5:
        info->item.pszText = const_cast<char*>(record->sym.isin);
        break;
    default:
        break;
    }
}

LRESULT CSearchResultSymbolListCtrl::OnSetCursor(WPARAM window, LPARAM hitAndMessage)
{
    // Only the list's own client area gets the wait cursor; returning TRUE keeps the default
    // handling from replacing it.
    if (reinterpret_cast<HWND>(window) == m_hWnd && LOWORD(hitAndMessage) == HTCLIENT && m_busy)
    {
        ::SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        return TRUE;
    }
    // The list's own handling asks the page first and then sets the list's cursor; without
    // it the wait cursor would stay over the list after the search has ended.
    return Default();
}

LRESULT CSearchResultSymbolListCtrl::OnChar(WPARAM character, LPARAM)
{
    // Enter, Tab, '#', '+', '-', Ctrl chords and any key in an unsorted list go to the default
    // handling and leave the typed prefix untouched.
    if (character == 13 || character == 9 || character == '#' || character == '+' || character == '-' ||
        m_sortColumn == -1 || (GetKeyState(VK_CONTROL) & 0x8000))
        return Default();
    // The pause comes first, so that a new burst can always begin, also after a burst that
    // reached the length limit.
    const DWORD now = m_tick();
    // The unsigned subtraction keeps the gap right even when the tick count wraps.
    if (now - m_typedTime > kTypingPauseMs)
    {
        memset(m_typedText, 0, sizeof m_typedText);
        m_typedLength = 0;
        m_typedPosition = 0;
    }
    // Once 30 characters are held, further keys in the same burst go to the default handling.
    if (m_typedLength >= kTypedTextLimit)
        return Default();
    m_typedTime = now;
    m_typedText[m_typedLength++] = static_cast<char>(character);
    m_typedText[m_typedLength] = 0;

    const int rows = GetItemCount();
    // The scan resumes at the last match rather than at row 0, since a longer prefix in a sorted
    // list can only match at or after it. For example, with rows "Alpha", "Beta", "Bravo", typing
    // "b" stops at row 1, and "br" then moves on to row 2.
    while (m_typedPosition < rows)
    {
        const WATCH* record = RecordAt(m_typedPosition);
        if (!record || TypeAheadCompare(*record) >= 0)
            break;
        ++m_typedPosition;
    }
    // Clears selection and focus from every row, so only the found row ends up selected.
    SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SetItemState(m_typedPosition, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(m_typedPosition, FALSE);
    return 0;
}
