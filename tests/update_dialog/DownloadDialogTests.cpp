// The download dialog: its controls per mode, the start of the worker with the chosen kind,
// dates and replace flag, the end by the worker's close command, and the stop question
// answered both ways.
#include "tests/update_dialog/DownloadDialogFixture.h"
#include "tests/update_dialog/DatumTestDialog.h"

#include <winsock2.h>
#include <commctrl.h>

#include <atomic>
#include <thread>

#include "fakeserver/FakeServer.h"
#include "fakeserver/Wire.h"
#include "fakeserver/handlers/HistoryHandlers.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/resource.h"
#include "winlib/Exceptions.h"
#include "winlib/MessagePump.h"

namespace {

using winlib::DialogDriver;
using winlib::ModalRun;
using winlib::RunModalScript;

// The account check answered with account session 4711.
void AnswerAccountCheck(fake::FakeSession& s)
{
    // Answers only after the status has been sent and the request's block read; if either fails,
    // the session ends without an answer.
    fake::WireReader body;
    if (s.SendStatus(1) && s.ReadBlock(body))
        s.SendBlock(fake::WireWriter().Long(4711).Long(0));
}

// Copies the records into the vector that the dialog is constructed with.
std::vector<NVXZenbaroutInfo> Table(std::initializer_list<NVXZenbaroutInfo> entries)
{
    return std::vector<NVXZenbaroutInfo>(entries);
}

// A value for m_nMode and the title that the mode must show.
struct ModeCase
{
    int mode;
    const char* title;
};

// For each mode: the title, the counts and the starting states of an idle dialog, then Cancel ends
// it without starting the worker or asking anything.
TEST_F(DownloadDialogTest, ShowsTheCountsAndTheTitleOfItsModeAndStartsIdle)
{
    const ModeCase cases[] = {
        {UPDATE_MODE_LIST, "Load the directories of the active list."},
        {UPDATE_MODE_MARKED, "Download the marked directories."},
        {UPDATE_MODE_ALL, "Full update: All directories are loaded."},
        {7, "Static"},  // any other value keeps the template's text
    };
    // Two directories with 2 and 3 symbols, so the expected counts are 2 directories and 5
    // symbols.
    auto table = Table({MakeDirectory("a", 2, 0), MakeDirectory("b", 3, 44)});
    for (const ModeCase& c : cases)
    {
        CDownloadProgressDlg dlg(nullptr, table);
        dlg.AddDirectory(0);
        dlg.AddDirectory(1);
        // Set before the dialog is shown, which is when the title is chosen.
        dlg.m_nMode = c.mode;
        ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
            EXPECT_EQ("Download", WindowText(d.Window()));
            EXPECT_EQ(c.title, d.Text(IDC_DOWNLOAD_TITLE));
            // The directories are counted once the dialog is shown, off its thread.
            EXPECT_TRUE(d.PumpUntil([&] { return !d.Text(IDC_DOWNLOAD_DIR_COUNT).empty(); }));
            EXPECT_EQ("2", d.Text(IDC_DOWNLOAD_DIR_COUNT));
            EXPECT_EQ("5", d.Text(IDC_DOWNLOAD_SYMBOL_COUNT));
            EXPECT_TRUE(d.Checked(IDC_DOWNLOAD_NORMAL));
            EXPECT_TRUE(d.HasFocus(IDC_DOWNLOAD_NORMAL));
            EXPECT_FALSE(d.Checked(IDC_DOWNLOAD_NORMAL_REALTIME));
            EXPECT_FALSE(d.Checked(IDC_DOWNLOAD_DATE_RANGE));
            EXPECT_FALSE(d.Enabled(IDC_DOWNLOAD_START_DATE)) << "a normal update ignores the dates";
            EXPECT_FALSE(d.Enabled(IDC_DOWNLOAD_END_DATE));
            EXPECT_FALSE(d.Enabled(IDC_DOWNLOAD_REPLACE)) << "a normal update replaces nothing";
            EXPECT_EQ("", d.Text(IDC_DOWNLOAD_START_DATE));
            EXPECT_EQ("", d.Text(IDC_DOWNLOAD_END_DATE));
            EXPECT_EQ("", d.Text(IDC_DOWNLOAD_STATUS));
            EXPECT_FALSE(d.Visible(IDC_DOWNLOAD_HIDDEN));
            EXPECT_FALSE(d.Visible(IDC_DOWNLOAD_LIST_COUNT));
            EXPECT_TRUE(d.Enabled(IDOK));
            EXPECT_EQ(1, dlg.m_ToolTip.GetToolCount());
            // Click is false for a disabled control; Cancel on an idle dialog ends it at once.
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_EQ(IDCANCEL, run.result) << c.title;
    }
    // The probe counts worker starts over all four dialogs.
    EXPECT_EQ(0, m_Probe.runs.load()) << "Cancel before OK starts nothing";
    EXPECT_TRUE(m_Questions.empty());
}

// How the keyboard moves through the dialog: the arrow keys go round the three kinds and no
// further, and Tab visits the inputs in reading order (labels, counts and the hidden button
// are no stops; the dates and the replace box only once Date range enabled them).
TEST_F(DownloadDialogTest, ArrowsGoRoundTheKindsAndTabVisitsTheInputsInOrder)
{
    CDownloadProgressDlg dlg(nullptr, Table({}));
    RunModalScript(dlg, [&](DialogDriver& d) {
        HWND dialog = d.Window();
        // Zero stands for no window, so a missing neighbour matches no id.
        auto id = [](HWND control) { return control ? GetDlgCtrlID(control) : 0; };
        // The three kind buttons form one group that GetNextDlgGroupItem goes round, backwards
        // when back is TRUE.
        auto nextInGroup = [&](int from, BOOL back) {
            return id(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, from), back));
        };
        EXPECT_EQ(IDC_DOWNLOAD_NORMAL_REALTIME, nextInGroup(IDC_DOWNLOAD_NORMAL, FALSE));
        EXPECT_EQ(IDC_DOWNLOAD_DATE_RANGE, nextInGroup(IDC_DOWNLOAD_NORMAL_REALTIME, FALSE));
        EXPECT_EQ(IDC_DOWNLOAD_NORMAL, nextInGroup(IDC_DOWNLOAD_DATE_RANGE, FALSE));
        EXPECT_EQ(IDC_DOWNLOAD_DATE_RANGE, nextInGroup(IDC_DOWNLOAD_NORMAL, TRUE));

        // One round of Tab from the checked kind, which stands for its group.
        auto tabStops = [&](int from) {
            // Follows GetNextDlgTabItem back to the start or to null, with a cap of 20 stops so
            // that a cycle not through the start still ends.
            std::vector<int> stops;
            HWND first = GetDlgItem(dialog, from);
            HWND at = first;
            do {
                stops.push_back(id(at));
                at = GetNextDlgTabItem(dialog, at, FALSE);
            } while (at && at != first && stops.size() < 20);
            return stops;
        };
        // With Normal checked, the disabled dates and replace box are skipped, leaving the kind,
        // OK and Cancel.
        EXPECT_EQ((std::vector<int>{IDC_DOWNLOAD_NORMAL, IDOK, IDCANCEL}), tabStops(IDC_DOWNLOAD_NORMAL));
        // The keys themselves: Tab from the kind goes past the ignored dates to OK.
        ASSERT_EQ(IDC_DOWNLOAD_NORMAL, d.FocusedId());
        d.PressKey(VK_TAB);
        EXPECT_EQ(IDOK, d.FocusedId());
        // The second argument presses Tab with Shift, which goes back.
        d.PressKey(VK_TAB, true);
        EXPECT_EQ(IDC_DOWNLOAD_NORMAL, d.FocusedId());
        // Date range enables the dates and the replace box, so they join the tab order between the
        // kind and OK.
        EXPECT_TRUE(d.Click(IDC_DOWNLOAD_DATE_RANGE));
        EXPECT_EQ((std::vector<int>{IDC_DOWNLOAD_DATE_RANGE, IDC_DOWNLOAD_START_DATE, IDC_DOWNLOAD_END_DATE,
                                    IDC_DOWNLOAD_REPLACE, IDOK, IDCANCEL}),
                  tabStops(IDC_DOWNLOAD_DATE_RANGE));
        d.End(IDCANCEL);
    });
}

