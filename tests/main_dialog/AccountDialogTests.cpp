// The account dialog on its own (account check, the server's message, the update offer, the
// start of the update runner) and together with the main dialog (opened by the client-info
// worker or for lack of an account, the exit rule, a changed account).
#include "main_dialog/MainDialogFixture.h"

#include "NVXZenbar/net/ClientInfo.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/ui/AccountDlg.h"
#include "NVXZenbar/ui/CommandLineResult.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "NVXZenbar/ui/UpdateRunner.h"
#include "NVXZenbar/resource.h"

#include <windows.h>

using winlib::DialogDriver;
using winlib::ModalRun;
using winlib::RunModalScript;

namespace {

// The account dialog's own worker has answered (or given up).
bool WaitForAccountWorker(DialogDriver& d, CAccountDlg& dialog)
{
    // Pumps the dialog's messages until the worker has cleared its own pointer, giving up after
    // 20000 ms; callers wrap it in ASSERT_TRUE, so a worker that never finishes fails the test
    // instead of hanging it.
    return d.PumpUntil([&] { return dialog.m_pWorkerThread.load() == nullptr; }, 20000);
}

// The marker sits beside the runner under the runner's own name plus ".ran"; the result of
// GetUpdateRunnerPath is not checked here.
std::string RunnerMarker()
{
    std::string path;
    GetUpdateRunnerPath(path);
    return path + ".ran";
}

// Waits until the file exists, woken by the changes of names in its folder.
bool WaitForFile(const std::string& path, DWORD timeoutMs)
{
    // The folder is everything before the last backslash, so the path must be a full path written
    // with backslashes.
    const std::string folder = path.substr(0, path.find_last_of('\\'));
    // Watched before the first look, so that a file made in between is not missed.
    HANDLE change = FindFirstChangeNotificationA(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    // The start tick for the timeout; elapsed time is measured by unsigned subtraction, which
    // stays right when the 32-bit tick count wraps.
    const DWORD start = GetTickCount();
    bool found = false;
    // The file is looked for again on each turn; the loop ends once it exists, or at once if the
    // folder could not be watched, which leaves a single look.
    while (!(found = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) && change != INVALID_HANDLE_VALUE)
    {
        const DWORD elapsed = GetTickCount() - start;
        // Waits only for the time still left: with a timeout of 30000 ms and 12000 ms gone, it
        // waits at most 18000 ms. A timeout or a failed wait ends the loop.
        if (elapsed >= timeoutMs || WaitForSingleObject(change, timeoutMs - elapsed) != WAIT_OBJECT_0)
            break;
        // Re-arms the watch so that the next wait sees later changes of names as well.
        FindNextChangeNotification(change);
    }
    // Closed only when the watch was created.
    if (change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(change);
    return found;
}

}  // namespace

// The fixture adds nothing of its own; the tests use the base fixture's fake servers (account,
// client info, login) and its record of message boxes.
class AccountDialogTest : public MainDialogTest
{
};

TEST_F(AccountDialogTest, AcceptedAccountKeepsItsCaseAndTheUpperCasePassword)
{
    CAccountDlg dialog;
    // Preset so that the test can check the dialog shows the stored account when it opens.
    strcpy(dialog.m_szAccount, "old");
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_ACCOUNT_NUMBER), "old");
        EXPECT_FALSE(d.Visible(IDC_ACCOUNT_UPDATE));
        EXPECT_FALSE(d.Visible(IDC_ACCOUNT_LINK));
        d.SetText(IDC_ACCOUNT_NUMBER, "1000");
        d.SetText(IDC_ACCOUNT_PASSWORD, "demo");
        d.Click(IDOK);
    });
    // An empty error means the script ran to its end without a failed ASSERT or an exception.
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(run.result, IDOK);
    EXPECT_STREQ(dialog.m_szAccount, "1000");
    EXPECT_STREQ(dialog.m_szPassword, "DEMO");
    EXPECT_EQ(dialog.m_bUpdateStarted, 0);
    // The fake account server is read under its mutex because it is filled in on another thread.
    std::lock_guard<std::mutex> lock(m_account->mutex);
    EXPECT_EQ(m_account->account, "1000");
    EXPECT_TRUE(m_account->passwordMatched);
}

