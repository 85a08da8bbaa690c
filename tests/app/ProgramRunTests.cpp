// The real zelk.exe started with its unattended switches against the fake data server, in
// this program's own Wine prefix: the files it writes, and its exit code and status text.
#include "app/AppTestSupport.h"

#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/ui/CommandLineResult.h"
#include "NVXZenbar/config/ConfigStore.h"
#include "NVXZenbar/resource.h"
#include "fakeserver/handlers/HistoryHandlers.h"

#include <gtest/gtest.h>

namespace {

// Each run of the program must end within 30 seconds, or the run reports that it timed out.
const DWORD kRunTimeoutMs = 30000;

// Each test has two export directories, one in each format: the first with two instruments and the
// second with one, and both are listed in the configuration that Configure writes.
class ProgramRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        metastock = MakeDirectory(folder.Sub("metastock"), FORMAT_METASTOCK, {10001, 10002});
        ascii = MakeDirectory(folder.Sub("ascii"), FORMAT_ASCII_COMMA, {10003});
    }
    void Configure(const std::string& account, const std::string& password)
    {
        WriteClientConfig("", server.server.Port(), account, password, {metastock, ascii});
    }
    // The last bar is recent: the history up to the last trading days arrived.
    static void ExpectUpToDate(const PeriodeArray& bars)
    {
        // More than 100 bars, with the last one no more than 7 days before today.
        ASSERT_GT(bars.size(), 100u);
        EXPECT_GE(bars.back().day, synth::LocalToday() - 7);
    }

    TestFolder folder{"zelk-app-"};
    AppServer server;
    NVXZenbaroutInfo metastock, ascii;
};

TEST_F(ProgramRunTest, UpdateAllWritesEveryDirectory)
{
    Configure("1000", "DEMO");
    ProgramRun run = RunZelk("-updateall", kRunTimeoutMs);
    ASSERT_TRUE(run.started);
    // If the process did not end, the message shows its error output and the windows it had open.
    ASSERT_TRUE(run.ended) << run.errorOutput << run.windowsAtTimeOut;
    EXPECT_EQ((DWORD)ZELK_EXIT_OK, run.exitCode) << run.errorOutput;
    // A successful run writes nothing to the error output.
    EXPECT_EQ("", run.errorOutput);
    ExpectUpToDate(StoredBars(metastock, 10001));
    ExpectUpToDate(StoredBars(metastock, 10002));
    ExpectUpToDate(StoredBars(ascii, 10003));
}

// A second run right after the first brings no new bars: it writes no price file or master,
// in either directory; each keeps its bytes and its time (made old first, so that a write
// within the same second would show).
TEST_F(ProgramRunTest, ASecondUpdateAllWithoutNewBarsWritesNoFile)
{
    Configure("1000", "DEMO");
    ProgramRun first = RunZelk("-updateall", kRunTimeoutMs);
    ASSERT_TRUE(first.ended) << first.errorOutput << first.windowsAtTimeOut;
    ASSERT_EQ((DWORD)ZELK_EXIT_OK, first.exitCode) << first.errorOutput;
    ExpectUpToDate(StoredBars(ascii, 10003));
    std::vector<FolderSnapshot> files;
    std::vector<FolderWriteTimes> times;
    for (const NVXZenbaroutInfo* info : {&metastock, &ascii})
    {
        // Files are made old before the snapshot, so a rewrite in the second run changes the write
        // time even within the same second.
        ASSERT_TRUE(AgeFilesOfFolder(info->path));
        files.push_back(SnapshotFolder(info->path));
        times.push_back(WriteTimesOfFolder(info->path));
    }

    ProgramRun second = RunZelk("-updateall", kRunTimeoutMs);
    ASSERT_TRUE(second.ended) << second.errorOutput << second.windowsAtTimeOut;
    EXPECT_EQ((DWORD)ZELK_EXIT_OK, second.exitCode) << second.errorOutput;
    size_t n = 0;
    for (const NVXZenbaroutInfo* info : {&metastock, &ascii})
    {
        SCOPED_TRACE(info->path);
        // The index n follows the same order as the first loop, so each directory is compared with
        // its own snapshot.
        EXPECT_EQ(files[n], SnapshotFolder(info->path));
        EXPECT_EQ(times[n], WriteTimesOfFolder(info->path));
        ++n;
    }
}

