// The main dialog in a real window: the closing rules, the list selector, lists added and
// removed, directories removed, and an update of all directories that changes files on disk.
#include "main_dialog/MainDialogFixture.h"

#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "NVXZenbar/resource.h"
#include "support/ListColumns.h"
#include "support/WindowPixels.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

using winlib::DialogDriver;
using winlib::ModalRun;
using winlib::RunModalScript;

namespace {

// Returns the file's size in bytes, or -1 when its attributes cannot be read, for instance because
// the file does not exist; the tests use -1 to prove a file was never written.
long long FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    // The size arrives as two 32-bit halves: a high part of 1 and a low part of 5 give 4294967301,
    // so the high part is widened before the shift.
    return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

}  // namespace

// ---- closing rules ---------------------------------------------------------------------------

TEST_F(MainDialogTest, EnterAndEscapeDoNothing)
{
    // No directories and no lists: only the closing behaviour is under test.
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    bool stillOpen = false;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // IDOK and IDCANCEL are sent straight to the window, as the buttons' own notifications
        // would arrive, before the keyboard route is tried.
        SendMessageA(d.Window(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        SendMessageA(d.Window(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // The keyboard's way: Enter and Esc pressed in the directory list.
        d.Focus(IDC_MAIN_DIRLIST);
        for (WPARAM key : {(WPARAM)VK_RETURN, (WPARAM)VK_ESCAPE})
        {
            PostMessageA(d.Item(IDC_MAIN_DIRLIST), WM_KEYDOWN, key, 0);
            // The lParam sets the previous-state and transition bits, the form Windows gives a key
            // release.
            PostMessageA(d.Item(IDC_MAIN_DIRLIST), WM_KEYUP, key, 0xC0000000);
        }
        // The predicate never becomes true, so this only pumps the posted key messages for 300 ms
        // before the window is checked.
        d.PumpUntil([] { return false; }, 300);
        // Sampled before the script ends the dialog itself, so only Enter, Esc, IDOK and IDCANCEL
        // could have closed it.
        stillOpen = !dialog.IsModalEnded();
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_TRUE(stillOpen);
    // IDABORT comes from the script's own End, which proves none of the earlier messages ended the
    // modal loop first.
    EXPECT_EQ(run.result, IDABORT);
}

// One way of closing the main window, named for the trace that marks which case failed.
struct CloseCase
{
    const char* name;
    std::function<void(DialogDriver&)> close;
};

TEST_F(MainDialogTest, SystemCloseMenuExitAndPostedExitSaveAndEnd)
{
    // Two routes send their message at once and one posts it, so the posted case is ended only
    // when the pump below delivers it.
    const CloseCase cases[] = {
        {"system close", [](DialogDriver& d) { SendMessageA(d.Window(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"menu Exit", [](DialogDriver& d) { d.Command(ID_MAIN_EXIT, 0); }},
        {"posted exit", [](DialogDriver& d) { d.PostCommand(ID_MAIN_EXIT); }},
    };
    for (const CloseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteConfig("1000", "DEMO", {}, {});
        // The window file must be absent before each run, so its presence afterwards can only come
        // from the save made while closing.
        ASSERT_FALSE(PathExists(m_configDir + CONFIG_WINDOW_FILE));
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            c.close(d);
            // Waits up to two seconds for the modal loop to end; if it does not, run.leftOpen
            // reports it below.
            d.PumpUntil([&] { return dialog.IsModalEnded(); }, 2000);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        EXPECT_FALSE(run.leftOpen);
        // Every route ends the dialog with IDCANCEL.
        EXPECT_EQ(run.result, IDCANCEL);
        // The configuration was saved on the way out, window layout included.
        EXPECT_TRUE(PathExists(m_configDir + CONFIG_WINDOW_FILE));
    }
}

// ---- list selector and lists -----------------------------------------------------------------

TEST_F(MainDialogTest, StoredActiveListRowSelectsThatListOrNone)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1});
    NVXZenbaroutInfo b = MakeAsciiDirectory("b", {2});
    CNVXDirListInfo first, second;
    strcpy(first.name, "First");
    first.paths = {a.path};
    strcpy(second.name, "Second");
    second.paths = {b.path};

    // Row 0 of the list selector stands for no list, and row n for the n-th stored list.
    struct Case { int stored; int expectedRow; };
    // Stored 2 selects Second; stored 3 names a list that does not exist, and stored 0 names none,
    // so both fall back to row 0.
    for (Case c : {Case{2, 2}, Case{3, 0}, Case{0, 0}})
    {
        SCOPED_TRACE(c.stored);
        WriteConfig("1000", "DEMO", {a, b}, {first, second}, c.stored);
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            EXPECT_EQ(dialog.m_ListCombo.GetCurSel(), c.expectedRow);
            // Removing a list is offered only while a list is active.
            EXPECT_EQ(d.Enabled(IDC_MAIN_REMOVE_LIST), c.expectedRow != 0);
            // Check boxes in the directory list appear only while a list is active, because they
            // show that list's membership.
            bool checkBoxes = (dialog.m_DirList.GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
            EXPECT_EQ(checkBoxes, c.expectedRow != 0);
            if (c.expectedRow == 2)
            {
                // Second holds only b, so only b's row is checked.
                EXPECT_FALSE(dialog.m_DirList.GetCheck(RowOfPath(dialog, a.path)));
                EXPECT_TRUE(dialog.m_DirList.GetCheck(RowOfPath(dialog, b.path)));
            }
            d.End(IDABORT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
    }
}

TEST_F(MainDialogTest, ListAddedCheckedAndRemoved)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1});
    NVXZenbaroutInfo b = MakeAsciiDirectory("b", {2});
    WriteConfig("1000", "DEMO", {a, b}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        EXPECT_FALSE(d.Enabled(IDC_MAIN_REMOVE_LIST));

        // The script runs in the next dialog the main dialog opens; here it types the new list's
        // name into control 1046 and confirms.
        OnNextDialog(&dialog, [](DialogDriver& add) {
            add.SetText(1046, "Watch");
            add.Click(IDOK);
        });
        ASSERT_TRUE(d.Click(IDC_MAIN_ADD_LIST));
        // Fails when no dialog opened, that is when the click did not reach the add handler.
        ASSERT_TRUE(NextDialogRan());
        ASSERT_EQ(dialog.m_Lists.size(), 1u);
        EXPECT_STREQ(dialog.m_Lists[0]->name, "Watch");
        // The new list becomes active: it is row 1, the row after the no-list entry.
        EXPECT_EQ(dialog.m_ListCombo.GetCurSel(), 1);
        EXPECT_TRUE(d.Enabled(IDC_MAIN_REMOVE_LIST));
        EXPECT_TRUE(dialog.m_DirList.GetExtendedStyle() & LVS_EX_CHECKBOXES);
        {
            std::vector<NVXZenbaroutInfo> dirs;
            std::vector<CNVXDirListInfo*> lists;
            // Read while the dialog is still open: adding a list saves the configuration at once,
            // with an empty path list.
            ReadConfig(dirs, lists);
            ASSERT_EQ(lists.size(), 1u);
            EXPECT_STREQ(lists[0]->name, "Watch");
            EXPECT_TRUE(lists[0]->paths.empty());
            FreeDirLists(lists);
        }

        // A check mark adds the row's directory to the active list, clearing it removes it.
        dialog.m_DirList.SetCheck(RowOfPath(dialog, b.path), TRUE);
        // The check mark changed only the list in memory; the saved file is checked elsewhere, at
        // exit.
        ASSERT_EQ(dialog.m_Lists[0]->paths.size(), 1u);
        EXPECT_STREQ(dialog.m_Lists[0]->paths[0].c_str(), b.path);
        // Checking a and then clearing b leaves a as the single path, so the paths follow the
        // check marks one by one rather than being rebuilt in row order.
        dialog.m_DirList.SetCheck(RowOfPath(dialog, a.path), TRUE);
        dialog.m_DirList.SetCheck(RowOfPath(dialog, b.path), FALSE);
        ASSERT_EQ(dialog.m_Lists[0]->paths.size(), 1u);
        EXPECT_STREQ(dialog.m_Lists[0]->paths[0].c_str(), a.path);

        // Removing asks first; "no" keeps the list.
        m_boxes.answers = {IDNO};
        ASSERT_TRUE(d.Click(IDC_MAIN_REMOVE_LIST));
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_EQ(m_boxes.shown[0].text, "Remove list 'Watch'?");
        // Answered "no", the list stays and nothing else changed.
        EXPECT_EQ(dialog.m_Lists.size(), 1u);

        m_boxes.answers = {IDYES};
        ASSERT_TRUE(d.Click(IDC_MAIN_REMOVE_LIST));
        EXPECT_TRUE(dialog.m_Lists.empty());
        // With the last list gone, the selector holds only the no-list row, which is selected
        // again, and the controls that need an active list go back to their state without one.
        EXPECT_EQ(dialog.m_ListCombo.GetCurSel(), 0);
        EXPECT_EQ(dialog.m_ListCombo.GetCount(), 1);
        EXPECT_FALSE(d.Enabled(IDC_MAIN_REMOVE_LIST));
        EXPECT_FALSE(dialog.m_DirList.GetExtendedStyle() & LVS_EX_CHECKBOXES);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;

    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    // After the run the saved configuration has no lists, while both directories are still there.
    ReadConfig(dirs, lists);
    EXPECT_TRUE(lists.empty());
    EXPECT_EQ(dirs.size(), 2u);
    FreeDirLists(lists);
}

TEST_F(MainDialogTest, CheckMarksOfTheActiveListAreSavedAtExit)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1});
    CNVXDirListInfo list;
    strcpy(list.name, "Watch");
    // The stored active list 1 makes Watch active, so the directory rows show check boxes.
    WriteConfig("1000", "DEMO", {a}, {list}, 1);
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        dialog.m_DirList.SetCheck(0, TRUE);
        std::vector<NVXZenbaroutInfo> dirs;
        std::vector<CNVXDirListInfo*> lists;
        ReadConfig(dirs, lists);
        ASSERT_EQ(lists.size(), 1u);
        // A check mark changes only the memory; the file still has the list as it was written
        // before the start.
        EXPECT_TRUE(lists[0]->paths.empty()) << "nothing is written before the next save";
        FreeDirLists(lists);
        // Closing by the system menu saves, and the check mark is written then.
        SendMessageA(d.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(run.result, IDCANCEL);
    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    ReadConfig(dirs, lists);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0]->paths.size(), 1u);
    EXPECT_STREQ(lists[0]->paths[0].c_str(), a.path);
    FreeDirLists(lists);
}

