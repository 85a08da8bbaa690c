#include "NVXZenbar/update/DownloadProgressDlg.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "NVXZenbar/net/SymbolLookup.h"
#include "NVXZenbar/net/ThreadUtil.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/resource.h"
#include "winlib/DataExchange.h"
#include "winlib/DialogSeam.h"
#include "winlib/Exceptions.h"
#include "winlib/Format.h"
#include "winlib/MessagePump.h"
#include "winlib/Module.h"

namespace {

const char kReplaceToolTip[] =
    "All historical data will be deleted and replaced with the data of the requested date range!";

// Posted by the count of the added directories: wParam the directories, lParam the symbols.
const UINT kDirectoriesCountedMessage = WM_APP + 0x131;

std::mutex g_testWorkerLock;
std::function<void(CDownloadProgressDlg&)> g_testWorker;

const char* ModeText(int mode)
{
    switch (mode)
    {
    case UPDATE_MODE_LIST: return "Load the directories of the active list.";
    case UPDATE_MODE_MARKED: return "Download the marked directories.";
    case UPDATE_MODE_ALL: return "Full update: All directories are loaded.";
    case UPDATE_MODE_DATA_EDITOR: return "Load Data for Symbol in Data Editor.";
    default: return nullptr;
    }
}

// A message box (dialog class) that a window owns, found among its thread's windows.
struct OwnedBoxSearch
{
    HWND owner;
    HWND box;
};

BOOL CALLBACK FindOwnedMessageBox(HWND window, LPARAM param)
{
    OwnedBoxSearch* search = reinterpret_cast<OwnedBoxSearch*>(param);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (GetWindow(window, GW_OWNER) != search->owner || strcmp(className, "#32770") != 0)
        return TRUE;
    search->box = window;
    return FALSE;
}

int DayNumberOrZero(const std::string& text)
{
    int day = 0;
    return ParseDate(text.c_str(), &day) ? day : 0;
}

// Why the data editor's date range cannot be requested, "" when it can. The editor reloads a
// period the user chooses for its one symbol: an empty or unreadable date would silently
// become a default period the user never sees, and a range that ends before it starts asks
// for nothing.
std::string EditorDateRangeRefusal(const std::string& startText, int startDay, const std::string& endText,
                                   int endDay, bool* atEnd)
{
    *atEnd = false;
    if (startDay == 0)
        return startText.empty() ? "Please enter the start date of the date range."
                                 : "The start date '" + startText + "' is no date; please enter it as dd.mm.yyyy.";
    *atEnd = true;
    if (endDay == 0)
        return endText.empty() ? "Please enter the end date of the date range."
                               : "The end date '" + endText + "' is no date; please enter it as dd.mm.yyyy.";
    if (endDay < startDay)
        return "The end date " + FormatDate(endDay) + " lies before the start date " + FormatDate(startDay) +
               "; please enter a date range that ends on or after its start.";
    return std::string();
}

}  // namespace

WL_BEGIN_MESSAGE_MAP(CDownloadProgressDlg, CDialogEx)
    WL_ON_BN_CLICKED(IDOK, OnBnClickedOk)
    WL_ON_BN_CLICKED(IDC_DOWNLOAD_NORMAL, OnBnClickedNormalUpdate)
    WL_ON_BN_CLICKED(IDC_DOWNLOAD_NORMAL_REALTIME, OnBnClickedNormalUpdate)
    WL_ON_BN_CLICKED(IDC_DOWNLOAD_DATE_RANGE, OnBnClickedDateRangeUpdate)
    WL_ON_BN_CLICKED(IDCANCEL, OnBnClickedCancel)
    WL_ON_BN_CLICKED(IDC_DOWNLOAD_HIDDEN, OnBnClickedHidden)
    WL_ON_MESSAGE(kDirectoriesCountedMessage, OnDirectoriesCounted)
    WL_ON_MESSAGE(kRunEndedMessage, OnRunEnded)
