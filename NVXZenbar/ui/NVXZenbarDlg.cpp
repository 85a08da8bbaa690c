// The main dialog: layout, the list and format selectors, the two lists, the splitter, lists
// and directories added and removed, and the closing rules. Its log-on and update commands are
// in NVXZenbarDlgServer.cpp, the symbol commands in NVXZenbarDlgSymbols.cpp, the directory
// commands in NVXZenbarDlgDirectories.cpp and the "?" menu in NVXZenbarDlgHelp.cpp.
#include "NVXZenbar/ui/NVXZenbarDlg.h"

#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/ThreadUtil.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/ui/AddListDlg.h"
#include "NVXZenbar/config/FolderPath.h"
#include "NVXZenbar/ui/CommandLineResult.h"
#include "NVXZenbar/resource.h"
#include "winlib/DataExchange.h"
#include "winlib/DialogSeam.h"
#include "winlib/Exceptions.h"
#include "winlib/Format.h"
#include "winlib/Module.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

// Zero until the dialog's constructor registers the name with RegisterWindowMessageA. OnInitDialog
// hands both ids to the symbol list, and the message map routes them to OnDropSymbols and
// IsDirLinkedOrCurrent. The same name gives the same id on every registration, so a second dialog
// gets the values the first one had.
UINT g_DragMessage = 0;
UINT g_CheckedLinkedMessage = 0;

// IDOK and IDCANCEL go to OnEnter and OnEscape, which do nothing, so neither Enter nor Escape ends
// the dialog. The window closes only through SC_CLOSE in OnSysCommand or through ID_MAIN_EXIT, and
// both go through OnCancel, which saves first. ID_MAIN_MANUAL and the range ID_MAIN_MANUAL_BE to
// ID_MAIN_MANUAL_FR share one handler.
WL_BEGIN_MESSAGE_MAP(CNVXZenbarDlg, CDialogEx)
    WL_ON_WM_SYSCOMMAND(OnSysCommand)
    WL_ON_WM_PAINT(OnPaint)
    WL_ON_WM_DESTROY(OnDestroy)
    WL_ON_WM_QUERYDRAGICON(OnQueryDragIcon)
    WL_ON_COMMAND(IDOK, OnEnter)
    WL_ON_COMMAND(IDCANCEL, OnEscape)
    WL_ON_NOTIFY(LVN_ITEMCHANGED, IDC_MAIN_SYMBOLLIST, OnSymbolListItemChanged)
    WL_ON_NOTIFY(LVN_ITEMCHANGED, IDC_MAIN_DIRLIST, OnDirListItemChanged)
    WL_ON_NOTIFY(NM_DBLCLK, IDC_MAIN_SYMBOLLIST, OnSymbolListDblClk)
    WL_ON_NOTIFY(NM_DBLCLK, IDC_MAIN_DIRLIST, OnDirListDblClk)
    WL_ON_WM_LBUTTONDOWN(OnLButtonDown)
    WL_ON_WM_LBUTTONUP(OnLButtonUp)
    WL_ON_WM_MOUSEMOVE(OnMouseMove)
    WL_ON_WM_SIZE(OnSize)
    WL_ON_CBN_SELCHANGE(IDC_MAIN_LIST_COMBO, OnListComboSelected)
    WL_ON_CBN_SELCHANGE(IDC_MAIN_FORMAT_COMBO, OnFormatComboSelChange)
    WL_ON_COMMAND(ID_MAIN_RUN_COMMAND_LINE, OnRunCommandLine)
    WL_ON_COMMAND(ID_MAIN_CLIENT_INFO_FAILED, OnClientInfoFailed)
    WL_ON_BN_CLICKED(IDC_MAIN_UPDATE_DIRS, OnUpdateSelectedDirectories)
    WL_ON_BN_CLICKED(IDC_MAIN_UPDATE_LIST, OnUpdateList)
    WL_ON_BN_CLICKED(IDC_MAIN_ADD_SYMBOL, OnAddSymbols)
    WL_ON_BN_CLICKED(IDC_MAIN_REMOVE_SYMBOL, OnRemoveSymbols)
    WL_ON_BN_CLICKED(IDC_MAIN_ADD_DIR, OnAddDirectory)
    WL_ON_BN_CLICKED(IDC_MAIN_OPEN_SYMBOL, OnOpenSymbol)
    WL_ON_BN_CLICKED(IDC_MAIN_EDIT_DIR, OnEditDirectory)
    WL_ON_BN_CLICKED(IDC_MAIN_FIND, OnFindInstrument)
    WL_ON_BN_CLICKED(IDC_MAIN_REMOVE_DIR, OnRemoveDirectory)
    WL_ON_BN_CLICKED(IDC_MAIN_ADD_LIST, OnAddList)
    WL_ON_BN_CLICKED(IDC_MAIN_REMOVE_LIST, OnRemoveList)
    WL_ON_REGISTERED_MESSAGE(g_DragMessage, OnDropSymbols)
    WL_ON_REGISTERED_MESSAGE(g_CheckedLinkedMessage, IsDirLinkedOrCurrent)
    WL_ON_COMMAND(ID_MAIN_UPDATE_ALL, OnUpdateAllDirectories)
    WL_ON_COMMAND(ID_MAIN_DEFINITION_FILE, OnDefinitionFileDownload)
    WL_ON_COMMAND(ID_MAIN_IMPORT, OnImport)
    WL_ON_COMMAND(ID_MAIN_ACCOUNT, OnAccount)
    WL_ON_COMMAND(ID_MAIN_EXIT, OnExit)
    WL_ON_COMMAND_RANGE(ID_MAIN_MANUAL, ID_MAIN_MANUAL, OnHelpManual)
    WL_ON_COMMAND_RANGE(ID_MAIN_MANUAL_BE, ID_MAIN_MANUAL_FR, OnHelpManual)
    WL_ON_COMMAND(ID_MAIN_REMOTE_SUPPORT, OnStartRemoteSupport)
    WL_ON_COMMAND(ID_MAIN_TEAMVIEWER, OnStartTeamViewer)
    WL_ON_COMMAND(IDM_ABOUTBOX, OnAbout)
WL_END_MESSAGE_MAP()

