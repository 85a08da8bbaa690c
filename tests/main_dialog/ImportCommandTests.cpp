// The menu command "Import from Vantrel ..." of the main dialog: enabled with an account, it
// takes over the earlier edition chosen in the folder chooser, stores the configuration, shows
// the new lists and directories, and opens the log in Notepad.
#include "main_dialog/MainDialogFixture.h"

#include "NVXZenbar/import/VantrelImport.h"
#include "NVXZenbar/resource.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "fakeserver/handlers/SearchHandlers.h"
#include "import/OldEditionFiles.h"
#include "winlib/MessagePump.h"
#include "winlib/ProgramStart.h"

#include <windows.h>
#include <commctrl.h>

using winlib::DialogDriver;
using winlib::ModalRun;
using winlib::RunModalScript;

TEST_F(MainDialogTest, ImportCommandTakesOverTheEarlierEditionAndShowsItsLog)
{
    auto translation = std::make_shared<fake::SinCodeLookupScript>();
    fake::RegisterSinCodeLookupHandler(m_server, translation);

    // The earlier edition names its directory without the trailing backslash, in its list too.
    std::string earlier = MakeFolder("earlier");
    std::string ascii = MakeFolder("earlier\\ascii");
    std::string asciiBare = ascii.substr(0, ascii.size() - 1);
    MasterEntry alpha;
    alpha.symbol = "ALPHA";
    alpha.name = "Alpha";
    WriteBytes(ascii + "master.zel", BuildMasterZel(5, {alpha}));
    DatFormat format;
    format.format = 5;
    DatDirectory directory;
    directory.path = asciiBare;
    format.lists = {{"Old list", {directory}}};
    format.directories = {directory};
    WriteBytes(earlier + "zelk.dat", BuildZelkDat({format}));
    SdbTables tables;
    tables.symbols = {{500001, "ALPHA"}};
    WriteBytes(earlier + "zelk.sdb", BuildZelkSdb(tables));

    WriteConfig("1000", "DEMO", {}, {});
    std::string title;
    winlib::SetFolderDialogAnswerer([&](const BROWSEINFOA& info, std::string& path) {
        title = info.lpszTitle ? info.lpszTitle : "";
        path = earlier.substr(0, earlier.size() - 1);
        return true;
    });
    std::vector<winlib::ProgramStartRequest> starts;
    winlib::ScopedProgramStartAnswerer startAnswerer([&](const winlib::ProgramStartRequest& request) {
        starts.push_back(request);
        return true;
    });

    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        HMENU menu = GetMenu(d.Window());
        EXPECT_FALSE(GetMenuState(menu, ID_MAIN_IMPORT, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_FALSE(d.Enabled(IDC_MAIN_UPDATE_LIST));

        d.Command(ID_MAIN_IMPORT, 0);

        // The directory list and the list selector show what was imported ...
        ASSERT_EQ(dialog.m_DirList.GetItemCount(), 1);
        EXPECT_EQ(dialog.m_DirList.GetItemText(0, 0), ascii);
        ASSERT_EQ(dialog.m_ListCombo.GetCount(), 2);
        EXPECT_EQ(dialog.m_ListCombo.GetCurSel(), 0);
        EXPECT_TRUE(d.Enabled(IDC_MAIN_UPDATE_LIST));
        // ... and the imported list holds its directory, although the list names it without the
        // backslash that the directory's record has.
        dialog.m_ListCombo.SetCurSel(1);
        d.Command(IDC_MAIN_LIST_COMBO, CBN_SELCHANGE);
        EXPECT_TRUE(dialog.m_DirList.GetCheck(0));
        d.End(IDABORT);
    });
    winlib::SetFolderDialogAnswerer(nullptr);
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(m_boxes.Texts(), "");
    EXPECT_EQ(title, "Select old bzk-Vantrel directory");

    std::vector<NVXZenbaroutInfo> directories;
    std::vector<CNVXDirListInfo*> lists;
    ReadConfig(directories, lists);
    ASSERT_EQ(directories.size(), 1u);
    EXPECT_STREQ(directories[0].path, ascii.c_str());
    EXPECT_EQ(directories[0].format, 5);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_STREQ(lists[0]->name, "Old list");
    EXPECT_EQ(lists[0]->format, 5);
    EXPECT_EQ(lists[0]->paths, std::vector<std::string>{asciiBare});
    FreeDirLists(lists);

    std::string log = ReadFileBytes(m_configDir + "import.txt");
    EXPECT_NE(log.find("Sending 1 Sincodes to server\r\n"), std::string::npos) << log;
    ASSERT_EQ(starts.size(), 1u);
    std::string notepad = CVantrelImport::NotepadPath();
    EXPECT_EQ(starts[0].commandLine, "\"" + notepad + "\" \"" + m_configDir + "import.txt\"");
}

TEST_F(MainDialogTest, CommandPostedWhileTheImportRunsWaitsUntilItHasEnded)
{
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    bool inChooser = false;
    bool accountOpenedInChooser = true;
    winlib::SetFolderDialogAnswerer([&](const BROWSEINFOA&, std::string&) {
        // As the client-info worker may: the account dialog is asked for while the chooser's own
        // message loop runs.
        inChooser = true;
        PostMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(ID_MAIN_ACCOUNT, 0), 0);
        winlib::PumpWaitingMessages();
        inChooser = false;
        return false;
    });
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        OnNextDialog(&dialog, [&](DialogDriver& account) {
            accountOpenedInChooser = inChooser;
            account.End(IDCANCEL);
        });
        d.Command(ID_MAIN_IMPORT, 0);
        EXPECT_TRUE(d.PumpUntil([] { return NextDialogRan(); }, 10000));
        d.End(IDABORT);
    });
    winlib::SetFolderDialogAnswerer(nullptr);
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_TRUE(NextDialogRan());
    EXPECT_FALSE(accountOpenedInChooser);
}
