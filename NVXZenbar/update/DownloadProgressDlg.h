// CDownloadProgressDlg: the modal "Download" dialog (template 131) through which every update of
// price files runs. The caller hands it a copy of the directory table, the account, the mode and
// the start flags and adds the directories (or the data editor's symbol); once shown, the
// dialog opens the added directories on a thread of its own to count them. It lets the user
// choose the update kind and the date range, starts one worker thread (DataUpdateThread,
// running RunDataUpdate), shows the worker's status text and progress, and handles the stop
// question. It ends with OK when the worker posts IDC_DOWNLOAD_HIDDEN, or when the user closes it
// after a run of the user's that left something undone (the dialog then shows what), and with
// Cancel when the user stops the update, closes an idle dialog or closes it after a complete run
// whose stop was declined. The end code does not say whether files were written: RunStarted does.
//
// The worker's contract: it works on the members below while m_pWorkerThread is set; the user-
// interface thread then writes only m_bRunning and m_bCancelAsked. The worker ends with EndRun,
// whose clearing of m_pWorkerThread is its last access to the dialog object: it reads
// m_bCancelAsked, m_bAutoStart, m_RunOutcome and the window handle first, sets the last
// status, clears the slot, then posts the close command or, when the dialog stays open (a
// declined stop, or a run of the user's that left something undone), kRunEndedMessage. After a
// stop it clears the slot without posting anything.
//
// The count (CountAddedDirectories) writes m_nDirectories, m_nDailySymbols, m_CatalogMap and
// the skipped directories of m_RunOutcome; the worker waits for it to end before it starts,
// and the user-interface thread learns the counts from the count's posted message.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "NVXZenbar/net/ClientRequest.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/update/DatumEdit.h"
#include "NVXZenbar/update/UpdateDirSymbolInfo.h"
#include "NVXZenbar/update/UpdateRunOutcome.h"
#include "winlib/Button.h"
#include "winlib/Dialog.h"
#include "winlib/Edit.h"
#include "winlib/ProgressCtrl.h"
#include "winlib/Static.h"
#include "winlib/ToolTipCtrl.h"
#include "winlib/WorkerThread.h"

class CExportDataFile;

// Posted by the worker's end step when the dialog stays open after the run.
const UINT kRunEndedMessage = WM_APP + 0x132;

// The worker thread's function: runs RunDataUpdate on the dialog given as argument; returns 0.
UINT DataUpdateThread(void* dialog);

class CDownloadProgressDlg : public CDialogEx
{
public:
    CDownloadProgressDlg(CWnd* parent, const std::vector<NVXZenbaroutInfo>& directories);
    ~CDownloadProgressDlg() override;

    // Adds directory `index` of m_Directories to the update; it is counted, or recorded as
    // skipped when its master cannot be read, by CountAddedDirectories. An index outside the
    // table raises CInvalidArgException.
    void AddDirectory(int index);
    // Opens each directory added since the last count: one that opens adds one directory and
    // its symbols to the counts and its catalog link to m_CatalogMap; one that does not is
    // skipped. Reads only files: the shown dialog runs it on a thread of its own, and the
    // worker at its start when that thread could not run it.
    void CountAddedDirectories();
    // The download of the symbol data editor's symbol: looks its server id up when it has none,
    // queues it (an intraday format's file in the intraday queue, every other in the daily
    // one), runs the dialog and returns the DoModal result. The worker merges the received
    // bars into the file object and saves nothing.
    INT_PTR SetDataEditorSymbol(CExportDataFile* file);

    // One whole update run on the worker thread (account check, catalog synchronisation,
    // daily and intraday history, end step).
    void RunDataUpdate();
    // The worker's end step after a run that was not stopped: the last status, then the close
    // command or, when the dialog stays open, kRunEndedMessage (see the contract above).
    void EndRun();

    // Tests replace the worker's run with a script of their own; null restores RunDataUpdate.
    static void SetWorkerForTesting(std::function<void(CDownloadProgressDlg&)> worker);

    // A run was started: it may have written price files and masters, whatever the dialog
    // ended with (a complete run whose stop was declined ends with Cancel, as does one stopped
    // with its symbols written so far), so the caller takes up what is on disk.
    bool RunStarted() const { return m_bRunStarted; }

