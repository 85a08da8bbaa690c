// The main road through the real download dialog and its worker: directories created empty
// are filled, merged and replaced as the user starts the runs, and a stop during the answer
// leaves every file as it was.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <thread>

#include "UpdateTestSupport.h"
#include "fakeserver/handlers/HeldDailyAnswer.h"
#include "support/MessageWatch.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/resource.h"
#include "NVXZenbar/update/DownloadProgressDlg.h"
#include "winlib/DialogSeam.h"

namespace {

// What the user's thread waits for, seen on the dialog's thread (which the test runs on): the
// dialog shown, its status "Update finished", its Cancel button disabled (a stop has cleared
// the running flag), the lines of what a run left undone shown, and the dialog destroyed.
class DialogEvents
{
public:
    DialogEvents()
        : finished([this](const CWPRETSTRUCT& m) {
              return m.message == WM_SETTEXT && m_Dialog && m.hwnd == GetDlgItem(m_Dialog, IDC_DOWNLOAD_STATUS) &&
                     m.lParam && std::string(reinterpret_cast<const char*>(m.lParam)).rfind(kStatusUpdateFinished, 0) == 0;
          }),
          cancelDisabled([this](const CWPRETSTRUCT& m) {
              return m.message == WM_ENABLE && !m.wParam && m_Dialog && m.hwnd == GetDlgItem(m_Dialog, IDCANCEL);
          }),
          outcomeShown([this](const CWPRETSTRUCT& m) {
              return m.message == WM_SHOWWINDOW && m.wParam && m_Dialog && m.hwnd == GetDlgItem(m_Dialog, IDC_DOWNLOAD_OUTCOME);
          }),
          destroyed([this](const CWPRETSTRUCT& m) { return m.message == WM_DESTROY && m_Dialog && m.hwnd == m_Dialog; }),
          m_Shown(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        s_Current = this;
        winlib::SetModalShownHook(&Shown);
    }
    ~DialogEvents()
    {
        winlib::SetModalShownHook(nullptr);
        s_Current = nullptr;
        CloseHandle(m_Shown);
    }
    DialogEvents(const DialogEvents&) = delete;
    DialogEvents& operator=(const DialogEvents&) = delete;

    // Before each dialog: nothing has happened yet.
    void Reset()
    {
        m_Dialog = nullptr;
        ResetEvent(m_Shown);
        for (MessageWatch* watch : {&finished, &cancelDisabled, &outcomeShown, &destroyed})
            watch->Reset();
    }
    // The dialog once it is shown, or null when it is not within 10 s.
    HWND WaitUntilShown() const
    {
        return WaitForSingleObject(m_Shown, 10000) == WAIT_OBJECT_0 ? m_Dialog.load() : nullptr;
    }

    MessageWatch finished;
    MessageWatch cancelDisabled;
    MessageWatch outcomeShown;
    MessageWatch destroyed;

private:
    static void Shown(CDialog* dialog)
    {
        s_Current->m_Dialog = dialog->m_hWnd;
        SetEvent(s_Current->m_Shown);
    }

