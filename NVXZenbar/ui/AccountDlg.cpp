/*
 * Runs the account dialog on two threads. OnInitDialog starts a worker that asks the data server
 * about this client version and hands the answer to the dialog's thread with
 * WM_ACCOUNT_CLIENTINFO, while OK checks the account with the server. Each way out (OK, Cancel,
 * Update) goes through EndAfterWorker, which waits for the worker before the dialog ends, because
 * the worker uses the dialog's socket and window. m_bEnding blocks the handlers while that wait
 * lets messages through.
 */
#include "NVXZenbar/ui/AccountDlg.h"

#include "NVXZenbar/net/ClientInfo.h"
#include "NVXZenbar/net/NetTexts.h"
#include "NVXZenbar/net/ThreadUtil.h"
#include "NVXZenbar/ui/UpdateRunner.h"
#include "NVXZenbar/resource.h"
#include "winlib/DataExchange.h"
#include "winlib/Module.h"

#include <shellapi.h>
#include <mbstring.h>
#include <cstring>

WL_BEGIN_MESSAGE_MAP(CAccountDlg, CDialogEx)
    WL_ON_COMMAND(IDOK, OnOK)
    WL_ON_BN_CLICKED(IDC_ACCOUNT_UPDATE, OnUpdate)
    WL_ON_BN_CLICKED(IDC_ACCOUNT_LINK, OnLink)
    WL_ON_MESSAGE(WM_ACCOUNT_CLIENTINFO, OnClientInfoAnswer)
WL_END_MESSAGE_MAP()

namespace {

// The string table's text, else the built-in one of the data-server operations.
std::string LoadText(int id)
{
    char text[260] = {};
    if (::LoadStringA(winlib::ResourceInstance(), (UINT)id, text, sizeof(text)) > 0)
        return text;
    return GetNetText(id);
}

CLIENTINFO CopyClientInfo()
{
    CWinSectionLock lock(g_ClientInfoLock);
    return g_ClientInfo;
}

}  // namespace

CAccountDlg::CAccountDlg()
    : CDialogEx(IDD_ACCOUNT, nullptr), m_bUpdateStarted(0), m_pWorkerThread(nullptr), m_bEnding(false)
{
    memset(m_szAccount, 0, sizeof(m_szAccount));
    memset(m_szPassword, 0, sizeof(m_szPassword));
}

CAccountDlg::~CAccountDlg()
{
    // Waits for a worker that is still running before the socket it uses is closed, then wipes the
    // password from memory.
    WaitForThreadPumping(&m_pWorkerThread);
    m_Socket.Close();
    SecureZeroMemory(m_szPassword, sizeof(m_szPassword));
}

void CAccountDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_ACCOUNT_NUMBER, m_AccountEdit);
    DDX_Control(dx, IDC_ACCOUNT_PASSWORD, m_PasswordEdit);
    DDX_Control(dx, IDC_ACCOUNT_STATUS, m_StatusText);
    DDX_Control(dx, IDC_ACCOUNT_UPDATE, m_UpdateButton);
    DDX_Control(dx, IDC_ACCOUNT_LINK, m_LinkButton);
    DDX_Control(dx, IDOK, m_OkButton);
}

BOOL CAccountDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    m_AccountEdit.SetWindowText(m_szAccount);
    m_PasswordEdit.SetWindowText(m_szPassword);

    // Created suspended so the pointer is stored before the worker can run and clear it at its
    // end; otherwise a quick worker could leave a stale pointer behind.
    CWinThread* thread = BeginWorkerThread(&CAccountDlg::GetClientInfoThread, this,
                                           THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (thread)
    {
        m_pWorkerThread = thread;
        SetThreadName(thread->m_nThreadID, "GetClientInfoThread");
        thread->ResumeThread();
    }
    // FALSE: the system does not move the focus to a control itself.
    return FALSE;
}

