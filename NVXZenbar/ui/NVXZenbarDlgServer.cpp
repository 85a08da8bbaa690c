// The main dialog's way onto the data server: the log-on gate, the three update commands, the
// client-info worker and the account dialog with the exit rule that follows it.
#include "NVXZenbar/ui/NVXZenbarDlg.h"

#include "NVXZenbar/net/ClientInfo.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/ReferenceData.h"
#include "NVXZenbar/net/ThreadUtil.h"
#include "NVXZenbar/ui/AccountDlg.h"
#include "NVXZenbar/ui/CommandLineResult.h"
#include "NVXZenbar/config/FolderPath.h"
#include "NVXZenbar/resource.h"
#include "NVXZenbar/update/DownloadProgressDlg.h"
#include "NVXZenbar/update/UpdateDirSymbolInfo.h"
#include "winlib/DialogSeam.h"
#include "winlib/Exceptions.h"
#include "winlib/Format.h"

#include <cstring>

int g_LoginResult = 0;

namespace {

CLIENTINFO CopyClientInfo()
{
    CWinSectionLock lock(g_ClientInfoLock);
    return g_ClientInfo;
}

}  // namespace

// ---- log-on gate ----------------------------------------------------------------------------

bool CNVXZenbarDlg::LogonGate()
{
    if (g_LoginResult != 0)
        return true;
    char errorText[LOGIN_ERROR_TEXT_SIZE] = {};
    g_LoginResult = LoginAndLoadReferenceData(m_Settings.account, m_Settings.password, errorText);
    if (g_LoginResult != 0)
        return true;
    // A transport failure leaves the log-on's text empty; an empty box would tell the user nothing.
    winlib::AppMessageBox(errorText[0] ? errorText : "The log-on to the data server failed.", MB_OK);
    return false;
}

// ---- update commands ------------------------------------------------------------------------

void CNVXZenbarDlg::OnUpdateAllDirectories()
{
    UpdateAllDirectories();
}

void CNVXZenbarDlg::UpdateAllDirectories()
{
    if (!LogonGate())
        return;
    std::vector<int> all;
    for (size_t i = 0; i < m_Directories.size(); ++i)
        all.push_back((int)i);
    std::unique_ptr<CDownloadProgressDlg> dialog = MakeUpdateDialog(all, UPDATE_MODE_ALL, !command.empty());
    RunUpdateDialog(*dialog, false);
}

void CNVXZenbarDlg::OnUpdateSelectedDirectories()
{
    if (!LogonGate())
        return;
    std::unique_ptr<CDownloadProgressDlg> dialog =
        MakeUpdateDialog(SelectedDirectoryIndexes(), UPDATE_MODE_MARKED, false);
    RunUpdateDialog(*dialog, true);
}

