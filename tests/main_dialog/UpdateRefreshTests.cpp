// The main dialog after an update run whose "Download" dialog ended with Cancel: a complete run
// whose stop question was declined or outlived by the run, and a run stopped with its first
// symbol written. The main window takes up what the run wrote, so that an edit that follows
// keeps it in the master.
#include "main_dialog/MainDialogFixture.h"

#include "fakeserver/handlers/HeldDailyAnswer.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "NVXZenbar/update/DownloadProgressDlg.h"
#include "NVXZenbar/resource.h"
#include "support/ExportDirectoryFixture.h"
#include "support/MessageWatch.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <thread>

using winlib::DialogDriver;
using winlib::ModalRun;
using winlib::RunModalScript;

namespace {

// How the user answers "Stop update process?", asked while the server holds the end of its
// answer: the first symbol's section is complete and written, the second's is not yet (a
// section is complete once the next one begins).
enum class StopAnswer
{
    No,                 // the run goes on to its end; "Close" ends the dialog
    OutlivedByTheRun,   // the run ends while the question is shown, then No
    Yes,                // the stop: the first symbol stays written
};

struct RunEndCase
{
    const char* name;
    StopAnswer answer;
};

bool FileWritten(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) && (data.nFileSizeLow | data.nFileSizeHigh) != 0;
}

// Plays the user at the "Download" dialog: starts the run, waits until the first symbol's file
// is written while the end of the answer is held, and asks for the stop.
void StartAndAskForTheStop(DialogDriver& download, CDownloadProgressDlg& update, synth::HeldDailyAnswer& hold,
                           MessageBoxLog& boxes, const std::string& firstFile, StopAnswer answer)
{
    ASSERT_TRUE(download.Click(IDOK));
    ASSERT_TRUE(download.PumpUntil([&] { return hold.Held() && FileWritten(firstFile); }, 30000));
    auto runEnded = [&] { return update.m_pWorkerThread.load() == nullptr; };
    switch (answer)
    {
    case StopAnswer::No:
        boxes.answers = {IDNO};
        ASSERT_TRUE(download.Click(IDCANCEL));
        hold.Release();
        break;
    case StopAnswer::OutlivedByTheRun:
        boxes.answers = {IDNO};
        boxes.whileShown = [&](const winlib::MessageBoxRequest&) {
            hold.Release();
            EXPECT_TRUE(download.PumpUntil(runEnded, 30000));
        };
        ASSERT_TRUE(download.Click(IDCANCEL));
        break;
    case StopAnswer::Yes:
    {
        // The answer goes on once the stop has cleared the running flag (and disabled Cancel),
        // which happens inside the click.
        const HWND cancel = download.Item(IDCANCEL);
        MessageWatch cancelDisabled(
            [cancel](const CWPRETSTRUCT& m) { return m.message == WM_ENABLE && !m.wParam && m.hwnd == cancel; });
        std::thread release([&] {
            EXPECT_TRUE(cancelDisabled.Wait(30000));
            hold.Release();
        });
        boxes.answers = {IDYES};
        const bool clicked = download.Click(IDCANCEL);
        release.join();
        ASSERT_TRUE(clicked);
        EXPECT_TRUE(update.IsModalEnded()) << "the stop ends the dialog";
        return;
    }
    }
    // The run did everything and the dialog stays open: its Close ends it with Cancel.
    ASSERT_TRUE(download.PumpUntil([&] { return runEnded() && download.Text(IDCANCEL) == "Close"; }, 30000));
    EXPECT_FALSE(update.m_RunOutcome.Incomplete()) << "an incomplete run would close with OK";
    ASSERT_TRUE(download.Click(IDCANCEL));
}

}  // namespace

TEST_F(MainDialogTest, AnEditAfterARunWhoseDialogEndedWithCancelKeepsWhatTheRunWrote)
{
    const RunEndCase cases[] = {
        {"stop declined", StopAnswer::No},
        {"stop question open until the run ended", StopAnswer::OutlivedByTheRun},
        {"stopped with yes", StopAnswer::Yes},
    };
    int n = 0;
    for (const RunEndCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes = MessageBoxLog();
        NVXZenbaroutInfo a = MakeAsciiDirectory("run" + std::to_string(++n), {11, 12});
        WriteConfig("1000", "DEMO", {a}, {});
        const std::string firstFile = std::string(a.path) + "Z11.prn";
        ExportSymbolInfo before, afterRun, afterEdit;
        ASSERT_TRUE(ReadEntry(a, "Z11", before));

        CNVXZenbarDlg dialog;
        Prepare(dialog);
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            SelectOnly(dialog, RowOfPath(dialog, a.path));
            ASSERT_EQ(dialog.m_SymbolList.GetItemCount(), 2);

            synth::HeldDailyAnswer hold(m_history, 2);   // after both sections, before the end of the list
            OnNextDialog(&dialog, [&](DialogDriver& download) {
                CDownloadProgressDlg& update = *static_cast<CDownloadProgressDlg*>(CDialog::CurrentModal());
                StartAndAskForTheStop(download, update, hold, m_boxes, firstFile, c.answer);
            });
            d.Command(ID_MAIN_UPDATE_ALL, 0);
            ASSERT_TRUE(NextDialogRan()) << m_boxes.Texts();
            ASSERT_EQ(m_boxes.Texts(), "[Stop update process?]");

            // What the run wrote into the master: the first symbol's new last date.
            ASSERT_TRUE(ReadEntry(a, "Z11", afterRun));
            ASSERT_NE(afterRun.lastDate, before.lastDate);

            // The edit: the second symbol removed.
            const int row = RowOfSymbol(dialog, "Z12");
            ASSERT_GE(row, 0);
            dialog.m_SymbolList.SetItemState(-1, 0, LVIS_SELECTED);
            dialog.m_SymbolList.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
            m_boxes.answers = {IDYES};
            ASSERT_TRUE(d.Click(IDC_MAIN_REMOVE_SYMBOL));
            d.End(IDABORT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        EXPECT_EQ(m_boxes.Texts(), "[Stop update process?][Are you sure you want to remove 'Synthetic 12'?]");
        EXPECT_EQ(ReadSymbols(a), std::vector<std::string>{"Z11"});
        ASSERT_TRUE(ReadEntry(a, "Z11", afterEdit));
        EXPECT_EQ(afterEdit.lastDate, afterRun.lastDate) << "the edit wrote the table from before the run";
        EXPECT_EQ(afterEdit.firstDate, afterRun.firstDate);
    }
}