TEST_F(ProgramRunTest, DirUpdateWritesOnlyThatDirectory)
{
    Configure("1000", "DEMO");
    // Drops the trailing backslash of the path, so a folder name without it must still match; the
    // repeated -nowindow must be accepted as well.
    std::string folderWithoutBackslash(ascii.path, strlen(ascii.path) - 1);
    ProgramRun run = RunZelk("-nowindow -nowindow -DirUpdate \"" + folderWithoutBackslash + "\"", kRunTimeoutMs);
    ASSERT_TRUE(run.ended) << run.errorOutput << run.windowsAtTimeOut;
    EXPECT_EQ((DWORD)ZELK_EXIT_OK, run.exitCode) << run.errorOutput;
    ExpectUpToDate(StoredBars(ascii, 10003));
    // The other directory gets no bars.
    EXPECT_TRUE(StoredBars(metastock, 10001).empty());
}

TEST_F(ProgramRunTest, NothingMatchingEndsWithoutUpdating)
{
    Configure("1000", "DEMO");
    ProgramRun run = RunZelk("-dirupdate C:\\nowhere", kRunTimeoutMs);
    ASSERT_TRUE(run.ended) << run.errorOutput << run.windowsAtTimeOut;
    EXPECT_EQ((DWORD)ZELK_EXIT_NOTHING_TO_UPDATE, run.exitCode);
    EXPECT_NE(std::string::npos, run.errorOutput.find("No export directory matches")) << run.errorOutput;
    EXPECT_TRUE(StoredBars(ascii, 10003).empty());

    // A directory whose master cannot be opened is not added either.
    ASSERT_TRUE(DeleteFileA((std::string(ascii.path) + "nvxexp.mas").c_str()));
    // The lowercase switch is recognised too, because this run gets as far as the master.
    ProgramRun unreadable = RunZelk(std::string("-dirupdate ") + ascii.path, kRunTimeoutMs);
    ASSERT_TRUE(unreadable.ended) << unreadable.errorOutput << unreadable.windowsAtTimeOut;
    EXPECT_EQ((DWORD)ZELK_EXIT_NOTHING_TO_UPDATE, unreadable.exitCode);
    EXPECT_NE(std::string::npos, unreadable.errorOutput.find("cannot be opened")) << unreadable.errorOutput;
    EXPECT_TRUE(StoredBars(ascii, 10003).empty());
}

TEST_F(ProgramRunTest, RefusedLogOnKeepsTheWindowForTheUserAndFails)
{
    Configure("1000", "WRONG");
    bool boxClosed = false;
    bool windowClosed = false;
    // Called again and again with the process id while the program runs; each poll does at most
    // one step.
    ProgramRun run = RunZelk("-updateall", kRunTimeoutMs, [&](DWORD pid) {
        // The user reads the log-on's message, then closes the main window.
        if (!boxClosed)
        {
            if (HWND box = FindProcessMessageBox(pid))
            {
                // Posted rather than sent, so the test never waits on the other process.
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                boxClosed = true;
            }
            return;
        }
        // The main window is closed only once no message box is left.
        if (!windowClosed && !FindProcessMessageBox(pid))
            if (HWND main = FindProcessMainWindow(pid))
            {
                PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
                windowClosed = true;
            }
    });
    ASSERT_TRUE(run.ended) << run.errorOutput << run.windowsAtTimeOut;
    EXPECT_TRUE(boxClosed);
    EXPECT_TRUE(windowClosed);
    EXPECT_EQ((DWORD)ZELK_EXIT_LOGON_FAILED, run.exitCode);
    EXPECT_NE(std::string::npos, run.errorOutput.find("log-on")) << run.errorOutput;
    EXPECT_TRUE(StoredBars(ascii, 10003).empty());
}