void CNVXZenbarDlg::OnUpdateList()
{
    if (m_ListCombo.GetCurSel() <= 0)
    {
        UpdateAllDirectories();
        return;
    }
    CNVXDirListInfo* list = ActiveList();
    // The rows as the format filter shows them, in row order.
    std::vector<int> members;
    for (int row = 0; row < m_DirList.GetItemCount(); ++row)
        if (FindFolderPath(list->paths, m_DirList.GetItemText(row, 0)) >= 0)
            members.push_back((int)m_DirList.GetItemData(row));
    // An update of nothing would only show empty counts: the user is told why nothing runs.
    if (members.empty())
    {
        winlib::AppMessageBox(winlib::FormatString("The list %s has no checked directory in the directory list: there "
                                                   "is nothing to update.", list->name).c_str(),
                              MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!LogonGate())
        return;
    std::unique_ptr<CDownloadProgressDlg> dialog = MakeUpdateDialog(members, UPDATE_MODE_LIST, false);
    RunUpdateDialog(*dialog, false);
}

INT_PTR CNVXZenbarDlg::RunUpdateDialog(CDownloadProgressDlg& dialog, bool giveDirectoryAgain)
{
    const INT_PTR result = RunChildDialog(dialog);
    // Whatever the dialog ended with, a run may have written masters and price files: the shown
    // directory takes them up, or the next save of an edit would write the older table over them.
    if (dialog.RunStarted())
        RefreshAfterUpdate(giveDirectoryAgain);
    return result;
}

std::unique_ptr<CDownloadProgressDlg> CNVXZenbarDlg::MakeUpdateDialog(const std::vector<int>& tableIndexes,
                                                                      int mode, bool autoStart)
{
    std::unique_ptr<CDownloadProgressDlg> dialog(new CDownloadProgressDlg(this, m_Directories));
    dialog->m_strAccount = m_Settings.account;
    dialog->m_strPassword = m_Settings.password;
    for (int index : tableIndexes)
        dialog->AddDirectory(index);
    dialog->m_nMode = mode;
    dialog->m_bAutoStart = autoStart ? 1 : 0;
    return dialog;
}

std::vector<int> CNVXZenbarDlg::SelectedDirectoryIndexes() const
{
    std::vector<int> indexes;
    for (int row = m_DirList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_DirList.GetNextItem(row, LVNI_SELECTED))
        indexes.push_back((int)m_DirList.GetItemData(row));
    return indexes;
}

void CNVXZenbarDlg::RefreshAfterUpdate(bool giveDirectoryAgain)
{
    RecountDirectories();
    StoreConfig();
    m_ShownDir.Reload();
    if (giveDirectoryAgain)
        m_SymbolList.SetDirectory(&m_ShownDir);
    else
        RefreshSymbolList();
}

// ---- client-info worker ---------------------------------------------------------------------

void CNVXZenbarDlg::StartClientInfoThread()
{
    CWinThread* thread =
        BeginWorkerThread(&CNVXZenbarDlg::GetClientInfoThread, this, THREAD_PRIORITY_NORMAL, 0,
                          CREATE_SUSPENDED);
    if (!thread)
        return;
    m_pClientInfoThread = thread;
    m_hClientInfoWindow = m_hWnd;
    SetThreadName(thread->m_nThreadID, "GetClientInfoThread");
    thread->ResumeThread();
}

UINT CNVXZenbarDlg::GetClientInfoThread(void* param)
{
    CNVXZenbarDlg* dialog = static_cast<CNVXZenbarDlg*>(param);
    ::Sleep(100);
    std::string error;
    int result = GetClientInfo(&dialog->m_ClientInfoSocket, &g_ClientInfo, &error);
    UINT id = ID_MAIN_CLIENT_INFO_FAILED;
    if (result >= 0)
    {
        CLIENTINFO info = CopyClientInfo();
        id = (info.updateRequired || info.message[0] != 0 || result == 0) ? ID_MAIN_ACCOUNT : ID_MAIN_RUN_COMMAND_LINE;
    }
    else
        dialog->m_strClientInfoError = error;
    ::PostMessageA(dialog->m_hClientInfoWindow, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    // The last access to the dialog: once the slot is empty the dialog may end at once.
    dialog->m_pClientInfoThread = nullptr;
    return 0;
}

// ---- account --------------------------------------------------------------------------------

void CNVXZenbarDlg::OnAccount()
{
    // A posted request while the account dialog is open already is answered by that dialog;
    // one that arrives inside another dialog's loop waits until that dialog has closed.
    if (m_bAccountDialogOpen)
        return;
    if (m_nChildDialogs > 0)
    {
        m_bAccountPending = true;
        return;
    }
    ShowAccountDialog();
}

void CNVXZenbarDlg::OnRunCommandLine()
{
    if (m_nChildDialogs > 0)
    {
        m_bCommandLinePending = true;
        return;
    }
    RunCommandLine();
}

void CNVXZenbarDlg::OnClientInfoFailed()
{
    if (m_nChildDialogs > 0)
    {
        m_bClientInfoFailurePending = true;
        return;
    }
    const std::string failure = "The data server did not answer the client identification (" + m_strClientInfoError + ")";
    if (command.empty())
    {
        // Told once; the window stays for the user, whose next server action tries again.
        winlib::AppMessageBox((failure + ".").c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    // Without the answer the command line may not run (the server may require another version),
    // and nobody is there to wait for: the run ends.
    SetCommandLineResult(ZELK_EXIT_NOT_RUN, failure + "; \"" + command + "\" did not run.");
    OnCancel();
}

void CNVXZenbarDlg::ShowAccountDialog()
{
    CAccountDlg dialog;
    strncpy(dialog.m_szAccount, m_Settings.account, sizeof(dialog.m_szAccount) - 1);
    dialog.m_szAccount[sizeof(dialog.m_szAccount) - 1] = 0;
    strncpy(dialog.m_szPassword, m_Settings.password, sizeof(dialog.m_szPassword) - 1);
    dialog.m_szPassword[sizeof(dialog.m_szPassword) - 1] = 0;

    m_bAccountDialogOpen = true;
    ++m_nChildDialogs;
    INT_PTR result = dialog.DoModal();
    --m_nChildDialogs;
    m_bAccountDialogOpen = false;

    if (result == IDOK)
    {
        bool changed = strcmp(m_Settings.account, dialog.m_szAccount) != 0 ||
                       strcmp(m_Settings.password, dialog.m_szPassword) != 0;
        strncpy(m_Settings.account, dialog.m_szAccount, sizeof(m_Settings.account) - 1);
        m_Settings.account[sizeof(m_Settings.account) - 1] = 0;
        strncpy(m_Settings.password, dialog.m_szPassword, sizeof(m_Settings.password) - 1);
        m_Settings.password[sizeof(m_Settings.password) - 1] = 0;
        if (changed)
        {
            // The process's session belongs to the old account: the next server action logs
            // on again with the new one (and reads the search types anew instead of twice).
            g_LoginResult = 0;
            g_SessionId = 0;
            CWinSectionLock lock(g_SearchTypes.m_Lock);
            g_SearchTypes.m_Array.clear();
        }
        StoreConfig();
        EnableMenuCommand(ID_MAIN_IMPORT, TRUE);
        EnableMenuCommand(ID_MAIN_UPDATE_ALL, TRUE);
    }
    else
    {
        CLIENTINFO info = CopyClientInfo();
        if (info.updateAvailable && (dialog.m_bUpdateStarted || info.updateRequired))
        {
            // The program ends: nothing that waited for the dialog may run any more.
            m_bCommandLinePending = false;
            m_bAccountPending = false;
            m_bClientInfoFailurePending = false;
            PostMessage(WM_COMMAND, MAKEWPARAM(ID_MAIN_EXIT, 0), 0);
            return;
        }
    }
    ReplayDeferredCommands();
}

INT_PTR CNVXZenbarDlg::RunChildDialog(CDialog& dialog)
{
    ++m_nChildDialogs;
    INT_PTR result = dialog.DoModal();
    --m_nChildDialogs;
    ReplayDeferredCommands();
    return result;
}

void CNVXZenbarDlg::ReplayDeferredCommands()
{
    if (m_nChildDialogs > 0 || !m_hWnd)
        return;
    if (m_bAccountPending)
    {
        m_bAccountPending = false;
        PostMessage(WM_COMMAND, MAKEWPARAM(ID_MAIN_ACCOUNT, 0), 0);
    }
    if (m_bCommandLinePending)
    {
        m_bCommandLinePending = false;
        PostMessage(WM_COMMAND, MAKEWPARAM(ID_MAIN_RUN_COMMAND_LINE, 0), 0);
    }
    if (m_bClientInfoFailurePending)
    {
        m_bClientInfoFailurePending = false;
        PostMessage(WM_COMMAND, MAKEWPARAM(ID_MAIN_CLIENT_INFO_FAILED, 0), 0);
    }
}