WL_END_MESSAGE_MAP()

UINT DataUpdateThread(void* param)
{
    CDownloadProgressDlg* dialog = static_cast<CDownloadProgressDlg*>(param);
    std::function<void(CDownloadProgressDlg&)> testWorker;
    {
        std::lock_guard<std::mutex> lock(g_testWorkerLock);
        testWorker = g_testWorker;
    }
    try
    {
        dialog->FinishCounting();
        if (testWorker)
            testWorker(*dialog);
        else
            dialog->RunDataUpdate();
    }
    catch (...)
    {
        winlib::ReportCurrentException("NVX Update");
        // The dialog waits for the slot to clear; an aborted run must still detach.
        dialog->m_pWorkerThread = nullptr;
    }
    return 0;
}

void CDownloadProgressDlg::SetWorkerForTesting(std::function<void(CDownloadProgressDlg&)> worker)
{
    std::lock_guard<std::mutex> lock(g_testWorkerLock);
    g_testWorker = std::move(worker);
}

CDownloadProgressDlg::CDownloadProgressDlg(CWnd* parent, const std::vector<NVXZenbaroutInfo>& directories)
    : CDialogEx(IDD_DOWNLOAD_PROGRESS, parent),
      m_Directories(directories),
      m_bReplace(0),
      m_nMode(UPDATE_MODE_ALL),
      m_bAutoStart(0),
      m_bAutoStartRealtime(0),
      m_pDataEditorFile(nullptr),
      m_bRunning(0),
      m_bCancelAsked(0),
      m_pWorkerThread(nullptr),
      m_nDirectories(0),
      m_nDailySymbols(0),
      m_nIntradaySymbols(0),
      m_nStartDay(0),
      m_nEndDay(0),
      m_bNormal(0),
      m_bNormalRealtime(0),
      m_hWorkerThread(nullptr),
      m_pCountThread(nullptr),
      m_bCountStop(0),
      m_bStopQuestionShown(false),
      m_bRunEnded(false),
      m_bRunStarted(false)
{
}

CDownloadProgressDlg::~CDownloadProgressDlg()
{
    m_bCountStop = 1;
    // DoModal returns only after the worker has detached; should it not have, the run is
    // stopped and waited for, as the worker works on this object.
    if (m_pWorkerThread.load())
    {
        m_bRunning = 0;
        winlib::WaitForHandlePumping(m_hWorkerThread, [this] { return m_pWorkerThread.load() == nullptr; });
    }
    if (m_hWorkerThread)
        CloseHandle(m_hWorkerThread);
    // The count reads the table: it stops after the directory it is opening.
    if (m_pCountThread)
    {
        WaitForSingleObject(m_pCountThread->m_hThread, INFINITE);
        delete m_pCountThread;
    }
}

void CDownloadProgressDlg::AddDirectory(int index)
{
    if (index < 0 || index >= (int)m_Directories.size())
        ThrowInvalidArgException();
    // Opening a master may take long (many symbols, a network folder): it is left to the count.
    m_DirectoriesToCount.push_back(index);
}

void CDownloadProgressDlg::CountAddedDirectories()
{
    size_t counted = 0;
    for (; counted < m_DirectoriesToCount.size() && !m_bCountStop.load(); ++counted)
    {
        const int index = m_DirectoriesToCount[counted];
        const NVXZenbaroutInfo& info = m_Directories[index];
        CExportDirectory directory;
        directory.Init(5);
        if (!directory.Open(info.path, info.format, info.interval))
        {
            const std::string& why = directory.LastError();
            m_RunOutcome.SkipDirectory(index, info.path,
                                       "its master cannot be read" + (why.empty() ? std::string() : " (" + why + ")"));
            continue;
        }
        ++m_nDirectories;
        m_nDailySymbols += directory.GetSymbolCount();
        m_CatalogMap[index] = info.catalogId;
        // Only counted here: the directory object is discarded without writing its master.
        directory.m_modified = 0;
    }
    m_DirectoriesToCount.erase(m_DirectoriesToCount.begin(), m_DirectoriesToCount.begin() + counted);
}