// ---- directories -----------------------------------------------------------------------------

TEST_F(MainDialogTest, RemovingDirectoriesAsksAndKeepsTheirFiles)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1, 2});
    NVXZenbaroutInfo b = MakeAsciiDirectory("b", {3});
    NVXZenbaroutInfo c = MakeAsciiDirectory("c", {4});
    CNVXDirListInfo list;
    strcpy(list.name, "All");
    // All three directories are in the active list, so the test also sees removal take paths out
    // of the list.
    list.paths = {a.path, b.path, c.path};
    WriteConfig("1000", "DEMO", {a, b, c}, {list}, 1);
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // Selecting a shows it: its table index is 0 and its two symbols fill the symbol list.
        SelectOnly(dialog, RowOfPath(dialog, a.path));
        EXPECT_EQ(dialog.m_nSelectedDir, 0);
        EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), 2);
        EXPECT_TRUE(d.Enabled(IDC_MAIN_REMOVE_DIR));

        m_boxes.answers = {IDNO};
        ASSERT_TRUE(d.Click(IDC_MAIN_REMOVE_DIR));
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_EQ(m_boxes.shown[0].text,
                  std::string("Are you sure you want to remove directory:\n") + a.path + "\nfrom the vantrel?");
        EXPECT_EQ(m_boxes.shown[0].type & MB_ICONMASK, (UINT)MB_ICONQUESTION);
        // Answered "no", all three directories stay.
        EXPECT_EQ(dialog.m_Directories.size(), 3u);

        // The shown directory goes: its symbols are not shown any more.
        m_boxes.answers = {IDYES};
        ASSERT_TRUE(d.Click(IDC_MAIN_REMOVE_DIR));
        ASSERT_EQ(dialog.m_Directories.size(), 2u);
        EXPECT_EQ(RowOfPath(dialog, a.path), -1);
        EXPECT_EQ(dialog.m_DirList.GetItemCount(), 2);
        EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), 0);
        // With the shown directory gone no directory is shown, so the index is -1 and the symbol
        // list is empty.
        EXPECT_EQ(dialog.m_nSelectedDir, -1);
        // The removed directory's path leaves the active list as well.
        EXPECT_EQ(dialog.m_Lists[0]->paths.size(), 2u);

        // Several at once: one question with the count. (The button is for one directory; the
        // command reaches the handler for a selection of several.)
        dialog.m_DirList.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
        // The button is disabled for more than one selected row, so the command is sent directly
        // below.
        EXPECT_FALSE(d.Enabled(IDC_MAIN_REMOVE_DIR));
        m_boxes.answers = {IDYES};
        d.Command(IDC_MAIN_REMOVE_DIR);
        // For several rows the question gives their count instead of a path.
        EXPECT_EQ(m_boxes.shown.back().text, "Are you sure you want to remove 2 directories from the vantrel?");
        EXPECT_TRUE(dialog.m_Directories.empty());
        EXPECT_TRUE(dialog.m_Lists[0]->paths.empty());
        // The removal only switches 1016 on (when directories remain); the active list had it
        // on and leaves it so.
        EXPECT_TRUE(d.Enabled(IDC_MAIN_UPDATE_LIST));
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;

    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    ReadConfig(dirs, lists);
    // The saved configuration keeps no directory and the list keeps no path.
    EXPECT_TRUE(dirs.empty());
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(lists[0]->paths.empty());
    FreeDirLists(lists);
    // The files on disk are the user's: removing a directory from the program leaves them.
    EXPECT_TRUE(PathExists(std::string(a.path) + "nvxexp.mas"));
    EXPECT_TRUE(PathExists(std::string(b.path) + "nvxexp.mas"));
}

