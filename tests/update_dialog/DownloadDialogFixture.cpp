/*
 * Sets up each download dialog test: a uniquely named root under the temporary folder, the
 * scripted worker in place of the dialog's own, and every message box answered by m_Answer with
 * its text recorded. The scripted worker reports through the static probe, which SetUp points at
 * the test's own probe and TearDown clears, so the probe is valid only while a test runs. TearDown
 * removes the root to the two levels that MakeDirectory creates.
 */
#include "tests/update_dialog/DownloadDialogFixture.h"

#include <cstring>

#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/resource.h"
#include "support/ThreadName.h"
#include "winlib/DialogSeam.h"

// Set by SetUp before any dialog can start a worker, and cleared again by TearDown.
WorkerProbe* DownloadDialogTest::s_Probe = nullptr;

namespace {

// The worker's run as the update worker does it, reduced to its contract with the dialog:
// it runs until the test lets it finish or the user stops it, and ends with the end step.
void ScriptedWorker(CDownloadProgressDlg& dlg)
{
    // Runs on the worker thread, reading the dialog's members as they stand when the run starts.
    WorkerProbe& probe = *DownloadDialogTest::s_Probe;
    // Clears the event that the message watch sets, so that only a disable of Cancel during this
    // run counts as the stop.
    ResetEvent(probe.cancelDisabled);
    // Tells the watch which button to look for; it compares each WM_ENABLE against this handle.
    probe.cancelButton = dlg.m_CancelButton.m_hWnd;
    ++probe.runs;
    probe.threadName = ThreadDescription(GetCurrentThread());
    probe.startDay = dlg.m_nStartDay;
    probe.endDay = dlg.m_nEndDay;
    probe.normal = dlg.m_bNormal;
    probe.normalRealtime = dlg.m_bNormalRealtime;
    probe.replace = dlg.m_bReplace;
    probe.running = dlg.m_bRunning;
    // True only when OK, the three kind buttons, both dates and the replace box are disabled and
    // Cancel alone is enabled.
    probe.inputsDisabled = !IsWindowEnabled(dlg.m_OkButton.m_hWnd) && !IsWindowEnabled(dlg.m_NormalRadio.m_hWnd)
        && !IsWindowEnabled(dlg.m_NormalRealtimeRadio.m_hWnd) && !IsWindowEnabled(dlg.m_DateRangeRadio.m_hWnd)
        && !IsWindowEnabled(dlg.m_StartDate.m_hWnd) && !IsWindowEnabled(dlg.m_EndDate.m_hWnd)
        && !IsWindowEnabled(dlg.m_ReplaceCheck.m_hWnd) && IsWindowEnabled(dlg.m_CancelButton.m_hWnd);
    dlg.m_StatusText.SetWindowText("initializing ...");
    dlg.m_Progress.SetRange32(0, 10);
    dlg.m_Progress.SetPos(4);

    // Until the test lets the worker finish, or a stop request disables Cancel (after clearing
    // the running flag).
    const HANDLE wake[2] = {probe.finish.Handle(), probe.cancelDisabled};
    // Wakes when finish is open or the watch has seen Cancel disabled, or else after 10 s. Finish
    // starts open, so a test that never closes it gets an immediate end.
    WaitForMultipleObjects(2, wake, FALSE, 10000);
    // A cleared running flag means the dialog stopped the run; otherwise the scripted end step
    // follows.
    if (dlg.m_bRunning == 0)
    {
        // Stopped: the dialog disables Cancel while it waits; no close command.
        probe.cancelDisabledWhileStopping = WaitForSingleObject(probe.cancelDisabled, 0) == WAIT_OBJECT_0 &&
                                            !IsWindowEnabled(dlg.m_CancelButton.m_hWnd);
        probe.ended = true;
        // Detaches by clearing the worker slot without EndRun, so a stopped run sends no close
        // command.
        dlg.m_pWorkerThread = nullptr;
        return;
    }
    // What the run left undone, as the test scripted it.
    for (const std::string& line : probe.failedRequests)
        dlg.m_RunOutcome.ConnectionFailed(line, "scripted");
    // Ended is set after EndRun, so a test that waits on it knows the close command has already
    // been sent.
    dlg.EndRun();
    probe.ended = true;
}

}  // namespace