namespace {

// The splitter's own limits: the directory list stays wider than 150 pixels, the symbol list
// wider than 200.
const int kMinDirListWidth = 151;
// Checked in OnMouseMove against a list's width, its rectangle minus the 2-pixel gap on the
// splitter side. With the directory list's left edge at 10 and the symbol list's right edge at
// 700, the splitter may move only between 163 and 497. MinimumClientSize uses the symbol list
// limit as well.
const int kMinSymbolListWidth = 201;

// The button icons, put on the buttons at initialisation.
const struct { CIconButton CNVXZenbarDlg::*button; int icon; } kButtonIcons[] = {
    {&CNVXZenbarDlg::m_AddDirButton, IDI_MAIN_ADD_DIR},
    {&CNVXZenbarDlg::m_RemoveDirButton, IDI_MAIN_REMOVE_DIR},
    {&CNVXZenbarDlg::m_UpdateDirsButton, IDI_MAIN_UPDATE_DIRS},
    {&CNVXZenbarDlg::m_EditDirButton, IDI_MAIN_EDIT_DIR},
    {&CNVXZenbarDlg::m_FindButton, IDI_MAIN_FIND},
    {&CNVXZenbarDlg::m_AddListButton, IDI_MAIN_ADD_LIST},
    {&CNVXZenbarDlg::m_RemoveListButton, IDI_MAIN_REMOVE_LIST},
    {&CNVXZenbarDlg::m_UpdateListButton, IDI_MAIN_UPDATE_LIST},
    {&CNVXZenbarDlg::m_AddSymbolButton, IDI_MAIN_ADD_SYMBOL},
    {&CNVXZenbarDlg::m_OpenSymbolButton, IDI_MAIN_OPEN_SYMBOL},
    {&CNVXZenbarDlg::m_RemoveSymbolButton, IDI_MAIN_REMOVE_SYMBOL},
};

// Registered in OnInitDialog only when the tooltip control could be created. PreTranslateMessage
// relays mouse messages to it so the tips appear.
const struct { int control; const char* text; } kToolTips[] = {
    {IDC_MAIN_ADD_LIST, "Add new List."},
    {IDC_MAIN_REMOVE_LIST, "Delete list."},
    {IDC_MAIN_UPDATE_LIST, "Update selected List"},
    {IDC_MAIN_ADD_SYMBOL, "Add symbol."},
    {IDC_MAIN_REMOVE_SYMBOL, "Delete Symbol."},
    {IDC_MAIN_OPEN_SYMBOL, "Open selected symbol."},
    {IDC_MAIN_ADD_DIR, "Add new directory."},
    {IDC_MAIN_REMOVE_DIR, "Delete directory"},
    {IDC_MAIN_UPDATE_DIRS, "Update the selected directories"},
    {IDC_MAIN_EDIT_DIR, "Settings of the selected directory"},
    {IDC_MAIN_FIND, "Search directories for a symbol or text."},
};

// Returns a child window's rectangle in the parent's client coordinates, the coordinates
// MoveWindow expects for children. The rectangle starts zeroed, so a failed GetWindowRect still
// gives defined values to convert.
RECT ChildRect(const CWnd& parent, HWND child)
{
    RECT rect = {};
    ::GetWindowRect(child, &rect);
    parent.ScreenToClient(&rect);
    return rect;
}

}  // namespace

// m_nSelectedDir -1 means no directory is shown. The zero margins, rectangles and splitter stay
// unused until OnInitDialog measures the template.
CNVXZenbarDlg::CNVXZenbarDlg(CWnd* parent)
    : CDialogEx(IDD_NVXZENBAR_DIALOG, parent),
      m_nSelectedDir(-1),
      m_nSearchSplitter(0),
      m_pClientInfoThread(nullptr),
      m_hClientInfoWindow(nullptr),
      m_hIcon(nullptr),
      m_hSplitterCursor(nullptr),
      m_bDragging(0),
      m_nRightMargin(0),
      m_nBottomMargin(0),
      m_nSplitter(0),
      m_rcDirList(),
      m_rcSymbolList(),
      m_rcRemoveSymbol(),
      m_rcOpenSymbol(),
      m_rcFixedControls(),
      m_bFilling(0),
      m_bAccountDialogOpen(false),
      m_nChildDialogs(0),
      m_bCommandLinePending(false),
      m_bAccountPending(false),
      m_bClientInfoFailurePending(false),
      m_bConfigFolderFound(false)
{
    // The shown directory starts empty in the comma-separated ASCII format; each later switch of
    // directory calls Init again before Open.
    m_ShownDir.Init(FORMAT_ASCII_COMMA);
    InitUserSettings(&m_Settings);
    m_hIcon = ::LoadIconA(winlib::ResourceInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    m_hSplitterCursor = ::LoadCursorA(winlib::ResourceInstance(), MAKEINTRESOURCEA(IDC_MAIN_SPLITTER_CURSOR));
    // Falls back to the system's west-east sizing cursor when the resource cursor is missing, so
    // the splitter always has a cursor to show.
    if (!m_hSplitterCursor)
        m_hSplitterCursor = ::LoadCursorA(nullptr, IDC_SIZEWE);
    // Stays all zero until LoadConfig copies the stored search placement from the layout.
    memset(&m_SearchPlacement, 0, sizeof(m_SearchPlacement));
    g_DragMessage = ::RegisterWindowMessageA("NvxZenbar_DRAG_MSG");
    g_CheckedLinkedMessage = ::RegisterWindowMessageA("NvxZenbar_Checked_Linked_MSG");
}

CNVXZenbarDlg::~CNVXZenbarDlg()
{
    // The worker uses this object's socket: it must have ended before the members go.
    WaitForThreadPumping(&m_pClientInfoThread);
    // m_Lists holds raw pointers created with new in OnAddList; freeing them is left to this call.
    FreeDirLists(m_Lists);
    m_ClientInfoSocket.Close();
    // Reached with unsaved edits only when OnCancel did not save them, that is in unattended runs
    // or when the dialog ended another way. The save here has nobody to report a failure to.
    if (m_ShownDir.m_modified)
        m_ShownDir.Save();
}

void CNVXZenbarDlg::SetConfigFolder(const std::string& folder)
{
    // A folder set here makes LoadConfig and StoreConfig skip LocateFolder; a refused folder
    // leaves the flag false, so they try to locate one themselves.
    m_bConfigFolderFound = m_Config.SetFolder(folder);
}

void CNVXZenbarDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_MAIN_DIRLIST, m_DirList);
    DDX_Control(dx, IDC_MAIN_SYMBOLLIST, m_SymbolList);
    DDX_Control(dx, IDC_MAIN_LIST_COMBO, m_ListCombo);
    DDX_Control(dx, IDC_MAIN_ADD_SYMBOL, m_AddSymbolButton);
    DDX_Control(dx, IDC_MAIN_REMOVE_SYMBOL, m_RemoveSymbolButton);
    DDX_Control(dx, IDC_MAIN_ADD_DIR, m_AddDirButton);
    DDX_Control(dx, IDC_MAIN_REMOVE_DIR, m_RemoveDirButton);
    DDX_Control(dx, IDC_MAIN_UPDATE_DIRS, m_UpdateDirsButton);
    DDX_Control(dx, IDC_MAIN_ADD_LIST, m_AddListButton);
    DDX_Control(dx, IDC_MAIN_REMOVE_LIST, m_RemoveListButton);
    DDX_Control(dx, IDC_MAIN_UPDATE_LIST, m_UpdateListButton);
    DDX_Control(dx, IDC_MAIN_FORMAT_COMBO, m_FormatCombo);
    DDX_Control(dx, IDC_MAIN_OPEN_SYMBOL, m_OpenSymbolButton);
    DDX_Control(dx, IDC_MAIN_EDIT_DIR, m_EditDirButton);
    DDX_Control(dx, IDC_MAIN_FIND, m_FindButton);
}

