// The definition-file download dialog with a scripted run: the status line, the error box,
// and which names the caller gets back.
#include "NVXZenbar/ui/DefinitionFileDlg.h"
#include "NVXZenbar/resource.h"

#include "winlib/DialogDriver.h"
#include "winlib/DialogSeam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the real download: each call records the two names it was given and returns
// `result`, and it reads the status line while the download is still under way.
struct Runs
{
    std::vector<std::pair<std::string, std::string>> calls;
    // The value the runner returns; 1 is taken as success, and the failure test sets 0 to get the
    // error box.
    int result = 1;
    std::string statusDuringRun;
    // Must be set by the script before any download, because the runner reads the status of this
    // window; while it is null the read gets nothing.
    HWND dialog = nullptr;

    CDefinitionFileDownloadDlg::Runner Runner()
    {
        // The lambda holds `this`, so the Runs object must live as long as the dialog that calls
        // it.
        return [this](const char* input, const char* output) {
            calls.push_back({input, output});
            char text[100] = {};
            // A 100-byte buffer is enough for the status texts checked here; longer text would be
            // cut.
            GetDlgItemTextA(dialog, IDC_DEFFILE_STATUS, text, sizeof(text));
            statusDuringRun = text;
            return result;
        };
    }
};

// Answers every message box with IDOK and keeps its text, so an error box neither blocks the modal
// run nor goes unseen.
class DefinitionFileDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The answerer stays in force until the fixture is destroyed, which covers the whole modal
        // run of each test.
        answerer.reset(new winlib::ScopedMessageBoxAnswerer([this](const winlib::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        }));
    }
    std::vector<std::string> boxes;
    std::unique_ptr<winlib::ScopedMessageBoxAnswerer> answerer;
};

TEST_F(DefinitionFileDlgTest, SuccessfulDownloadShowsFinishedForAWhile)
{
    Runs runs;
    CDefinitionFileDownloadDlg dialog(runs.Runner());
    dialog.m_strInput = "input.txt";
    dialog.m_strOutput = "output.txt";
    // Shortens how long "Download finished" stays before the status line is emptied, so PumpUntil
    // below ends quickly.
    dialog.m_nFinishedShowMs = 150;
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        // Set before the click, so the runner reads this window's status line.
        runs.dialog = d.Window();
        EXPECT_EQ("Download with Definition File", [&] {
            char caption[100] = {};
            GetWindowTextA(d.Window(), caption, sizeof(caption));
            return std::string(caption);
        }());
        EXPECT_EQ("input.txt", d.Text(IDC_DEFFILE_INPUT));
        EXPECT_EQ("output.txt", d.Text(IDC_DEFFILE_OUTPUT));
        // The edits take their extension from the start names, which both end in ".txt".
        EXPECT_STREQ("txt", dialog.m_InputEdit.m_szExtension);
        EXPECT_STREQ("txt", dialog.m_OutputEdit.m_szExtension);
        EXPECT_EQ("", d.Text(IDC_DEFFILE_STATUS));
        EXPECT_EQ("Input-File:", d.Text(IDC_DEFFILE_INPUT_LABEL));
        EXPECT_EQ("Output-File:", d.Text(IDC_DEFFILE_OUTPUT_LABEL));
        EXPECT_EQ("Format: Currently only ASC", d.Text(IDC_DEFFILE_NOTE));
        EXPECT_EQ("Download", d.Text(IDOK));
        EXPECT_EQ("Close", d.Text(IDCANCEL));
        EXPECT_TRUE(GetWindowLongA(GetDlgItem(d.Window(), IDOK), GWL_STYLE) & BS_DEFPUSHBUTTON);

        d.SetText(IDC_DEFFILE_INPUT, "C:\\defs\\in.txt");
        d.SetText(IDC_DEFFILE_OUTPUT, "C:\\defs\\out.txt");
        ASSERT_TRUE(d.Click(IDOK));
        ASSERT_EQ(1u, runs.calls.size());
        EXPECT_EQ("C:\\defs\\in.txt", runs.calls[0].first);
        EXPECT_EQ("C:\\defs\\out.txt", runs.calls[0].second);
        EXPECT_EQ("Download in progress ...", runs.statusDuringRun);
        EXPECT_EQ("Download finished", d.Text(IDC_DEFFILE_STATUS));
        // The finished text goes away by itself once the 150 ms have passed; pumping lets that
        // happen inside the modal loop.
        EXPECT_TRUE(d.PumpUntil([&] { return d.Text(IDC_DEFFILE_STATUS).empty(); }));
        EXPECT_TRUE(boxes.empty());

        // The names edited after the last download are not what the caller gets.
        d.SetText(IDC_DEFFILE_INPUT, "other.txt");
        ASSERT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_TRUE(run.scriptRan) << run.error;
    EXPECT_EQ(IDCANCEL, run.result);
    // The caller gets the names of the last download, not the text edited afterwards and not the
    // start names.
    EXPECT_EQ("C:\\defs\\in.txt", dialog.m_strInput);
    EXPECT_EQ("C:\\defs\\out.txt", dialog.m_strOutput);
}

TEST_F(DefinitionFileDlgTest, FailedDownloadShowsTheErrorAndStaysOpen)
{
    Runs runs;
    // With 0 the download counts as failed.
    runs.result = 0;
    CDefinitionFileDownloadDlg dialog(runs.Runner());
    dialog.m_strInput = "input.txt";
    dialog.m_strOutput = "output.txt";
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        runs.dialog = d.Window();
        // Enter is the "Download" button.
        d.Command(IDOK);
        EXPECT_EQ(1u, runs.calls.size());
        // After a failure the status shows neither the progress text nor the finished text.
        EXPECT_EQ("", d.Text(IDC_DEFFILE_STATUS));
        EXPECT_EQ(std::vector<std::string>{"Error Processing Request..."}, boxes);
        EXPECT_TRUE(IsWindowVisible(d.Window()));
        // The dialog stayed open, so a second attempt can succeed in the same run.
        runs.result = 1;
        d.Command(IDOK);
        EXPECT_EQ("Download finished", d.Text(IDC_DEFFILE_STATUS));
        d.End(IDCANCEL);
    });
    EXPECT_TRUE(run.scriptRan) << run.error;
    // One failed call and one successful call.
    EXPECT_EQ(2u, runs.calls.size());
}

TEST_F(DefinitionFileDlgTest, ClosedWithoutDownloadGivesTheStartNames)
{
    Runs runs;
    CDefinitionFileDownloadDlg dialog(runs.Runner());
    dialog.m_strInput = "a.txt";
    dialog.m_strOutput = "b.txt";
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        d.SetText(IDC_DEFFILE_INPUT, "changed.txt");
        d.SetText(IDC_DEFFILE_OUTPUT, "changed-out.txt");
        // Closing the window without a download discards the edited names.
        SendMessageA(d.Window(), WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(run.scriptRan) << run.error;
    EXPECT_TRUE(runs.calls.empty());
    EXPECT_EQ("a.txt", dialog.m_strInput);
    EXPECT_EQ("b.txt", dialog.m_strOutput);
}

}  // namespace
