// The worker of the download dialog: CDownloadProgressDlg::RunDataUpdate hands the dialog's
// members to an update run, shows the run's status texts and progress in the dialog's
// controls, takes the queues and counts back, and ends with the dialog's end step.
#include <windows.h>
#include <commctrl.h>

#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/resource.h"
#include "NVXZenbar/update/DownloadProgressDlg.h"
#include "NVXZenbar/update/UpdateProgress.h"
#include "NVXZenbar/update/UpdateRun.h"

namespace {

// The dialog's status line (1005) and progress bar (1002), written from the worker thread:
// each call is a message the user-interface thread handles while it dispatches.
class CDialogProgress : public IUpdateProgress
{
public:
    explicit CDialogProgress(HWND dialog) : m_hDialog(dialog) {}

    void SetStatusText(const char* text) override
    {
        SetDlgItemTextA(m_hDialog, IDC_DOWNLOAD_STATUS, text);
    }
    void SetProgressRange(int upper) override
    {
        SendDlgItemMessageA(m_hDialog, IDC_DOWNLOAD_PROGRESS, PBM_SETRANGE32, 0, upper);
    }
    void SetProgressPos(int pos) override
    {
        SendDlgItemMessageA(m_hDialog, IDC_DOWNLOAD_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
    }
    // A run that went through ends with a full bar, whatever its steps counted.
    void FillProgress()
    {
        LRESULT upper = SendDlgItemMessageA(m_hDialog, IDC_DOWNLOAD_PROGRESS, PBM_GETRANGE, FALSE, 0);
        SetProgressPos(static_cast<int>(upper));
    }

private:
    HWND m_hDialog;
};

// The last status of a run that left something undone; the texts of a run that did everything
// stay as they are.
const char kStatusIncompletePrefix[] = "Update incomplete: ";

UpdateKind KindOf(int normal, int normalRealtime)
{
    if (normalRealtime)
        return UPDATE_KIND_NORMAL_REALTIME;
    if (normal)
        return UPDATE_KIND_NORMAL;
    return UPDATE_KIND_DATE_RANGE;
}

}  // namespace

void CDownloadProgressDlg::RunDataUpdate()
{
    const HWND dialog = GetSafeHwnd();
    CDialogProgress progress(dialog);

    UpdateRunData data;
    data.directories = m_Directories;
    for (const auto& link : m_CatalogMap)
        data.catalogMap.push_back({static_cast<int>(link.first), static_cast<int32_t>(link.second)});
    data.account = m_strAccount;
    data.password = m_strPassword;
    data.replace = m_bReplace;
    data.kind = KindOf(m_bNormal, m_bNormalRealtime);
    data.dataEditorFile = m_pDataEditorFile;
    data.dailyQueue = m_DailyQueue;
    data.intradayQueue = m_IntradayQueue;
    data.startDay = m_nStartDay;
    data.endDay = m_nEndDay;
    data.dailySymbols = m_nDailySymbols;
    data.intradaySymbols = m_nIntradaySymbols;

    UpdateRunResult result = UPDATE_RUN_FINISHED;
    int connectionErrors = 0;
    try
    {
        // Every request, socket and directory object of the run ends with this scope.
        CUpdateRun run(data, m_bRunning, progress);
        result = run.Run();
        connectionErrors = run.Report().connectionErrors;
        m_RunOutcome.Add(run.Report().outcome);
    }
    catch (CIOException* e)
    {
        m_RunOutcome.ConnectionFailed("The update run", e->GetText());
        FreeIOException(e);
        ++connectionErrors;
    }
    catch (const std::exception& e)
    {
        // A file or memory failure ends the run here; the dialog still closes as after any
        // other run, with what was written until then.
        m_RunOutcome.ConnectionFailed("The update run", e.what());
        ++connectionErrors;
    }
    catch (...)
    {
        m_RunOutcome.ConnectionFailed("The update run", "an unknown error ended it early");
        ++connectionErrors;
    }
    m_nRunResult = result;
    m_nRunConnectionErrors = connectionErrors;
    // One that left something undone keeps the bar where the run got.
    if (result == UPDATE_RUN_FINISHED && !m_RunOutcome.Incomplete())
        progress.FillProgress();

    // What the run built stays in the dialog.
    m_DailyQueue.swap(data.dailyQueue);
    m_IntradayQueue.swap(data.intradayQueue);
    m_nStartDay = data.startDay;
    m_nEndDay = data.endDay;
    m_nDailySymbols = data.dailySymbols;
    m_nIntradaySymbols = data.intradaySymbols;

    if (result == UPDATE_RUN_STOPPED)
    {
        // Stopped during the synchronisation: the stop handler closes the dialog.
        m_pWorkerThread = nullptr;
        return;
    }

    EndRun();
}

void CDownloadProgressDlg::EndRun()
{
    // Everything is read before the slot is cleared: that is the last access to the dialog
    // object, which may end at once afterwards.
    const HWND dialog = GetSafeHwnd();
    const bool incomplete = m_RunOutcome.Incomplete();
    const std::string summary = m_RunOutcome.Summary();
    const int cancelAsked = m_bCancelAsked.load();
    const int autoStart = m_bAutoStart;

    // Nobody watches a run started automatically; one started by the user that left something
    // undone stays open with what it left, as does one whose stop the user declined.
    std::string status;
    if (cancelAsked != 0 && !autoStart)
        status = incomplete ? std::string(kStatusUpdateFinished) + " - " + summary : std::string(kStatusUpdateFinished);
    else if (incomplete)
        status = kStatusIncompletePrefix + summary;
    const bool close = autoStart || (cancelAsked == 0 && !incomplete);
    if (!status.empty())
        ::SetDlgItemTextA(dialog, IDC_DOWNLOAD_STATUS, status.c_str());
    m_pWorkerThread = nullptr;
    if (close)
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_DOWNLOAD_HIDDEN, BN_CLICKED), 0);
    else
        ::PostMessageA(dialog, kRunEndedMessage, 0, 0);
}