TEST_F(ProgramRunTest, RefusedAccountCheckFailsWithoutUpdating)
{
    Configure("1000", "DEMO");
    // The fake server answers the account check with -2.
    server.account->result = -2;
    ProgramRun run = RunZelk("-updateall", kRunTimeoutMs);
    ASSERT_TRUE(run.ended) << run.errorOutput << run.windowsAtTimeOut;
    EXPECT_EQ((DWORD)ZELK_EXIT_ACCOUNT_REFUSED, run.exitCode);
    EXPECT_NE(std::string::npos, run.errorOutput.find("refused the account")) << run.errorOutput;
    EXPECT_TRUE(StoredBars(metastock, 10001).empty());
}

TEST_F(ProgramRunTest, DefinitionFileRunsWithoutWindow)
{
    Configure("1000", "DEMO");
    std::string input = folder.Path() + "defs.txt";
    std::string output = folder.Path() + "answer.txt";
    WriteFileBytes(input, "ALPHA\r\n");
    bool windowSeen = false;
    // The switch is followed by three arguments: the input, a middle one, and the output.
    ProgramRun run = RunZelk("-definitionfile \"" + input + "\" unused \"" + output + "\"", kRunTimeoutMs,
                             [&](DWORD pid) {
                                 // Once a main window has been seen, the flag stays set.
                                 windowSeen = windowSeen || FindProcessMainWindow(pid);
                             });
    ASSERT_TRUE(run.ended) << run.errorOutput << run.windowsAtTimeOut;
    EXPECT_EQ((DWORD)ZELK_EXIT_OK, run.exitCode) << run.errorOutput;
    EXPECT_FALSE(windowSeen);
    EXPECT_EQ(fake::DemoDefinitionAnswer("ALPHA\r\n"), ReadFileBytes(output));
    EXPECT_EQ((std::vector<int>{55, 200}), server.Commands());
}

// Damaged configuration files are reported on the standard error output; the windowless run
// shows no window and no message box, and its download goes on with what could be read.
TEST_F(ProgramRunTest, DefinitionFileWithDamagedConfigurationShowsNothing)
{
    Configure("1000", "DEMO");
    CConfigStore store;
    ASSERT_TRUE(store.LocateFolder());
    // The directory file gets extra bytes at its end, and the list file is replaced by four bytes
    // that cannot be read as a list.
    WriteFileBytes(store.PathOf(CONFIG_DIR_FILE), ReadFileBytes(store.PathOf(CONFIG_DIR_FILE)) + "tail");
    WriteFileBytes(store.PathOf(CONFIG_LIST_FILE), std::string("\xff\xff\xff\xff", 4));
    std::string input = folder.Path() + "defs.txt";
    std::string output = folder.Path() + "answer.txt";
    WriteFileBytes(input, "GAMMA\r\n");
    bool windowSeen = false;
    ProgramRun run = RunZelk("-definitionfile \"" + input + "\" unused \"" + output + "\"", kRunTimeoutMs,
                             [&](DWORD pid) {
                                 // A window with either title counts, whether it is the main
                                 // window or some other window.
                                 windowSeen = windowSeen || FindProcessWindow(pid, "Korvane Vantrel") ||
                                              FindProcessWindow(pid, "zelk");
                             });
    ASSERT_TRUE(run.ended) << run.errorOutput << run.windowsAtTimeOut;
    EXPECT_FALSE(windowSeen);
    EXPECT_EQ((DWORD)ZELK_EXIT_OK, run.exitCode) << run.errorOutput;
    // Each damaged file is named on its own.
    EXPECT_NE(std::string::npos, run.errorOutput.find(std::string(CONFIG_DIR_FILE) + " is damaged")) << run.errorOutput;
    EXPECT_NE(std::string::npos, run.errorOutput.find(std::string(CONFIG_LIST_FILE) + " is damaged")) << run.errorOutput;
    EXPECT_EQ(fake::DemoDefinitionAnswer("GAMMA\r\n"), ReadFileBytes(output));
}

