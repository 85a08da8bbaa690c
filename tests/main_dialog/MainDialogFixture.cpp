/*
 * Builds the per-test world for the main-dialog tests: a temporary folder with its own
 * configuration folder, and a fake server with log-on, account, client-info and history handlers
 * whose port goes both into the configuration file and into the client's globals. The client's
 * process-wide log-on and client-info state is reset under its locks, so each test starts from
 * scratch. Message boxes are answered through m_boxes. Helpers find and select rows in the
 * dialog's lists, wait for the client-info worker, and run a dialog modally with a timer that ends
 * it.
 */
#include "main_dialog/MainDialogFixture.h"

#include "NVXZenbar/net/ClientInfo.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/ReferenceData.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/config/ConfigStore.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "NVXZenbar/config/UserSettings.h"
#include "support/ClientStartEnvironment.h"
#include "support/ExportDirectoryFixture.h"

#include <windows.h>
#include <commctrl.h>

#include <cstring>

namespace {

// Common controls and Windows Sockets are started once for the whole test program, as the
// client's start-up does.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ClientStartEnvironment);

}  // namespace

// The box is logged before whileShown runs, so the action sees it in shown. whileShown is swapped
// out before the call, so it runs only once, and an action that sets a new whileShown keeps it for
// a later box. With answers {IDYES}, two yes/no boxes get IDYES and then IDNO. Every other kind of
// box, OK/Cancel included, gets IDOK.
int MessageBoxLog::Answer(const winlib::MessageBoxRequest& request)
{
    shown.push_back(request);
    if (whileShown)
    {
        std::function<void(const winlib::MessageBoxRequest&)> action;
        action.swap(whileShown);
        action(request);
    }
    UINT buttons = request.type & MB_TYPEMASK;
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
    {
        if (answers.empty())
            return IDNO;
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return IDOK;
}

// For example, boxes "A" and "B" give "[A][B]", and no box gives "".
std::string MessageBoxLog::Texts() const
{
    std::string texts;
    for (const auto& box : shown)
        texts += "[" + box.text + "]";
    return texts;
}

namespace {
// State of the one deadline timer that RunWithDeadline sets and DeadlineTimer reads.
CDialog* g_deadlineDialog = nullptr;
INT_PTR g_deadlineResult = 0;
DWORD g_deadlineStart = 0;
DWORD g_deadlineAfterScript = 0;
const DWORD kDeadlineLimitMs = 30000;
// Runs every 50 ms. The dialog counts as settled once the armed script has finished (a done tick
// of 0 means not yet) and g_deadlineAfterScript ms have passed. With ms = 500 and the script done
// at tick 10000, the dialog ends at the first run at or after tick 10500. Unsigned tick
// differences stay right across the tick counter's wrap.
void CALLBACK DeadlineTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    DWORD now = GetTickCount();
    const DWORD doneTick = NextDialogScriptDoneTick();
    bool settled = doneTick != 0 && now - doneTick >= g_deadlineAfterScript;
    if (!settled && now - g_deadlineStart < kDeadlineLimitMs)
        return;
    // Killing the timer first makes the end happen once. EndDialog is only called on a dialog that
    // is still modal and not yet ending.
    KillTimer(nullptr, id);
    if (g_deadlineDialog && g_deadlineDialog->IsModal() && !g_deadlineDialog->IsModalEnded())
        g_deadlineDialog->EndDialog(g_deadlineResult);
}
}  // namespace

INT_PTR RunWithDeadline(CDialog& dialog, DWORD ms, INT_PTR result)
{
    g_deadlineDialog = &dialog;
    g_deadlineResult = result;
    g_deadlineStart = GetTickCount();
    g_deadlineAfterScript = ms;
    // A timer with no window reaches DeadlineTimer through this thread's message loop, including
    // the loop inside DoModal.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &DeadlineTimer);
    INT_PTR ended = dialog.DoModal();
    // Needed when the dialog ended by itself before the deadline.
    KillTimer(nullptr, timer);
    g_deadlineDialog = nullptr;
    return ended;
}

bool WaitForClientInfoWorker(winlib::DialogDriver& driver, CNVXZenbarDlg& dialog)
{
    // The worker pointer becomes null when the worker ends. The wait dispatches messages for at
    // most 20 s.
    return driver.PumpUntil([&] { return dialog.m_pClientInfoThread.load() == nullptr; }, 20000);
}

int RowOfPath(CNVXZenbarDlg& dialog, const char* path)
{
    // Compares without case, as Windows compares paths, and returns the first match.
    for (int row = 0; row < dialog.m_DirList.GetItemCount(); ++row)
        if (_stricmp(dialog.m_DirList.GetItemText(row, 0).c_str(), path) == 0)
            return row;
    return -1;
}

int RowOfSymbol(CNVXZenbarDlg& dialog, const char* symbol)
{
    for (int row = 0; row < dialog.m_SymbolList.GetItemCount(); ++row)
    {
        // Rows without a symbol index are skipped.
        int index = dialog.m_SymbolList.GetSymbolIndex(row);
        if (index >= 0 && strcmp(dialog.m_ShownDir.GetSymbol(index)->symbol, symbol) == 0)
            return row;
    }
    return -1;
}