// Adding only records indexes; counting opens each added directory, skips one that cannot be read,
// and keeps a catalog mapping per index.
TEST_F(DownloadDialogTest, DirectoriesAreCountedWhenTheyOpenAndMappedOncePerIndex)
{
    // Index 2 is added twice, so its symbol counts for each add, giving 2 + 1 + 1 = 4 daily
    // symbols. Yet the map holds indexes 0 and 2 once each, and the missing folder at index 1 is
    // the one skipped.
    auto table = Table({MakeDirectory("a", 2, 0), MissingDirectory(), MakeDirectory("c", 1, 77)});
    CDownloadProgressDlg dlg(nullptr, table);
    dlg.AddDirectory(0);
    dlg.AddDirectory(1);
    dlg.AddDirectory(2);
    dlg.AddDirectory(2);
    EXPECT_EQ(0, dlg.m_nDirectories) << "adding opens nothing";
    dlg.CountAddedDirectories();
    EXPECT_EQ(3, dlg.m_nDirectories);
    EXPECT_EQ(4, dlg.m_nDailySymbols);
    ASSERT_EQ(2u, dlg.m_CatalogMap.size());
    EXPECT_EQ(0, dlg.m_CatalogMap[0]);
    EXPECT_EQ(77, dlg.m_CatalogMap[2]);
    EXPECT_TRUE(dlg.m_DailyQueue.empty()) << "the worker queues the symbols";
    // The folder without a master is the one skipped; a second count adds nothing.
    EXPECT_EQ(1, dlg.m_RunOutcome.skippedDirectories);
    ASSERT_EQ(1u, dlg.m_RunOutcome.lines.size());
    EXPECT_NE(std::string::npos, dlg.m_RunOutcome.lines[0].find(std::string(table[1].path) + " was skipped"))
        << dlg.m_RunOutcome.lines[0];
    // A second count leaves the counts and the single outcome line as they were.
    dlg.CountAddedDirectories();
    EXPECT_EQ(3, dlg.m_nDirectories);
    EXPECT_EQ(1u, dlg.m_RunOutcome.lines.size());
    // Indexes outside the table of three throw CInvalidArgException, at 3 and at -1 alike.
    EXPECT_THROW(dlg.AddDirectory(3), CInvalidArgException);
    EXPECT_THROW(dlg.AddDirectory(-1), CInvalidArgException);
}