BOOL CNVXZenbarDlg::PreTranslateMessage(MSG* msg)
{
    // The tooltip window exists only once OnInitDialog has created it; before that, nothing is
    // relayed.
    if (m_ToolTip.m_hWnd)
        m_ToolTip.RelayEvent(msg);
    return CDialogEx::PreTranslateMessage(msg);
}

BOOL CNVXZenbarDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // OnDestroy clears this again, but only if the main window is still this dialog.
    winlib::SetMainWindow(m_hWnd);

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // The symbol commands stay off until a list is active and exactly one directory is selected;
    // OnListComboSelChange and OnDirListItemChanged turn them on.
    EnableCommand(IDC_MAIN_ADD_SYMBOL, FALSE);
    EnableCommand(IDC_MAIN_REMOVE_SYMBOL, FALSE);
    EnableCommand(IDC_MAIN_OPEN_SYMBOL, FALSE);
    EnableCommand(IDC_MAIN_UPDATE_LIST, FALSE);

    m_DirList.InitColumns();
    m_SymbolList.InitColumns();
    m_SymbolList.SetMessageIds(g_DragMessage, g_CheckedLinkedMessage);

    // The template's geometry is taken before LoadConfig can move anything. The right and bottom
    // margins are the distances from the symbol list to the client edges, kept by RecalcLayout at
    // every resize. For example, a client right edge of 600 and a symbol list right edge of 580
    // give a margin of 20.
    RECT client;
    GetClientRect(&client);
    m_rcSymbolList = ChildRect(*this, m_SymbolList.m_hWnd);
    m_rcRemoveSymbol = ChildRect(*this, GetDlgItem(IDC_MAIN_REMOVE_SYMBOL));
    m_rcOpenSymbol = ChildRect(*this, GetDlgItem(IDC_MAIN_OPEN_SYMBOL));
    m_rcDirList = ChildRect(*this, m_DirList.m_hWnd);
    m_nRightMargin = client.right - m_rcSymbolList.right;
    m_nBottomMargin = client.bottom - m_rcSymbolList.bottom;
    // Measured from the template positions, before the stored splitter and placement move the
    // lists.
    MeasureFixedControls();

    // The window exists now, so LoadConfig also applies the stored placement, splitter and column
    // widths. It also overwrites the sort columns and directions when the configuration held them.
    LoadConfig();

    // Each sort routine inverts the direction again when called with its current column.
    m_DirList.m_sortDirection = m_DirList.m_sortDirection ? 0 : 1;
    m_DirList.SortByColumn(m_DirList.m_sortColumn);
    m_SymbolList.m_sortDirection = m_SymbolList.m_sortDirection ? 0 : 1;
    m_SymbolList.SortByColumn(m_SymbolList.m_sortColumn);

    // FillListCombo resets the selection to row 0; the stored active list is then restored, and
    // any out-of-range value, negative included, falls back to row 0 ("no active List").
    FillListCombo();
    int row = m_Settings.activeList;
    if (row < 0 || row >= m_ListCombo.GetCount())
        row = 0;
    m_ListCombo.SetCurSel(row);
    if (row != 0)
        EnableCommand(IDC_MAIN_REMOVE_LIST, TRUE);

    // Selects the stored format filter's row; RefillDirList below filters the directories by it.
    FillFormatCombo();
    // RefillDirList calls OnListComboSelChange, which reads the list selector. The row chosen
    // above therefore decides the check boxes and the symbol commands, which is why the selector
    // must be set first.
    RefillDirList();

    for (const auto& entry : kButtonIcons)
    {
        // Each button gets its icon from the table; the member pointer picks which button of this
        // dialog receives it.
        HICON icon = ::LoadIconA(winlib::ResourceInstance(), MAKEINTRESOURCEA(entry.icon));
        (this->*entry.button).SetIconImage(icon);
    }

    StartClientInfoThread();

    if (m_ToolTip.Create(this))
    {
        for (const auto& tip : kToolTips)
            m_ToolTip.AddTool(GetDlgItem(tip.control), tip.text);
        m_ToolTip.Activate(TRUE);
    }

    // Before the account dialog may open, so that the menu is whole behind it.
    InsertManualEntries();

    // Without a stored account, an attended start asks for one. A command-line run cannot ask, so
    // it records the failure, drops the command and posts ID_MAIN_EXIT. The exit then runs
    // OnCancel once the message loop is running, which stores the configuration and ends the
    // dialog.
    if (m_Settings.account[0] == 0)
    {
        if (command.empty())
            ShowAccountDialog();
        else
        {
            // Nobody is there to enter an account: the command line cannot run, and nothing
            // of it may run later either.
            SetCommandLineResult(ZELK_EXIT_NOT_RUN, "No account is stored in the configuration; \"" + command +
                                                        "\" did not run.");
            command.clear();
            PostMessage(WM_COMMAND, MAKEWPARAM(ID_MAIN_EXIT, 0), 0);
        }
    }

    // Tested again after ShowAccountDialog, so only an account still empty after it disables
    // import and "update all".
    if (m_Settings.account[0] == 0)
    {
        EnableMenuCommand(ID_MAIN_IMPORT, FALSE);
        EnableMenuCommand(ID_MAIN_UPDATE_ALL, FALSE);
    }

    // Updating the list needs at least one directory; with none, the button stays as it was
    // disabled at the start of OnInitDialog.
    if (!m_Directories.empty())
        EnableCommand(IDC_MAIN_UPDATE_LIST, TRUE);
    return TRUE;
}

