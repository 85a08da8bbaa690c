// Shared fixtures of the import tests: the earlier edition's uninstall entry created in the
// registry for one scope, a host that stands in for the main dialog (it stores the
// configuration through the real configuration files), and a fake data server for the account
// check and the code translation, with the message boxes and program starts answered.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "NVXZenbar/import/ImportHost.h"
#include "fakeserver/FakeServer.h"
#include "fakeserver/handlers/AccountHandlers.h"
#include "fakeserver/handlers/SearchHandlers.h"
#include "support/TestFolder.h"
#include "winlib/DialogSeam.h"
#include "winlib/ProgramStart.h"

#include <memory>
#include <string>
#include <vector>

// Creates the uninstall entry of the earlier edition in one view of the registry (with the
// value when one is given) and removes it again.
class ScopedUninstallEntry
{
public:
    ScopedUninstallEntry(const std::string* uninstallString, REGSAM view);
    ~ScopedUninstallEntry();

private:
    REGSAM m_view;
};

class FakeImportHost : public CImportHost
{
public:
    FakeImportHost();
    ~FakeImportHost() override;

    std::vector<NVXZenbaroutInfo>& ExportDirectories() override { return directories; }
    std::vector<CNVXDirListInfo*>& DirLists() override { return lists; }
    const UserSettings& Settings() const override { return settings; }
    bool ChooseFolder(const std::string& initialFolder, const std::string& title, std::string& folder) override;
    bool ConfigFolder(std::string& folder) override;
    void StoreAndRefresh() override;

    std::vector<NVXZenbaroutInfo> directories;
    std::vector<CNVXDirListInfo*> lists;   // owned
    UserSettings settings;

    std::string chosenFolder;      // what the user chooses; empty: the chooser is cancelled
    std::string configFolder;      // empty: the local application-data folder cannot be named
    // What the import offered and did.
    std::vector<std::string> offeredInitialFolders;
    std::vector<std::string> offeredTitles;
    int stores = 0;
};

class ImportRunTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one import with the host.
    void RunImport();
    // The configuration as stored in the host's configuration folder.
    void ReadStoredConfig(std::vector<NVXZenbaroutInfo>& directories, std::vector<CNVXDirListInfo*>& lists);
    std::string LogPath() const;
    std::string Log() const;
    // The header line of a run of today.
    static std::string LogHeader();
    std::string BoxTexts() const;

    std::unique_ptr<TestFolder> m_folder;
    std::string m_earlier;         // the earlier edition's folder, ending with a backslash
    FakeImportHost m_host;
    fake::FakeServer m_server;
    std::shared_ptr<fake::AccountScript> m_account;
    std::shared_ptr<fake::SinCodeLookupScript> m_translation;
    std::vector<winlib::MessageBoxRequest> m_boxes;
    std::vector<winlib::ProgramStartRequest> m_starts;
    std::unique_ptr<winlib::ScopedMessageBoxAnswerer> m_boxAnswerer;
    std::unique_ptr<winlib::ScopedProgramStartAnswerer> m_startAnswerer;
};