// With an id already known, the editor's symbol is queued directly: one daily entry with directory
// index -1, the file's id and its name, and nothing intraday.
TEST_F(DownloadDialogTest, DataEditorModeQueuesItsSymbolWithoutALookupWhenItHasAnId)
{
    CExportDataFile file;
    file.m_symbolInfo = ExportSymbolInfo();
    lstrcpyA(file.m_symbolInfo.symbol, "ABC");
    file.m_symbolInfo.id = 4711;
    CDownloadProgressDlg dlg(nullptr, Table({}));
    ModalRun run = RunModalScript(
        dlg,
        [&](DialogDriver& d) {
            EXPECT_EQ("Load Data for Symbol in Data Editor.", d.Text(IDC_DOWNLOAD_TITLE));
            // No directories, but one symbol, the editor's.
            EXPECT_EQ("0", d.Text(IDC_DOWNLOAD_DIR_COUNT));
            EXPECT_EQ("1", d.Text(IDC_DOWNLOAD_SYMBOL_COUNT));
            EXPECT_TRUE(d.Click(IDOK));
            // OK ends the dialog only through the scripted worker's end step; finish is open, so
            // that comes at once.
            EXPECT_TRUE(d.PumpUntil([&] { return dlg.IsModalEnded(); }));
        },
        [&] { return dlg.SetDataEditorSymbol(&file); });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(UPDATE_MODE_DATA_EDITOR, dlg.m_nMode);
    EXPECT_EQ(&file, dlg.m_pDataEditorFile);
    ASSERT_EQ(1u, dlg.m_DailyQueue.size());
    EXPECT_EQ(-1, dlg.m_DailyQueue[0].directoryIndex);
    EXPECT_EQ(4711, dlg.m_DailyQueue[0].symbol.id);
    EXPECT_STREQ("ABC", dlg.m_DailyQueue[0].symbol.symbol);
    EXPECT_TRUE(dlg.m_IntradayQueue.empty());
}

// A port on 127.0.0.1 where nothing listens.
int ClosedLocalPort()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; the socket never listens and is closed, so
    // nothing listens on that port.
    address.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(s);
    // sin_port is in network byte order.
    return ntohs(address.sin_port);
}

// No server answers, so the lookup fails: the symbol is queued with id zero, the file's id stays
// zero, and no master appears in the current folder.
TEST_F(DownloadDialogTest, AFailedLookupOfTheDataEditorSymbolQueuesItWithIdZeroAndWritesNoMaster)
{
    SetServerHost("127.0.0.1");
    // A connection to this port is refused, so the symbol lookup fails.
    g_ServerPort = ClosedLocalPort();
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    // The root becomes the current folder, so that a master written to the current folder would
    // appear at the checked path.
    ASSERT_TRUE(SetCurrentDirectoryA(m_Root.c_str()));

    CExportDataFile file;
    file.m_symbolInfo = ExportSymbolInfo();
    lstrcpyA(file.m_symbolInfo.symbol, "NEW");
    CDownloadProgressDlg dlg(nullptr, Table({}));
    ModalRun run = RunModalScript(
        dlg, [&](DialogDriver& d) { EXPECT_TRUE(d.Click(IDCANCEL)); },
        [&] { return dlg.SetDataEditorSymbol(&file); });

    std::string master = m_Root + "\\nvxexp.mas";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(master.c_str()));
    // The folder is restored before any ASSERT that could leave the test early.
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ(0, file.m_symbolInfo.id);
    ASSERT_EQ(1u, dlg.m_DailyQueue.size());
    EXPECT_EQ(0, dlg.m_DailyQueue[0].symbol.id);
    EXPECT_STREQ("NEW", dlg.m_DailyQueue[0].symbol.symbol);
}

// Date range enables the dates and the replace box and focuses the start date; Realtime disables
// all three but keeps the box checked.
TEST_F(DownloadDialogTest, TheKindButtonsEnableTheDatesAndTheReplaceBox)
{
    CDownloadProgressDlg dlg(nullptr, Table({}));
    RunModalScript(dlg, [&](DialogDriver& d) {
        EXPECT_TRUE(d.Click(IDC_DOWNLOAD_DATE_RANGE));
        EXPECT_TRUE(d.Enabled(IDC_DOWNLOAD_START_DATE));
        EXPECT_TRUE(d.Enabled(IDC_DOWNLOAD_END_DATE));
        EXPECT_TRUE(d.Enabled(IDC_DOWNLOAD_REPLACE));
        EXPECT_TRUE(d.HasFocus(IDC_DOWNLOAD_START_DATE));
        EXPECT_TRUE(d.Click(IDC_DOWNLOAD_REPLACE));
        EXPECT_TRUE(d.Click(IDC_DOWNLOAD_NORMAL_REALTIME));
        EXPECT_FALSE(d.Enabled(IDC_DOWNLOAD_START_DATE));
        EXPECT_FALSE(d.Enabled(IDC_DOWNLOAD_END_DATE));
        EXPECT_FALSE(d.Enabled(IDC_DOWNLOAD_REPLACE));
        EXPECT_TRUE(d.Checked(IDC_DOWNLOAD_REPLACE)) << "disabled, but still checked";
        EXPECT_TRUE(d.Click(IDC_DOWNLOAD_DATE_RANGE));
        EXPECT_TRUE(d.Click(IDC_DOWNLOAD_NORMAL));
        // Normal after Date range leaves the replace box disabled as well.
        EXPECT_FALSE(d.Enabled(IDC_DOWNLOAD_REPLACE));
        d.End(IDCANCEL);
    });
}

// One way to reach OK, and the values the worker must see then: the kind flags, the replace flag,
// and the day numbers of the dates, with zero for none.
struct StartCase
{
    const char* name;
    int kind;                 // the radio button chosen before OK
    bool replaceFirst;        // try the box before choosing the kind (disabled in the normal kind)
    bool replaceInRange;      // check it in the date range kind, then choose the kind
    const char* start;
    const char* end;
    // The expected m_bNormal, m_bNormalRealtime and m_bReplace, as the worker reads them.
    int normal, realtime, replace;
    int startDay, endDay;
};

