/*
 * Builds and recycles the one host window the list tests share, and supplies helpers that drive
 * and read the lists through real window messages. The constructor registers a plain window class
 * once, creates the popup host with the directory list and the symbol list as children, and gives
 * the symbol list the two registered message ids that the message map routes to OnCheckLinked and
 * OnDrop. Fresh hands out the same host on every call, after Reset has cleared rows, sort state,
 * typed text, drag state and the recorded messages. Pump, ClickHeaderItem and the readers let a
 * test act on the lists and inspect the result.
 */
#include "ListTestHost.h"

#include <commctrl.h>

#include <cstring>

// A registered message name yields the same id on every call in the process, so the symbol list
// and the host's message map agree on both ids.
UINT g_dropMessage = RegisterWindowMessageA("NvxZenbar_DRAG_MSG");
UINT g_checkMessage = RegisterWindowMessageA("NvxZenbar_Checked_Linked_MSG");

WL_BEGIN_MESSAGE_MAP(ListTestHost, CWnd)
    WL_ON_REGISTERED_MESSAGE(g_checkMessage, OnCheckLinked)
    WL_ON_REGISTERED_MESSAGE(g_dropMessage, OnDrop)
WL_END_MESSAGE_MAP()

namespace {
const char kHostClass[] = "ZelkListTestHost";

void RegisterHostClass()
{
    // A second RegisterClassA with the same class name would fail, so the class is registered only
    // on the first call.
    static bool done = false;
    if (done)
        return;
    // Loads the list view and header window classes before the lists below are created.
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // The system colour index plus one is the form a class background accepts in place of a brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kHostClass;
    RegisterClassA(&wc);
    done = true;
}
}

ListTestHost::ListTestHost()
{
    RegisterHostClass();
    CreateEx(0, kHostClass, "lists", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 340, nullptr, nullptr);
    dirList.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SORTASCENDING, RECT{10, 10, 560, 310},
                   this, 1000);
    symbolList.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, RECT{570, 10, 990, 310},
                      this, 1001);
    dirList.InitColumns();
    symbolList.InitColumns();
    symbolList.SetMessageIds(g_dropMessage, g_checkMessage);
    // Kept above other windows so that pixels read back from the lists and points given in screen
    // coordinates fall on the host's own windows.
    SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateWindow();
    Pump();
}

ListTestHost& ListTestHost::Fresh()
{
    // Left to the end of the process: its windows go with it.
    static ListTestHost* host = new ListTestHost;
    host->Reset();
    return *host;
}

void ListTestHost::Reset()
{
    // A drag left unfinished by a test holds the mouse capture, which would send the next test's
    // mouse messages to the wrong window.
    if (GetCapture())
        ReleaseCapture();
    dirList.DeleteAllItems();
    dirList.SetExtendedStyle(dirList.GetExtendedStyle() & ~LVS_EX_CHECKBOXES);
    dirList.m_sortColumn = 0;
    dirList.m_sortDirection = 0;
    dirList.m_table = nullptr;
    // Sort column -1 removes the arrow; the direction matches the m_sortDirection set just above,
    // 0 here and 1 for the symbol list.
    dirList.m_header.SetSortColumn(-1, 0);
    // Item -1 applies the state change to every row.
    symbolList.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    symbolList.m_sortColumn = -1;
    symbolList.m_sortDirection = 1;
    symbolList.m_directory = nullptr;
    symbolList.m_sortIndex.clear();
    symbolList.SetItemCountEx(0, 0);
    std::memset(symbolList.m_typedText, 0, sizeof(symbolList.m_typedText));
    symbolList.m_typedPosition = 0;
    symbolList.m_typedLength = 0;
    symbolList.m_typedTime = 0;
    symbolList.m_dragging = 0;
    symbolList.m_hoverRow = -1;
    symbolList.m_header.SetSortColumn(-1, 1);
    symbolList.EnsureVisible(0, FALSE);
    // The default answer 0 allows every drop.
    allowDrop = [](int) { return 0; };
    checkedRows.clear();
    droppedRows.clear();
    // Delivers the messages queued by the changes above, so none of them reaches the next test.
    Pump();
}

LRESULT ListTestHost::OnCheckLinked(WPARAM wParam, LPARAM)
{
    checkedRows.push_back(static_cast<int>(wParam));
    // The lambda's result is the reply the symbol list gets for its check message.
    return allowDrop(static_cast<int>(wParam));
}

LRESULT ListTestHost::OnDrop(WPARAM wParam, LPARAM)
{
    droppedRows.push_back(static_cast<int>(wParam));
    return 0;
}

void Pump()
{
    MSG msg;
    // Returns as soon as the queue is empty; messages posted later stay queued until the next
    // call.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void ClickHeaderItem(CListCtrl& list, int item)
{
    HWND header = list.GetHeaderCtrl();
    RECT r;
    SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Sent rather than posted, so the header handles the press and release before this returns;
    // the Pump then delivers whatever the header queued in response.
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(header, WM_LBUTTONUP, 0, at);
    Pump();
}

std::vector<std::string> ColumnTexts(CListCtrl& list, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column));
    return texts;
}

HeaderItemInfo HeaderItemAt(HWND header, int item)
{
    char text[64] = "";
    HDITEMA hd = {};
    hd.mask = HDI_TEXT | HDI_FORMAT;
    hd.pszText = text;
    // Titles longer than 63 characters come back cut to fit this buffer.
    hd.cchTextMax = sizeof(text);
    SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&hd));
    return HeaderItemInfo{text, hd.fmt};
}

std::vector<int> RowsWithState(CListCtrl& list, UINT state)
{
    std::vector<int> rows;
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemState(row, state) & state)
            rows.push_back(row);
    return rows;
}

ExportSymbolInfo Entry(const char* name, const char* symbol, double firstDate, double lastDate)
{
    ExportSymbolInfo entry;
    std::strcpy(entry.name, name);
    std::strcpy(entry.symbol, symbol);
    entry.firstDate = firstDate;
    entry.lastDate = lastDate;
    return entry;
}

std::string TempFolder::Sub(const char* name) const
{
    // For a folder that already exists, CreateDirectoryA fails and the failure is ignored, so
    // calling Sub twice with one name returns the same path.
    std::string path = File(name) + "\\";
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}