void CNVXZenbarDlg::OnDestroy()
{
    // Another window may have become the main window meanwhile; only this dialog's own entry is
    // cleared.
    if (winlib::MainWindow() == m_hWnd)
        winlib::SetMainWindow(nullptr);
    Default();
}

// ---- configuration --------------------------------------------------------------------------

void CNVXZenbarDlg::LoadConfig()
{
    // A folder already accepted by SetConfigFolder, or found on an earlier load, is not searched
    // for again.
    if (!m_bConfigFolderFound)
        m_bConfigFolderFound = m_Config.LocateFolder();
    // Without a folder nothing is read: the settings keep their InitUserSettings defaults, and
    // PostQuitMessage makes the message loop end. A run with a switch reports the reason instead
    // of showing a box.
    if (!m_bConfigFolderFound)
    {
        if (IsUnattended())
            SetCommandLineResult(ZELK_EXIT_STARTUP_FAILED, "Error Loading Export Config: the local "
                                                           "application-data folder cannot be determined.");
        else
            winlib::AppMessageBox("Error Loading Export Config", MB_OK);
        ::PostQuitMessage(0);
        return;
    }

    // The server host and the global port are set before the rest of the configuration loads.
    ServerAddress server = m_Config.ReadServer();
    SetServerHost(server.host.c_str());
    g_ServerPort = server.port;

    // When the configuration held no sort state, both lists keep the sort columns and directions
    // they were built with.
    bool sortStateRead = false;
    m_Config.Load(m_Settings, sortStateRead, m_Directories, m_Lists, m_Layout);
    if (sortStateRead)
    {
        m_DirList.m_sortColumn = m_Settings.dirSortColumn;
        m_DirList.m_sortDirection = m_Settings.dirSortDirection;
        m_SymbolList.m_sortColumn = m_Settings.symbolSortColumn;
        m_SymbolList.m_sortDirection = m_Settings.symbolSortDirection;
    }
    m_SearchPlacement = m_Layout.searchPlacement;
    m_nSearchSplitter = m_Layout.searchSplitter;
    // Without a window the stored layout is only kept in m_Layout, from where StoreConfig writes
    // it back unchanged.
    if (m_hWnd)
        ApplyWindowLayout(m_Layout);
    // Reports what went wrong while loading. A load that failed part-way still leaves the dialog
    // with whatever was read.
    ShowConfigProblems(m_Config);
}

void CNVXZenbarDlg::ApplyWindowLayout(const WindowLayout& layout)
{
    // A placement without a window rectangle comes from a save made while no window existed
    // (the windowless definition-file run); applied, it would shrink the window to nothing, so
    // the template layout is kept instead.
    bool usable = layout.hasPlacement && !::IsRectEmpty(&layout.placement.rcNormalPosition);
    // The splitter first: the placement's resize lays the lists out around it.
    ApplySplitter(usable ? layout.splitter : 0);
    // An unusable placement leaves the template size and, through ApplySplitter(0), the template
    // splitter.
    if (!usable)
        return;
    WINDOWPLACEMENT placement = layout.placement;
    // SetWindowPlacement needs the length field set, and a stored value cannot be relied on for
    // it.
    placement.length = sizeof(placement);
    ::SetWindowPlacement(m_hWnd, &placement);
    if (layout.hasColumns)
    {
        std::vector<int> widths;
        // Only the low 16 bits of each stored width are used, so a stored 0x00010078 restores a
        // width of 120.
        for (size_t i = 0; i < layout.columnWidths.size(); ++i)
            widths.push_back((int)(layout.columnWidths[i] & 0xFFFF));
        m_DirList.RestoreColumnWidths(widths);
    }
}

void CNVXZenbarDlg::ApplySplitter(int x)
{
    // Zero or negative means no stored splitter: the splitter is placed on the directory list's
    // template right edge, and nothing is moved.
    if (x < 1)
    {
        m_nSplitter = m_rcDirList.right;
        return;
    }
    // The two lists sit 2 pixels either side of the splitter, leaving a 4-pixel gap to grab. At
    // 300, the directory list ends at 298 and the symbol list starts at 302. No minimum width is
    // applied here.
    m_nSplitter = x;
    m_rcDirList.right = x - 2;
    m_rcSymbolList.left = x + 2;
    m_DirList.MoveWindow(m_rcDirList.left, m_rcDirList.top, m_rcDirList.right - m_rcDirList.left,
                         m_rcDirList.bottom - m_rcDirList.top);
    m_SymbolList.MoveWindow(m_rcSymbolList.left, m_rcSymbolList.top,
                            m_rcSymbolList.right - m_rcSymbolList.left,
                            m_rcSymbolList.bottom - m_rcSymbolList.top);
}

void CNVXZenbarDlg::StoreConfig()
{
    // The same folder lookup as in LoadConfig; on failure nothing is written and the message loop
    // is asked to end.
    if (!m_bConfigFolderFound)
        m_bConfigFolderFound = m_Config.LocateFolder();
    if (!m_bConfigFolderFound)
    {
        if (IsUnattended())
            SetCommandLineResult(ZELK_EXIT_STARTUP_FAILED, "Error Store Export Config: the local "
                                                           "application-data folder cannot be determined.");
        else
            winlib::AppMessageBox("Error Store Export Config", MB_OK);
        ::PostQuitMessage(0);
        return;
    }

    // The current sort state and shown directory are copied into the settings, so the next start
    // opens with them.
    m_Settings.dirSortColumn = m_DirList.m_sortColumn;
    m_Settings.dirSortDirection = m_DirList.m_sortDirection;
    m_Settings.symbolSortColumn = m_SymbolList.m_sortColumn;
    m_Settings.symbolSortDirection = m_SymbolList.m_sortDirection;
    m_Settings.selectedDir = m_nSelectedDir;

    // The window geometry is taken only from a live window. Without one, the layout loaded earlier
    // is written back, which may hold an empty placement; ApplyWindowLayout refuses to apply such
    // a placement.
    if (m_hWnd)
    {
        m_Layout.hasPlacement = true;
        m_Layout.placement.length = sizeof(m_Layout.placement);
        ::GetWindowPlacement(m_hWnd, &m_Layout.placement);
        m_Layout.splitter = m_nSplitter;
        m_Layout.hasColumns = true;
        m_Layout.columnWidths.clear();
        HWND header = m_DirList.GetHeaderCtrl();
        // Counts the header's columns; with no header control, no widths are stored and the list
        // is left empty.
        int columns = header ? (int)::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) : 0;
        for (int i = 0; i < columns; ++i)
            m_Layout.columnWidths.push_back(m_DirList.GetColumnWidth(i));
    }
    m_Layout.searchPlacement = m_SearchPlacement;
    m_Layout.searchSplitter = m_nSearchSplitter;
    // After the store, ShowConfigProblems reports any file the save could not write.
    m_Config.Store(m_Settings, m_Directories, m_Lists, m_Layout);
    ShowConfigProblems(m_Config);
}