TEST_F(DownloadDialogTest, OkStartsTheNamedWorkerWithTheChosenKindDatesAndReplaceFlag)
{
    // The range case types its end date with a two-digit year, and it must still give day2.
    const int day1 = DateToDayNumber({1, 2, 2024});
    const int day2 = DateToDayNumber({15, 3, 2024});
    // An empty or impossible date gives day 0. The last case keeps day1 as its start although
    // Normal ignores the dates, while its replace flag stays 0.
    const StartCase cases[] = {
        {"normal", IDC_DOWNLOAD_NORMAL, false, false, "", "", 1, 0, 0, 0, 0},
        {"realtime", IDC_DOWNLOAD_NORMAL_REALTIME, false, false, "", "", 0, 1, 0, 0, 0},
        {"range", IDC_DOWNLOAD_DATE_RANGE, false, false, "01.02.2024", "15.03.24", 0, 0, 0, day1, day2},
        {"range, empty dates", IDC_DOWNLOAD_DATE_RANGE, false, false, "", "", 0, 0, 0, 0, 0},
        {"range, no such date", IDC_DOWNLOAD_DATE_RANGE, false, false, "31.02.2020", "x", 0, 0, 0, 0, 0},
        {"range, replace", IDC_DOWNLOAD_DATE_RANGE, false, true, "01.02.2024", "", 0, 0, 1, day1, 0},
        // A normal update never replaces the stored history, whatever the box shows.
        {"normal, box tried first", IDC_DOWNLOAD_NORMAL, true, false, "", "", 1, 0, 0, 0, 0},
        {"normal after range with box", IDC_DOWNLOAD_NORMAL, false, true, "01.02.2024", "", 1, 0, 0, day1, 0},
    };
    for (const StartCase& c : cases)
    {
        // The probe outlives each dialog, so its count is reset for each case.
        m_Probe.runs = 0;
        CDownloadProgressDlg dlg(nullptr, Table({}));
        ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
            if (c.replaceFirst)
            {
                // In the Normal kind the replace box is disabled, so the click must fail.
                EXPECT_FALSE(d.Click(IDC_DOWNLOAD_REPLACE));
            }
            // Every case first chooses Date range, so the dates can be typed and the box checked
            // before the final kind is chosen.
            EXPECT_TRUE(d.Click(IDC_DOWNLOAD_DATE_RANGE));
            d.SetText(IDC_DOWNLOAD_START_DATE, c.start);
            d.SetText(IDC_DOWNLOAD_END_DATE, c.end);
            if (c.replaceInRange)
            {
                EXPECT_TRUE(d.Click(IDC_DOWNLOAD_REPLACE));
            }
            if (c.kind != IDC_DOWNLOAD_DATE_RANGE)
            {
                EXPECT_TRUE(d.Click(c.kind));
            }
            // Holds the worker so that the second OK arrives while it runs.
            m_Probe.finish = false;
            EXPECT_TRUE(d.Click(IDOK));
            // The worker slot is filled by the time Click returns.
            EXPECT_NE(nullptr, dlg.m_pWorkerThread.load());
            EXPECT_TRUE(d.PumpUntil([&] { return m_Probe.runs.load() == 1; }));
            d.Command(IDOK);  // OK again while the worker runs: no second worker, no end
            EXPECT_FALSE(dlg.IsModalEnded());
            // Letting the worker go runs its end step, whose close command ends the dialog with
            // OK.
            m_Probe.finish = true;
            EXPECT_TRUE(d.PumpUntil([&] { return dlg.IsModalEnded(); }));
        });
        EXPECT_EQ(IDOK, run.result) << c.name;
        EXPECT_EQ(1, m_Probe.runs.load()) << c.name;
        // The worker reads its own thread's description, which the dialog set.
        EXPECT_EQ("NVX Update", m_Probe.threadName) << c.name;
        EXPECT_EQ(1, m_Probe.running) << c.name;
        EXPECT_TRUE(m_Probe.inputsDisabled) << c.name;
        EXPECT_EQ(c.normal, m_Probe.normal) << c.name;
        EXPECT_EQ(c.realtime, m_Probe.normalRealtime) << c.name;
        EXPECT_EQ(c.replace, m_Probe.replace) << c.name;
        EXPECT_EQ(c.startDay, m_Probe.startDay) << c.name;
        EXPECT_EQ(c.endDay, m_Probe.endDay) << c.name;
        // The slot is empty again once the run has ended.
        EXPECT_EQ(nullptr, dlg.m_pWorkerThread.load());
    }
}

// Auto start with realtime checks the realtime kind, disables OK and starts the worker without
// input; the worker's status text and progress position 4 reach the dialog.
TEST_F(DownloadDialogTest, AnAutomaticRealtimeRunStartsWithoutInputAndEndsWithTheWorker)
{
    CDownloadProgressDlg dlg(nullptr, Table({}));
    dlg.m_bAutoStart = 1;
    dlg.m_bAutoStartRealtime = 1;
    m_Probe.finish = false;
    ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
        EXPECT_TRUE(d.Checked(IDC_DOWNLOAD_NORMAL_REALTIME));
        EXPECT_FALSE(d.Checked(IDC_DOWNLOAD_NORMAL));
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_TRUE(d.PumpUntil([&] { return m_Probe.runs.load() == 1; }));
        // The status is set from the worker thread, so the test pumps until it shows.
        EXPECT_TRUE(d.PumpUntil([&] { return d.Text(IDC_DOWNLOAD_STATUS) == "initializing ..."; }));
        EXPECT_EQ(4, dlg.m_Progress.GetPos());
        m_Probe.finish = true;
        EXPECT_TRUE(d.PumpUntil([&] { return dlg.IsModalEnded(); }));
    });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(0, m_Probe.normal);
    EXPECT_EQ(1, m_Probe.normalRealtime);
}

