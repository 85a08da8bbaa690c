/*
 * Runs the search page's window side. It measures the template's layout when it opens, fills the
 * selectors and starts the catalog worker, then keeps the tree and the result list fitted to the
 * window and to a dragged splitter. Worker output reaches the page only through OnWorkerEvents,
 * which drains the locked queue on the page's thread and installs the records in the list.
 * Searches and catalog loads start from Enter, the Search button or a double click on a catalog.
 * Both OK and Cancel close through EndAfterThreads, which clears the running flag, cuts the open
 * sockets and waits for the workers before ending the dialog.
 */
#include "NVXZenbar/ui/SearchPage.h"

#include "NVXZenbar/ui/CatalogTreeFill.h"
#include "NVXZenbar/ui/NVXZenbarApp.h"
#include "NVXZenbar/ui/ReferenceLookup.h"
#include "NVXZenbar/ui/ResourceText.h"
#include "NVXZenbar/ui/SearchCombos.h"
#include "NVXZenbar/resource.h"
#include "winlib/DataExchange.h"
#include "winlib/Module.h"

#include <algorithm>
#include <cstring>

namespace {

// The splitter's own limits: the tree stays wider than 150 pixels, the list wider than 200.
const int kMinTreeWidth = 151;
// Also bounds the page's minimum width in MinimumClientSize.
const int kMinListWidth = 201;
// The tree and the list keep some rows in view however small the page is made.
const int kMinPaneHeight = 150;

// A worker has put events into the page's queue.
const UINT kWorkerEventMessage = WM_APP + 1;

// Blanks, tabs and line ends at both ends; none of them is ever the second byte of a
// double-byte character, so the cut cannot split one.
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(blanks);
    // Empty or all-blank text gives an empty string.
    if (first == std::string::npos)
        return std::string();
    // For "  ab " first is 2 and last is 3, giving substr(2, 2), "ab".
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace

WL_BEGIN_MESSAGE_MAP(CSearchPage, CDialogEx)
    WL_ON_BN_CLICKED(IDC_SEARCH_BUTTON, OnSearch)
    WL_ON_WM_LBUTTONDOWN(OnLButtonDown)
    WL_ON_WM_LBUTTONUP(OnLButtonUp)
    WL_ON_WM_MOUSEMOVE(OnMouseMove)
    WL_ON_WM_SIZE(OnSize)
    WL_ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
    WL_ON_NOTIFY(NM_DBLCLK, IDC_SEARCH_CATALOG_TREE, OnCatalogDblClk)
    WL_ON_COMMAND(IDOK, OnEnter)
    WL_ON_MESSAGE(kWorkerEventMessage, OnWorkerEvents)
WL_END_MESSAGE_MAP()

CSearchPage::CSearchPage(CWnd* parent)
    : CDialogEx(IDD_SEARCH_PAGE, parent),
      m_nSplitterPos(0),
      m_nSortColumn(-1),
      m_nSortDirection(1),
      m_nSecurityTypeIndex(0),
      m_nExchangeIndex(0),
      m_nSearchTypeIndex(0),
      m_bRunning(1),
      m_pSearchThread(nullptr),
      m_pKatalogThread(nullptr),
      m_pInhaltThread(nullptr),
      m_bRequestPending(1),
      m_nSearchType(0),
      m_nSecurityType(0),
      m_nExchange(0),
      m_nKatalogId(0),
      m_bDragging(0),
      m_bLayoutReady(false),
      m_bClosing(false),
      m_nListBottomDist(0),
      m_nListRightDist(0),
      m_nButtonBottomDist(0),
      m_nOkRightDist(0),
      m_nCancelRightDist(0),
      m_hSplitterCursor(nullptr)
{
    // Placement length 0 means none kept, so OnInitDialog leaves the window where the template
    // puts it.
    memset(&m_WindowPlacement, 0, sizeof m_WindowPlacement);
    memset(m_szSearchText, 0, sizeof m_szSearchText);
    memset(m_szKatalogName, 0, sizeof m_szKatalogName);
    m_rcList = m_rcOk = m_rcCancel = m_rcTree = m_rcFixedControls = RECT{0, 0, 0, 0};
}

CSearchPage::~CSearchPage()
{
    // Same order as EndAfterThreads. The cleared flag makes RegisterConnection refuse new sockets
    // before the open ones are cut and the workers joined.
    m_bRunning = 0;
    CutConnections();
    m_Workers.WaitForAll();
}

BOOL CSearchPage::OnInitDialog()
{
    CDialogEx::OnInitDialog();

    RECT client;
    GetClientRect(&client);
    m_rcList = ChildRect(m_ResultList);
    m_rcOk = ChildRect(m_OkButton);
    m_rcCancel = ChildRect(m_CancelButton);
    m_rcTree = ChildRect(m_CatalogTree);
    // Distances to the client's right and bottom edges, which Layout keeps fixed as the page
    // resizes.
    m_nListBottomDist = client.bottom - m_rcList.bottom;
    m_nListRightDist = client.right - m_rcList.right;
    // Both buttons use the Cancel button's top, so Layout puts them on one row.
    m_nButtonBottomDist = client.bottom - m_rcCancel.top;
    m_nOkRightDist = client.right - m_rcOk.left;
    m_nCancelRightDist = client.right - m_rcCancel.left;
    // The selectors, the Search button and the labels stay where the template puts them.
    m_rcFixedControls = ChildrenExtent({m_ResultList.m_hWnd, m_CatalogTree.m_hWnd, m_OkButton.m_hWnd,
                                        m_CancelButton.m_hWnd});

    m_StatusIcon.SetIcon(nullptr);
    for (int i = 0; i < 10; ++i)
        m_SearchTextCombo.AddString("");
    // The search sends at most 259 characters, so no more can be typed.
    m_SearchTextCombo.LimitText(259);

    // A kept splitter position wins; otherwise the tree's right edge in the template is used.
    if (m_nSplitterPos <= 0)
        m_nSplitterPos = m_rcTree.right;
    m_hSplitterCursor = LoadCursorA(winlib::ResourceInstance(), MAKEINTRESOURCEA(IDC_MAIN_SPLITTER_CURSOR));
    // Without the resource cursor the system's west-east sizing cursor is used.
    if (!m_hSplitterCursor)
        m_hSplitterCursor = LoadCursorA(nullptr, IDC_SIZEWE);
    // From here OnSize and MinimumClientSize use the measured rectangles; before it they do
    // nothing.
    m_bLayoutReady = true;

    FillSearchTypeCombo(m_SearchTypeCombo);
    FillSecurityTypeCombo(m_SecurityTypeCombo, &m_bRunning);
    FillExchangeCombo(m_ExchangeCombo, &m_bRunning);
    m_SearchTypeCombo.SetCurSel(m_nSearchTypeIndex);

    std::string all = LoadResourceText(IDS_SEARCH_ALL_SECURITY_TYPES, "All securities types");
    // The "All" entry goes in at index 0 with item data 0 after the fill, so a kept index of 0
    // selects it and a search with it sends id 0.
    int index = m_SecurityTypeCombo.InsertString(0, all.c_str());
    if (index >= 0)
        m_SecurityTypeCombo.SetItemData(index, 0);
    m_SecurityTypeCombo.SetCurSel(m_nSecurityTypeIndex);
    all = LoadResourceText(IDS_SEARCH_ALL_EXCHANGES, "All exchanges");
    index = m_ExchangeCombo.InsertString(0, all.c_str());
    if (index >= 0)
        m_ExchangeCombo.SetItemData(index, 0);
    m_ExchangeCombo.SetCurSel(m_nExchangeIndex);

    m_ResultList.InitColumns();
    m_ResultList.SetRecordSource(&m_ResultRecords);

    // Without the images the tree has no image list.
    if (CreateCatalogImages(m_ImageList))
        m_CatalogTree.SetImageList(m_ImageList, TVSIL_NORMAL);

    // Only a kept placement is restored; its length is set here because the caller's copy may hold
    // any value.
    if (m_WindowPlacement.length != 0)
    {
        WINDOWPLACEMENT placement = m_WindowPlacement;
        placement.length = sizeof placement;
        SetWindowPlacement(m_hWnd, &placement);
    }

    // Start is given the slot that AnyThreadRunning tests, so the wait cursor shows while the
    // catalog loads.
    if (m_bRunning && !m_pKatalogThread.load())
        m_Workers.Start(&CSearchPage::KatalogThread, this, "SearchPage FillKataloge", m_pKatalogThread);

    m_ResultList.m_sortColumn = m_nSortColumn;
    // Any nonzero kept direction becomes 1.
    m_ResultList.m_sortDirection = m_nSortDirection ? 1 : 0;
    // The kept sort is applied while the list is still empty, so later results arrive under it,
    // and the header shows its arrow.
    m_ResultList.Resort();
    m_ResultList.m_header.SetSortColumn(m_ResultList.m_sortColumn, m_ResultList.m_sortDirection);
    m_ResultList.Invalidate(TRUE);
    return TRUE;
}

void CSearchPage::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_SEARCH_CATALOG_TREE, m_CatalogTree);
    DDX_Control(dx, IDC_SEARCH_BUTTON, m_SearchButton);
    DDX_Control(dx, IDC_SEARCH_HIDDEN_ICON, m_HiddenIcon);
    DDX_Control(dx, IDC_SEARCH_STATUS_ICON, m_StatusIcon);
    DDX_Control(dx, IDC_SEARCH_TEXT, m_SearchTextCombo);
    DDX_Control(dx, IDC_SEARCH_STATUS, m_StatusText);
    DDX_Control(dx, IDC_SEARCH_TYPE, m_SearchTypeCombo);
    DDX_Control(dx, IDC_SEARCH_SECURITY_TYPE, m_SecurityTypeCombo);
    DDX_Control(dx, IDC_SEARCH_EXCHANGE, m_ExchangeCombo);
    DDX_Control(dx, IDC_SEARCH_RESULT_LIST, m_ResultList);
    DDX_Text(dx, IDC_SEARCH_TEXT, m_strSearchText);
    // These indexes count the "All" entry at position 0, so a kept index stays right across
    // openings.
    DDX_CBIndex(dx, IDC_SEARCH_SECURITY_TYPE, m_nSecurityTypeIndex);
    DDX_CBIndex(dx, IDC_SEARCH_EXCHANGE, m_nExchangeIndex);
    DDX_CBIndex(dx, IDC_SEARCH_TYPE, m_nSearchTypeIndex);
    DDX_Control(dx, IDC_SEARCH_PROPOSALS, m_ProposalsCheck);
    DDX_Control(dx, IDOK, m_OkButton);
    DDX_Control(dx, IDCANCEL, m_CancelButton);
}