INT_PTR CDownloadProgressDlg::SetDataEditorSymbol(CExportDataFile* file)
{
    m_pDataEditorFile = file;
    m_nMode = UPDATE_MODE_DATA_EDITOR;
    if (file && file->m_symbolInfo.id == 0)
    {
        CExportDirectory lookup;
        lookup.Init(5);
        ExportSymbolInfo entry = file->m_symbolInfo;
        lookup.AddSymbol(&entry);
        if (LookupDirectorySymbols(lookup) == LOOKUP_DONE && lookup.GetSymbolCount() > 0)
            file->m_symbolInfo.id = lookup.GetSymbol(0)->id;
        // The lookup directory has no folder: it must never write a master anywhere (it
        // would land in the current folder).
        lookup.m_modified = 0;
    }
    // An intraday file is reloaded with intraday bars: daily bars merged into it would replace
    // the whole last day of its bars with one bar at midnight.
    if (file && IsIntradayFormat(file->m_format))
        m_IntradayQueue.push_back(UpdateDirSymbolInfo(-1, file->m_symbolInfo));
    else if (file)
        m_DailyQueue.push_back(UpdateDirSymbolInfo(-1, file->m_symbolInfo));
    return DoModal();
}

void CDownloadProgressDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_DOWNLOAD_DIR_COUNT, m_DirectoryCount);
    DDX_Control(dx, IDC_DOWNLOAD_SYMBOL_COUNT, m_SymbolCount);
    DDX_Control(dx, IDC_DOWNLOAD_PROGRESS, m_Progress);
    DDX_Control(dx, IDC_DOWNLOAD_STATUS, m_StatusText);
    DDX_Control(dx, IDOK, m_OkButton);
    DDX_Control(dx, IDCANCEL, m_CancelButton);
    DDX_Control(dx, IDC_DOWNLOAD_NORMAL, m_NormalRadio);
    DDX_Control(dx, IDC_DOWNLOAD_NORMAL_REALTIME, m_NormalRealtimeRadio);
    DDX_Control(dx, IDC_DOWNLOAD_DATE_RANGE, m_DateRangeRadio);
    DDX_Control(dx, IDC_DOWNLOAD_START_DATE, m_StartDate);
    DDX_Control(dx, IDC_DOWNLOAD_END_DATE, m_EndDate);
    DDX_Control(dx, IDC_DOWNLOAD_REPLACE, m_ReplaceCheck);
    DDX_Control(dx, IDC_DOWNLOAD_TITLE, m_Title);
    DDX_Control(dx, IDC_DOWNLOAD_OUTCOME, m_OutcomeText);
    DDX_Text(dx, IDC_DOWNLOAD_START_DATE, m_StartDate.m_strText);
    DDX_Text(dx, IDC_DOWNLOAD_END_DATE, m_EndDate.m_strText);
}

BOOL CDownloadProgressDlg::PreTranslateMessage(MSG* msg)
{
    m_ToolTip.RelayEvent(msg);
    return CDialogEx::PreTranslateMessage(msg);
}