TEST_F(AccountDialogTest, RefusedAccountShowsTheReasonAndStaysOpen)
{
    // result is the fake server's answer code. endOfList and closeEarly stand for an empty answer
    // and a dropped connection. The status "keep" means the dialog must leave the status text as
    // the script set it.
    struct Case { const char* name; int32_t result; bool endOfList; bool closeEarly; const char* status; };
    const Case cases[] = {
        {"database error", -1, false, false, "The server reported a database error!"},
        {"invalid", -2, false, false, "The specifications are invalid!"},
        {"blocked", -19, false, false,
         "Your access has been blocked!\r\nPlease contact the sales department (000 000 0000)."},
        {"no connection", -21, false, false,
         "No connection to the Korvane Realtime server could be established."},
        {"other refusal", -7, false, false, "keep"},
        {"end of list", 0, true, false, "keep"},
        {"transport failure", 0, false, true, "keep"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // The fake is set under its mutex before the dialog exists, so the dialog's worker
            // sees these values.
            std::lock_guard<std::mutex> lock(m_account->mutex);
            m_account->result = c.result;
            m_account->endOfList = c.endOfList;
            m_account->closeEarly = c.closeEarly;
        }
        CAccountDlg dialog;
        strcpy(dialog.m_szAccount, "1000");
        strcpy(dialog.m_szPassword, "demo");
        std::string status;
        bool open = false;
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            // Waits for the dialog's own start-up query first, so that its result cannot overwrite
            // the status set next.
            ASSERT_TRUE(WaitForAccountWorker(d, dialog));
            // Marks the status, so a case that writes nothing shows up as "keep".
            d.SetText(IDC_ACCOUNT_STATUS, "keep");
            d.Click(IDOK);
            // Lets the check started by OK report back before the dialog is read.
            d.Pump();
            // A refused account must leave the dialog open; this is read before the script cancels
            // it.
            open = !dialog.IsModalEnded();
            status = d.Text(IDC_ACCOUNT_STATUS);
            // The field still holds the password as typed; only an accepted account stores it
            // upper-cased.
            EXPECT_EQ(d.Text(IDC_ACCOUNT_PASSWORD), "demo");
            d.Click(IDCANCEL);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        EXPECT_TRUE(open);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(run.result, IDCANCEL);
    }
}

TEST_F(AccountDialogTest, ServerMessageAndUpdateOffer)
{
    // Each case sets the client-info fake and lists what the dialog must show afterwards.
    struct Case
    {
        const char* name;
        bool available, required, endOfList;
        const char* message;
        const char* caption;
        const char* status;      // expected status text
        bool update, link, okEnabled;
        const char* linkText;
    };
    // A null linkText skips the link's text check. The "forced without caption" case expects the
    // dialog's default caption. "no answer" sets endOfList, so the fake's flags about updates must
    // not matter.
    const Case cases[] = {
        {"plain", false, false, false, "", "What is new", "", false, false, true, nullptr},
        {"message", false, false, false, "Servicing tonight", "x", "Servicing tonight", false, false, true, nullptr},
        {"update offered", true, false, false, "", "What is new", "", true, false, true, nullptr},
        {"update forced", true, true, false, "", "What is new", "", true, true, false, "What is new"},
        {"forced without caption", true, true, false, "", "", "", true, true, false, "Updateinformation"},
        {"forced, none available", false, true, false, "", "x", "", false, true, false, "x"},
        {"no answer", true, true, true, "", "x", "Error verifying version info!", false, false, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(m_clientInfo->mutex);
            m_clientInfo->updateAvailable = c.available;
            m_clientInfo->updateRequired = c.required;
            m_clientInfo->endOfList = c.endOfList;
            m_clientInfo->message = c.message;
            m_clientInfo->linkCaption = c.caption;
        }
        {
            // Clears the shared answer so that a message from an earlier case cannot show through;
            // a later test relies on a held message being shown.
            CWinSectionLock lock(g_ClientInfoLock);
            memset(&g_ClientInfo, 0, sizeof(g_ClientInfo));
        }
        CAccountDlg dialog;
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForAccountWorker(d, dialog));
            d.Pump();
            EXPECT_EQ(d.Text(IDC_ACCOUNT_STATUS), c.status);
            EXPECT_EQ(d.Visible(IDC_ACCOUNT_UPDATE), c.update);
            EXPECT_EQ(d.Visible(IDC_ACCOUNT_LINK), c.link);
            EXPECT_EQ(d.Enabled(IDOK), c.okEnabled);
            // The account fields are enabled exactly when OK is, so a forced update blocks logging
            // on.
            EXPECT_EQ(d.Enabled(IDC_ACCOUNT_NUMBER), c.okEnabled);
            EXPECT_EQ(d.Enabled(IDC_ACCOUNT_PASSWORD), c.okEnabled);
            if (c.linkText)
            {
                EXPECT_EQ(d.Text(IDC_ACCOUNT_LINK), c.linkText);
            }
            // Focus on the update button is expected only when an update is both required and on
            // offer.
            if (c.required && c.update)
            {
                EXPECT_TRUE(d.HasFocus(IDC_ACCOUNT_UPDATE));
            }
            d.Click(IDCANCEL);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        EXPECT_EQ(run.result, IDCANCEL);
    }
}