void CSearchPage::OnSearch()
{
    // Ignored once the page has begun to end.
    if (m_bClosing)
        return;
    UpdateData(TRUE);
    // The trimmed text is also what UpdateData(FALSE) in StartSearch writes back to the selector.
    m_strSearchText = Trimmed(m_strSearchText);
    // A selector without a selection gives its error value -1 as item data.
    uint8_t type = static_cast<uint8_t>(m_SearchTypeCombo.GetItemData(m_SearchTypeCombo.GetCurSel()));
    // After the casts that -1 arrives as 255 for the type and as -1 for the two ids.
    int16_t securityType =
        static_cast<int16_t>(m_SecurityTypeCombo.GetItemData(m_SecurityTypeCombo.GetCurSel()));
    int16_t exchange = static_cast<int16_t>(m_ExchangeCombo.GetItemData(m_ExchangeCombo.GetCurSel()));
    // StartSearch ignores the request while a catalog content load runs.
    StartSearch(type, securityType, exchange, m_strSearchText.c_str());
}

void CSearchPage::OnLButtonDown(UINT, POINT point)
{
    // A press within 4 pixels of the tree's right edge starts a drag; the capture keeps mouse
    // messages coming when the pointer leaves the page.
    if (InSplitterZone(point))
    {
        m_bDragging = 1;
        ::SetCursor(m_hSplitterCursor);
        ::SetCapture(m_hWnd);
        return;
    }
    ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    Default();
}