// Yes to the stop question: m_bCancelAsked is 1 while the question shows and 0 afterwards.
// Cancel's handler returns only after the worker has detached, and the dialog has ended by then.
TEST_F(DownloadDialogTest, StopAnsweredYesEndsWithCancelOnlyAfterTheWorkerHasEnded)
{
    CDownloadProgressDlg dlg(nullptr, Table({}));
    int cancelAskedAtQuestion = -1;
    AnswerStopQuestion([&] {
        cancelAskedAtQuestion = dlg.m_bCancelAsked;
        return IDYES;
    });
    // With the worker held, only the stop can wake it, through the watch seeing Cancel disabled.
    m_Probe.finish = false;
    ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
        EXPECT_TRUE(d.Click(IDOK));
        EXPECT_TRUE(d.PumpUntil([&] { return m_Probe.runs.load() == 1; }));
        EXPECT_TRUE(d.Click(IDCANCEL));
        EXPECT_TRUE(m_Probe.ended.load()) << "the handler waited for the worker";
        EXPECT_TRUE(dlg.IsModalEnded());
    });
    EXPECT_EQ(IDCANCEL, run.result);
    ASSERT_EQ(1u, m_Questions.size());
    EXPECT_EQ("Stop update process?", m_Questions[0]);
    EXPECT_EQ(1, cancelAskedAtQuestion);
    EXPECT_EQ(0, dlg.m_bCancelAsked.load());
    EXPECT_EQ(0, dlg.m_bRunning.load());
    // The worker saw the running flag cleared and Cancel disabled together.
    EXPECT_TRUE(m_Probe.cancelDisabledWhileStopping);
}

// No keeps the run going: the dialog stays open with both flags set until the worker ends with
// "Update finished", and then a second Cancel closes the idle dialog without asking.
TEST_F(DownloadDialogTest, StopAnsweredNoWhileTheWorkerRunsLetsItFinishWithTheDialogOpen)
{
    CDownloadProgressDlg dlg(nullptr, Table({}));
    AnswerStopQuestion([] { return IDNO; });
    m_Probe.finish = false;
    ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
        EXPECT_TRUE(d.Click(IDOK));
        EXPECT_TRUE(d.PumpUntil([&] { return m_Probe.runs.load() == 1; }));
        EXPECT_TRUE(d.Click(IDCANCEL));
        EXPECT_FALSE(dlg.IsModalEnded());
        EXPECT_EQ(1, dlg.m_bCancelAsked.load());
        EXPECT_EQ(1, dlg.m_bRunning.load());
        m_Probe.finish = true;
        // The worker's text is set before it clears its slot (it waits until the text is shown).
        EXPECT_TRUE(d.PumpUntil([&] { return dlg.m_pWorkerThread.load() == nullptr; }));
        EXPECT_EQ("Update finished", d.Text(IDC_DOWNLOAD_STATUS));
        EXPECT_FALSE(dlg.IsModalEnded());
        // OK stays disabled after the run.
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ(1u, m_Questions.size()) << "an idle dialog closes without a question";
}

// Every way a run that the user started can end with the dialog open leaves one button: "Close",
// focused and default, so that Enter and Esc close the dialog. The inputs of the run stay
// disabled and OK starts no second run, also when the stop question outlived the run.
TEST_F(DownloadDialogTest, ARunThatEndsWithTheDialogOpenOffersOnlyCloseToTheKeyboard)
{
    // How the run ends: with a failed request and no stop, with a declined stop, or by finishing
    // while the question is shown.
    enum End { Incomplete, DeclinedStop, QuestionOutlivedRun };
    struct Case
    {
        const char* name;
        End end;
        int answer;       // to the stop question
        UINT key;         // pressed at the end
        const char* status;
        INT_PTR result;
    };
    // The incomplete run ends with OK and the others with Cancel; a Yes that comes after the run
    // has ended gives the same end as a No.
    const Case cases[] = {
        {"incomplete, Esc", Incomplete, IDNO, VK_ESCAPE,
         "Update incomplete: 1 connection failed", IDOK},
        {"incomplete, Enter", Incomplete, IDNO, VK_RETURN,
         "Update incomplete: 1 connection failed", IDOK},
        {"stop declined, Enter", DeclinedStop, IDNO, VK_RETURN, "Update finished", IDCANCEL},
        {"stop declined, Esc", DeclinedStop, IDNO, VK_ESCAPE, "Update finished", IDCANCEL},
        {"question outlived by no, Enter", QuestionOutlivedRun, IDNO, VK_RETURN, "Update finished", IDCANCEL},
        {"question outlived by yes, Enter", QuestionOutlivedRun, IDYES, VK_RETURN, "Update finished", IDCANCEL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDownloadProgressDlg dlg(nullptr, Table({}));
        // The answerer captures c by reference, which is valid because the dialog runs inside this
        // loop pass.
        AnswerStopQuestion([&] {
            if (c.end == QuestionOutlivedRun)
            {
                // The worker finishes while the question is shown.
                m_Probe.finish = true;
                // Waits for the worker to detach while pumping, so the dialog thread keeps
                // handling messages under the question.
                EXPECT_TRUE(winlib::WaitForHandlePumping(m_Probe.ended.Handle()));
            }
            return c.answer;
        });
        // Only the incomplete case scripts a failed request; the list is cleared after the run so
        // the later cases finish fully.
        if (c.end == Incomplete)
            m_Probe.failedRequests = {"The daily history request"};
        m_Probe.runs = 0;
        // All cases share one probe, so runs, ended and finish are reset for each.
        m_Probe.ended = false;
        m_Probe.finish = false;
        int focused = -1;
        bool endedByKey = false;
        std::string status, closeText;
        std::vector<int> enabledInputs;
        ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
            EXPECT_TRUE(d.Click(IDOK));
            EXPECT_TRUE(d.PumpUntil([&] { return m_Probe.runs.load() == 1; }));
            if (c.end != Incomplete)
            {
                EXPECT_TRUE(d.Click(IDCANCEL));
            }
            m_Probe.finish = true;
            // Close is the relabelled Cancel button; both it and ended must hold before the
            // checks.
            EXPECT_TRUE(d.PumpUntil([&] { return m_Probe.ended.load() && d.Text(IDCANCEL) == "Close"; }));
            // One more pump lets any posted focus and default-button changes take effect.
            d.Pump();
            EXPECT_FALSE(dlg.IsModalEnded());
            focused = d.FocusedId();
            status = d.Text(IDC_DOWNLOAD_STATUS);
            closeText = d.Text(IDCANCEL);
            for (int id : {IDOK, IDC_DOWNLOAD_NORMAL, IDC_DOWNLOAD_NORMAL_REALTIME, IDC_DOWNLOAD_DATE_RANGE,
                           IDC_DOWNLOAD_START_DATE, IDC_DOWNLOAD_END_DATE, IDC_DOWNLOAD_REPLACE})
                if (d.Enabled(id))
                    enabledInputs.push_back(id);
            // The low word of DM_GETDEFID is the default button's id.
            EXPECT_EQ(IDCANCEL, LOWORD(SendMessageA(d.Window(), DM_GETDEFID, 0, 0)));
            // OK as a posted command (a user acknowledging the message) starts nothing.
            d.Command(IDOK);
            d.Pump();
            EXPECT_EQ(1, m_Probe.runs.load());
            EXPECT_FALSE(dlg.IsModalEnded());
            // Enter presses the default Close button and Esc means Cancel; either must end the
            // dialog.
            d.PressKey(c.key);
            endedByKey = dlg.IsModalEnded();
        });
        m_Probe.failedRequests.clear();
        EXPECT_TRUE(run.error.empty()) << run.error;
        EXPECT_EQ(IDCANCEL, focused);
        EXPECT_EQ(c.status, status);
        EXPECT_EQ("Close", closeText);
        EXPECT_TRUE(enabledInputs.empty()) << "first enabled: " << (enabledInputs.empty() ? 0 : enabledInputs[0]);
        EXPECT_TRUE(endedByKey);
        EXPECT_EQ(c.result, run.result);
        EXPECT_EQ(1, m_Probe.runs.load());
        EXPECT_EQ(nullptr, dlg.m_pWorkerThread.load());
    }
}

