#include "Update/NVXUpdate/NVXUpdateDlg.h"

#include "Update/NVXUpdate/ProgramFileSwap.h"
#include "Update/NVXUpdate/UpdateDownload.h"
#include "Update/NVXUpdate/UpdateRun.h"
#include "Update/NVXUpdate/UpdateTexts.h"
#include "Update/NVXUpdate/resource.h"
#include "winlib/DataExchange.h"
#include "winlib/DialogSeam.h"
#include "winlib/Format.h"
#include "winlib/MessagePump.h"
#include "winlib/Module.h"

namespace
{

// Posted when the window first appears: the folder is put right before the countdown.
const UINT WM_UPDATE_RECOVER = WM_APP + 1;

}  // namespace

WL_BEGIN_MESSAGE_MAP(CNVXUpdateDlg, CDialogEx)
    WL_ON_WM_PAINT(OnPaint)
    WL_ON_WM_QUERYDRAGICON(OnQueryDragIcon)
    WL_ON_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
    WL_ON_MESSAGE(WM_UPDATE_RECOVER, OnRecover)
    WL_ON_WM_TIMER(OnTimer)
    WL_ON_WM_CLOSE(OnClose)
WL_END_MESSAGE_MAP()

CNVXUpdateDlg::CNVXUpdateDlg(const std::string& programFolder, CWnd* parent)
    : CDialogEx(IDD_NVXUPDATE_DIALOG, parent),
      m_hIcon(::LoadIconA(winlib::ResourceInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_nCountdown(5),
      m_strProgramFolder(programFolder),
      m_bUpdateDone(false),
      m_bRecoveryPosted(false),
      m_bRecovered(false),
      m_bRunning(false),
      m_bCancelRequested(false),
      m_nNetworkTimeoutMs(UPDATE_NETWORK_TIMEOUT_MS)
{
}

CNVXUpdateDlg::~CNVXUpdateDlg() {}

void CNVXUpdateDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_UPDATE_PROGRESS, m_Progress);
    DDX_Control(dx, IDC_UPDATE_STATUS, m_StatusText);
}

BOOL CNVXUpdateDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // The template has no position of its own: the window opens in the middle of the screen.
    CenterWindow();
    return TRUE;
}

void CNVXUpdateDlg::OnPaint()
{
    if (!PaintIconWhenMinimized(m_hIcon))
        Default();
}

HCURSOR CNVXUpdateDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

LRESULT CNVXUpdateDlg::OnShowWindow(WPARAM show, LPARAM status)
{
    LRESULT result = Default();
    // Once, when the dialog first appears; hiding it before a message box leaves the timer
    // alone, so no second run can start behind the box.
    if (show && !m_bRecoveryPosted)
    {
        m_bRecoveryPosted = true;
        PostMessage(WM_UPDATE_RECOVER, 0, 0);
    }
    return result;
}

LRESULT CNVXUpdateDlg::OnRecover(WPARAM, LPARAM)
{
    // A busy file is waited for whatever the user does meanwhile: a Cancel now would leave the
    // client a mix of two versions.
    RetryPause pause = [this](DWORD milliseconds) {
        WaitPumping(nullptr, milliseconds);
        return true;
    };
    bool recovered = RecoverInterruptedRun(*this, m_strProgramFolder, pause);
    m_bRecovered = true;
    if (!recovered)
        EndDialog(IDOK);
    else
        SetTimer(IDT_UPDATE_COUNTDOWN, 1000);
    return 0;
}

void CNVXUpdateDlg::OnTimer(UINT_PTR timerId)
{
    if (timerId == IDT_UPDATE_COUNTDOWN && m_bRecovered)
    {
        m_StatusText.SetWindowText(winlib::FormatString(UpdateText(IDS_COUNTDOWN).substr(0, 199).c_str(), m_nCountdown));
        --m_nCountdown;
        if (m_nCountdown < 0)
        {
            KillTimer(IDT_UPDATE_COUNTDOWN);
            m_bRunning = true;
            m_bUpdateDone = RunUpdate(*this, m_strProgramFolder, m_nNetworkTimeoutMs);
            m_bRunning = false;
            EndDialog(IDOK);
        }
    }
    Default();
}

void CNVXUpdateDlg::OnClose()
{
    KillTimer(IDT_UPDATE_COUNTDOWN);
    Default();
}

void CNVXUpdateDlg::OnCancel()
{
    // The run cannot end the dialog from inside itself: it is asked to stop, and the timer
    // handler ends the dialog once the run has put everything back.
    if (m_bRunning)
    {
        m_bCancelRequested = true;
        ::EnableWindow(GetDlgItem(IDCANCEL), FALSE);
        return;
    }
    KillTimer(IDT_UPDATE_COUNTDOWN);
    CDialogEx::OnCancel();
}

void CNVXUpdateDlg::SetStatusText(const std::string& text)
{
    m_StatusText.SetWindowText(text);
}

void CNVXUpdateDlg::SetProgressRange(int total)
{
    m_Progress.SetRange32(0, total);
}

void CNVXUpdateDlg::SetProgressPos(int position)
{
    m_Progress.SetPos(position);
}

void CNVXUpdateDlg::PumpMessages()
{
    winlib::PumpWaitingMessages();
}

CUpdateView::WaitResult CNVXUpdateDlg::WaitPumping(HANDLE event, DWORD milliseconds)
{
    DWORD start = ::GetTickCount();
    for (;;)
    {
        winlib::PumpWaitingMessages();
        if (m_bCancelRequested)
            return WaitResult::Cancelled;
        DWORD elapsed = ::GetTickCount() - start;
        DWORD left = elapsed < milliseconds ? milliseconds - elapsed : 0;
        // The wait takes the signal of the event; a wait without time left still looks at it.
        DWORD result = ::MsgWaitForMultipleObjects(event ? 1 : 0, event ? &event : nullptr, FALSE, left, QS_ALLINPUT);
        if (event && result == WAIT_OBJECT_0)
            return WaitResult::Signalled;
        if (result == WAIT_FAILED || (result == WAIT_TIMEOUT && left == 0))
            return WaitResult::TimedOut;
    }
}

void CNVXUpdateDlg::ShowError(const std::string& text)
{
    ShowWindow(SW_HIDE);
    winlib::ShowMessageBox(nullptr, text.c_str(), "Update", MB_OK);
}

void CNVXUpdateDlg::ShowNotice(const std::string& text)
{
    winlib::ShowMessageBox(m_hWnd, text.c_str(), "Update", MB_OK | MB_ICONINFORMATION);
}
