// CNVXUpdateDlg: the update module's window (template 102). Once it is shown, it first
// finishes or undoes what a killed run left in the program folder; then it counts down from 5
// to 0 seconds, runs the whole update inside its timer handler and ends. The window answers
// throughout; Cancel (or closing the window) takes effect once the folder holds one version:
// before the run it ends the module without an update, during the run it stops the run, which
// leaves the program files as they were.
#pragma once

#include "Update/NVXUpdate/UpdateView.h"
#include "winlib/Dialog.h"
#include "winlib/ProgressCtrl.h"
#include "winlib/Static.h"

#include <string>

class CNVXUpdateDlg : public CDialogEx, public CUpdateView
{
public:
    // `programFolder`: the folder whose files the update replaces, ending with a backslash.
    explicit CNVXUpdateDlg(const std::string& programFolder, CWnd* parent = nullptr);
    ~CNVXUpdateDlg() override;

    // Whether the run started and every listed file is in place.
    bool UpdateDone() const { return m_bUpdateDone; }
    // How long a connection, a request or a read of the run may go without progress; the
    // tests shorten it.
    void SetNetworkTimeout(DWORD milliseconds) { m_nNetworkTimeoutMs = milliseconds; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    LRESULT OnShowWindow(WPARAM show, LPARAM status);
    LRESULT OnRecover(WPARAM, LPARAM);
    void OnTimer(UINT_PTR timerId);
    void OnClose();
    void OnCancel() override;

    // CUpdateView
    void SetStatusText(const std::string& text) override;
    void SetProgressRange(int total) override;
    void SetProgressPos(int position) override;
    void PumpMessages() override;
    WaitResult WaitPumping(HANDLE event, DWORD milliseconds) override;
    bool CancelRequested() const override { return m_bCancelRequested; }
    void ShowError(const std::string& text) override;
    void ShowNotice(const std::string& text) override;

    WL_DECLARE_MESSAGE_MAP()

private:
    HICON m_hIcon;
    int m_nCountdown;
    CProgressCtrl m_Progress;
    CStatic m_StatusText;
    std::string m_strProgramFolder;
    bool m_bUpdateDone;
    bool m_bRecoveryPosted;
    bool m_bRecovered;       // the folder holds one version: the countdown may run
    bool m_bRunning;
    bool m_bCancelRequested;
    DWORD m_nNetworkTimeoutMs;
};