void CSearchPage::OnLButtonUp(UINT, POINT)
{
    // Clears the drag on every release, whether or not one was running.
    m_bDragging = 0;
    ::ReleaseCapture();
    Default();
}

void CSearchPage::OnMouseMove(UINT, POINT point)
{
    if (m_bDragging)
    {
        ::SetCursor(m_hSplitterCursor);
        RECT tree = ChildRect(m_CatalogTree);
        RECT list = ChildRect(m_ResultList);
        RECT client;
        GetClientRect(&client);
        // Two pixels of gap on each side of the splitter: with the tree's left at 10 and the
        // pointer at 300, the tree is 288 wide and the list starts at 302.
        const int treeWidth = point.x - tree.left - 2;
        const int listWidth = list.right - point.x - 2;
        // A move that would make either pane too narrow is ignored and the splitter stays where it
        // was.
        if (treeWidth >= kMinTreeWidth && listWidth >= kMinListWidth)
        {
            m_nSplitterPos = point.x;
            // As after a resize, the moved tree and list show whole, current items and headers.
            MoveChildRedrawn(m_CatalogTree, tree.left, tree.top, treeWidth, tree.bottom - tree.top);
            // The list's new width follows the window's right margin, not its old right edge.
            MoveChildRedrawn(m_ResultList, point.x + 2, list.top, client.right - m_nListRightDist - point.x - 2,
                             list.bottom - list.top);
        }
        return;
    }
    if (InSplitterZone(point))
    {
        ::SetCursor(m_hSplitterCursor);
        return;
    }
    ::SetCursor(LoadCursorA(nullptr, AnyThreadRunning() ? IDC_WAIT : IDC_ARROW));
    Default();
}

