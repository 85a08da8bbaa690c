// The main dialog's "?" menu in a real window: the manuals beside the program, listed and opened
// by their full path while the current folder is another one that holds decoys; the
// remote-support program started only from the program's folder; the remote-support page; the
// about box with the program's version.
#include "main_dialog/MainDialogFixture.h"

#include "NVXZenbar/net/ClientVersion.h"
#include "NVXZenbar/config/ConfigStore.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "NVXZenbar/resource.h"
#include "winlib/ProgramStart.h"

#include <windows.h>

#include <cstring>

using winlib::DialogDriver;
using winlib::ModalRun;
using winlib::RunModalScript;

namespace {

// File names of the manuals the help menu looks for. Each test places some of them beside the test
// program and some as decoys in the current folder. The language manuals show up in the menu by
// their file name, while the main manual's item keeps the template's text.
const char kMainManual[] = "Korvane Vantrel manual.pdf";
const char kManualBE[] = "Korvane Vantrel manual BE.pdf";
const char kManualNL[] = "Korvane Vantrel manual NL.pdf";
const char kManualDE[] = "Korvane Vantrel manual DE.pdf";
const char kManualFR[] = "Korvane Vantrel manual FR.pdf";
// File name of the remote-support program. RemoveBesideProgram deletes it and its ".ran" mark, so
// a run left over from an earlier test cannot satisfy the wait for that mark.
const char kRemoteView[] = "TeamViewerQS.exe";

// GetModuleFileNameA with a null module gives the test program's full path, and cutting after the
// last backslash leaves its folder. For example, "C:\build\tests.exe" becomes "C:\build\". A path
// with no backslash comes back whole.
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* slash = strrchr(path, '\\');
    if (slash)
        slash[1] = 0;
    return path;
}

// Files are written by this process only; a started program may still hold its own file for a
// moment after it has left its mark.
void RemoveFile(const std::string& path)
{
    // Tries up to 100 times and sleeps 50 ms after each failed delete, which is about 5 s in all.
    // It stops as soon as the file is gone, and it gives up without an error.
    for (int attempt = 0; attempt < 100 && PathExists(path); ++attempt)
        if (!DeleteFileA(path.c_str()))
            Sleep(50);
}

// Gives one entry per menu position. GetMenuStringA returns 0 for an item with no text, such as a
// separator, and that item is recorded as "-", so the expected vectors read like the menu itself.
std::vector<std::string> MenuTexts(HMENU menu)
{
    std::vector<std::string> texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
    {
        // Menu texts longer than 299 characters come back cut.
        char text[300] = {};
        if (GetMenuStringA(menu, (UINT)i, text, sizeof(text), MF_BYPOSITION) == 0)
            texts.push_back("-");
        else
            texts.push_back(text);
    }
    return texts;
}

class HelpMenuTest : public MainDialogTest
{
protected:
    // The base SetUp must run first because it creates the temporary folder that MakeFolder uses.
    // Files left beside the program are removed before the test. The current folder is then
    // switched to one that holds decoys, so a lookup relative to the current folder would find
    // those decoys and not the program's files.
    void SetUp() override
    {
        MainDialogTest::SetUp();
        m_program = ProgramFolder();
        RemoveBesideProgram();
        m_current = MakeFolder("current");
        char previous[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, previous);
        m_previousCurrent = previous;
        ASSERT_TRUE(SetCurrentDirectoryA(m_current.c_str()));
    }
    // The current folder is restored first, because Windows cannot delete a folder that is still a
    // process's current directory, and the base TearDown deletes the temporary folder.
    void TearDown() override
    {
        SetCurrentDirectoryA(m_previousCurrent.c_str());
        RemoveBesideProgram();
        MainDialogTest::TearDown();
    }

    // The two contents differ, so a file that is found can be told from a decoy. Every open is
    // intercepted, so the files only have to exist.
    void PlaceBesideProgram(const char* name) { WriteFileBytes(m_program + name, "%PDF-1.4 stand-in\n"); }
    void PlaceInCurrentFolder(const char* name) { WriteFileBytes(m_current + name, "%PDF-1.4 decoy\n"); }
    void RemoveBesideProgram()
    {
        // Removes every name the tests may place beside the program, plus the mark that the
        // remote-support program leaves when it really runs.
        for (const char* name : {kMainManual, kManualBE, kManualNL, kManualDE, kManualFR, kRemoteView})
            RemoveFile(m_program + name);
        RemoveFile(m_program + kRemoteView + ".ran");
    }
    // The copy under "standins" is expected to leave "<its own path>.ran" when run, so copying it
    // under another name shows from which folder it was started.
    std::string StandIn() const { return m_program + "standins\\" + kRemoteView; }