TEST_F(AccountDialogTest, EndOfListAnswerShowsTheMessageStillHeld)
{
    {
        CWinSectionLock lock(g_ClientInfoLock);
        // Put in place before the dialog starts, as if an earlier answer had left it.
        strcpy(g_ClientInfo.message, "Message of an earlier answer");
    }
    m_clientInfo->endOfList = true;
    CAccountDlg dialog;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForAccountWorker(d, dialog));
        d.Pump();
        EXPECT_EQ(d.Text(IDC_ACCOUNT_STATUS), "Message of an earlier answer");
        d.Click(IDCANCEL);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
}

TEST_F(AccountDialogTest, UpdateStartsTheRunnerBesideTheProgram)
{
    m_clientInfo->updateAvailable = true;
    std::string runner;
    ASSERT_TRUE(GetUpdateRunnerPath(runner));
    // The last 15 characters are the backslash plus the 14 of the runner's file name, so the
    // runner must sit in a folder and carry exactly that name.
    EXPECT_EQ(runner.substr(runner.size() - 15), "\\ZELKUPDRUN.EXE");
    std::string marker = RunnerMarker();
    // Removes a marker left by an earlier run, so that only this run's runner can make the final
    // check pass.
    DeleteFileA(marker.c_str());
    // The test needs the real runner beside the program; without it the test stops here.
    ASSERT_NE(GetFileAttributesA(runner.c_str()), INVALID_FILE_ATTRIBUTES) << "test runner missing: " << runner;

    // Without the runner beside the program the dialog says so and stays open.
    std::string aside = runner + ".aside";
    // MoveFileA fails when the target exists, so a leftover copy is removed first.
    DeleteFileA(aside.c_str());
    ASSERT_TRUE(MoveFileA(runner.c_str(), aside.c_str()));
    ASSERT_EQ(GetFileAttributesA(runner.c_str()), INVALID_FILE_ATTRIBUTES);
    {
        CAccountDlg dialog;
        std::string status;
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForAccountWorker(d, dialog));
            d.Pump();
            // The click must reach a visible, enabled update button; the status is read right
            // after it.
            ASSERT_TRUE(d.Click(IDC_ACCOUNT_UPDATE));
            status = d.Text(IDC_ACCOUNT_STATUS);
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(status, "error starting update-tool!");
        // Because starting failed, the flag stays 0 and the dialog ends by Cancel.
        EXPECT_EQ(dialog.m_bUpdateStarted, 0);
        EXPECT_EQ(run.result, IDCANCEL);
    }
    // Puts the runner back before the run that is expected to start it.
    ASSERT_TRUE(MoveFileA(aside.c_str(), runner.c_str()));

    CAccountDlg dialog;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForAccountWorker(d, dialog));
        d.Pump();
        ASSERT_TRUE(d.Click(IDC_ACCOUNT_UPDATE));
        // Starting the runner ends the dialog by itself; the script only waits up to 2000 ms for
        // that.
        d.PumpUntil([&] { return dialog.IsModalEnded(); }, 2000);
    });
    // The dialog ends with IDCANCEL even though the update started; the flag, not the result,
    // tells the two apart.
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(dialog.m_bUpdateStarted, 1);
    // The runner really ran (it leaves a mark beside itself).
    EXPECT_TRUE(WaitForFile(marker, 30000));
    // Removed so that later tests start without a marker.
    DeleteFileA(marker.c_str());
}