void CSearchPage::OnSize(UINT, int cx, int cy)
{
    Default();
    // Before OnInitDialog has measured the template, or before the list is bound, nothing is
    // moved.
    if (m_bLayoutReady && m_ResultList.m_hWnd)
        Layout(cx, cy);
}

LRESULT CSearchPage::OnSetCursor(WPARAM, LPARAM)
{
    // TRUE keeps the default handling from replacing the wait cursor; FALSE lets it choose the
    // cursor.
    if (AnyThreadRunning())
    {
        ::SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        return TRUE;
    }
    return FALSE;
}

void CSearchPage::OnCatalogDblClk(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (m_bClosing)
        return;
    HTREEITEM item = m_CatalogTree.GetSelectedItem();
    GRUPPENSTRUKTUR edge;
    // Only a catalog node starts a content load; other nodes and items without an edge do nothing.
    if (!item || !CatalogEdgeOf(m_CatalogTree.GetItemData(item), &edge) || edge.kind != GROUP_NODE_CATALOG)
        return;
    UpdateData(TRUE);
    SYMBOL catalog;
    InitSymbol(&catalog);
    // An id not in the symbol table leaves the record as InitSymbol set it.
    LookupSymbol(static_cast<int16_t>(edge.nodeId), &catalog);
    // Terminates the name even when the copied one fills the array.
    catalog.name[sizeof catalog.name - 1] = 0;
    StartFillInhalt(static_cast<int16_t>(edge.nodeId), catalog.name);
}

void CSearchPage::OnEnter()
{
    // Enter does nothing while any worker runs.
    if (m_bClosing || AnyThreadRunning())
        return;
    HWND focus = ::GetFocus();
    if (!focus)
        return;
    // The focus in the text selector's edit field counts as the selector's.
    if (::GetParent(focus) == m_SearchTextCombo.m_hWnd)
        focus = m_SearchTextCombo.m_hWnd;
    // On OK or the list Enter takes the selection, on the search controls it searches, anywhere
    // else it is dropped.
    if (focus == m_OkButton.m_hWnd || focus == m_ResultList.m_hWnd)
        OnOK();
    else if (focus == m_SearchButton.m_hWnd || focus == m_SearchTextCombo.m_hWnd ||
             focus == m_SearchTypeCombo.m_hWnd || focus == m_SecurityTypeCombo.m_hWnd ||
             focus == m_ExchangeCombo.m_hWnd)
        OnSearch();
}

void CSearchPage::OnOK()
{
    // With no row selected OK does nothing and the page stays open.
    if (m_bClosing || m_ResultList.GetSelectedCount() == 0)
        return;
    m_ChosenRecords.clear();
    // Rows in list order from the top, as shown after any sort.
    for (int row = m_ResultList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_ResultList.GetNextItem(row, LVNI_SELECTED))
    {
        // A row without a record is skipped.
        if (const WATCH* record = m_ResultList.RecordAt(row))
            m_ChosenRecords.push_back(*record);
    }
    // length must be set before GetWindowPlacement fills the structure.
    m_WindowPlacement.length = sizeof m_WindowPlacement;
    GetWindowPlacement(m_hWnd, &m_WindowPlacement);
    // The sort state is kept for the next opening.
    m_nSortColumn = m_ResultList.m_sortColumn;
    m_nSortDirection = m_ResultList.m_sortDirection;
    EndAfterThreads(IDOK);
}

void CSearchPage::OnCancel()
{
    if (m_bClosing)
        return;
    EndAfterThreads(IDCANCEL);
}

void CSearchPage::EndAfterThreads(INT_PTR result)
{
    // m_bClosing first, so OnOK, OnCancel, OnSearch, OnEnter and double clicks are turned away
    // from here on.
    m_bClosing = true;
    m_bRunning = 0;
    // A worker blocked in a receive from a server that says nothing would keep the page open
    // until the receive times out.
    CutConnections();
    m_Workers.WaitForAll();
    // When reading the controls fails for OK the page stays open with m_bClosing reset; m_bRunning
    // is not set again.
    if (result == IDOK && !UpdateData(TRUE))
    {
        m_bClosing = false;
        return;
    }
    EndDialog(result);
}