TEST_F(ProgramRunTest, DefinitionFileFailuresGiveTheirCode)
{
    std::string input = folder.Path() + "defs.txt";
    std::string output = folder.Path() + "answer.txt";
    WriteFileBytes(input, "ALPHA\r\n");

    Configure("1000", "WRONG");
    ProgramRun refused = RunZelk("-definitionfile \"" + input + "\" x \"" + output + "\"", kRunTimeoutMs);
    ASSERT_TRUE(refused.ended) << refused.windowsAtTimeOut;
    EXPECT_EQ((DWORD)ZELK_EXIT_DEFINITION_FILE_FAILED, refused.exitCode);
    EXPECT_NE(std::string::npos, refused.errorOutput.find("refused the account")) << refused.errorOutput;

    // A name longer than its field is refused before anything runs.
    std::string longName = folder.Path() + std::string(260, 'n');
    ProgramRun tooLong = RunZelk("-definitionfile \"" + input + "\" x \"" + longName + "\"", kRunTimeoutMs);
    ASSERT_TRUE(tooLong.ended) << tooLong.windowsAtTimeOut;
    EXPECT_EQ((DWORD)ZELK_EXIT_ARGUMENT_REFUSED, tooLong.exitCode);
    EXPECT_NE(std::string::npos, tooLong.errorOutput.find("longer than 259")) << tooLong.errorOutput;
    // Over both runs the server saw only command 55, from the refused run; the run with the long
    // name asked nothing at all.
    EXPECT_EQ(std::vector<int>{55}, server.Commands());
}

TEST_F(ProgramRunTest, DefinitionFileDialogRunsAndKeepsTheNames)
{
    Configure("1000", "DEMO");
    std::string input = folder.Path() + "menu-defs.txt";
    std::string output = folder.Path() + "menu-answer.txt";
    WriteFileBytes(input, "BETA\r\n");
    // The fake server counts the requests under its mutex, so the count is read under the same
    // lock.
    auto ClientInfoAnswered = [this] {
        std::lock_guard<std::mutex> lock(server.clientInfo->mutex);
        return server.clientInfo->requests > 0;
    };
    // One step is taken per poll, and a step waits as long as the window it needs is missing.
    enum Step { OpenDialog, Download, WaitFinished, CloseDialog, CloseMain, Done } step = OpenDialog;
    std::string statusSeen;
    ProgramRun run = RunZelk("", kRunTimeoutMs, [&](DWORD pid) {
        HWND main = FindProcessMainWindow(pid);
        HWND dialog = FindProcessWindow(pid, "Download with Definition File");
        char status[100] = {};
        switch (step)
        {
        case OpenDialog:
            // Once the client identification has been answered, as a user would choose the menu.
            if (main && ClientInfoAnswered())
            {
                PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_MAIN_DEFINITION_FILE, 0), 0);
                step = Download;
            }
            break;
        case Download:
            if (dialog)
            {
                SetDlgItemTextA(dialog, IDC_DEFFILE_INPUT, input.c_str());
                SetDlgItemTextA(dialog, IDC_DEFFILE_OUTPUT, output.c_str());
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                step = WaitFinished;
            }
            break;
        case WaitFinished:
            // This step waits until the status line shows the finished text.
            GetDlgItemTextA(dialog, IDC_DEFFILE_STATUS, status, sizeof(status));
            if (strcmp(status, "Download finished") == 0)
            {
                statusSeen = status;
                step = CloseDialog;
            }
            break;
        case CloseDialog:
            // Posted on the next poll with no check, since the dialog was found in the step
            // before.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            step = CloseMain;
            break;
        case CloseMain:
            // Waits until the dialog is gone before it exits through the menu.
            if (!dialog && main)
            {
                PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_MAIN_EXIT, 0), 0);
                step = Done;
            }
            break;
        case Done:
            break;
        }
    });
    ASSERT_TRUE(run.ended) << run.errorOutput << run.windowsAtTimeOut;
    EXPECT_EQ(Done, step);
    EXPECT_EQ((DWORD)ZELK_EXIT_OK, run.exitCode) << run.errorOutput;
    EXPECT_EQ("Download finished", statusSeen);
    EXPECT_EQ(fake::DemoDefinitionAnswer("BETA\r\n"), ReadFileBytes(output));

    // The names were stored at the end, and the configuration was not loaded twice.
    CConfigStore store;
    ASSERT_TRUE(store.LocateFolder());
    UserSettings settings;
    InitUserSettings(&settings);
    bool sortStateRead = false;
    std::vector<NVXZenbaroutInfo> directories;
    std::vector<CNVXDirListInfo*> lists;
    WindowLayout layout;
    // Reads back what the program stored at exit; the lists that Load fills are freed right after.
    store.Load(settings, sortStateRead, directories, lists, layout);
    FreeDirLists(lists);
    EXPECT_EQ(input, settings.inputFile);
    EXPECT_EQ(output, settings.outputFile);
    EXPECT_EQ(2u, directories.size());
}

