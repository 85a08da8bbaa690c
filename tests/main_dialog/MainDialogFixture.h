// Shared fixture of the main-dialog tests: a configuration folder of its own, a fake data
// server for log-on, account check, client information and history, answers for the message
// boxes, and a way to drive a dialog that opens inside another dialog's loop.
#pragma once

#include <gtest/gtest.h>

#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/config/NVXDirListInfo.h"
#include "fakeserver/FakeServer.h"
#include "fakeserver/handlers/AccountHandlers.h"
#include "fakeserver/handlers/HistoryHandlers.h"
#include "fakeserver/handlers/LoginHandler.h"
#include "support/NextDialogScript.h"
#include "support/TestFolder.h"
#include "winlib/Dialog.h"
#include "winlib/DialogDriver.h"
#include "winlib/DialogSeam.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CListCtrl;
class CNVXZenbarDlg;

// The message boxes shown during a test; yes/no questions take the queued answers (no when
// none is queued), every other box is answered with OK.
struct MessageBoxLog
{
    std::vector<winlib::MessageBoxRequest> shown;
    std::deque<int> answers;
    // What the user does while the next box is shown, before answering it (null: nothing);
    // it is done once.
    std::function<void(const winlib::MessageBoxRequest&)> whileShown;
    int Answer(const winlib::MessageBoxRequest& request);
    std::string Texts() const;
};

// Runs `script` on the next modal dialog that opens while `outer` runs (from inside the new
// dialog's own loop). The script's driver addresses the new dialog.
inline void OnNextDialog(const CDialog* outer, std::function<void(winlib::DialogDriver&)> script)
{
    ArmNextDialogScript(outer, std::move(script));
}
// Whether the script armed by OnNextDialog has run.
inline bool NextDialogRan()
{
    return NextDialogScriptHasRun();
}

// Runs the dialog modally without a script of its own; if it is still open `ms` after the
// script of OnNextDialog has returned (or after 30 s in any case), it is ended with `result`.
INT_PTR RunWithDeadline(CDialog& dialog, DWORD ms, INT_PTR result);

// Waits, dispatching messages, until the main dialog's client-info worker has ended.
bool WaitForClientInfoWorker(winlib::DialogDriver& driver, CNVXZenbarDlg& dialog);

// The directory-list row that shows the folder, or -1.
int RowOfPath(CNVXZenbarDlg& dialog, const char* path);
// The symbol-list row that shows the symbol, or -1.
int RowOfSymbol(CNVXZenbarDlg& dialog, const char* symbol);
// Leaves only this directory-list row selected (and focused), as a click on it does.
void SelectOnly(CNVXZenbarDlg& dialog, int row);
// The rows of the list in this state (selected, focused, drawn as a drop target).
std::vector<int> RowsWith(CListCtrl& list, UINT state);

class MainDialogTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A folder below the test's own temporary folder, created empty; ends with a backslash.
    std::string MakeFolder(const std::string& name);
    // Creates an ASCII export directory (comma format) with these symbols and returns its record.
    NVXZenbaroutInfo MakeAsciiDirectory(const std::string& name, const std::vector<int>& instrumentIds);
    // Writes the configuration the dialog will load: account, directories and lists.
    void WriteConfig(const std::string& account, const std::string& password,
                     const std::vector<NVXZenbaroutInfo>& directories,
                     const std::vector<CNVXDirListInfo>& lists, int activeList = 0,
                     int formatFilter = -1);
    // Reads the stored configuration back.
    void ReadConfig(std::vector<NVXZenbaroutInfo>& directories, std::vector<CNVXDirListInfo*>& lists,
                    std::string* account = nullptr, std::string* password = nullptr);
    // Prepares a main dialog for this test's configuration folder.
    void Prepare(CNVXZenbarDlg& dialog);

    std::unique_ptr<TestFolder> m_folder;  // this test's temporary folder
    std::string m_configDir;  // configuration folder
    fake::FakeServer m_server;
    std::shared_ptr<fake::LoginScript> m_login;
    std::shared_ptr<fake::AccountScript> m_account;
    std::shared_ptr<fake::ClientInfoScript> m_clientInfo;
    std::shared_ptr<synth::HistoryScript> m_history;
    MessageBoxLog m_boxes;
    std::unique_ptr<winlib::ScopedMessageBoxAnswerer> m_answerer;
};