TEST_F(MainDialogTest, RemovingAnotherDirectoryKeepsTheShownOne)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1, 2});
    NVXZenbaroutInfo b = MakeAsciiDirectory("b", {3});
    NVXZenbaroutInfo c = MakeAsciiDirectory("c", {4, 5, 6});
    WriteConfig("1000", "DEMO", {a, b, c}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // Show c, then leave only a selected: c stays the shown directory.
        SelectOnly(dialog, RowOfPath(dialog, a.path));
        // Adding c to the selection makes c the shown directory, index 2.
        dialog.m_DirList.SetItemState(RowOfPath(dialog, c.path), LVIS_SELECTED, LVIS_SELECTED);
        ASSERT_EQ(dialog.m_nSelectedDir, 2);
        // Deselecting c leaves only a selected, but c stays the shown directory.
        dialog.m_DirList.SetItemState(RowOfPath(dialog, c.path), 0, LVIS_SELECTED);
        ASSERT_EQ(dialog.m_DirList.GetSelectedCount(), 1u);

        m_boxes.answers = {IDYES};
        // The remove button acts on the one selected row, a, not on the shown directory c.
        ASSERT_TRUE(d.Click(IDC_MAIN_REMOVE_DIR));
        ASSERT_EQ(dialog.m_Directories.size(), 2u);
        // The shown directory's table index follows the removal.
        EXPECT_EQ(dialog.m_nSelectedDir, 1);
        EXPECT_STREQ(dialog.m_ShownDir.m_directory, c.path);
        // c's three symbols are still listed, so the symbol list was not reloaded for another
        // directory.
        EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), 3);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
}