void DownloadDialogTest::SetUp()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char unique[MAX_PATH];
    // The process id and the tick count keep the root apart from other processes and from earlier
    // tests.
    wsprintfA(unique, "%szelk_dialog_%lu_%lu", temp, GetCurrentProcessId(), GetTickCount());
    m_Root = unique;
    CreateDirectoryA(m_Root.c_str(), nullptr);
    s_Probe = &m_Probe;
    // The scripted worker waits on the watch's event, so it wakes when the dialog's thread
    // disables Cancel.
    m_Probe.cancelDisabled = m_CancelDisabled.Event();
    CDownloadProgressDlg::SetWorkerForTesting(&ScriptedWorker);
    // Every question is answered No unless a test calls AnswerStopQuestion.
    m_Answer = [] { return IDNO; };
    AnswerMessageBoxes();
}

void DownloadDialogTest::AnswerMessageBoxes()
{
    // The answerer captures this fixture, and TearDown removes it before the fixture goes away.
    winlib::SetMessageBoxAnswerer([this](const winlib::MessageBoxRequest& request) {
        m_Questions.push_back(request.text);
        return m_Answer();
    });
}

void DownloadDialogTest::ShowRealMessageBoxes()
{
    winlib::SetMessageBoxAnswerer(nullptr);
}

void DownloadDialogTest::TearDown()
{
    // Removing the answerer and the worker first keeps later tests from calling into this fixture.
    winlib::SetMessageBoxAnswerer(nullptr);
    CDownloadProgressDlg::SetWorkerForTesting(nullptr);
    s_Probe = nullptr;
    WIN32_FIND_DATAA found;
    std::string pattern = m_Root + "\\*";
    // Two levels: the directories and their files.
    HANDLE dirs = FindFirstFileA(pattern.c_str(), &found);
    if (dirs != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::string name = found.cFileName;
            // The listing includes the dot entries, which are no folders to remove.
            if (name == "." || name == "..")
                continue;
            std::string sub = m_Root + "\\" + name;
            WIN32_FIND_DATAA file;
            HANDLE files = FindFirstFileA((sub + "\\*").c_str(), &file);
            if (files != INVALID_HANDLE_VALUE)
            {
                do
                    DeleteFileA((sub + "\\" + file.cFileName).c_str());
                while (FindNextFileA(files, &file));
                FindClose(files);
            }
            // The folder's files were deleted first, because only an empty folder can be removed.
            RemoveDirectoryA(sub.c_str());
        } while (FindNextFileA(dirs, &found));
        FindClose(dirs);
    }
    RemoveDirectoryA(m_Root.c_str());
}

NVXZenbaroutInfo DownloadDialogTest::MakeDirectory(const char* name, int symbols, int catalogId)
{
    std::string folder = m_Root + "\\" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    {
        CExportDirectory directory;
        directory.Init(FORMAT_ASCII_COMMA);
        // EXPECT rather than ASSERT marks a failure, but still returns a record to the caller.
        EXPECT_TRUE(directory.Create(folder.c_str(), 0.0, FORMAT_ASCII_COMMA));
        for (int i = 0; i < symbols; ++i)
        {
            ExportSymbolInfo entry;
            // Symbols are named SYM0, SYM1 and so on, with ids counting up from 100.
            wsprintfA(entry.symbol, "SYM%d", i);
            entry.id = 100 + i;
            entry.fieldCount = 7;
            directory.AddSymbol(&entry);
        }
        EXPECT_TRUE(directory.Save());
    }
    NVXZenbaroutInfo info;
    // lstrcpynA cuts the path to the record's buffer and always terminates it.
    lstrcpynA(info.path, (folder + "\\").c_str(), sizeof(info.path));
    info.format = FORMAT_ASCII_COMMA;
    info.catalogId = catalogId;
    info.symbolCount = symbols;
    return info;
}

NVXZenbaroutInfo DownloadDialogTest::MissingDirectory()
{
    NVXZenbaroutInfo info;
    // A path under the root that is never created; only the path and the format are set here.
    lstrcpynA(info.path, (m_Root + "\\missing\\").c_str(), sizeof(info.path));
    info.format = FORMAT_ASCII_COMMA;
    return info;
}

void DownloadDialogTest::AnswerStopQuestion(std::function<int()> answer)
{
    // Takes effect at the next message box, since the answerer calls m_Answer for each one.
    m_Answer = std::move(answer);
}