TEST(UpdateRunnerTest, OnlyWebAddressesAreOpened)
{
    // Only the http and https schemes pass, matched without regard to case. Paths, file URLs,
    // empty text and null are refused.
    EXPECT_TRUE(IsWebAddress("http://example.invalid/news"));
    EXPECT_TRUE(IsWebAddress("HTTPS://example.invalid/"));
    EXPECT_FALSE(IsWebAddress("C:\\Windows\\system32\\calc.exe"));
    EXPECT_FALSE(IsWebAddress("file:///C:/x.exe"));
    EXPECT_FALSE(IsWebAddress(""));
    EXPECT_FALSE(IsWebAddress(nullptr));
}

// ---- with the main dialog --------------------------------------------------------------------

TEST_F(AccountDialogTest, ServerMessageOpensTheAccountDialogFromTheMainDialog)
{
    // A message from the server makes the main dialog's worker ask for the account dialog.
    m_clientInfo->message = "Please read the news";
    // A stored account, so that the account dialog is not also opened for lack of one.
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    std::string status, account;
    // The worker's request opens the dialog as soon as the main window is up.
    OnNextDialog(&dialog, [&](DialogDriver& d) {
        // While the handler runs, the modal dialog on top is the account dialog, so it is cast to
        // reach its worker pointer.
        CAccountDlg* accountDialog = static_cast<CAccountDlg*>(CDialog::CurrentModal());
        ASSERT_TRUE(WaitForAccountWorker(d, *accountDialog));
        d.Pump();
        status = d.Text(IDC_ACCOUNT_STATUS);
        account = d.Text(IDC_ACCOUNT_NUMBER);
        d.Click(IDCANCEL);
    });
    // Cancelled without an update on offer: the program goes on until the deadline ends it.
    INT_PTR result = RunWithDeadline(dialog, 1000, IDABORT);
    EXPECT_TRUE(NextDialogRan());
    EXPECT_EQ(status, "Please read the news");
    EXPECT_EQ(account, "1000");
    // IDABORT means the deadline, not the main dialog, ended the run.
    EXPECT_EQ(result, IDABORT);
}

TEST_F(AccountDialogTest, StartWithoutAccountOpensOneAccountDialogOnly)
{
    // The main dialog's worker asks for the account dialog while the one opened for lack of an
    // account is still open: no second dialog opens, inside it or after it.
    m_clientInfo->message = "Welcome";
    // With no account stored, the main dialog opens the account dialog as it starts.
    WriteConfig("", "", {}, {});
    int accountDialogs = 0;
    bool nested = false;
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    OnNextDialog(&dialog, [&](DialogDriver& account) {
        ++accountDialogs;
        CDialog* accountDialog = CDialog::CurrentModal();
        // Waits until the main dialog's client-info worker has finished, so its request for the
        // account dialog has been posted.
        ASSERT_TRUE(account.PumpUntil([&] { return dialog.m_pClientInfoThread.load() == nullptr; }, 20000));
        // Pumps for 300 ms with a condition that is never true, so a posted request gets the
        // chance to open a second dialog inside this one.
        account.PumpUntil([] { return false; }, 300);
        // Any other modal dialog on top at this point would be one opened inside the account
        // dialog.
        nested = CDialog::CurrentModal() != accountDialog;
        account.SetText(IDC_ACCOUNT_NUMBER, "1000");
        account.SetText(IDC_ACCOUNT_PASSWORD, "demo");
        account.Click(IDOK);
    });
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        EXPECT_TRUE(NextDialogRan());
        // Set up after the first dialog, so any later account dialog is counted and closed at
        // once.
        OnNextDialog(&dialog, [&](DialogDriver& second) {
            ++accountDialogs;
            second.End(IDCANCEL);
        });
        // Gives a queued request half a second to open a dialog.
        d.PumpUntil([] { return false; }, 500);
        UINT state = GetMenuState(GetMenu(d.Window()), ID_MAIN_UPDATE_ALL, MF_BYCOMMAND);
        // With the account entered, update-all is no longer greyed.
        EXPECT_FALSE(state & MF_GRAYED);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_FALSE(nested);
    EXPECT_EQ(accountDialogs, 1);
    EXPECT_STREQ(dialog.m_Settings.account, "1000");
    EXPECT_STREQ(dialog.m_Settings.password, "DEMO");
    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    std::string account, password;
    // Both the dialog's settings and the stored configuration hold the account, with the password
    // upper-cased.
    ReadConfig(dirs, lists, &account, &password);
    EXPECT_EQ(account, "1000");
    EXPECT_EQ(password, "DEMO");
}