void CNVXZenbarDlg::ShowConfigProblems(const CConfigStore& store)
{
    // A directory or list the configuration lost, or a file the save could not write, is work
    // left undone: a run started with a switch cannot end with 0 then.
    if (!command.empty())
        for (const std::string& item : store.LeftUndone())
            NoteLeftUndone(item);
    if (store.Problems().empty())
        return;
    // Unattended, each problem becomes its own status line. Otherwise all of them are joined with
    // CRLF into one warning box.
    if (IsUnattended())
    {
        // The run goes on with what could be read; whoever started it reads why.
        for (const std::string& problem : store.Problems())
            ReportStatusText(problem);
        return;
    }
    std::string text;
    for (const std::string& problem : store.Problems())
    {
        if (!text.empty())
            text += "\r\n";
        text += problem;
    }
    winlib::AppMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
}

// ---- selectors and lists ---------------------------------------------------------------------

void CNVXZenbarDlg::FillListCombo()
{
    // Row 0 is the "no active List" entry with item data -1. Every other row carries its index
    // into m_Lists, which ActiveList and OnRemoveList read back instead of relying on row order.
    // Refilling always leaves row 0 selected and disables removing a list.
    m_ListCombo.ResetContent();
    int row = m_ListCombo.AddString("no active List");
    m_ListCombo.SetItemData(row, (DWORD_PTR)-1);
    for (size_t i = 0; i < m_Lists.size(); ++i)
    {
        row = m_ListCombo.AddString(m_Lists[i]->name);
        m_ListCombo.SetItemData(row, (DWORD_PTR)i);
    }
    m_ListCombo.SetCurSel(0);
    EnableCommand(IDC_MAIN_REMOVE_LIST, FALSE);
}

void CNVXZenbarDlg::FillFormatCombo()
{
    m_FormatCombo.ResetContent();
    // Row 0 ("all formats") carries -1, the same value formatFilter uses for no filter.
    // OnFormatComboSelChange relies on the remaining rows staying in the order of
    // g_FormatSelectorCodes.
    int row = m_FormatCombo.AddString("all formats");
    m_FormatCombo.SetItemData(row, (DWORD_PTR)-1);
    for (int i = 0; i < FORMAT_SELECTOR_COUNT; ++i)
    {
        int code = g_FormatSelectorCodes[i];
        row = m_FormatCombo.AddString(GetFormatName(code));
        m_FormatCombo.SetItemData(row, (DWORD_PTR)code);
        if (code == m_Settings.formatFilter)
            m_FormatCombo.SetCurSel(row);
    }
    // A stored filter that matches no code and is not -1 leaves no row selected.
    if (m_Settings.formatFilter == -1)
        m_FormatCombo.SetCurSel(0);
}

CNVXDirListInfo* CNVXZenbarDlg::ActiveList() const
{
    // Row 0 and no selection at all (-1) both mean no active list. A stored index outside m_Lists
    // throws rather than returning a pointer that does not exist.
    int row = m_ListCombo.GetCurSel();
    if (row <= 0)
        return nullptr;
    size_t index = (size_t)m_ListCombo.GetItemData(row);
    if (index >= m_Lists.size())
        ThrowInvalidArgException();
    return m_Lists[index];
}

void CNVXZenbarDlg::OnFormatComboSelChange()
{
    int row = m_FormatCombo.GetCurSel();
    // Maps a row back to its code by position; row 3 gives g_FormatSelectorCodes[2]. This holds
    // only while the selector keeps the insertion order of FillFormatCombo.
    m_Settings.formatFilter = row <= 0 ? -1 : g_FormatSelectorCodes[row - 1];
    RefillDirList();
    // The symbol list is emptied only when the shown directory is no longer among the filtered
    // rows.
    if (!m_DirList.ContainsDir(m_nSelectedDir))
        ClearSymbolList();
}

void CNVXZenbarDlg::OnListComboSelected()
{
    OnListComboSelChange();
}

void CNVXZenbarDlg::OnListComboSelChange()
{
    int row = m_ListCombo.GetCurSel();
    if (row < 0)
        row = 0;
    // m_bFilling makes OnDirListItemChanged ignore the check changes made below, so setting the
    // boxes to match a list never edits that list's membership.
    m_bFilling = 1;
    m_Settings.activeList = row;

    // Row 0 unchecks every row while the flag is still set, then hides the check boxes and turns
    // off every list and symbol command.
    if (row == 0)
    {
        for (int i = 0; i < m_DirList.GetItemCount(); ++i)
            m_DirList.SetCheck(i, FALSE);
        m_bFilling = 0;
        m_DirList.ShowCheckBoxes(false);
        EnableCommand(IDC_MAIN_REMOVE_LIST, FALSE);
        EnableCommand(IDC_MAIN_ADD_SYMBOL, FALSE);
        EnableCommand(IDC_MAIN_REMOVE_SYMBOL, FALSE);
        EnableCommand(IDC_MAIN_OPEN_SYMBOL, FALSE);
        m_SymbolList.EnableWindow(FALSE);
        return;
    }

    m_DirList.ShowCheckBoxes(true);
    CNVXDirListInfo* list = ActiveList();
    for (int i = 0; i < m_DirList.GetItemCount(); ++i)
    {
        // A row is checked when its directory path is among the active list's paths.
        bool member = FindFolderPath(list->paths, m_DirList.GetItemText(i, 0)) >= 0;
        m_DirList.SetCheck(i, member ? TRUE : FALSE);
    }
    m_bFilling = 0;
    EnableCommand(IDC_MAIN_UPDATE_LIST, TRUE);
    EnableCommand(IDC_MAIN_REMOVE_LIST, TRUE);

    // Symbol editing needs exactly one selected directory; remove and open also need at least one
    // selected symbol.
    if (m_DirList.GetSelectedCount() == 1)
    {
        m_SymbolList.EnableWindow(TRUE);
        EnableCommand(IDC_MAIN_ADD_SYMBOL, TRUE);
        BOOL symbols = m_SymbolList.GetSelectedCount() > 0;
        EnableCommand(IDC_MAIN_REMOVE_SYMBOL, symbols);
        EnableCommand(IDC_MAIN_OPEN_SYMBOL, symbols);
    }
    else
    {
        m_SymbolList.EnableWindow(FALSE);
        EnableCommand(IDC_MAIN_ADD_SYMBOL, FALSE);
        EnableCommand(IDC_MAIN_REMOVE_SYMBOL, FALSE);
        EnableCommand(IDC_MAIN_OPEN_SYMBOL, FALSE);
    }
}