TEST_F(MainDialogTest, ClickOnARowOfTheSelectionShowsThatRow)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1, 2});
    NVXZenbaroutInfo c = MakeAsciiDirectory("c", {4, 5, 6});
    WriteConfig("1000", "DEMO", {a, c}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        int rowA = RowOfPath(dialog, a.path);
        int rowC = RowOfPath(dialog, c.path);
        // a, then c added with the focus (as a shift- or ctrl-click does): c is shown.
        SelectOnly(dialog, rowA);
        // The row that gains selection and focus together becomes the shown one: c, index 1, with
        // three symbols.
        dialog.m_DirList.SetItemState(rowC, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ASSERT_EQ(dialog.m_nSelectedDir, 1);
        ASSERT_EQ(dialog.m_SymbolList.GetItemCount(), 3);
        // A plain click on a: the others lose the selection and a, selected already, takes the
        // focus. The row that is left selected is the one shown.
        dialog.m_DirList.SetItemState(rowC, 0, LVIS_SELECTED | LVIS_FOCUSED);
        dialog.m_DirList.SetItemState(rowA, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ASSERT_EQ(dialog.m_DirList.GetSelectedCount(), 1u);
        // a regains the focus while already selected, and becomes the shown directory again with
        // its two symbols.
        EXPECT_EQ(dialog.m_nSelectedDir, 0);
        EXPECT_STREQ(dialog.m_ShownDir.m_directory, a.path);
        EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), 2);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
}

// ---- window layout ---------------------------------------------------------------------------

TEST_F(MainDialogTest, SaveWithoutAWindowLeavesTheNextStartAUsableWindow)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1});
    WriteConfig("1000", "DEMO", {a}, {});
    // The fixture writes the configuration without this file, so the first save below creates it.
    const std::string windowFile = m_configDir + CONFIG_WINDOW_FILE;

    // A save before any window existed, with no layout stored yet (the windowless run).
    {
        // This dialog never gets a window: it only loads and stores the configuration.
        CNVXZenbarDlg windowless;
        Prepare(windowless);
        windowless.LoadConfig();
        windowless.StoreConfig();
    }
    // The windowless save still writes a window file, with no layout taken from any window.
    ASSERT_TRUE(PathExists(windowFile));

    // The next start still shows the window in its template size.
    RECT shown = {};
    {
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            // The layout written by the windowless save must not leave the window hidden or
            // collapsed.
            EXPECT_TRUE(IsWindowVisible(d.Window()));
            GetWindowRect(d.Window(), &shown);
            RECT dirs;
            GetWindowRect(d.Item(IDC_MAIN_DIRLIST), &dirs);
            // The directory list keeps a usable width, more than 150 pixels.
            EXPECT_GT(dirs.right - dirs.left, 150);
            // The close saves the layout of this real window into the window file.
            SendMessageA(d.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        EXPECT_EQ(run.result, IDCANCEL);
    }
    // The first start kept at least the template's size: wider than 600 and taller than 300
    // pixels.
    EXPECT_GT(shown.right - shown.left, 600);
    EXPECT_GT(shown.bottom - shown.top, 300);

    // Once a window has stored its layout, a windowless save keeps it byte for byte.
    std::string stored = ReadFileBytes(windowFile);
    // The file now holds a layout that a window wrote, at least 48 bytes.
    ASSERT_GE(stored.size(), 48u);
    {
        CNVXZenbarDlg windowless;
        Prepare(windowless);
        windowless.LoadConfig();
        windowless.StoreConfig();
    }
    // A save from a dialog that never had a window must leave that layout unchanged.
    EXPECT_EQ(ReadFileBytes(windowFile), stored);
}