BOOL CDownloadProgressDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();

    // The counts, at once or once the added directories have been opened.
    StartCounting();

    // Checked before it takes the focus: focusing an unchecked automatic radio button would
    // click it and change the enabled state of the date fields.
    m_NormalRadio.SetCheck(BST_CHECKED);
    GotoDlgCtrl(m_NormalRadio.m_hWnd);
    // The dates and the replacement belong to the date range kind alone: the normal kinds
    // ignore them, so they are not offered before that kind is chosen.
    OnBnClickedNormalUpdate();

    if (const char* text = ModeText(m_nMode))
        m_Title.SetWindowText(text);

    m_bRunning = 0;

    if (m_ToolTip.Create(this))
    {
        m_ToolTip.AddTool(&m_ReplaceCheck, kReplaceToolTip);
        m_ToolTip.Activate(TRUE);
    }

    if (m_bAutoStart)
    {
        if (m_bAutoStartRealtime)
        {
            m_NormalRealtimeRadio.SetCheck(BST_CHECKED);
            m_NormalRadio.SetCheck(BST_UNCHECKED);
            GotoDlgCtrl(m_NormalRealtimeRadio.m_hWnd);
        }
        OnBnClickedOk();
    }
    return FALSE;
}

void CDownloadProgressDlg::OnBnClickedOk()
{
    // One worker at a time; the dialog ends only through the worker's close command then. A
    // run that has ended leaves only the dialog's end: its OK never starts another run.
    if (m_pWorkerThread.load() || m_bRunEnded)
        return;
    UpdateData(TRUE);
    m_nStartDay = DayNumberOrZero(m_StartDate.m_strText);
    m_nEndDay = DayNumberOrZero(m_EndDate.m_strText);
    m_bNormal = m_NormalRadio.GetCheck() == BST_CHECKED;
    m_bNormalRealtime = m_NormalRealtimeRadio.GetCheck() == BST_CHECKED;
    if (m_nMode == UPDATE_MODE_DATA_EDITOR && !m_bNormal && !m_bNormalRealtime)
    {
        bool atEnd = false;
        const std::string refused =
            EditorDateRangeRefusal(m_StartDate.m_strText, m_nStartDay, m_EndDate.m_strText, m_nEndDay, &atEnd);
        if (!refused.empty())
        {
            winlib::AppMessageBox(refused.c_str(), MB_OK | MB_ICONEXCLAMATION);
            GotoDlgCtrl(atEnd ? m_EndDate.m_hWnd : m_StartDate.m_hWnd);
            return;
        }
    }
    // Only the date range kind offers the replacement (the box is disabled in the normal kinds):
    // a normal update never shrinks a file, whatever the box shows.
    m_bReplace = m_ReplaceCheck.GetCheck() == BST_CHECKED && !m_bNormal && !m_bNormalRealtime;
    m_bRunning = 1;

    // The control that started the run is about to be disabled, which would leave no control
    // with the focus and the keyboard without a way to stop the run: Cancel takes the focus
    // first, so that Esc, Enter and Space ask the stop question.
    GotoDlgCtrl(m_CancelButton.m_hWnd);
    m_DateRangeRadio.EnableWindow(FALSE);
    m_NormalRadio.EnableWindow(FALSE);
    m_NormalRealtimeRadio.EnableWindow(FALSE);
    m_EndDate.EnableWindow(FALSE);
    m_StartDate.EnableWindow(FALSE);
    m_OkButton.EnableWindow(FALSE);
    m_ReplaceCheck.EnableWindow(FALSE);

    if (m_hWorkerThread)
    {
        CloseHandle(m_hWorkerThread);
        m_hWorkerThread = nullptr;
    }
    // Suspended until the slot and the dialog's own handle are set: the thread object deletes
    // itself when the thread ends, which may be at once.
    CWinThread* thread = BeginWorkerThread(&DataUpdateThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
    {
        m_bRunning = 0;
        EnableInputsAfterRun();
        return;
    }
    m_hWorkerThread = thread->DuplicateThreadHandle();
    m_pWorkerThread = thread;
    m_bRunStarted = true;
    SetThreadName(thread->m_nThreadID, "NVX Update");
    thread->ResumeThread();
}

void CDownloadProgressDlg::OnBnClickedNormalUpdate()
{
    m_EndDate.EnableWindow(FALSE);
    m_StartDate.EnableWindow(FALSE);
    m_ReplaceCheck.EnableWindow(FALSE);
}

void CDownloadProgressDlg::OnBnClickedDateRangeUpdate()
{
    m_EndDate.EnableWindow(TRUE);
    m_StartDate.EnableWindow(TRUE);
    m_ReplaceCheck.EnableWindow(TRUE);
    GotoDlgCtrl(m_StartDate.m_hWnd);
}

void CDownloadProgressDlg::OnBnClickedCancel()
{
    if (!m_pWorkerThread.load())
    {
        EndDialog(m_bRunEnded && m_RunOutcome.Incomplete() ? IDOK : IDCANCEL);
        return;
    }
    if (m_bRunning == 0)
        return;
    m_bCancelAsked = 1;
    m_bStopQuestionShown = true;
    int answer = winlib::ShowMessageBox(m_hWnd, "Stop update process?", winlib::AppName(), MB_YESNO | MB_ICONQUESTION);
    m_bStopQuestionShown = false;
    // The worker's close command may have ended the dialog while the question was shown.
    if (IsModalEnded())
        return;
    // A run that ended meanwhile has had its end step: there is nothing left to stop, whatever
    // the answer.
    if (!m_pWorkerThread.load())
    {
        m_bCancelAsked = 0;
        ShowRunEnded();
        return;
    }
    if (answer == IDYES)
    {
        m_bRunning = 0;
        m_CancelButton.EnableWindow(FALSE);
        WaitForWorker();
        m_CancelButton.EnableWindow(TRUE);
        m_bCancelAsked = 0;
        EndDialog(IDCANCEL);
        return;
    }
    // No: the update goes on; its end leaves the dialog open with "Update finished".
}

void CDownloadProgressDlg::OnBnClickedHidden()
{
    // Posted by the worker after it detached; never ends the dialog under a running worker.
    if (m_pWorkerThread.load())
        return;
    CloseStopQuestion();
    CDialogEx::OnOK();
}

LRESULT CDownloadProgressDlg::OnDirectoriesCounted(WPARAM directories, LPARAM symbols)
{
    ShowCounts(static_cast<int>(directories), static_cast<int>(symbols));
    return 0;
}

LRESULT CDownloadProgressDlg::OnRunEnded(WPARAM, LPARAM)
{
    CloseStopQuestion();
    if (m_pWorkerThread.load())
        return 0;
    ShowRunEnded();
    return 0;
}

UINT CDownloadProgressDlg::CountThread(void* param)
{
    CDownloadProgressDlg* dialog = static_cast<CDownloadProgressDlg*>(param);
    dialog->CountAddedDirectories();
    if (!dialog->m_bCountStop.load())
        dialog->PostCounts();
    return 0;
}

void CDownloadProgressDlg::StartCounting()
{
    // A count that still runs posts its counts when it is over.
    if (m_pCountThread && WaitForSingleObject(m_pCountThread->m_hThread, 0) != WAIT_OBJECT_0)
        return;
    if (m_DirectoriesToCount.empty())
    {
        ShowCounts(m_nDirectories, m_nDailySymbols + m_nIntradaySymbols);
        return;
    }
    // The fields stay empty until the count is known.
    m_DirectoryCount.SetWindowText("");
    m_SymbolCount.SetWindowText("");
    if (m_pCountThread)
    {
        delete m_pCountThread;
        m_pCountThread = nullptr;
    }
    // Suspended until it is kept: the dialog waits for it and deletes it.
    CWinThread* thread = BeginWorkerThread(&CountThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
        return;   // the worker counts at its start
    thread->m_bAutoDelete = FALSE;
    m_pCountThread = thread;
    thread->ResumeThread();
}

void CDownloadProgressDlg::FinishCounting()
{
    if (m_pCountThread)
        WaitForSingleObject(m_pCountThread->m_hThread, INFINITE);
    if (m_DirectoriesToCount.empty())
        return;
    CountAddedDirectories();
    PostCounts();
}

void CDownloadProgressDlg::PostCounts()
{
    ::PostMessageA(GetSafeHwnd(), kDirectoriesCountedMessage, static_cast<WPARAM>(m_nDirectories),
                   static_cast<LPARAM>(m_nDailySymbols + m_nIntradaySymbols));
}

void CDownloadProgressDlg::ShowCounts(int directories, int symbols)
{
    m_DirectoryCount.SetWindowText(winlib::FormatString("%ld", (long)directories));
    // The data editor's dialog counts its one symbol.
    if (m_nMode == UPDATE_MODE_DATA_EDITOR)
        m_SymbolCount.SetWindowText("1");
    else
        m_SymbolCount.SetWindowText(winlib::FormatString("%ld", (long)symbols));
}

void CDownloadProgressDlg::WaitForWorker()
{
    if (!m_pWorkerThread.load())
        return;
    // Without a handle of its own (m_hWorkerThread null) the wait watches the slot alone.
    winlib::WaitForHandlePumping(m_hWorkerThread, [this] { return m_pWorkerThread.load() == nullptr; });
}

void CDownloadProgressDlg::EnableInputsAfterRun()
{
    m_DateRangeRadio.EnableWindow(TRUE);
    m_NormalRadio.EnableWindow(TRUE);
    m_NormalRealtimeRadio.EnableWindow(TRUE);
    if (!m_bNormal && !m_bNormalRealtime)
    {
        m_EndDate.EnableWindow(TRUE);
        m_StartDate.EnableWindow(TRUE);
        m_ReplaceCheck.EnableWindow(TRUE);
    }
    m_OkButton.EnableWindow(TRUE);
}

void CDownloadProgressDlg::CloseStopQuestion()
{
    if (!m_bStopQuestionShown)
        return;
    // The question is the message box of this thread that this dialog owns; "No" is what a
    // question about a run that is over comes to.
    OwnedBoxSearch search = {m_hWnd, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &FindOwnedMessageBox, reinterpret_cast<LPARAM>(&search));
    if (search.box)
        ::PostMessageA(search.box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
}

void CDownloadProgressDlg::ShowRunEnded()
{
    if (!m_bRunEnded)
    {
        m_bRunEnded = true;
        if (m_RunOutcome.Incomplete())
            ShowRunOutcome();
        // Nothing is left to cancel, and the inputs of the run stay disabled: the button closes
        // the dialog.
        m_CancelButton.SetWindowText("Close");
    }
    // The focus was on a button the run disabled: without a focused control the keyboard would
    // reach no button. Once the stop question has gone the focus can be set (a dialog that
    // the question disables takes none).
    SendMessage(DM_SETDEFID, IDCANCEL, 0);
    GotoDlgCtrl(m_CancelButton.m_hWnd);
}

void CDownloadProgressDlg::ShowRunOutcome()
{
    std::string text;
    for (const std::string& line : m_RunOutcome.lines)
        text += (text.empty() ? "" : "\r\n") + line;
    m_OutcomeText.SetWindowText(text);
    if (!m_OutcomeText.IsWindowVisible())
    {
        // The buttons move below the lines, and the dialog grows by as much.
        RECT lines, ok, cancel, window;
        m_OutcomeText.GetWindowRect(&lines);
        m_OkButton.GetWindowRect(&ok);
        m_CancelButton.GetWindowRect(&cancel);
        GetWindowRect(&window);
        RECT gap = {0, 0, 0, 6};
        MapDialogRect(m_hWnd, &gap);
        const int shift = lines.bottom + gap.bottom - ok.top;
        for (std::pair<CButton*, RECT> button : {std::make_pair(&m_OkButton, ok), std::make_pair(&m_CancelButton, cancel)})
        {
            ScreenToClient(&button.second);
            button.first->SetWindowPos(nullptr, button.second.left, button.second.top + shift, 0, 0,
                                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top + shift,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_OutcomeText.ShowWindow(SW_SHOW);
    }
}