void CNVXZenbarDlg::OnDirListItemChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    NMLISTVIEW* change = reinterpret_cast<NMLISTVIEW*>(header);
    // A negative item means the change applies to all items, which this handler does not track.
    if (change->iItem < 0)
        return;
    // Item data holds the index into m_Directories; the record is copied so the path stays usable
    // while the shown directory is reopened.
    size_t index = (size_t)m_DirList.GetItemData(change->iItem);
    if (index >= m_Directories.size())
        ThrowInvalidArgException();
    NVXZenbaroutInfo record = m_Directories[index];

    if (!m_Directories.empty())
        EnableCommand(IDC_MAIN_FIND, TRUE);

    // With more or fewer than one selected directory, the per-directory commands go off and the
    // symbol list is emptied.
    if (m_DirList.GetSelectedCount() == 1)
    {
        BOOL symbols = m_SymbolList.GetSelectedCount() > 0;
        EnableCommand(IDC_MAIN_REMOVE_SYMBOL, symbols);
        EnableCommand(IDC_MAIN_OPEN_SYMBOL, symbols);
        EnableCommand(IDC_MAIN_REMOVE_DIR, TRUE);
        EnableCommand(IDC_MAIN_UPDATE_DIRS, TRUE);
        EnableCommand(IDC_MAIN_EDIT_DIR, TRUE);
        m_SymbolList.EnableWindow(TRUE);
    }
    else
    {
        EnableCommand(IDC_MAIN_ADD_SYMBOL, FALSE);
        EnableCommand(IDC_MAIN_REMOVE_DIR, FALSE);
        EnableCommand(IDC_MAIN_UPDATE_DIRS, FALSE);
        EnableCommand(IDC_MAIN_EDIT_DIR, FALSE);
        ClearSymbolList();
    }

    // Changes caused by filling the list or setting check boxes stop here, after the buttons were
    // updated but before membership or the shown directory change.
    if (m_bFilling)
        return;

    // A change of the state image bits is a check box click. State image 2 is the checked box, so
    // uNewState 0x2000 shifted right by 12 gives 2, checked.
    if ((change->uChanged & LVIF_STATE) &&
        ((change->uOldState ^ change->uNewState) & LVIS_STATEIMAGEMASK))
    {
        CNVXDirListInfo* list = ActiveList();
        if (list)
        {
            bool checked = ((change->uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2;
            int found = FindFolderPath(list->paths, record.path);
            // A path is added only when absent and removed only when present, so a list never
            // holds a path twice.
            if (checked && found < 0)
                list->paths.push_back(record.path);
            else if (!checked && found >= 0)
                list->paths.erase(list->paths.begin() + found);
        }
    }
    // Any change of a selected row counts, not only a new selection: a plain click on a row of a
    // larger selection only gives that row the focus, and it must become the shown one.
    else if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_DROPHILITED) &&
             !(change->uNewState & LVIS_DROPHILITED))
    {
        // The directory shown so far is written back (when modified) before another is opened;
        // the user hears when its edits could not be.
        if (m_ShownDir.m_modified)
            SaveShownDirectory();
        // Init clears the previous directory's data before Open loads the newly selected one.
        m_ShownDir.Init(FORMAT_ASCII_COMMA);
        m_ShownDir.Open(record.path, record.format, record.interval);
        m_SymbolList.SetDirectory(&m_ShownDir);
        bool selected = m_DirList.GetSelectedCount() > 0;
        // Adding and removing symbols is enabled here only for directories with catalogId 0, those
        // not tied to a server catalog.
        if (record.catalogId == 0 && selected)
            EnableCommand(IDC_MAIN_ADD_SYMBOL, TRUE);
        if (record.catalogId == 0 && m_SymbolList.GetSelectedCount() > 0)
            EnableCommand(IDC_MAIN_REMOVE_SYMBOL, TRUE);
        // The shown directory is remembered by its index in m_Directories; OnRemoveDirectory
        // resets or recomputes it because removals shift these indices.
        m_nSelectedDir = (int)index;
    }
}

void CNVXZenbarDlg::OnSymbolListItemChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // Remove works on any number of selected symbols; open is enabled at exactly one. A selection
    // growing past one does not disable open again.
    UINT selected = m_SymbolList.GetSelectedCount();
    if (selected == 0)
    {
        EnableCommand(IDC_MAIN_REMOVE_SYMBOL, FALSE);
        EnableCommand(IDC_MAIN_OPEN_SYMBOL, FALSE);
        return;
    }
    EnableCommand(IDC_MAIN_REMOVE_SYMBOL, TRUE);
    if (selected == 1)
        EnableCommand(IDC_MAIN_OPEN_SYMBOL, TRUE);
}

void CNVXZenbarDlg::ClearSymbolList()
{
    // Emptied by item count, so the shown directory itself stays loaded.
    m_SymbolList.SetItemCountEx(0);
    m_SymbolList.EnableWindow(FALSE);
    // Emptied by its count, the owner-data list reports no change of its selection: the
    // commands on selected symbols are disabled here, as there are none left.
    EnableCommand(IDC_MAIN_REMOVE_SYMBOL, FALSE);
    EnableCommand(IDC_MAIN_OPEN_SYMBOL, FALSE);
}

void CNVXZenbarDlg::RefreshSymbolList()
{
    m_SymbolList.SetDirectory(&m_ShownDir);
    // The count comes from the shown directory, and every row is deselected and unfocused (item -1
    // means all items). The direction is inverted before SortByColumn, as in OnInitDialog, so the
    // sort keeps its current direction.
    m_SymbolList.SetItemCountEx(m_ShownDir.GetSymbolCount());
    m_SymbolList.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_SymbolList.m_sortDirection = m_SymbolList.m_sortDirection ? 0 : 1;
    m_SymbolList.SortByColumn(m_SymbolList.m_sortColumn);
    m_SymbolList.Invalidate();
}