    static DialogEvents* s_Current;
    std::atomic<HWND> m_Dialog{nullptr};
    HANDLE m_Shown;
};

DialogEvents* DialogEvents::s_Current = nullptr;

// Plays the user on a thread of its own while the dialog runs modally on the test's thread.
class UserAtTheDialog
{
public:
    UserAtTheDialog(const DialogEvents& events, std::function<void(HWND)> actions)
        : m_Thread([&events, actions] {
              if (HWND dialog = events.WaitUntilShown())
                  actions(dialog);
          })
    {
    }
    ~UserAtTheDialog() { m_Thread.join(); }

private:
    std::thread m_Thread;
};

std::string ItemText(HWND dialog, int id)
{
    char text[1024] = {0};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

std::string StatusText(HWND dialog)
{
    return ItemText(dialog, IDC_DOWNLOAD_STATUS);
}

// The user chooses "Date range Update" with two dates (and the replacement), then OK.
void StartDateRange(HWND dialog, int startDay, int endDay, bool replace)
{
    SendDlgItemMessageA(dialog, IDC_DOWNLOAD_DATE_RANGE, BM_CLICK, 0, 0);
    SetDlgItemTextA(dialog, IDC_DOWNLOAD_START_DATE, FormatDate(startDay).c_str());
    SetDlgItemTextA(dialog, IDC_DOWNLOAD_END_DATE, FormatDate(endDay).c_str());
    if (replace)
        SendDlgItemMessageA(dialog, IDC_DOWNLOAD_REPLACE, BM_CLICK, 0, 0);
    SendDlgItemMessageA(dialog, IDOK, BM_CLICK, 0, 0);
}

using synth::HeldDailyAnswer;

class DownloadDialogRunTest : public ::testing::Test
{
protected:
    DownloadDialogRunTest() : today(DayNumberToday())
    {
        INITCOMMONCONTROLSEX init = {sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
        InitCommonControlsEx(&init);
    }

    INT_PTR RunDialog(const std::vector<NVXZenbaroutInfo>& dirs, bool autoStart,
                      std::function<void(HWND)> user = nullptr)
    {
        CDownloadProgressDlg dlg(nullptr, dirs);
        dlg.m_strAccount = "4711";
        dlg.m_strPassword = "secret";
        dlg.m_bAutoStart = autoStart ? 1 : 0;
        for (size_t i = 0; i < dirs.size(); ++i)
            dlg.AddDirectory(static_cast<int>(i));
        events.Reset();
        if (!user)
            return dlg.DoModal();
        UserAtTheDialog at(events, user);
        return dlg.DoModal();
    }

    // Starts a run by OK, waits until the dialog shows its outcome, reads it and closes with
    // "Close": what a run the user started leaves on the screen when it ends incomplete.
    struct EndedRun
    {
        INT_PTR result = 0;
        bool shown = false;
        bool stillOpen = false;
        std::string status, lines, close;
    };
    EndedRun RunUntilItsOutcomeIsShown(const std::vector<NVXZenbaroutInfo>& dirs)
    {
        EndedRun run;
        run.result = RunDialog(dirs, false, [&](HWND d) {
            SendDlgItemMessageA(d, IDOK, BM_CLICK, 0, 0);
            run.shown = events.outcomeShown.Wait();
            run.stillOpen = !events.destroyed.Seen();
            run.status = StatusText(d);
            run.lines = ItemText(d, IDC_DOWNLOAD_OUTCOME);
            run.close = ItemText(d, IDCANCEL);
            PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        return run;
    }

    void ExpectFiles(const NVXZenbaroutInfo& dir, int firstDay, int lastDay)
    {
        std::vector<int> ids = DirectoryIds(dir);
        EXPECT_FALSE(ids.empty());
        for (int id : ids)
            EXPECT_TRUE(SameBars(ExpectedDaily(id, firstDay, lastDay), StoredBars(dir, id))) << id << " in " << dir.path;
    }

    UpdateServer srv;
    TestFolder tmp{"updw_"};
    const int32_t today;
    DialogEvents events;
};

TEST_F(DownloadDialogRunTest, DirectoriesAreFilledMergedAndReplacedThroughTheDialog)
{
    srv.script->catalogs[7] = Instruments(2001, 12);
    srv.script->catalogRecordsPerBlock = 5;
    std::vector<NVXZenbaroutInfo> dirs = {
        MakeDirectory(tmp.Sub("ms"), FORMAT_METASTOCK, OleOf(today - 300), 7),
        MakeDirectory(tmp.Sub("asc"), FORMAT_ASCII_COMMA_YYYYMMDD, OleOf(today - 300), 7),
    };

    EXPECT_EQ(IDOK, RunDialog(dirs, false, [&](HWND d) { StartDateRange(d, today - 320, today - 120, false); }));
    for (const NVXZenbaroutInfo& d : dirs)
    {
        EXPECT_EQ(12u, DirectoryIds(d).size());
        ExpectFiles(d, today - 320, today - 120);
    }

    // Started automatically ("Normal Update"): the new bars up to yesterday are merged in.
    EXPECT_EQ(IDOK, RunDialog(dirs, true));
    for (const NVXZenbaroutInfo& d : dirs)
        ExpectFiles(d, today - 320, today - 1);

    // "Replace complete historical data" with a date range.
    EXPECT_EQ(IDOK, RunDialog(dirs, false, [&](HWND d) { StartDateRange(d, today - 45, today - 1, true); }));
    for (const NVXZenbaroutInfo& d : dirs)
        ExpectFiles(d, today - 45, today - 1);
}

// A stop while the answer is held after its second section: the first symbol's section may
// have been written before the stop (the files are written while the answer arrives); every
// other file stays as it was.
TEST_F(DownloadDialogRunTest, StopDuringTheAnswerLeavesEveryFileNotYetWrittenAsItWas)
{
    srv.script->catalogs[3] = Instruments(2101, 6);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("stop"), FORMAT_ASCII_COMMA, OleOf(today - 200), 3)};
    ASSERT_EQ(IDOK, RunDialog(dirs, false, [&](HWND d) { StartDateRange(d, today - 200, today - 100, false); }));

    HeldDailyAnswer hold(srv.script, 2);
    std::atomic<int> questions{0};
    winlib::ScopedMessageBoxAnswerer yes([&](const winlib::MessageBoxRequest& r) {
        ++questions;
        EXPECT_EQ("Stop update process?", r.text);
        return IDYES;
    });
    INT_PTR result = RunDialog(dirs, true, [&](HWND d) {
        hold.WaitUntilHeld();
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // The answer goes on once the stop has cleared the flag (and disabled Cancel).
        EXPECT_TRUE(events.cancelDisabled.Wait());
        hold.Release();
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(1, questions.load());
    std::vector<int> ids = DirectoryIds(dirs[0]);
    ASSERT_EQ(6u, ids.size());
    int updated = 0;
    for (int id : ids)
    {
        const PeriodeArray stored = StoredBars(dirs[0], id);
        const bool isNew = id == 2101 && SameBars(ExpectedDaily(id, today - 200, today - 1), stored);
        updated += isNew ? 1 : 0;
        if (!isNew)
        {
            EXPECT_TRUE(SameBars(ExpectedDaily(id, today - 200, today - 100), stored)) << id;
        }
    }
    EXPECT_LE(updated, 1);
}

// A declined stop lets the update finish; the dialog then stays open with "Update finished".
TEST_F(DownloadDialogRunTest, DeclinedStopFinishesAndKeepsTheDialogOpen)
{
    srv.script->catalogs[4] = Instruments(2201, 3);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("no"), FORMAT_ASCII_COMMA, OleOf(today - 20), 4)};
    HeldDailyAnswer hold(srv.script, 1);
    winlib::ScopedMessageBoxAnswerer no([&](const winlib::MessageBoxRequest&) {
        hold.Release();
        return IDNO;
    });
    std::string finalStatus;
    LRESULT progressPos = -1, progressEnd = -1;
    INT_PTR result = RunDialog(dirs, false, [&](HWND d) {
        SendDlgItemMessageA(d, IDOK, BM_CLICK, 0, 0);
        hold.WaitUntilHeld();
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        events.finished.Wait();
        finalStatus = StatusText(d);
        progressPos = SendDlgItemMessageA(d, IDC_DOWNLOAD_PROGRESS, PBM_GETPOS, 0, 0);
        progressEnd = SendDlgItemMessageA(d, IDC_DOWNLOAD_PROGRESS, PBM_GETRANGE, FALSE, 0);
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(kStatusUpdateFinished, finalStatus);
    EXPECT_GT(progressEnd, 0);
    EXPECT_EQ(progressEnd, progressPos) << "a run that went through ends with a full bar";
    EXPECT_EQ(IDCANCEL, result);
    ExpectFiles(dirs[0], today - 25, today - 1);
}

// In a run started automatically the worker closes the dialog with OK even after a declined
// stop request.
TEST_F(DownloadDialogRunTest, DeclinedStopInAnAutomaticRunStillClosesWithOk)
{
    srv.script->catalogs[6] = Instruments(2401, 3);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("autono"), FORMAT_ASCII_COMMA, OleOf(today - 20), 6)};
    HeldDailyAnswer hold(srv.script, 1);
    winlib::ScopedMessageBoxAnswerer no([&](const winlib::MessageBoxRequest&) {
        hold.Release();
        return IDNO;
    });
    bool stayedOpen = false;
    INT_PTR result = RunDialog(dirs, true, [&](HWND d) {
        hold.WaitUntilHeld();
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        const HANDLE ends[2] = {events.destroyed.Event(), events.finished.Event()};
        if (WaitForMultipleObjects(2, ends, FALSE, 10000) != WAIT_OBJECT_0)
        {
            // Left open with "Update finished": close it so that the test ends.
            stayedOpen = true;
            PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    });
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(IDOK, result);
    ExpectFiles(dirs[0], today - 25, today - 1);
}

TEST_F(DownloadDialogRunTest, RefusedAccountClosesTheDialogWithoutTouchingFiles)
{
    srv.session = -19;
    srv.script->catalogs[5] = Instruments(2301, 2);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("acc"), FORMAT_METASTOCK, OleOf(today - 20), 5)};
    EXPECT_EQ(IDOK, RunDialog(dirs, true));
    EXPECT_TRUE(DirectoryIds(dirs[0]).empty());
    EXPECT_TRUE(srv.script->catalogRequests.empty());
}

// What a run skipped is its last status: a directory the dialog could not add and a symbol whose
// file cannot be read, shown after "Update finished" when the dialog stays open.
TEST_F(DownloadDialogRunTest, SkippedDirectoriesAndSymbolsAreTheLastStatus)
{
    srv.script->catalogs[8] = Instruments(2501, 3);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("skip0"), FORMAT_ASCII_COMMA, OleOf(today - 20), 8),
                                          MakeDirectory(tmp.Sub("skip1"), FORMAT_ASCII_COMMA, OleOf(today - 20), 0)};
    ASSERT_EQ(IDOK, RunDialog(dirs, true));
    WriteFileBytes(std::string(dirs[0].path) + "Z2502.prn", "no price line\r\nnor this one\r\n");
    ASSERT_TRUE(DeleteFileA((std::string(dirs[1].path) + "nvxexp.mas").c_str()));