// The real question, shown when the run ends meanwhile: it goes away by itself, and the dialog
// ends as the end of the run says (open with "Update finished" when the user started it, with
// OK when it started automatically).
TEST_F(DownloadDialogTest, AStopQuestionStillShownWhenTheRunEndsGoesAway)
{
    // Real message boxes this time: one watch catches the question's WM_INITDIALOG, another its
    // WM_DESTROY, while a second thread plays the user.
    struct Case { const char* name; int autoStart; };
    for (const Case c : {Case{"started by the user", 0}, Case{"started automatically", 1}})
    {
        SCOPED_TRACE(c.name);
        ShowRealMessageBoxes();
        CDownloadProgressDlg dlg(nullptr, Table({}));
        dlg.m_bAutoStart = c.autoStart;
        std::atomic<HWND> box{nullptr};
        MessageWatch questionShown([&](const CWPRETSTRUCT& m) {
            // Only a dialog owned by the download dialog counts, which leaves out the download
            // dialog's own WM_INITDIALOG.
            if (m.message != WM_INITDIALOG || !dlg.m_hWnd || GetWindow(m.hwnd, GW_OWNER) != dlg.m_hWnd)
                return false;
            box = m.hwnd;
            return true;
        });
        MessageWatch questionGone([&](const CWPRETSTRUCT& m) { return m.message == WM_DESTROY && m.hwnd == box.load(); });
        // The user's thread lets the run end once the question is shown; should the question
        // stay, it answers it after a while so that the test ends.
        std::atomic<bool> leftOpen{false};
        m_Probe.ended = false;
        m_Probe.finish = false;
        std::thread user([&] {
            // If the question is never seen, the user thread does nothing further.
            if (!questionShown.Wait())
                return;
            m_Probe.finish = true;
            if (!questionGone.Wait())
            {
                leftOpen = true;
                // A posted No lets the test end; leftOpen then fails the check after the join.
                PostMessageA(box.load(), WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
            }
        });
        std::string status, closeText;
        bool endedWithTheQuestion = false, endedByEnter = false;
        int focused = -1;
        ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
            if (!c.autoStart)
            {
                EXPECT_TRUE(d.Click(IDOK));
            }
            // The worker slot must be filled, not only the run counted, so that Cancel meets a
            // running worker.
            EXPECT_TRUE(d.PumpUntil([&] { return m_Probe.runs.load() > 0 && dlg.m_pWorkerThread.load(); }));
            EXPECT_TRUE(d.Click(IDCANCEL));   // returns once the question has gone
            endedWithTheQuestion = dlg.IsModalEnded();
            status = d.Text(IDC_DOWNLOAD_STATUS);
            if (!dlg.IsModalEnded())
            {
                // The question disabled the dialog while the run ended: the focus reaches Close
                // once it has gone, and Enter closes the dialog.
                closeText = d.Text(IDCANCEL);
                focused = d.FocusedId();
                d.PressKey(VK_RETURN);
                endedByEnter = dlg.IsModalEnded();
            }
        });
        // The user thread is joined before the watches and flags it uses go out of scope, and
        // before message boxes are answered by m_Answer again.
        user.join();
        AnswerMessageBoxes();
        EXPECT_FALSE(leftOpen.load());
        // Started automatically, the dialog ended with OK while the question was shown; started by
        // the user, it stayed open.
        EXPECT_EQ(c.autoStart ? IDOK : IDCANCEL, run.result);
        EXPECT_EQ(c.autoStart != 0, endedWithTheQuestion);
        if (!c.autoStart)
        {
            EXPECT_EQ("Update finished", status);
            EXPECT_EQ("Close", closeText);
            EXPECT_EQ(IDCANCEL, focused);
            EXPECT_TRUE(endedByEnter);
        }
    }
}