void CNVXZenbarDlg::RefillDirList()
{
    // The fill is guarded against item-change handling. OnListComboSelChange clears the flag
    // itself, so it is set again only around the fill and cleared once more at the end.
    m_bFilling = 1;
    m_DirList.Fill(m_Directories, m_Settings.formatFilter);
    OnListComboSelChange();
    m_bFilling = 0;
}

// ---- splitter ------------------------------------------------------------------------------

bool CNVXZenbarDlg::IsOverSplitter(POINT point) const
{
    // The grab zone is 4 pixels either side of the directory list's right edge, and only below its
    // top. With the edge at 298, x from 294 to 302 counts.
    return point.x >= m_rcDirList.right - 4 && point.x <= m_rcDirList.right + 4 &&
           point.y > m_rcDirList.top;
}

void CNVXZenbarDlg::OnLButtonDown(UINT flags, POINT point)
{
    if (IsOverSplitter(point))
    {
        // The mouse is captured so the drag still receives moves and the button release when the
        // pointer leaves the dialog.
        m_bDragging = 1;
        ::SetCursor(m_hSplitterCursor);
        ::SetCapture(m_hWnd);
        return;
    }
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    Default();
}

void CNVXZenbarDlg::OnMouseMove(UINT flags, POINT point)
{
    if (m_bDragging)
    {
        ::SetCursor(m_hSplitterCursor);
        // The symbol list's right edge is read from the window itself, since it follows the
        // window's width.
        RECT symbols = ChildRect(*this, m_SymbolList.m_hWnd);
        int x = point.x;
        // A position that would make either list too narrow is ignored; the lists stay where the
        // last allowed position put them.
        if (x - m_rcDirList.left - 2 >= kMinDirListWidth && symbols.right - x - 2 >= kMinSymbolListWidth)
        {
            RECT client;
            GetClientRect(&client);
            m_nSplitter = x;
            RECT dirs = ChildRect(*this, m_DirList.m_hWnd);
            // As after a resize, a moved list shows whole, current cells and headers; the
            // pointer moving along the splitter moves neither, and nothing is drawn anew.
            MoveChildRedrawn(m_DirList, dirs.left, dirs.top, x - dirs.left - 2, dirs.bottom - dirs.top);
            MoveChildRedrawn(m_SymbolList, x + 2, symbols.top, client.right - m_nRightMargin - x - 2,
                             symbols.bottom - symbols.top);
            // Read back from the moved window, so m_rcDirList.right ends up 2 pixels left of the
            // splitter, as ApplySplitter sets it.
            m_rcDirList = ChildRect(*this, m_DirList.m_hWnd);
            m_rcSymbolList.left = x + 2;
        }
        return;
    }
    ::SetCursor(IsOverSplitter(point) ? m_hSplitterCursor : ::LoadCursorA(nullptr, IDC_ARROW));
    Default();
}

void CNVXZenbarDlg::OnLButtonUp(UINT flags, POINT point)
{
    // Capture is released on every button release, whether or not a drag was running.
    m_bDragging = 0;
    ::ReleaseCapture();
    Default();
}

void CNVXZenbarDlg::OnSize(UINT type, int cx, int cy)
{
    // Default runs first, so the dialog has its new size before the children are placed.
    Default();
    RecalcLayout(cx, cy);
}