    HeldDailyAnswer hold(srv.script, 1);
    winlib::ScopedMessageBoxAnswerer no([&](const winlib::MessageBoxRequest&) {
        hold.Release();
        return IDNO;
    });
    CDownloadProgressDlg dlg(nullptr, dirs);
    dlg.m_strAccount = "4711";
    dlg.m_strPassword = "secret";
    dlg.AddDirectory(0);
    dlg.AddDirectory(1);
    std::string finalStatus, lines;
    events.Reset();
    {
        UserAtTheDialog at(events, [&](HWND d) {
            SendDlgItemMessageA(d, IDOK, BM_CLICK, 0, 0);
            hold.WaitUntilHeld();
            PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            events.finished.Wait();
            finalStatus = StatusText(d);
            events.outcomeShown.Wait();
            lines = ItemText(d, IDC_DOWNLOAD_OUTCOME);
            PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        // The run went to its end: the caller takes up what it wrote.
        EXPECT_EQ(IDOK, dlg.DoModal());
    }
    EXPECT_EQ(1, dlg.m_nDirectories);
    EXPECT_EQ(std::string(kStatusUpdateFinished) + " - 1 directory and 1 symbol skipped", finalStatus);
    EXPECT_EQ(dlg.m_RunOutcome.lines[0] + "\r\n" + dlg.m_RunOutcome.lines[1], lines);
    ASSERT_EQ(2u, dlg.m_RunOutcome.lines.size());
    EXPECT_NE(std::string::npos, dlg.m_RunOutcome.lines[0].find(dirs[1].path));
    EXPECT_NE(std::string::npos, dlg.m_RunOutcome.lines[1].find("Z2502"));
}

// With the data server down, an update the user started does not look like one that
// succeeded: the dialog stays open with the failed account check, and the user closes it.
TEST_F(DownloadDialogRunTest, AnUpdateWithTheServerDownStaysOpenSayingWhatFailed)
{
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("down"), FORMAT_ASCII_COMMA, OleOf(today - 20), 0)};
    srv.server.Stop();
    EndedRun run = RunUntilItsOutcomeIsShown(dirs);
    EXPECT_TRUE(run.shown);
    EXPECT_TRUE(run.stillOpen);
    EXPECT_EQ("Update incomplete: 1 connection failed", run.status);
    EXPECT_EQ(0u, run.lines.find("The account check failed: Open Grund: Socketfehler: 10061 WSAECONNREFUSED")) << run.lines;
    EXPECT_EQ(std::string::npos, run.lines.find("refused"));
    EXPECT_EQ("Close", run.close);
    EXPECT_EQ(IDOK, run.result);
    EXPECT_TRUE(DirectoryIds(dirs[0]).empty());
}