TEST_F(AccountDialogTest, ClientInfoAnswerDecidesWhatRuns)
{
    // An answer without message or required update runs the command line (here a switch with
    // nothing to update, which ends the program); an end-of-list answer opens the account
    // dialog instead; without an answer the command line does not run and, as nobody waits at
    // the screen of a switch run, the program ends saying why.
    struct Case { const char* name; bool endOfList, closeEarly; bool accountDialog; INT_PTR result; bool loggedOn;
                  int exitCode; const char* status; };
    // In the "end of list" case the account dialog opens and is cancelled, and the deadline ends
    // the run with IDABORT. Its empty status text is found in any status.
    const Case cases[] = {
        {"answer", false, false, false, IDCANCEL, true, ZELK_EXIT_NOTHING_TO_UPDATE, "Nothing was updated"},
        {"end of list", true, false, true, IDABORT, false, ZELK_EXIT_OK, ""},
        {"no answer", false, true, false, IDCANCEL, false, ZELK_EXIT_NOT_RUN,
         "The data server did not answer the client identification (readBlock"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The command-line result is shared between runs, so it is cleared before each case.
        ResetCommandLineResult();
        {
            std::lock_guard<std::mutex> lock(m_clientInfo->mutex);
            m_clientInfo->endOfList = c.endOfList;
            m_clientInfo->closeEarly = c.closeEarly;
        }
        WriteConfig("1000", "DEMO", {}, {});
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        // A switch run. The opening paragraph of the case explains why it ends the program when
        // there is nothing to update.
        dialog.command = "-updateall";
        // Any account dialog that opens is cancelled at once.
        OnNextDialog(&dialog, [&](DialogDriver& account) { account.Click(IDCANCEL); });
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            // What the worker posted runs now (an account dialog opens inside this wait).
            if (!d.PumpUntil([&] { return dialog.IsModalEnded(); }, 1000))
                d.End(IDABORT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        EXPECT_EQ(NextDialogRan(), c.accountDialog);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(GetCommandLineExitCode(), c.exitCode);
        // Only a part of the status is required, so the case table can give the start of a longer
        // text.
        EXPECT_NE(GetCommandLineStatus().find(c.status), std::string::npos) << GetCommandLineStatus();
        // A switch run must not show any message box.
        EXPECT_EQ(m_boxes.Texts(), "");
        {
            // The command line logs on first: only the run that went ahead did.
            std::lock_guard<std::mutex> lock(m_login->mutex);
            EXPECT_EQ(m_login->requests, c.loggedOn ? 1 : 0);
            // The counter is reset for the next case.
            m_login->requests = 0;
        }
        // Cleared so that the next case has to log on again.
        g_LoginResult = 0;
    }
    // Cleared after the last case as well, so other tests start without a result.
    ResetCommandLineResult();
}

TEST_F(AccountDialogTest, NoAnswerToTheClientIdentificationIsToldOnceAndTheWindowStays)
{
    // The fake closes the connection without answering the client identification.
    m_clientInfo->closeEarly = true;
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // The worker's command has been handled once the box was answered.
        EXPECT_TRUE(d.PumpUntil([&] { return !m_boxes.shown.empty(); }, 5000));
        d.Pump();
        // The main window stays open after telling of the missing answer.
        EXPECT_FALSE(dialog.IsModalEnded());
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(run.result, IDABORT);
    ASSERT_EQ(m_boxes.shown.size(), 1u) << m_boxes.Texts();
    // find returning 0 means the box's text begins with this phrase.
    EXPECT_EQ(m_boxes.shown[0].text.find("The data server did not answer the client identification (readBlock"), 0u)
        << m_boxes.shown[0].text;
    // Without a command line, the exit code stays at ZELK_EXIT_OK.
    EXPECT_EQ(GetCommandLineExitCode(), ZELK_EXIT_OK);
}

TEST_F(AccountDialogTest, ExitRuleAfterTheAccountDialog)
{
    // exits tells whether the main dialog ends with IDCANCEL right after the account dialog;
    // otherwise it runs until the deadline ends it with IDABORT.
    struct Case { const char* name; bool available, required, startRunner; bool exits; };
    const Case cases[] = {
        {"update offered, cancelled", true, false, false, false},
        {"update required, cancelled", true, true, false, true},
        {"update offered, runner started", true, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_clientInfo->updateAvailable = c.available;
        m_clientInfo->updateRequired = c.required;
        // Without a message the worker opens the dialog only for a required update; otherwise
        // an empty account makes the main dialog open it at start.
        WriteConfig(c.required ? "1000" : "", c.required ? "DEMO" : "", {}, {});
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        OnNextDialog(&dialog, [&](DialogDriver& account) {
            // The account dialog is the current modal one while its handler runs.
            CAccountDlg* accountDialog = static_cast<CAccountDlg*>(CDialog::CurrentModal());
            ASSERT_TRUE(WaitForAccountWorker(account, *accountDialog));
            account.Pump();
            if (c.startRunner)
                EXPECT_TRUE(account.Click(IDC_ACCOUNT_UPDATE));
            else
                account.Click(IDCANCEL);
        });
        INT_PTR result = RunWithDeadline(dialog, 1000, IDABORT);
        EXPECT_TRUE(NextDialogRan());
        EXPECT_EQ(result, c.exits ? IDCANCEL : IDABORT);
        // A started runner may leave its marker, so it is removed after every case.
        DeleteFileA(RunnerMarker().c_str());
    }
}

TEST_F(AccountDialogTest, ChangedAccountLogsOnAgain)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {11});
    WriteConfig("1000", "DEMO", {a}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // The first gate logs on with the stored account; the second finds the logon still valid
        // and sends no new request, so the count stays at 1.
        ASSERT_TRUE(dialog.LogonGate());
        EXPECT_EQ(g_LoginResult, 4711);
        ASSERT_TRUE(dialog.LogonGate());
        {
            std::lock_guard<std::mutex> lock(m_login->mutex);
            EXPECT_EQ(m_login->requests, 1);
        }
        OnNextDialog(&dialog, [&](DialogDriver& account) {
            account.SetText(IDC_ACCOUNT_NUMBER, "2000");
            account.SetText(IDC_ACCOUNT_PASSWORD, "secret");
            account.Click(IDOK);
        });
        // Opens the account dialog from the menu. A new account clears the login result, so the
        // next gate has to log on again, this time with account 2000.
        d.Command(ID_MAIN_ACCOUNT, 0);
        ASSERT_TRUE(NextDialogRan());
        EXPECT_EQ(g_LoginResult, 0);
        ASSERT_TRUE(dialog.LogonGate());
        EXPECT_EQ(g_LoginResult, 815);
        {
            std::lock_guard<std::mutex> lock(m_login->mutex);
            // Two requests in all: one for each account.
            EXPECT_EQ(m_login->requests, 2);
            EXPECT_EQ(m_login->account, "2000");
        }
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
}