void CNVXZenbarDlg::RecalcLayout(int cx, int cy)
{
    // A minimised window (zero size) and sizes sent before the controls exist are ignored, so the
    // lists never get negative widths.
    if (!m_SymbolList.m_hWnd || cx <= 0 || cy <= 0)
        return;
    int x = m_nSplitter;
    // Both lists take the full height between their template top and the bottom margin; the
    // splitter keeps its x, so only the symbol list changes width.
    m_DirList.MoveWindow(m_rcDirList.left, m_rcDirList.top, x - m_rcDirList.left - 2,
                         cy - m_rcSymbolList.top - m_nBottomMargin);
    m_SymbolList.MoveWindow(x + 2, m_rcSymbolList.top, cx - m_nRightMargin - x - 2,
                            cy - m_nBottomMargin - m_rcSymbolList.top);
    // The symbol buttons sit 5 pixels right of the symbol list's right edge, which is cx minus the
    // right margin, at their template heights.
    int left = cx - m_nRightMargin + 5;
    const struct { int id; int top; } buttons[] = {
        {IDC_MAIN_ADD_SYMBOL, m_rcSymbolList.top},
        {IDC_MAIN_REMOVE_SYMBOL, m_rcRemoveSymbol.top},
        {IDC_MAIN_OPEN_SYMBOL, m_rcOpenSymbol.top},
    };
    for (const auto& button : buttons)
        ::SetWindowPos(GetDlgItem(button.id), nullptr, left, button.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Moved children leave their old place unpainted and are not always drawn at the new one.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CNVXZenbarDlg::MeasureFixedControls()
{
    // Taken once, from the template positions, and used by MinimumClientSize.
    m_rcFixedControls = ChildrenExtent({m_DirList.m_hWnd, m_SymbolList.m_hWnd, GetDlgItem(IDC_MAIN_ADD_SYMBOL),
                                        GetDlgItem(IDC_MAIN_REMOVE_SYMBOL), GetDlgItem(IDC_MAIN_OPEN_SYMBOL)});
}

SIZE CNVXZenbarDlg::MinimumClientSize() const
{
    // Before the controls exist, no minimum applies.
    if (!m_SymbolList.m_hWnd)
        return SIZE{0, 0};
    // The selectors and the buttons beside the directory list whole with the template's
    // margin, and the symbol list no narrower than the splitter lets it be, so that its
    // buttons never come over the directory list.
    const int margin = m_rcFixedControls.left;
    // For example, controls reaching x 400 with a left margin of 10 need 410, while a splitter at
    // 300 needs 300 + 2 + 201 + 20 = 523; the larger value, 523, wins.
    const int width = std::max<int>(m_rcFixedControls.right + margin,
                                    m_nSplitter + 2 + kMinSymbolListWidth + m_nRightMargin);
    const int height = std::max<int>(m_rcFixedControls.bottom + margin, m_rcOpenSymbol.bottom + margin);
    return SIZE{width, height};
}

// ---- lists and directories ------------------------------------------------------------------

void CNVXZenbarDlg::OnAddList()
{
    CAddListDlg dialog;
    // The dialog gets a copy of the list pointers.
    dialog.m_lists = m_Lists;
    if (RunChildDialog(dialog) != IDOK)
        return;

    // The new list is owned by m_Lists from now on and freed by OnRemoveList or the destructor. A
    // longer name is cut to fit the buffer and always terminated.
    CNVXDirListInfo* list = new CNVXDirListInfo();
    strncpy(list->name, dialog.m_name.c_str(), sizeof(list->name) - 1);
    list->name[sizeof(list->name) - 1] = 0;
    m_Lists.push_back(list);
    FillListCombo();
    // The selector picks the first row that begins with the name, as a user's typing would.
    m_ListCombo.SelectString(-1, list->name);
    OnListComboSelChange();
    // Stored at once, so the new list is written even if the program ends abnormally later.
    StoreConfig();
}

void CNVXZenbarDlg::OnRemoveList()
{
    int row = m_ListCombo.GetCurSel();
    if (row <= 0)
        return;
    // The list is found through the row's item data, not the row number.
    size_t index = (size_t)m_ListCombo.GetItemData(row);
    if (index >= m_Lists.size())
        ThrowInvalidArgException();
    std::string question = winlib::FormatString("Remove list '%s'?", m_Lists[index]->name);
    if (winlib::AppMessageBox(question.c_str(), MB_YESNO) != IDYES)
        return;
    // The list is freed, then its pointer is erased. FillListCombo rebuilds the rows so every item
    // data matches the shortened vector, and row 0 is selected again.
    delete m_Lists[index];
    m_Lists.erase(m_Lists.begin() + (ptrdiff_t)index);
    FillListCombo();
    OnListComboSelChange();
    StoreConfig();
}

void CNVXZenbarDlg::OnRemoveDirectory()
{
    if (m_DirList.GetSelectedCount() == 0)
        return;

    // The records are copied before anything is erased, because each erase shifts the indices that
    // the rows' item data point to.
    std::vector<NVXZenbaroutInfo> removed;
    for (int row = m_DirList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_DirList.GetNextItem(row, LVNI_SELECTED))
    {
        size_t index = (size_t)m_DirList.GetItemData(row);
        if (index >= m_Directories.size())
            ThrowInvalidArgException();
        removed.push_back(m_Directories[index]);
    }

    std::string question =
        removed.size() == 1
            ? winlib::FormatString("Are you sure you want to remove directory:\n%s\nfrom the vantrel?",
                                   removed[0].path)
            : winlib::FormatString("Are you sure you want to remove %ld directories from the vantrel?",
                                   (long)removed.size());
    if (winlib::AppMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
    {
        // The shown directory is remembered by path, since its index will not survive the
        // removals.
        std::string shownPath = m_nSelectedDir >= 0 && m_nSelectedDir < (int)m_Directories.size()
                                    ? m_Directories[m_nSelectedDir].path
                                    : std::string();
        bool shownRemoved = false;
        for (const NVXZenbaroutInfo& record : removed)
        {
            // Each record is looked up again by path, as earlier erasures have moved it; a path no
            // longer found is skipped.
            int index = FindDirectoryByPath(m_Directories, record.path);
            if (index < 0)
                continue;
            // A removed directory leaves every list, not only the active one.
            for (CNVXDirListInfo* list : m_Lists)
            {
                int member = FindFolderPath(list->paths, record.path);
                if (member >= 0)
                    list->paths.erase(list->paths.begin() + member);
            }
            if (SameFolderPath(shownPath, record.path))
                shownRemoved = true;
            m_Directories.erase(m_Directories.begin() + index);
        }

        // The shown directory's table index moves with the removals; a removed directory is no
        // longer the shown one, so no later command addresses another table entry through it.
        m_nSelectedDir = -1;
        if (shownRemoved)
        {
            // Unsaved edits of a removed shown directory are still written, then the shown
            // directory is emptied.
            if (m_ShownDir.m_modified)
                SaveShownDirectory();
            m_ShownDir.Init(FORMAT_ASCII_COMMA);
        }
        else if (!shownPath.empty())
        {
            // A kept shown directory gets its new index; -1 when the path cannot be found.
            m_nSelectedDir = FindDirectoryByPath(m_Directories, shownPath.c_str());
        }

        StoreConfig();
        RefillDirList();
    }
    // Runs even when the user answered No, refreshing from the directory still shown.
    RefreshSymbolList();
    if (!m_Directories.empty())
        EnableCommand(IDC_MAIN_UPDATE_LIST, TRUE);
}

// ---- closing --------------------------------------------------------------------------------

void CNVXZenbarDlg::OnEnter() {}

// Escape must not end the dialog; see OnCancel.
void CNVXZenbarDlg::OnEscape() {}

// Enter reaches here through IDOK handling and, like Escape, does not end the dialog.
void CNVXZenbarDlg::OnOK() {}

void CNVXZenbarDlg::OnCancel()
{
    // Edits of the shown directory still unsaved are written while the user can be told that
    // they could not be; the destructor then has nothing left to try unheard.
    if (m_ShownDir.m_modified && !IsUnattended())
    {
        SaveShownDirectory();
        // Cleared so the destructor does not save the same edits a second time.
        m_ShownDir.m_modified = 0;
    }
    // The configuration is written before the dialog ends, while the window geometry can still be
    // read.
    StoreConfig();
    CDialogEx::OnCancel();
}

void CNVXZenbarDlg::OnExit()
{
    // The exit menu command, and the ID_MAIN_EXIT that OnInitDialog posts, share the closing path.
    OnCancel();
}

void CNVXZenbarDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // The caption's close button goes through OnCancel too, so it saves like every other way out.
    if (id == SC_CLOSE)
    {
        OnCancel();
        return;
    }
    Default();
}

void CNVXZenbarDlg::OnPaint()
{
    // While minimised, the dialog draws its icon itself; otherwise the default painting runs.
    if (!PaintIconWhenMinimized(m_hIcon))
        Default();
}

HCURSOR CNVXZenbarDlg::OnQueryDragIcon()
{
    // The icon handle also serves as the drag cursor for the minimised window.
    return static_cast<HCURSOR>(m_hIcon);
}

// ---- helpers --------------------------------------------------------------------------------

void CNVXZenbarDlg::EnableCommand(int id, BOOL enable)
{
    // An id with no control in this dialog is skipped without error.
    HWND control = GetDlgItem(id);
    if (control)
        ::EnableWindow(control, enable);
}

void CNVXZenbarDlg::EnableMenuCommand(UINT id, BOOL enable)
{
    // A dialog without a menu ignores the call.
    HMENU menu = ::GetMenu(m_hWnd);
    if (!menu)
        return;
    ::EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : (MF_GRAYED | MF_DISABLED)));
}