// A run that left something undone stays open when the user started it: the last status says
// what, the lines below name each item, and the user closes the dialog, which then ends as a
// finished run does. One started automatically closes as every run does.
TEST_F(DownloadDialogTest, AnIncompleteRunStartedByTheUserStaysOpenWithWhatItLeftUndone)
{
    // Only the run started by the user stays open; both cases end with OK and ask nothing.
    struct Case { const char* name; int autoStart; bool staysOpen; };
    for (const Case c : {Case{"started by the user", 0, true}, Case{"started automatically", 1, false}})
    {
        SCOPED_TRACE(c.name);
        // The one directory is missing, so the run has one skipped directory on top of the
        // scripted failed request.
        CDownloadProgressDlg dlg(nullptr, Table({MissingDirectory()}));
        dlg.AddDirectory(0);
        dlg.m_bAutoStart = c.autoStart;
        m_Probe.failedRequests = {"The daily history request"};
        // The rectangles of the window before and after the run, of the outcome lines and of OK
        // show whether the dialog grew and the buttons moved.
        RECT before = {}, after = {}, lines = {}, ok = {};
        std::string status, outcome, closeText;
        bool okEnabled = true;
        ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
            GetWindowRect(d.Window(), &before);
            EXPECT_FALSE(d.Visible(IDC_DOWNLOAD_OUTCOME));
            if (!c.autoStart)
            {
                EXPECT_TRUE(d.Click(IDOK));
            }
            // An automatic run closes by the worker's close command, and nothing else is checked
            // for it.
            if (!c.staysOpen)
            {
                EXPECT_TRUE(d.PumpUntil([&] { return dlg.IsModalEnded(); }));
                return;
            }
            // The outcome lines show once the run has ended incomplete; the pump after that lets
            // the layout finish.
            EXPECT_TRUE(d.PumpUntil([&] { return d.Visible(IDC_DOWNLOAD_OUTCOME); }));
            d.Pump();
            EXPECT_FALSE(dlg.IsModalEnded());
            status = d.Text(IDC_DOWNLOAD_STATUS);
            outcome = d.Text(IDC_DOWNLOAD_OUTCOME);
            closeText = d.Text(IDCANCEL);
            okEnabled = d.Enabled(IDOK);
            GetWindowRect(d.Window(), &after);
            GetWindowRect(d.Item(IDC_DOWNLOAD_OUTCOME), &lines);
            GetWindowRect(d.Item(IDOK), &ok);
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        m_Probe.failedRequests.clear();
        EXPECT_TRUE(run.error.empty()) << run.error;
        EXPECT_EQ(IDOK, run.result) << "the caller takes up what the run wrote";
        EXPECT_TRUE(m_Questions.empty());
        if (!c.staysOpen)
            continue;
        EXPECT_EQ("Update incomplete: 1 directory skipped, 1 connection failed", status);
        // The skipped directory's line comes first, and the failed request's line follows after a
        // CR LF.
        EXPECT_EQ(0u, outcome.find(std::string("The export directory ") + MissingDirectory().path +
                                   " was skipped: its master cannot be read")) << outcome;
        EXPECT_NE(std::string::npos, outcome.find("\r\nThe daily history request failed: scripted")) << outcome;
        EXPECT_EQ("Close", closeText);
        EXPECT_FALSE(okEnabled);
        EXPECT_GT(after.bottom - after.top, before.bottom - before.top) << "grown to hold the lines";
        EXPECT_GE(ok.top, lines.bottom) << "the buttons moved below the lines";
        EXPECT_LE(ok.bottom, after.bottom);
    }
}

// The real worker against a data server that dies after the first symbol of the daily answer:
// the run ends open with what failed, its bar where the run got (not full), and Esc closes it.
TEST_F(DownloadDialogTest, AnUpdateCutShortByTheServerKeepsItsBarWhereItGotAndClosesWithEsc)
{
    fake::FakeServer server;
    auto history = std::make_shared<synth::HistoryScript>();
    // The scripted server drops the daily answer after its first section.
    history->dailyFaults.dropAfterSections = 1;
    synth::RegisterHistoryHandlers(server, history);
    // AnswerAccountCheck serves request 55.
    server.Handle(55, AnswerAccountCheck);
    ASSERT_TRUE(server.Start());
    SetServerHost("127.0.0.1");
    g_ServerPort = server.Port();
    // The real worker runs in place of the scripted one.
    CDownloadProgressDlg::SetWorkerForTesting(nullptr);

    CDownloadProgressDlg dlg(nullptr, Table({MakeDirectory("cut", 4, 0)}));
    dlg.AddDirectory(0);
    dlg.m_strAccount = "4711";
    dlg.m_strPassword = "secret";
    std::string status;
    int pos = -1, upper = -1, focused = -1;
    bool endedByEsc = false;
    ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
        EXPECT_TRUE(d.Click(IDOK));
        // Allows up to 60 s for the real run to end with its outcome lines shown.
        EXPECT_TRUE(d.PumpUntil([&] { return d.Visible(IDC_DOWNLOAD_OUTCOME); }, 60000));
        d.Pump();
        status = d.Text(IDC_DOWNLOAD_STATUS);
        pos = dlg.m_Progress.GetPos();
        // With FALSE, PBM_GETRANGE returns the upper limit.
        upper = static_cast<int>(SendMessageA(d.Item(IDC_DOWNLOAD_PROGRESS), PBM_GETRANGE, FALSE, 0));
        focused = d.FocusedId();
        d.PressKey(VK_ESCAPE);
        endedByEsc = dlg.IsModalEnded();
    });
    server.Stop();
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(0u, status.find("Update incomplete: ")) << status;
    EXPECT_NE(std::string::npos, status.find("1 connection failed")) << status;
    EXPECT_EQ(8, upper) << "two steps for each of the four symbols";
    EXPECT_LT(pos, upper) << "the run did not get through";
    EXPECT_EQ(IDCANCEL, focused);
    EXPECT_TRUE(endedByEsc);
    EXPECT_EQ(IDOK, run.result) << "the caller takes up what the run wrote";
}