    std::string m_program;   // the test program's folder, ending with a backslash
    // The decoy folder made current during each test; like m_program, it ends with a backslash.
    std::string m_current;
    // The current directory as it was before SetUp, restored by TearDown.
    std::string m_previousCurrent;
};

}  // namespace

TEST_F(HelpMenuTest, ManualsBesideTheProgramAreListedAndOpenedByTheirFullPath)
{
    // BE and NL exist only as decoys in the current folder, so their commands must report that the
    // file was not found.
    for (const char* name : {kMainManual, kManualDE, kManualFR})
        PlaceBesideProgram(name);
    // Decoys in the current folder, including the manuals the program's folder lacks.
    for (const char* name : {kMainManual, kManualBE, kManualNL})
        PlaceInCurrentFolder(name);
    // Records each start request and answers true, so nothing is really opened.
    std::vector<winlib::ProgramStartRequest> opened;
    winlib::ScopedProgramStartAnswerer answerer([&](const winlib::ProgramStartRequest& request) {
        opened.push_back(request);
        return true;
    });
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        HMENU help = GetSubMenu(GetMenu(d.Window()), 1);
        // The FR and DE items sit between the main manual and the first separator, in this order,
        // whatever order the files were placed in.
        EXPECT_EQ(MenuTexts(help), (std::vector<std::string>{"Korvane Vantrel manual", kManualFR, kManualDE, "-",
                                                            "Start mikogo", "Start Teamviewer", "-", "About"}));
        // The IDs are checked so that the commands sent below reach the inserted items.
        EXPECT_EQ(GetMenuItemID(help, 1), (UINT)ID_MAIN_MANUAL_FR);
        EXPECT_EQ(GetMenuItemID(help, 2), (UINT)ID_MAIN_MANUAL_DE);

        struct Case
        {
            UINT command;
            const char* file;   // null: not beside the program
        };
        const Case cases[] = {{ID_MAIN_MANUAL, kMainManual}, {ID_MAIN_MANUAL_FR, kManualFR},
                              {ID_MAIN_MANUAL_DE, kManualDE}, {ID_MAIN_MANUAL_BE, nullptr},
                              {ID_MAIN_MANUAL_NL, nullptr}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.command);
            opened.clear();
            m_boxes.shown.clear();
            // The checks follow directly, so the command is expected to have been handled before
            // Command returns.
            d.Command(c.command, 0);
            if (c.file)
            {
                ASSERT_EQ(opened.size(), 1u) << m_boxes.Texts();
                EXPECT_TRUE(opened[0].document);
                // The full path beside the program, not a bare name that the shell would resolve
                // against the current folder, where a decoy of the same name lies.
                EXPECT_EQ(opened[0].application, m_program + c.file);
                EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts();
            }
            else
            {
                EXPECT_TRUE(opened.empty());
                EXPECT_EQ(m_boxes.Texts(), "[Help-File not found..]");
            }
        }

        // Without the main manual beside the program, the one in the current folder is not taken.
        RemoveFile(m_program + kMainManual);
        opened.clear();
        m_boxes.shown.clear();
        d.Command(ID_MAIN_MANUAL, 0);
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(m_boxes.Texts(), "[Help-File not found..]");
        d.End(IDABORT);
    });
    // Failures inside the script come back through run.error.
    EXPECT_TRUE(run.error.empty()) << run.error;
}

TEST_F(HelpMenuTest, NoLanguageManualLeavesTheMenuAsTheTemplateHasIt)
{
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // Nothing was placed, yet the main manual's item stays, because the template has it. Only
        // language manuals that exist add items.
        EXPECT_EQ(MenuTexts(GetSubMenu(GetMenu(d.Window()), 1)),
                  (std::vector<std::string>{"Korvane Vantrel manual", "-", "Start mikogo", "Start Teamviewer", "-",
                                            "About"}));
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
}