void SelectOnly(CNVXZenbarDlg& dialog, int row)
{
    // Item -1 addresses every row, so all selection and focus is cleared before the one row is
    // set.
    dialog.m_DirList.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    dialog.m_DirList.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

std::vector<int> RowsWith(CListCtrl& list, UINT state)
{
    std::vector<int> rows;
    // Any bit of the given state counts, so passing selected and focused together gives the rows
    // that have either.
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemState(row, state))
            rows.push_back(row);
    return rows;
}

void MainDialogTest::SetUp()
{
    m_folder.reset(new TestFolder("zelk-main-dialog-"));
    m_configDir = MakeFolder("config");

    m_login = std::make_shared<fake::LoginScript>();
    m_account = std::make_shared<fake::AccountScript>();
    m_clientInfo = std::make_shared<fake::ClientInfoScript>();
    m_history = std::make_shared<synth::HistoryScript>();
    fake::RegisterLoginHandler(m_server, m_login);
    fake::RegisterAccountHandler(m_server, m_account);
    fake::RegisterClientInfoHandler(m_server, m_clientInfo);
    synth::RegisterHistoryHandlers(m_server, m_history);
    // A failed start ends SetUp here, before any port is written.
    ASSERT_TRUE(m_server.Start());

    std::string ini = m_configDir + CONFIG_INI_FILE;
    // The dialog reads its server from this file; the port is only known once the server has
    // started.
    WritePrivateProfileStringA("NVXZenbar", "ServerName", "127.0.0.1", ini.c_str());
    WritePrivateProfileStringA("NVXZenbar", "ServerPort", std::to_string(m_server.Port()).c_str(),
                               ini.c_str());

    // The dialogs run without the main dialog's configuration load point here as well.
    SetServerHost("127.0.0.1");
    g_ServerPort = m_server.Port();

    // Each test starts as a new process would: not logged on, no client information.
    g_LoginResult = 0;
    g_SessionId = 0;
    {
        // Cleared under its lock, since the client-info worker of an earlier dialog may share this
        // state.
        CWinSectionLock lock(g_ClientInfoLock);
        memset(&g_ClientInfo, 0, sizeof(g_ClientInfo));
    }
    {
        CWinSectionLock lock(g_SearchTypes.m_Lock);
        g_SearchTypes.m_Array.clear();
    }
    // Set last, so that every box from here on lands in m_boxes.
    m_answerer.reset(new winlib::ScopedMessageBoxAnswerer(
        [this](const winlib::MessageBoxRequest& request) { return m_boxes.Answer(request); }));
}

void MainDialogTest::TearDown()
{
    // The answerer and the armed script are dropped before the server stops and the folder is
    // deleted.
    m_answerer.reset();
    DisarmNextDialogScript();
    m_server.Stop();
    m_folder.reset();
}

std::string MainDialogTest::MakeFolder(const std::string& name)
{
    return m_folder->Sub(name);
}

NVXZenbaroutInfo MainDialogTest::MakeAsciiDirectory(const std::string& name,
                                                   const std::vector<int>& instrumentIds)
{
    std::vector<FixtureSymbol> symbols;
    for (int id : instrumentIds)
    {
        synth::Instrument instrument = synth::InstrumentFor(id);
        symbols.push_back({instrument.symbol, instrument.name, id});
    }
    return MakeExportDirectory(MakeFolder(name), FORMAT_ASCII_COMMA, 44927.0 /* 1 January 2023 */,
                               symbols);
}

// At most size - 1 characters are copied, so longer values are cut. The lists are copied to the
// heap because the store takes pointers, and FreeDirLists releases them after storing.
void MainDialogTest::WriteConfig(const std::string& account, const std::string& password,
                                 const std::vector<NVXZenbaroutInfo>& directories,
                                 const std::vector<CNVXDirListInfo>& lists, int activeList,
                                 int formatFilter)
{
    UserSettings settings;
    InitUserSettings(&settings);
    strncpy(settings.account, account.c_str(), sizeof(settings.account) - 1);
    strncpy(settings.password, password.c_str(), sizeof(settings.password) - 1);
    settings.activeList = activeList;
    settings.formatFilter = formatFilter;
    std::vector<CNVXDirListInfo*> listPointers;
    for (const CNVXDirListInfo& list : lists)
        listPointers.push_back(new CNVXDirListInfo(list));
    CConfigStore store;
    ASSERT_TRUE(store.SetFolder(m_configDir));
    WindowLayout layout;
    store.Store(settings, directories, listPointers, layout);
    FreeDirLists(listPointers);
    EXPECT_TRUE(store.Problems().empty());
    // Without a window file the dialog keeps its template layout.
    DeleteFileA((m_configDir + CONFIG_WINDOW_FILE).c_str());
}

// The caller owns the lists it gets back and must free them with FreeDirLists. Whether the sort
// state was read is ignored.
void MainDialogTest::ReadConfig(std::vector<NVXZenbaroutInfo>& directories,
                                std::vector<CNVXDirListInfo*>& lists, std::string* account,
                                std::string* password)
{
    UserSettings settings;
    InitUserSettings(&settings);
    bool sortStateRead = false;
    WindowLayout layout;
    CConfigStore store;
    ASSERT_TRUE(store.SetFolder(m_configDir));
    store.Load(settings, sortStateRead, directories, lists, layout);
    if (account)
        *account = settings.account;
    if (password)
        *password = settings.password;
}

void MainDialogTest::Prepare(CNVXZenbarDlg& dialog)
{
    // Must be called before the dialog runs, so that it loads and stores this test's
    // configuration.
    dialog.SetConfigFolder(m_configDir);
}