// The keyboard during a run that the server holds: however the run was started (OK, or Enter
// in a field), the control that started it is disabled and Cancel has the focus, so Tab stays
// there and Esc asks the stop question as a click on Cancel does.
TEST_F(DownloadDialogTest, WhileARunGoesCancelHasTheFocusAndEscAsksTheStopQuestion)
{
    // Three ways to start the run: a click on OK, Enter with the focus on the kind, and Enter in a
    // typed start date.
    struct Case
    {
        const char* name;
        std::function<void(DialogDriver&)> start;
    };
    const Case cases[] = {
        {"OK clicked", [](DialogDriver& d) { EXPECT_TRUE(d.Click(IDOK)); }},
        {"Enter on the kind", [](DialogDriver& d) {
             d.Focus(IDC_DOWNLOAD_NORMAL);
             d.PressKey(VK_RETURN);
         }},
        {"Enter in the start date", [](DialogDriver& d) {
             EXPECT_TRUE(d.Click(IDC_DOWNLOAD_DATE_RANGE));
             d.Type(IDC_DOWNLOAD_START_DATE, "01.01.2020");
             d.PressKey(VK_RETURN);
         }},
    };
    // The real worker, which the server holds at the account check.
    CDownloadProgressDlg::SetWorkerForTesting(nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The account check is held by the server until the test lets it go.
        WaitableFlag held(false), release(false);
        fake::FakeServer server;
        synth::RegisterHistoryHandlers(server, std::make_shared<synth::HistoryScript>());
        // The handler opens held once the request has arrived, then blocks for up to 60 s on
        // release; this blocks the server's thread, not the dialog's.
        server.Handle(55, [&](fake::FakeSession& s) {
            held = true;
            WaitForSingleObject(release.Handle(), 60000);
            AnswerAccountCheck(s);
        });
        ASSERT_TRUE(server.Start());
        SetServerHost("127.0.0.1");
        g_ServerPort = server.Port();
        m_Questions.clear();
        AnswerStopQuestion([] { return IDNO; });

        CDownloadProgressDlg dlg(nullptr, Table({MakeDirectory("held", 0, 0)}));
        dlg.AddDirectory(0);
        dlg.m_strAccount = "4711";
        dlg.m_strPassword = "secret";
        int focusedWhileRunning = -1, focusedAfterTab = -1, focusedAfterQuestion = -1;
        size_t questionsAfterEsc = 0;
        bool endedByEsc = false;
        std::string status;
        ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
            c.start(d);
            // Waits until the server holds the check, so the run is under way.
            EXPECT_TRUE(d.PumpUntil([&] { return held.load(); }, 30000));
            d.Pump();
            focusedWhileRunning = d.FocusedId();
            d.PressKey(VK_TAB);
            focusedAfterTab = d.FocusedId();
            d.PressKey(VK_ESCAPE);
            questionsAfterEsc = m_Questions.size();
            focusedAfterQuestion = d.FocusedId();
            EXPECT_FALSE(dlg.IsModalEnded()) << "the question was declined: the run goes on";
            release = true;
            EXPECT_TRUE(d.PumpUntil([&] { return d.Text(IDCANCEL) == "Close"; }, 30000));
            // Status and outcome are joined only for the failure message.
            status = d.Text(IDC_DOWNLOAD_STATUS) + "|" + d.Text(IDC_DOWNLOAD_OUTCOME);
            d.PressKey(VK_ESCAPE);
            endedByEsc = dlg.IsModalEnded();
        });
        // Set again in case the script left early, so that the held handler returns and Stop can
        // end the server.
        release = true;
        server.Stop();
        EXPECT_TRUE(run.error.empty()) << run.error;
        EXPECT_EQ(IDCANCEL, focusedWhileRunning);
        EXPECT_EQ(IDCANCEL, focusedAfterTab) << "Cancel is the one control left to the keyboard";
        ASSERT_EQ(1u, questionsAfterEsc);
        EXPECT_EQ("Stop update process?", m_Questions[0]);
        EXPECT_EQ(IDCANCEL, focusedAfterQuestion);
        EXPECT_TRUE(endedByEsc);
        EXPECT_EQ(IDCANCEL, run.result) << "a declined stop ends as \"Update finished\": " << status;
    }
}

// An automatic run with a declined stop: the worker ends while the question is shown, and its
// close command, handled in the answerer's own pump, ends the dialog with OK anyway.
TEST_F(DownloadDialogTest, InAnAutomaticRunADeclinedStopStillEndsWithOk)
{
    CDownloadProgressDlg dlg(nullptr, Table({}));
    dlg.m_bAutoStart = 1;
    AnswerStopQuestion([&] {
        m_Probe.finish = true;
        // The worker's close command is waiting once it has detached.
        EXPECT_TRUE(winlib::WaitForHandlePumping(m_Probe.ended.Handle()));
        // Handles the waiting close command before the answer is returned.
        winlib::PumpWaitingMessages();
        EXPECT_TRUE(dlg.IsModalEnded());
        return IDNO;
    });
    m_Probe.finish = false;
    ModalRun run = RunModalScript(dlg, [&](DialogDriver& d) {
        EXPECT_TRUE(d.PumpUntil([&] { return m_Probe.runs.load() == 1; }));
        EXPECT_TRUE(d.Click(IDCANCEL));
        EXPECT_TRUE(d.PumpUntil([&] { return dlg.IsModalEnded(); }));
    });
    EXPECT_EQ(IDOK, run.result);
    // Exactly one question was asked.
    EXPECT_EQ(1u, m_Questions.size());
}

}  // namespace