// Symbols that store no server id were not asked for: a run the user started stays open as an
// incomplete one, its line names the directory and how many symbols were left, and "Close"
// ends the dialog.
TEST_F(DownloadDialogRunTest, SymbolsWithoutAServerIdKeepTheDialogOpen)
{
    srv.script->catalogs[9] = Instruments(2701, 2);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("noid"), FORMAT_ASCII_COMMA, OleOf(today - 20), 9)};
    ASSERT_EQ(IDOK, RunDialog(dirs, true));
    {
        CExportDirectory d;
        d.Init(FORMAT_ASCII_COMMA);
        ASSERT_TRUE(d.Open(dirs[0].path, FORMAT_ASCII_COMMA, 10));
        ASSERT_EQ(2, d.GetSymbolCount());
        for (ExportSymbolInfo& e : d.m_symbols)
            e.id = 0;
        d.m_modified = 1;
        ASSERT_EQ(1, d.Save());
    }
    dirs[0].catalogId = 0;
    EndedRun run = RunUntilItsOutcomeIsShown(dirs);
    EXPECT_TRUE(run.shown);
    EXPECT_TRUE(run.stillOpen);
    EXPECT_EQ("Update incomplete: 2 symbols skipped", run.status);
    EXPECT_EQ(std::string("The export directory ") + dirs[0].path +
                  " lists symbols without a server id; the directory was left without its update (its 2 symbols "
                  "have no server id).",
              run.lines);
    EXPECT_EQ("Close", run.close);
    EXPECT_EQ(IDOK, run.result);
    EXPECT_TRUE(srv.script->lastDaily.empty());
}

}  // namespace