TEST_F(ProgramRunTest, DefinitionFileDialogWithoutPasswordFailsAndLoadsNothingTwice)
{
    // An empty password makes the download in the dialog fail.
    Configure("1000", "");
    enum Step { OpenDialog, Download, AnswerError, CloseMain, Done } step = OpenDialog;
    std::string errorText;
    ProgramRun run = RunZelk("", kRunTimeoutMs, [&](DWORD pid) {
        HWND main = FindProcessMainWindow(pid);
        HWND dialog = FindProcessWindow(pid, "Download with Definition File");
        HWND box = FindProcessMessageBox(pid);
        switch (step)
        {
        case OpenDialog:
            if (main)
            {
                PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_MAIN_DEFINITION_FILE, 0), 0);
                step = Download;
            }
            break;
        case Download:
            if (dialog)
            {
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                step = AnswerError;
            }
            break;
        case AnswerError:
            if (box)
            {
                // The window texts are taken while the box is still open.
                errorText = DescribeProcessWindows(pid);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                // Both messages are posted, so the box gets its OK before the dialog gets its
                // cancel.
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                step = CloseMain;
            }
            break;
        case CloseMain:
            // Waits until both the box and the dialog are gone.
            if (!box && !dialog && main)
            {
                PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_MAIN_EXIT, 0), 0);
                step = Done;
            }
            break;
        case Done:
            break;
        }
    });
    ASSERT_TRUE(run.ended) << run.errorOutput << run.windowsAtTimeOut;
    EXPECT_EQ(Done, step);
    EXPECT_NE(std::string::npos, errorText.find("Error Processing Request...")) << errorText;
    // Nothing was asked of the server but the client identification.
    for (int command : server.Commands())
        EXPECT_EQ(43, command);

    CConfigStore store;
    ASSERT_TRUE(store.LocateFolder());
    UserSettings settings;
    InitUserSettings(&settings);
    bool sortStateRead = false;
    std::vector<NVXZenbaroutInfo> directories;
    std::vector<CNVXDirListInfo*> lists;
    WindowLayout layout;
    store.Load(settings, sortStateRead, directories, lists, layout);
    FreeDirLists(lists);
    // Two directories, as configured; a second load would have given more.
    EXPECT_EQ(2u, directories.size());
}

}  // namespace
