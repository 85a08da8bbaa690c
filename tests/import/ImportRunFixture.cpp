/*
 * Builds the shared pieces of the import tests. The uninstall entry is a real HKLM registry key in
 * the requested 32- or 64-bit view, removed again by the destructor. The fake host records every
 * folder and title the import offers and answers from chosenFolder and configFolder. Each
 * StoreAndRefresh is counted and written through the real configuration store. SetUp makes a
 * temporary folder, starts the fake server with the account and code-translation handlers, and
 * points the client's server host, port and timeout at it. It also answers every message box with
 * IDOK and every program start with success, recording both. TearDown undoes this in reverse
 * order.
 */
#include "import/ImportRunFixture.h"

#include "NVXZenbar/import/OldEditionLocation.h"
#include "NVXZenbar/import/VantrelImport.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/ServerRequest.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/config/ConfigStore.h"
#include "support/ClientStartEnvironment.h"

#include <cstring>

namespace {

// Common controls and Windows Sockets are started once for the whole program, as the client's
// start-up does.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ClientStartEnvironment);

}  // namespace

ScopedUninstallEntry::ScopedUninstallEntry(const std::string* uninstallString, REGSAM view) : m_view(view)
{
    HKEY key = nullptr;
    // The view flag in the access mask selects which registry view the key is created in. The
    // destructor deletes it in that same view.
    LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, OLD_EDITION_UNINSTALL_KEY, 0, nullptr, 0,
                                   KEY_WRITE | view, nullptr, &key, nullptr);
    EXPECT_EQ(created, ERROR_SUCCESS);
    // After a failed creation the test is already marked failed. The destructor still tries the
    // delete.
    if (created != ERROR_SUCCESS)
        return;
    if (uninstallString)
        RegSetValueExA(key, OLD_EDITION_UNINSTALL_VALUE, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(uninstallString->c_str()),
                       (DWORD)uninstallString->size() + 1);
    RegCloseKey(key);
}

ScopedUninstallEntry::~ScopedUninstallEntry()
{
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, OLD_EDITION_UNINSTALL_KEY, m_view, 0);
}

FakeImportHost::FakeImportHost()
{
    InitUserSettings(&settings);
    // The fake account script is given these credentials; the refused-account test overwrites the
    // password.
    strcpy(settings.account, "1000");
    strcpy(settings.password, "DEMO");
}

FakeImportHost::~FakeImportHost()
{
    // The host owns the list objects and releases them here.
    FreeDirLists(lists);
}

bool FakeImportHost::ChooseFolder(const std::string& initialFolder, const std::string& title, std::string& folder)
{
    // The offered folder and title are recorded before the answer, so even a cancelled chooser
    // leaves them for the test.
    offeredInitialFolders.push_back(initialFolder);
    offeredTitles.push_back(title);
    if (chosenFolder.empty())
        return false;
    folder = chosenFolder;
    return true;
}

bool FakeImportHost::ConfigFolder(std::string& folder)
{
    if (configFolder.empty())
        return false;
    folder = configFolder;
    return true;
}

void FakeImportHost::StoreAndRefresh()
{
    // Counted before the store, so a store that fails its assertion still counts.
    ++stores;
    CConfigStore store;
    ASSERT_TRUE(store.SetFolder(configFolder));
    WindowLayout layout;
    store.Store(settings, directories, lists, layout);
    EXPECT_TRUE(store.Problems().empty());
}

void ImportRunTest::SetUp()
{
    m_folder.reset(new TestFolder("zelk-import-"));
    m_earlier = m_folder->Sub("earlier");
    // The chosen folder is the earlier folder without its trailing backslash; for example
    // "...\earlier\" becomes "...\earlier".
    m_host.chosenFolder = m_earlier.substr(0, m_earlier.size() - 1);
    // The folder is only named here, not created. The import must make it when it is missing.
    m_host.configFolder = m_folder->Path() + "config\\";

    m_account = std::make_shared<fake::AccountScript>();
    m_translation = std::make_shared<fake::SinCodeLookupScript>();
    fake::RegisterAccountHandler(m_server, m_account);
    fake::RegisterSinCodeLookupHandler(m_server, m_translation);
    ASSERT_TRUE(m_server.Start());
    // These client globals now point every request at the fake server, with a 3000 ms timeout.
    SetServerHost("127.0.0.1");
    g_ServerPort = m_server.Port();
    SetRequestTimeOut(3000);

    m_boxAnswerer.reset(new winlib::ScopedMessageBoxAnswerer([this](const winlib::MessageBoxRequest& request) {
        m_boxes.push_back(request);
        return IDOK;
    }));
    m_startAnswerer.reset(new winlib::ScopedProgramStartAnswerer([this](const winlib::ProgramStartRequest& request) {
        m_starts.push_back(request);
        return true;
    }));
}

void ImportRunTest::TearDown()
{
    m_startAnswerer.reset();
    m_boxAnswerer.reset();
    m_server.Stop();
    // Every error the fake server recorded becomes a test failure.
    for (const std::string& error : m_server.Errors())
        ADD_FAILURE() << "fake server: " << error;
    // Restores the client's default timeout for the tests that follow.
    SetRequestTimeOut(kRequestTimeOutMs);
    m_folder.reset();
}

void ImportRunTest::RunImport()
{
    CVantrelImport import(m_host);
    import.Run();
}

void ImportRunTest::ReadStoredConfig(std::vector<NVXZenbaroutInfo>& directories, std::vector<CNVXDirListInfo*>& lists)
{
    CConfigStore store;
    ASSERT_TRUE(store.SetFolder(m_host.configFolder));
    UserSettings settings;
    InitUserSettings(&settings);
    bool sortStateRead = false;
    WindowLayout layout;
    // The sort state is read but not checked here.
    store.Load(settings, sortStateRead, directories, lists, layout);
    EXPECT_TRUE(store.Problems().empty());
}

std::string ImportRunTest::LogPath() const
{
    return m_host.configFolder + "import.txt";
}

std::string ImportRunTest::Log() const
{
    return ReadFileBytes(LogPath());
}

std::string ImportRunTest::LogHeader()
{
    // The header carries today's date, so each expected log is built on the same day as the run.
    return "=============== Vantrel Import (" + FormatDate(DayNumberToday()) + ") =============\r\n";
}

std::string ImportRunTest::BoxTexts() const
{
    std::string texts;
    // Each box text is wrapped in brackets, for example "[a][b]". The result is empty when no box
    // was shown.
    for (const auto& box : m_boxes)
        texts += "[" + box.text + "]";
    return texts;
}