LRESULT CSearchPage::OnWorkerEvents(WPARAM, LPARAM)
{
    // The whole queue is taken in one swap, so a worker waits only for the swap, and the events
    // are handled in posting order outside the lock.
    std::deque<WorkerEvent> events;
    {
        CWinSectionLock lock(m_Lock);
        events.swap(m_Events);
    }
    // One posted message may find several events, or none when an earlier message already drained
    // them.
    for (WorkerEvent& event : events)
    {
        switch (event.kind)
        {
        case WorkerEvent::Started:
            m_StatusIcon.SetIcon(g_hSmallIcon);
            m_StatusText.SetWindowText(event.text);
            break;
        case WorkerEvent::PassBegins:
            // Only a search pass marks the list busy.
            m_ResultList.m_busy = event.search ? 1 : 0;
            m_ResultRecords.clear();
            m_ResultList.SetCount(0);
            break;
        case WorkerEvent::Results:
            m_ResultList.m_busy = 0;
            // The swap takes the worker's array without copying; the old records go with the
            // drained event.
            m_ResultRecords.swap(*event.records);
            m_ResultList.SetCount(static_cast<int>(m_ResultRecords.size()));
            break;
        case WorkerEvent::Finished:
            m_ResultList.m_busy = 0;
            // Clears the icon that Started set.
            m_StatusIcon.SetIcon(nullptr);
            m_StatusText.SetWindowText(event.text);
            break;
        }
    }
    return 0;
}

bool CSearchPage::AnyThreadRunning() const
{
    // A worker counts as running until it clears its slot, which TakeNextRequest and FillKataloge
    // do as their last access to the page.
    return m_pSearchThread.load() || m_pKatalogThread.load() || m_pInhaltThread.load();
}

RECT CSearchPage::ChildRect(const CWnd& child) const
{
    RECT r;
    child.GetWindowRect(&r);
    // Screen coordinates converted to the page's client coordinates.
    ScreenToClient(&r);
    return r;
}

void CSearchPage::Layout(int cx, int cy)
{
    const int listTop = m_rcList.top;
    // The list starts 2 pixels right of the splitter and keeps its right and bottom margins: at cx
    // 800, splitter 300 and right margin 10 it is 488 wide.
    m_ResultList.MoveWindow(m_nSplitterPos + 2, listTop, cx - m_nListRightDist - m_nSplitterPos - 2,
                            cy - m_nListBottomDist - listTop);
    // The tree ends 2 pixels left of the splitter and gets the list's height.
    m_CatalogTree.MoveWindow(m_rcTree.left, m_rcTree.top, m_nSplitterPos - m_rcTree.left - 2,
                             cy - listTop - m_nListBottomDist);
    // The buttons keep their size and their distance from the right and bottom edges.
    m_CancelButton.MoveWindow(cx - m_nCancelRightDist, cy - m_nButtonBottomDist,
                              m_rcCancel.right - m_rcCancel.left, m_rcCancel.bottom - m_rcCancel.top);
    m_OkButton.MoveWindow(cx - m_nOkRightDist, cy - m_nButtonBottomDist, m_rcOk.right - m_rcOk.left,
                          m_rcOk.bottom - m_rcOk.top);
    // Moved buttons are otherwise painted over by the page's background, after a maximise
    // until the mouse passes over them.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

SIZE CSearchPage::MinimumClientSize() const
{
    // Before the layout is measured no minimum applies.
    if (!m_bLayoutReady)
        return SIZE{0, 0};
    // The fixed controls whole with the template's margin, and the tree and the list no
    // narrower than the splitter lets them be.
    const int margin = m_rcTree.left;
    // With fixed controls ending at 500, margin 10, splitter 300 and list margin 10, the width is
    // max(510, 513) = 513.
    const int width = std::max<int>(m_rcFixedControls.right + margin,
                                    m_nSplitterPos + 2 + kMinListWidth + m_nListRightDist);
    const int height = std::max<int>(m_rcFixedControls.bottom + margin,
                                     m_rcList.top + kMinPaneHeight + m_nListBottomDist);
    return SIZE{width, height};
}

bool CSearchPage::InSplitterZone(POINT point) const
{
    // Before the tree is bound there is no zone.
    if (!m_CatalogTree.m_hWnd)
        return false;
    RECT tree = ChildRect(m_CatalogTree);
    // Within 4 pixels either side of the tree's right edge and below its top, with no bottom
    // bound.
    return point.x >= tree.right - 4 && point.x <= tree.right + 4 && point.y > tree.top;
}