// ---- update of all directories ---------------------------------------------------------------

TEST_F(MainDialogTest, UpdateAllDirectoriesWritesThePriceFiles)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {11, 12});
    NVXZenbaroutInfo b = MakeAsciiDirectory("b", {13});
    WriteConfig("1000", "DEMO", {a, b}, {});
    // Each symbol writes a file named after its number in its own directory: 11 and 12 in a, 13 in
    // b.
    std::vector<std::string> files = {std::string(a.path) + "Z11.prn", std::string(a.path) + "Z12.prn",
                                      std::string(b.path) + "Z13.prn"};
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // Only a is selected, yet the update of all directories must still cover b.
        SelectOnly(dialog, RowOfPath(dialog, a.path));
        EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), 2);

        bool downloadEnded = false;
        OnNextDialog(&dialog, [&](DialogDriver& download) {
            // The update dialog counts its directories once it is shown.
            EXPECT_TRUE(download.PumpUntil([&] { return !download.Text(1003).empty(); }));
            EXPECT_EQ(download.Text(1003), "2");
            // 1003 counts both directories and 1004 the three symbols of a and b together.
            EXPECT_EQ(download.Text(1004), "3");
            EXPECT_TRUE(download.Click(IDOK));
        });
        d.Command(ID_MAIN_UPDATE_ALL, 0);
        downloadEnded = NextDialogRan();
        EXPECT_TRUE(downloadEnded) << m_boxes.Texts();
        // g_LoginResult must hold 4711 once the log-on before the update succeeded.
        EXPECT_EQ(g_LoginResult, 4711);
        // A successful update shows no message box; the box texts are printed when it does.
        EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts();
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    for (const std::string& file : files)
        EXPECT_GT(FileSize(file), 0) << file;
    // The new symbol counts and the table went to the configuration.
    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    ReadConfig(dirs, lists);
    // The saved configuration still has both directories after the update.
    EXPECT_EQ(dirs.size(), 2u);
    FreeDirLists(lists);
}

TEST_F(MainDialogTest, SelectedDirectoriesAndTheActiveListUpdateOnlyTheirOwnDirectories)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {21});
    NVXZenbaroutInfo b = MakeAsciiDirectory("b", {22});
    NVXZenbaroutInfo c = MakeAsciiDirectory("c", {23, 24});
    CNVXDirListInfo list;
    strcpy(list.name, "Watch");
    // Watch holds only c, so the list update must touch c alone.
    list.paths = {c.path};
    WriteConfig("1000", "DEMO", {a, b, c}, {list}, 1);
    const std::string fileA = std::string(a.path) + "Z21.prn";
    const std::string fileB = std::string(b.path) + "Z22.prn";
    const std::string fileC = std::string(c.path) + "Z24.prn";
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        struct Case
        {
            int button;
            const char* directories;   // what the update dialog counts
            const char* symbols;
            std::string written;
        };
        // The directory update counts only the selected a with its one symbol; the list update
        // counts c, its one directory, with two symbols.
        const Case cases[] = {{IDC_MAIN_UPDATE_DIRS, "1", "1", fileA}, {IDC_MAIN_UPDATE_LIST, "1", "2", fileC}};
        // The selection is set once, before both cases, so the list update runs with a still
        // selected.
        SelectOnly(dialog, RowOfPath(dialog, a.path));
        for (const Case& k : cases)
        {
            SCOPED_TRACE(k.button);
            std::string directories, symbols;
            OnNextDialog(&dialog, [&](DialogDriver& download) {
                EXPECT_TRUE(download.PumpUntil([&] { return !download.Text(1003).empty(); }));
                directories = download.Text(1003);
                symbols = download.Text(1004);
                // Confirming runs the update, so the case's file can be checked right after.
                download.Click(IDOK);
            });
            ASSERT_TRUE(d.Click(k.button));
            ASSERT_TRUE(NextDialogRan()) << m_boxes.Texts();
            EXPECT_EQ(directories, k.directories);
            EXPECT_EQ(symbols, k.symbols);
            // Z24 stands for c's written files; a's file comes from the first case.
            EXPECT_GT(FileSize(k.written), 0) << k.written;
        }
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    // b was neither selected nor in the list, so no update may write its file.
    EXPECT_EQ(FileSize(fileB), -1) << "a directory neither selected nor listed was updated";
}

