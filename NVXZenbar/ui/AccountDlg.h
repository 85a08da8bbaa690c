// CAccountDlg: the "Account" dialog. The user enters the account number and password, which
// are checked with the data server before the dialog accepts them; a worker asks the server
// about this client version meanwhile and shows its message and, when a new version is out,
// the Update button that starts the update runner.
#pragma once

#include "winlib/Button.h"
#include "winlib/Dialog.h"
#include "winlib/WorkerThread.h"

#include "NVXZenbar/net/WinSocket.h"

#include <atomic>
#include <string>

class CAccountDlg : public CDialogEx
{
public:
    CAccountDlg();
    ~CAccountDlg() override;

    char m_szAccount[260];       // filled by the caller; read back after IDOK
    char m_szPassword[260];      // filled by the caller; upper case after an accepted check
    int m_bUpdateStarted;        // 1 once the update runner was started

    CWinSocket m_Socket;                      // the client identification's only
    std::atomic<CWinThread*> m_pWorkerThread; // null when no worker runs

    CWnd m_AccountEdit;     // 1006
    CWnd m_PasswordEdit;    // 1007
    CWnd m_StatusText;      // 1008
    CButton m_UpdateButton; // 1010
    CButton m_LinkButton;   // 1053
    CButton m_OkButton;     // 1
    std::string m_strLinkAddress;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;

    WL_DECLARE_MESSAGE_MAP()

    void OnUpdate();
    void OnLink();
    LRESULT OnClientInfoAnswer(WPARAM result, LPARAM);

private:
    static UINT GetClientInfoThread(void* param);
    void VerifyVersionInfo();
    // Every way out waits for the worker first: it uses this dialog's socket and controls.
    void EndAfterWorker(INT_PTR result);

    bool m_bEnding;
};

// The message with which the worker hands its answer to the dialog's own thread.
const UINT WM_ACCOUNT_CLIENTINFO = WM_APP + 0x134;