    // ---- data of the update, in declaration order ----
    std::vector<NVXZenbaroutInfo> m_Directories;    // the caller's directory table, copied
    std::map<long, long> m_CatalogMap;               // directory index -> linked catalog id (0: none)
    std::vector<UpdateDirSymbolInfo> m_DailyQueue;
    std::vector<UpdateDirSymbolInfo> m_IntradayQueue;
    int m_bReplace;                 // replace the stored history (date range kind only)
    int m_nMode;                    // UPDATE_MODE_LIST, _MARKED, _ALL (default), _DATA_EDITOR
    int m_bAutoStart;               // start as soon as the dialog is shown
    int m_bAutoStartRealtime;       // with m_bAutoStart: the kind "Normal and Realtime Update"
    CExportDataFile* m_pDataEditorFile;   // the data editor's file in UPDATE_MODE_DATA_EDITOR; not owned
    RunningFlag m_bRunning;         // handed to every request of the worker; 0 stops the update
    std::atomic<int> m_bCancelAsked;  // the stop question is or was shown and not answered yes
    std::atomic<CWinThread*> m_pWorkerThread;  // the worker while attached; it clears this itself
    int m_nDirectories;
    int m_nDailySymbols;
    int m_nIntradaySymbols;
    CToolTipCtrl m_ToolTip;
    std::string m_strAccount;
    std::string m_strPassword;
    // Outcome of the last run, set by the worker before it detaches (read by unattended runs
    // for the program's exit code): an UpdateRunResult, -1 while none has run, and the
    // connection errors it met (a run that ended on an exception counts one).
    int m_nRunResult = -1;
    int m_nRunConnectionErrors = 0;
    // What was left undone: the added directories that could not be opened, then what the
    // worker skipped; its summary is the worker's last status.
    UpdateRunOutcome m_RunOutcome;

    // ---- controls of the template ----
    CStatic m_DirectoryCount;       // 1003
    CStatic m_SymbolCount;          // 1004
    CProgressCtrl m_Progress;       // 1002, driven by the worker
    CStatic m_StatusText;           // 1005, the status line written by the worker
    CButton m_OkButton;             // 1
    CButton m_NormalRadio;          // 1045
    CButton m_NormalRealtimeRadio;  // 1047
    CButton m_DateRangeRadio;       // 1046
    CDatumEdit m_StartDate;         // 1038
    CDatumEdit m_EndDate;           // 1039
    int m_nStartDay;                // day numbers read at the start; 0 = not given
    int m_nEndDay;
    int m_bNormal;                  // 1045 was checked at the start
    int m_bNormalRealtime;          // 1047 was checked at the start; both 0: date range kind
    CButton m_CancelButton;         // 2
    CButton m_ReplaceCheck;         // 1048
    CStatic m_Title;                // 1056
    CEdit m_OutcomeText;            // 1007, hidden until a run the dialog stays open for left something undone

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

    void OnBnClickedOk();
    void OnBnClickedNormalUpdate();
    void OnBnClickedDateRangeUpdate();
    void OnBnClickedCancel();
    void OnBnClickedHidden();
    LRESULT OnDirectoriesCounted(WPARAM directories, LPARAM symbols);
    LRESULT OnRunEnded(WPARAM, LPARAM);

    WL_DECLARE_MESSAGE_MAP()

private:
    friend UINT DataUpdateThread(void* dialog);

    // The thread that counts the added directories while the dialog is shown.
    static UINT CountThread(void* dialog);
    void StartCounting();
    // The worker's first step: the count is over (run here when its thread could not start).
    void FinishCounting();
    // Posts the counts to the dialog, for 1003 and 1004.
    void PostCounts();
    void ShowCounts(int directories, int symbols);

    // Waits for the attached worker on the dialog's own handle of it, dispatching messages.
    void WaitForWorker();
    void EnableInputsAfterRun();
    // A run that ended while the stop question was shown answers the question itself.
    void CloseStopQuestion();
    // The end of a run that leaves the dialog open, however it ended: what it left undone,
    // and "Close" as the one button offered, focused and default.
    void ShowRunEnded();
    // Shows what the run left undone below the progress bar, the dialog grown to hold it.
    void ShowRunOutcome();

    // A handle of the worker thread owned by the dialog: the thread object deletes itself
    // when the thread ends, so the dialog never waits through it.
    HANDLE m_hWorkerThread;

    // The indexes AddDirectory took since the last count; the counting thread, owned by the
    // dialog (null when none was started); its stop request, set when the dialog is destroyed.
    std::vector<int> m_DirectoriesToCount;
    CWinThread* m_pCountThread;
    std::atomic<int> m_bCountStop;

    // The stop question is shown (a message box owned by this dialog).
    bool m_bStopQuestionShown;
    // A run has ended and left the dialog open: only its end is offered from then on. When
    // the run was incomplete, the user closes the dialog with OK, and the caller takes up what
    // the run wrote as after any finished run.
    bool m_bRunEnded;
    // A worker was started for a run.
    bool m_bRunStarted;

    // ---- worker: private member functions of the update run ----
    // (declared and defined by the update worker; keep this block for them)
    // ---- end of worker block ----
};