TEST_F(MainDialogTest, FailedLogOnShowsItsTextAndTheNextActionTriesAgain)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {11});
    // The configuration's second value differs from the DEMO of the other tests, and with it the
    // log-on fails.
    WriteConfig("1000", "WRONG", {a}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        d.Command(ID_MAIN_UPDATE_ALL, 0);
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        // The failed log-on shows this exact text, and no update dialog opens.
        EXPECT_EQ(m_boxes.shown[0].text, "The specifications are invalid!");
        // g_LoginResult stays 0 after the failed log-on.
        EXPECT_EQ(g_LoginResult, 0);
        // No update dialog opened: the next action logs on again.
        d.Click(IDC_MAIN_UPDATE_LIST);
        // The second attempt fails again and shows a second message box.
        EXPECT_EQ(m_boxes.shown.size(), 2u);
        {
            // The request counter is read under the fixture's mutex, which guards it.
            std::lock_guard<std::mutex> lock(m_login->mutex);
            // Two requests: one for each action, none saved from the first failure.
            EXPECT_EQ(m_login->requests, 2);
        }
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
}

// ---- commands, splitter ----------------------------------------------------------------------

TEST_F(MainDialogTest, EveryCommandIsEnabledOnceADirectoryAndASymbolAreSelected)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1});
    NVXZenbaroutInfo b = MakeAsciiDirectory("b", {2});
    WriteConfig("1000", "DEMO", {a, b}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        SelectOnly(dialog, RowOfPath(dialog, a.path));
        // With a directory shown and a symbol selected, every command's precondition holds.
        dialog.m_SymbolList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        for (int id : {IDC_MAIN_ADD_DIR, IDC_MAIN_REMOVE_DIR, IDC_MAIN_UPDATE_DIRS, IDC_MAIN_EDIT_DIR, IDC_MAIN_FIND,
                       IDC_MAIN_ADD_LIST, IDC_MAIN_UPDATE_LIST, IDC_MAIN_ADD_SYMBOL, IDC_MAIN_REMOVE_SYMBOL,
                       IDC_MAIN_OPEN_SYMBOL})
            EXPECT_TRUE(d.Enabled(id)) << id;
        HMENU menu = GetMenu(d.Window());
        for (UINT id : {(UINT)ID_MAIN_UPDATE_ALL, (UINT)ID_MAIN_DEFINITION_FILE, (UINT)ID_MAIN_IMPORT,
                        (UINT)ID_MAIN_ACCOUNT, (UINT)ID_MAIN_EXIT, (UINT)ID_MAIN_MANUAL, (UINT)ID_MAIN_TEAMVIEWER,
                        (UINT)ID_MAIN_REMOTE_SUPPORT, (UINT)IDM_ABOUTBOX})
            EXPECT_FALSE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
        // A drop is allowed on the other directory and refused on the shown one.
        EXPECT_EQ(SendMessageA(d.Window(), g_CheckedLinkedMessage, RowOfPath(dialog, b.path), 0), 0);
        EXPECT_NE(SendMessageA(d.Window(), g_CheckedLinkedMessage, RowOfPath(dialog, a.path), 0), 0);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
}

// ---- the keyboard focus in the symbol list ---------------------------------------------------

// Tabbed into with no row selected, the symbol list gives a row the focus, which it draws with
// the focus mark; Down selects the row below it, and Space (typed text no name begins with)
// takes the selection away but not the focus. Empty, the list draws the mark around itself.
TEST_F(MainDialogTest, TheSymbolListShowsTheKeyboardFocus)
{
    // a has three symbols to move the focus among; empty has none, for the frame drawn around the
    // list itself.
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {1001, 1002, 1003});
    NVXZenbaroutInfo empty = MakeAsciiDirectory("empty", {});
    WriteConfig("1000", "DEMO", {a, empty}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    struct Moment
    {
        const char* what;
        std::vector<int> focused, selected;
        // Whether the list's client pixels differ from the picture taken before it had the focus.
        bool drawnOtherThanWithoutFocus;
    };
    std::vector<Moment> moments;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        HWND list = dialog.m_SymbolList.m_hWnd;
        // Records the focused and selected rows and whether the drawing changed, after checking
        // that the symbol list holds the keyboard focus.
        auto note = [&](const char* what, const std::vector<DWORD>& withoutFocus) {
            EXPECT_EQ(IDC_MAIN_SYMBOLLIST, d.FocusedId()) << what;
            moments.push_back({what, RowsWith(dialog.m_SymbolList, LVIS_FOCUSED),
                               RowsWith(dialog.m_SymbolList, LVIS_SELECTED),
                               windowpixels::ClientPixels(list, 0, true) != withoutFocus});
        };
        for (const NVXZenbaroutInfo* shown : {&a, &empty})
        {
            SelectOnly(dialog, RowOfPath(dialog, shown->path));
            // The focus goes to the directory list first, so the picture taken next shows the
            // symbol list without the focus.
            d.Focus(IDC_MAIN_DIRLIST);
            d.Pump();
            // Taken after pumping, so the list has repainted for the new directory before the key
            // presses.
            const std::vector<DWORD> withoutFocus = windowpixels::ClientPixels(list, 0, true);
            d.PressKey(VK_TAB);
            note(shown == &a ? "tabbed in" : "tabbed into the empty list", withoutFocus);
            // The empty list has no row to move to, so only the tab is checked for it.
            if (shown != &a)
                continue;
            d.PressKey(VK_DOWN);
            note("down", withoutFocus);
            // Space matches no symbol name as typed text, so it takes the selection away and
            // leaves the focus on row 1.
            d.PressKey(VK_SPACE);
            note("space", withoutFocus);
        }
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    const std::vector<Moment> expected = {
        {"tabbed in", {0}, {}, true},
        {"down", {1}, {1}, true},
        {"space", {1}, {}, true},
        {"tabbed into the empty list", {}, {}, true},
    };
    // One moment per step: three for a, one for the empty directory.
    ASSERT_EQ(expected.size(), moments.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(expected[i].focused, moments[i].focused);
        EXPECT_EQ(expected[i].selected, moments[i].selected);
        EXPECT_EQ(expected[i].drawnOtherThanWithoutFocus, moments[i].drawnOtherThanWithoutFocus)
            << "drawn with the focus mark";
    }
}