TEST_F(HelpMenuTest, RemoteSupportProgramRunsOnlyFromTheProgramsFolder)
{
    // Stops the test early if the program to copy was not built beside the tests.
    ASSERT_TRUE(PathExists(StandIn())) << StandIn();
    // A program of that name in the current folder only.
    ASSERT_TRUE(CopyFileA(StandIn().c_str(), (m_current + kRemoteView).c_str(), FALSE));
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        {
            std::vector<winlib::ProgramStartRequest> started;
            winlib::ScopedProgramStartAnswerer answerer([&](const winlib::ProgramStartRequest& request) {
                started.push_back(request);
                return true;
            });
            // With a copy only in the current folder, nothing is started and the not-found box is
            // shown.
            d.Command(ID_MAIN_TEAMVIEWER, 0);
            EXPECT_TRUE(started.empty());
            EXPECT_EQ(m_boxes.Texts(), "[Remoteview-Tool not found..]");

            // Beside the program it is started by its full path; a start that fails is reported.
            ASSERT_TRUE(CopyFileA(StandIn().c_str(), (m_program + kRemoteView).c_str(), FALSE));
            m_boxes.shown.clear();
            d.Command(ID_MAIN_TEAMVIEWER, 0);
            ASSERT_EQ(started.size(), 1u);
            EXPECT_FALSE(started[0].document);
            EXPECT_EQ(started[0].application, m_program + kRemoteView);
            // The command line is the quoted full path, so spaces in the folder cannot split it.
            EXPECT_EQ(started[0].commandLine, "\"" + m_program + kRemoteView + "\"");
            EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts();
        }
        {
            // The recording answerer ended with the previous scope. This one refuses the start,
            // which the dialog must report in a box.
            winlib::ScopedProgramStartAnswerer failing([](const winlib::ProgramStartRequest&) { return false; });
            d.Command(ID_MAIN_TEAMVIEWER, 0);
            EXPECT_EQ(m_boxes.Texts(), "[Error starting Remoteview-Tool.]");
        }
        // And for real: the stand-in beside the program leaves its mark.
        d.Command(ID_MAIN_TEAMVIEWER, 0);
        EXPECT_TRUE(d.PumpUntil([&] { return PathExists(m_program + kRemoteView + ".ran"); }, 20000));
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    // The copy in the current folder must never have run.
    EXPECT_FALSE(PathExists(m_current + kRemoteView + ".ran")) << "the one in the current folder ran";
}

TEST_F(HelpMenuTest, RemoteSupportPageComesFromTheSettingWhenItIsAWebAddress)
{
    WriteConfig("1000", "DEMO", {}, {});
    const std::string ini = m_configDir + CONFIG_INI_FILE;
    std::vector<winlib::ProgramStartRequest> opened;
    winlib::ScopedProgramStartAnswerer answerer([&](const winlib::ProgramStartRequest& request) {
        opened.push_back(request);
        return true;
    });
    struct Case
    {
        const char* setting;   // null: none
        const char* opened;
    };
    // A null setting makes WritePrivateProfileStringA delete the key, so the first case has no
    // setting and gets the built-in page. A value that is not a web address falls back to that
    // page too.
    const Case cases[] = {
        {nullptr, "https://remote-support.korvane.example/"},
        {"https://help.example.org/session?id=7", "https://help.example.org/session?id=7"},
        // A setting that names a program is never handed to the shell.
        {"C:\\windows\\system32\\calc.exe", "https://remote-support.korvane.example/"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.opened);
        WritePrivateProfileStringA("NVXZenbar", "RemoteSupportAddress", c.setting, ini.c_str());
        opened.clear();
        // A new dialog is made for each case, after the setting has been written.
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            d.Command(ID_MAIN_REMOTE_SUPPORT, 0);
            d.End(IDABORT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(opened[0].document);
        EXPECT_EQ(opened[0].application, c.opened);
    }
    // No box may appear in any of the three cases.
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts();
}

TEST_F(HelpMenuTest, AboutBoxShowsTheProgramsFileVersion)
{
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    std::string caption, name, version;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // The script runs inside the about box's own loop, and clicking OK lets the command
        // return. NextDialogRan then confirms that the about box really opened.
        OnNextDialog(&dialog, [&](DialogDriver& about) {
            char text[200] = {};
            GetWindowTextA(about.Window(), text, sizeof(text));
            caption = text;
            name = about.Text(IDC_ABOUT_NAME);
            version = about.Text(IDC_ABOUT_VERSION);
            about.Click(IDOK);
        });
        d.Command(IDM_ABOUTBOX, 0);
        EXPECT_TRUE(NextDialogRan());
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(caption, "Info about Korvane Vantrel");
    EXPECT_EQ(name, "Korvane Vantrel");
    // The test program carries the client's version resource.
    EXPECT_EQ(version, "1.0.0.1");
    // Ties the about box to the same version source the client uses elsewhere.
    EXPECT_EQ(version, GetClientVersion());
}