void CAccountDlg::OnOK()
{
    // The wait in EndAfterWorker lets messages through, so a second click can arrive here
    // meanwhile.
    if (m_bEnding)
        return;
    std::string account = m_AccountEdit.GetWindowText(260);
    std::string password = m_PasswordEdit.GetWindowText(260);
    // Texts of 260 characters or more are cut to 259 and ended with a zero.
    strncpy(m_szAccount, account.c_str(), sizeof(m_szAccount) - 1);
    m_szAccount[sizeof(m_szAccount) - 1] = 0;
    strncpy(m_szPassword, password.c_str(), sizeof(m_szPassword) - 1);
    m_szPassword[sizeof(m_szPassword) - 1] = 0;

    // The password is checked in upper case, and _mbsupr leaves double-byte characters whole. The
    // buffer starts zeroed and takes at most 259 bytes, so it stays ended.
    char upper[sizeof(m_szPassword)] = {};
    memcpy(upper, m_szPassword, strnlen(m_szPassword, sizeof(upper) - 1));
    _mbsupr(reinterpret_cast<unsigned char*>(upper));

    int result = CheckAccount(m_szAccount, upper);
    if (result >= 1)
    {
        memcpy(m_szPassword, upper, sizeof(m_szPassword));   // the text and the zeros after it
        SecureZeroMemory(upper, sizeof(upper));
        EndAfterWorker(IDOK);
        return;
    }
    SecureZeroMemory(upper, sizeof(upper));
    // A refusal without a text id (0) leaves the status line as it was.
    if (const int text = AccountRefusalTextId(result))
        m_StatusText.SetWindowText(LoadText(text));
}

void CAccountDlg::OnCancel()
{
    if (m_bEnding)
        return;
    EndAfterWorker(IDCANCEL);
}

void CAccountDlg::OnUpdate()
{
    if (m_bEnding)
        return;
    std::string path;
    if (!GetUpdateRunnerPath(path))
    {
        m_StatusText.SetWindowText("error Path update-tool!");
        return;
    }
    if (!StartUpdateRunner(m_hWnd, path))
    {
        m_StatusText.SetWindowText("error starting update-tool!");
        return;
    }
    // The dialog ends with IDCANCEL, so the caller tells an update from a plain cancel by this
    // flag.
    m_bUpdateStarted = 1;
    EndAfterWorker(IDCANCEL);
}

void CAccountDlg::OnLink()
{
    if (IsWebAddress(m_strLinkAddress.c_str()))
        ::ShellExecuteA(m_hWnd, "open", m_strLinkAddress.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CAccountDlg::EndAfterWorker(INT_PTR result)
{
    m_bEnding = true;
    // The wait must let sent messages through: the worker's SendMessage blocks until this thread
    // handles it.
    WaitForThreadPumping(&m_pWorkerThread);
    m_bEnding = false;
    if (result == IDOK)
        CDialogEx::OnOK();
    else
        EndDialog(result);
}

UINT CAccountDlg::GetClientInfoThread(void* param)
{
    static_cast<CAccountDlg*>(param)->VerifyVersionInfo();
    return 0;
}

void CAccountDlg::VerifyVersionInfo()
{
    ::Sleep(100);
    int result = GetClientInfo(&m_Socket, &g_ClientInfo);
    // The controls belong to the dialog's thread, and only it may move the focus: the answer
    // is applied there while this worker waits.
    if (result >= 0 && m_hWnd)
        ::SendMessageA(m_hWnd, WM_ACCOUNT_CLIENTINFO, (WPARAM)result, 0);
    m_pWorkerThread = nullptr;
}

LRESULT CAccountDlg::OnClientInfoAnswer(WPARAM resultParam, LPARAM)
{
    int result = (int)resultParam;
    CLIENTINFO info = CopyClientInfo();
    // A result of 0 shows the error first, and a message from the server then replaces it.
    if (result == 0)
        m_StatusText.SetWindowText("Error verifying version info!");
    if (info.message[0] != 0)
        m_StatusText.SetWindowText(info.message);

    m_UpdateButton.ShowWindow(info.updateAvailable ? SW_SHOW : SW_HIDE);

    if (info.infoLink[0] != 0)
    {
        m_LinkButton.ShowWindow(SW_SHOW);
        m_strLinkAddress = info.infoLink;
        m_LinkButton.SetWindowText(info.linkCaption[0] ? info.linkCaption : "Updateinformation");
    }

    // When an update is required, only the Update button is left usable; otherwise the link button
    // is hidden again.
    if (info.updateRequired)
    {
        m_UpdateButton.SetFocus();
        m_AccountEdit.EnableWindow(FALSE);
        m_PasswordEdit.EnableWindow(FALSE);
        m_OkButton.EnableWindow(FALSE);
    }
    else
    {
        m_LinkButton.ShowWindow(SW_HIDE);
    }
    return 0;
}