TEST_F(MainDialogTest, SplitterKeepsBothListsWideEnough)
{
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        auto rectOf = [&](int id) {
            RECT r;
            GetWindowRect(d.Item(id), &r);
            // Converts the screen rectangle to the dialog's client coordinates, where the mouse
            // messages below are given.
            MapWindowPoints(nullptr, d.Window(), reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        RECT dirs = rectOf(IDC_MAIN_DIRLIST);
        RECT symbols = rectOf(IDC_MAIN_SYMBOLLIST);
        // A height inside the lists, so the presses fall into the gap between them.
        int y = dirs.top + 50;
        // Sends the press, a single move and the release straight to the dialog, without any real
        // mouse movement.
        auto drag = [&](int fromX, int toX) {
            SendMessageA(d.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, y));
            SendMessageA(d.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, y));
            SendMessageA(d.Window(), WM_LBUTTONUP, 0, MAKELPARAM(toX, y));
        };
        // Two pixels right of the directory list lies in the gap between the lists.
        int x = dirs.right + 2;
        drag(x, x + 40);
        RECT moved = rectOf(IDC_MAIN_DIRLIST);
        // The list's right edge ends up 2 pixels left of the drop point: with dirs.left 10 and
        // dirs.right 300, x is 302, the drop 342, and the width 330.
        EXPECT_EQ(moved.right - moved.left, x + 40 - dirs.left - 2);
        // The symbol list begins 2 pixels right of the drop point, 344 in that example, and keeps
        // its right edge.
        EXPECT_EQ(rectOf(IDC_MAIN_SYMBOLLIST).left, x + 42);
        EXPECT_EQ(rectOf(IDC_MAIN_SYMBOLLIST).right, symbols.right);

        // The directory list may not become 150 pixels wide or less, the symbol list not 200.
        x = moved.right + 2;
        // This would make the directory list exactly 150 pixels wide, so the move is refused and
        // the edge stays.
        drag(x, dirs.left + 2 + 150);
        EXPECT_EQ(rectOf(IDC_MAIN_DIRLIST).right, moved.right);
        // This would leave the symbol list exactly 200 pixels wide, which is refused as well.
        drag(x, symbols.right - 2 - 200);
        EXPECT_EQ(rectOf(IDC_MAIN_DIRLIST).right, moved.right);
        // A press away from the gap does not drag.
        drag(x - 30, x + 10);
        EXPECT_EQ(rectOf(IDC_MAIN_DIRLIST).right, moved.right);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
}

// However small the window is dragged, the selectors and every button stay whole and off the
// lists, also after the splitter moved right; the main window shows the program's icon.
TEST_F(MainDialogTest, TheWindowKeepsASizeAtWhichEveryControlIsWhole)
{
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    std::string small, smallAfterDrag;
    int symbolListWidth = 0;
    HICON icon = nullptr;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // The small icon is read now and checked after the run.
        icon = reinterpret_cast<HICON>(SendMessageA(d.Window(), WM_GETICON, ICON_SMALL, 0));
        // The window is asked for 150 by 120 pixels; its minimum size must keep every control
        // whole.
        SetWindowPos(d.Window(), nullptr, 0, 0, 150, 120, SWP_NOMOVE | SWP_NOZORDER);
        d.Pump();
        // ControlsNotWhole returns an empty string when no control is cut or lies on a list.
        small = winlib::ControlsNotWhole(d.Window());

        RECT dirs;
        GetWindowRect(d.Item(IDC_MAIN_DIRLIST), &dirs);
        MapWindowPoints(nullptr, d.Window(), reinterpret_cast<POINT*>(&dirs), 2);
        const int y = dirs.top + 50;
        SendMessageA(d.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(dirs.right + 2, y));
        RECT client;
        GetClientRect(d.Window(), &client);
        // The drag moves right in steps of 10 pixels up to the client's right edge, which pushes
        // the splitter as far as its limit allows.
        for (int x = dirs.right + 2; x < client.right; x += 10)
            SendMessageA(d.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(d.Window(), WM_LBUTTONUP, 0, MAKELPARAM(client.right, y));
        // Shrunk again with the splitter at the right, the minimum must take the wider directory
        // list into account.
        SetWindowPos(d.Window(), nullptr, 0, 0, 150, 120, SWP_NOMOVE | SWP_NOZORDER);
        d.Pump();
        smallAfterDrag = winlib::ControlsNotWhole(d.Window());
        RECT symbols;
        GetClientRect(d.Item(IDC_MAIN_SYMBOLLIST), &symbols);
        // GetClientRect starts at 0, so right is the width of the symbol list's client area.
        symbolListWidth = symbols.right;
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ("", small);
    EXPECT_EQ("", smallAfterDrag);
    EXPECT_GT(symbolListWidth, 190);   // 201 pixels and more, less its border
    EXPECT_NE(nullptr, icon);
}

// ---- the directory list's columns ------------------------------------------------------------

// At the window's first size every column title of the directory list is whole, with the room
// the sort arrow takes, and the columns fit the list without a horizontal scroll.
TEST_F(MainDialogTest, TheDirectoryColumnsShowTheirWholeTitlesWithinTheListAtTheFirstSize)
{
    NVXZenbaroutInfo linked = MakeAsciiDirectory("linked", {1001, 1002});
    // A long catalog name gives the linked directory's row a long text.
    strcpy(linked.catalogName, "Equities/Europe/Blue chips Germany");
    // One plain directory and one linked, so both kinds of row are in the list.
    WriteConfig("1000", "DEMO", {MakeAsciiDirectory("plain", {1003}), linked}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    std::vector<std::string> cut;
    int columnsWidth = 0, listWidth = 0;
    bool scrolls = true;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        HWND list = d.Item(IDC_MAIN_DIRLIST);
        // Holds the titles that do not fit their columns, empty when every one is whole.
        cut = listcolumns::CutTitles(list);
        columnsWidth = listcolumns::ColumnsWidth(list);
        listWidth = listcolumns::ClientWidth(list);
        scrolls = listcolumns::ScrollsSideways(list);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    // Prints the first title cut, if any.
    EXPECT_TRUE(cut.empty()) << "first cut title: " << (cut.empty() ? "" : cut[0]);
    // The columns together fit within the client width of the list.
    EXPECT_LE(columnsWidth, listWidth);
    EXPECT_FALSE(scrolls);
}

// ---- a list update with nothing to update ----------------------------------------------------

// A list none of whose directories is checked in the directory list (it holds none, or only
// folders that are not there) opens no empty update: one message says why nothing runs, and
// nothing logs on.
TEST_F(MainDialogTest, AListUpdateWithNoCheckedDirectorySaysWhyNothingRuns)
{
    NVXZenbaroutInfo a = MakeAsciiDirectory("a", {31});
    CNVXDirListInfo empty, elsewhere;
    strcpy(empty.name, "Empty");
    strcpy(elsewhere.name, "Elsewhere");
    // Elsewhere names a folder that is not among the configured directories, so no row of the
    // directory list can be checked for it.
    elsewhere.paths = {MakeFolder("not-a-directory")};
    struct Case
    {
        const char* name;
        int activeList;
    };
    // Active list 1 is Empty and 2 is Elsewhere.
    for (const Case c : {Case{"Empty", 1}, Case{"Elsewhere", 2}})
    {
        SCOPED_TRACE(c.name);
        // The box records are cleared for each case, so the texts compared below come from this
        // run alone.
        m_boxes.shown.clear();
        WriteConfig("1000", "DEMO", {a}, {empty, elsewhere}, c.activeList);
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        std::string listShown;
        bool updateOpened = false;
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            listShown = d.Text(IDC_MAIN_LIST_COMBO);
            // If any update dialog opened it would be cancelled at once; the test requires that
            // none opens.
            OnNextDialog(&dialog, [&](DialogDriver& download) { download.End(IDCANCEL); });
            // The keyboard's way: Space on the focused button.
            d.Focus(IDC_MAIN_UPDATE_LIST);
            // Space on the focused button clicks it, as the keyboard does.
            d.PressKey(VK_SPACE);
            updateOpened = NextDialogRan();
            d.End(IDABORT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        // The selector shows the list chosen for the case, so the message is about that list.
        EXPECT_EQ(c.name, listShown);
        EXPECT_FALSE(updateOpened);
        // Exactly one message box, naming the list, is shown.
        EXPECT_EQ("[The list " + std::string(c.name) +
                      " has no checked directory in the directory list: there is nothing to update.]",
                  m_boxes.Texts());
        // The counter is never reset between cases, so 0 means neither case logged on.
        std::lock_guard<std::mutex> lock(m_login->mutex);
        EXPECT_EQ(0, m_login->requests);
    }
}
