// The main dialog's directory commands in a real window against the fake data server, with the
// folders and the configuration checked on disk: a new directory, a catalog-linked one over a
// folder that held another directory, and the edit of an existing one, also when its master
// cannot be written.
#include "main_dialog/MainDialogFixture.h"

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/ui/DirChooseDlg.h"
#include "NVXZenbar/config/FolderPath.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "NVXZenbar/resource.h"
#include "support/ExportDirectoryFixture.h"
#include "support/HeldFiles.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

using winlib::DialogDriver;
using winlib::ModalRun;
using winlib::RunModalScript;

namespace {

const double kStart = 44927.0;   // 1 January 2023

// Returns an upper-case copy of the text, used to spell the new folder in another case. Each char
// is cast to unsigned char before toupper, because a negative char value would be outside the
// range toupper accepts.
std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return (char)std::toupper((unsigned char)c); });
    return text;
}

// Turns a date as the chooser's field shows it into the OLE date the table and configuration
// store. ParseDate gives a day number and StartDayNumberToOle converts it. A text that does not
// parse is reported as a test failure naming the text, and the conversion still runs with day 0.
double OleDateOf(const char* text)
{
    int day = 0;
    EXPECT_TRUE(ParseDate(text, &day)) << text;
    return StartDayNumberToOle(day);
}

// The start date the directory's own master holds.
double MasterStartDate(const NVXZenbaroutInfo& record)
{
    // Reads the start date back from the master on disk rather than from the table. Init runs with
    // a fixed format, and Open then gets the record's own path, format and interval.
    CExportDirectory directory;
    directory.Init(FORMAT_ASCII_COMMA);
    EXPECT_TRUE(directory.Open(record.path, record.format, record.interval));
    // m_modified is cleared right after opening, so this read leaves the directory marked as
    // unchanged.
    directory.m_modified = 0;
    return directory.m_startDate;
}

// Double-clicks the centre of the row's label rectangle. For example, left 10, right 110, top 20
// and bottom 36 give the point (60, 28). SendMessageA returns only after the handler has run, so
// any editor the double click opens has already closed.
void DoubleClickRow(CListCtrl& list, int row)
{
    RECT rect = {};
    list.GetItemRect(row, &rect, LVIR_LABEL);
    SendMessageA(list.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON,
                 MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
}

}  // namespace

TEST_F(MainDialogTest, NewDirectoryIsCreatedSelectedAndAddedOnlyOnceWhateverItsSpelling)
{
    // The configuration starts with no directories, which is why the update button must be
    // disabled before the first add.
    WriteConfig("1000", "DEMO", {}, {});
    // The Prices folder does not exist yet, so the chooser asks whether to create it. Other is
    // made beforehand, and its trailing backslash is dropped to check that the stored path gets
    // one added.
    const std::string folder = m_folder->Path() + "Prices";
    const std::string other = WithoutTrailingBackslash(MakeFolder("Other"));
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        EXPECT_FALSE(d.Enabled(IDC_MAIN_UPDATE_LIST));
        // The script must be registered before the click, since the chooser is modal and the click
        // returns only once it is closed. NextDialogRan then confirms that the script actually
        // ran.
        OnNextDialog(&dialog, [&](DialogDriver& editor) {
            editor.SetText(IDC_DIRCHOOSE_FOLDER, folder.c_str());
            m_boxes.answers = {IDYES};   // create the missing folder
            editor.Click(IDOK);
        });
        ASSERT_TRUE(d.Click(IDC_MAIN_ADD_DIR));
        ASSERT_TRUE(NextDialogRan());
        ASSERT_EQ(dialog.m_Directories.size(), 1u);
        EXPECT_EQ(dialog.m_nSelectedDir, 0) << "the new directory is the shown one";
        EXPECT_TRUE(dialog.m_DirList.GetItemState(0, LVIS_SELECTED));
        EXPECT_TRUE(d.Enabled(IDC_MAIN_UPDATE_LIST));

        // Another directory becomes the shown one.
        OnNextDialog(&dialog, [&](DialogDriver& editor) {
            editor.SetText(IDC_DIRCHOOSE_FOLDER, other.c_str());
            editor.Click(IDOK);
        });
        ASSERT_TRUE(d.Click(IDC_MAIN_ADD_DIR));
        ASSERT_TRUE(NextDialogRan());
        ASSERT_EQ(dialog.m_Directories.size(), 2u);
        ASSERT_EQ(dialog.m_nSelectedDir, 1);

        // The first folder again, spelt in other ways: nothing is added, the user is told and
        // sees that directory.
        const std::string slashed = [&] {
            std::string text = folder;
            std::replace(text.begin(), text.end(), '\\', '/');
            return text;
        }();
        // The five texts are the folder in upper case with a trailing backslash, with a trailing
        // "\.", with a trailing ".", with forward slashes, and reached through Other and "..".
        // Each must be recognised as the first folder.
        for (const std::string& text : {Upper(folder) + "\\", folder + "\\.", folder + ".", slashed,
                                        m_folder->Path() + "Other\\..\\Prices"})
        {
            // Other is selected before each try, so the expected switch to row 0 shows that the
            // duplicate, and no other row, became the shown directory.
            m_boxes.shown.clear();
            SelectOnly(dialog, RowOfPath(dialog, (other + "\\").c_str()));
            ASSERT_EQ(dialog.m_nSelectedDir, 1);
            OnNextDialog(&dialog, [&](DialogDriver& editor) {
                editor.SetText(IDC_DIRCHOOSE_FOLDER, text.c_str());
                editor.Click(IDOK);
            });
            ASSERT_TRUE(d.Click(IDC_MAIN_ADD_DIR));
            ASSERT_TRUE(NextDialogRan());
            EXPECT_EQ(dialog.m_Directories.size(), 2u) << text;
            // The message names the folder in its stored form, with a trailing backslash, whatever
            // spelling was typed.
            EXPECT_EQ(m_boxes.Texts(), "[The directory " + folder + "\\ is already in the table of directories; it "
                                       "is selected.]") << text;
            EXPECT_EQ(dialog.m_nSelectedDir, 0) << text;
            const int row = RowOfPath(dialog, (folder + "\\").c_str());
            EXPECT_TRUE(dialog.m_DirList.GetItemState(row, LVIS_SELECTED)) << text;
            // A count of exactly one also proves that the row of Other was deselected.
            EXPECT_EQ(dialog.m_DirList.GetSelectedCount(), 1u) << text;
        }
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;

    // Ending with IDABORT still leaves both directories in the configuration on disk. Only the
    // first record's path, format, catalog id and symbols are checked here.
    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    ReadConfig(dirs, lists);
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_STREQ(dirs[0].path, (folder + "\\").c_str());
    EXPECT_EQ(dirs[0].format, FORMAT_ASCII_COMMA);
    EXPECT_EQ(dirs[0].catalogId, 0);
    FreeDirLists(lists);
    // A new ASCII directory writes its master into the created folder even though it has no
    // symbols yet.
    EXPECT_TRUE(PathExists(folder + "\\" ASCII_MASTER_NAME));
    EXPECT_TRUE(ReadSymbols(dirs[0]).empty());
}

TEST_F(MainDialogTest, CatalogLinkedOverAFolderWithOldDataFilesGivesNoOldBarsToNewSymbols)
{
    // The folder held a MetaStock directory whose symbols had files f1.DAT and f2.DAT.
    const std::string folder = MakeFolder("old");
    // The old directory's two symbols occupy data file numbers 1 and 2, and the snapshot of the
    // folder's files lets the test compare them after the add.
    MakeDirectoryWithHistory(folder, FORMAT_METASTOCK,
                             {{"OLD1", "Old one", 0, MakeBars(738000, 10, 10.0f)},
                              {"OLD2", "Old two", 0, MakeBars(738000, 12, 20.0f)}});
    const auto oldFiles = FolderFiles(folder);
    ASSERT_TRUE(oldFiles.count("F1.DAT") && oldFiles.count("F2.DAT"));
    {
        // The fake server reads its catalogs from another thread, so they are set under its mutex.
        std::lock_guard<std::mutex> lock(m_history->mutex);
        // LONGSYMBOL has 10 characters, more than the 8 the directory takes. Of the three catalog
        // symbols, only NEW1 and NEW2 should be kept.
        m_history->catalogs[77] = {{30001, "NEW1", "New one"}, {30002, "NEW2", "New two"},
                                   {30003, "LONGSYMBOL", "Longsymbol"}};
    }
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        OnNextDialog(&dialog, [&](DialogDriver& editor) {
            // The running chooser is reached through CurrentModal so the catalog id can be set
            // directly, the way a choice in the catalog tree would set it.
            CDirChooseDlg& chooser = *static_cast<CDirChooseDlg*>(CDialog::CurrentModal());
            editor.SetText(IDC_DIRCHOOSE_FOLDER, folder.c_str());
            // As the catalog tree's choice leaves the field.
            chooser.m_CatalogEdit.m_nCatalogId = 77;
            chooser.m_CatalogEdit.SetWindowText("Demo catalog");
            m_boxes.answers = {IDYES};   // the catalog replaces the folder's symbols
            editor.Click(IDOK);
        });
        ASSERT_TRUE(d.Click(IDC_MAIN_ADD_DIR));
        ASSERT_TRUE(NextDialogRan());
        ASSERT_EQ(dialog.m_Directories.size(), 1u);
        // Two rows are expected here, not three, because LONGSYMBOL is rejected.
        EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), 2);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    {
        std::lock_guard<std::mutex> lock(m_history->mutex);
        EXPECT_EQ(m_history->catalogRequests, std::vector<int32_t>{77});
    }
    // At least the replace question and the rejection report are shown, and the report comes last.
    ASSERT_GE(m_boxes.shown.size(), 2u) << m_boxes.Texts();
    EXPECT_NE(m_boxes.shown.back().text.find("LONGSYMBOL: its symbol has more than 8 characters"), std::string::npos)
        << m_boxes.Texts();

    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    ReadConfig(dirs, lists);
    FreeDirLists(lists);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].catalogId, 77);
    EXPECT_STREQ(dirs[0].catalogName, "Demo catalog");
    // The record keeps the MetaStock format of the directory already in the folder, although the
    // chooser's format was never touched.
    EXPECT_EQ(dirs[0].format, FORMAT_METASTOCK);
    EXPECT_EQ(ReadSymbols(dirs[0]), (std::vector<std::string>{"NEW1", "NEW2"}));
    for (const char* symbol : {"NEW1", "NEW2"})
    {
        SCOPED_TRACE(symbol);
        ExportSymbolInfo entry;
        ASSERT_TRUE(ReadEntry(dirs[0], symbol, entry));
        // New entries must get file numbers above the old 1 and 2. Otherwise they would reuse
        // F1.DAT or F2.DAT and show the old bars, which the empty bar check guards against.
        EXPECT_GT(entry.fileNumber, 2) << "the numbers of the old data files stay theirs";
        std::vector<PERIODE> bars;
        ReadBars(dirs[0], symbol, bars);
        EXPECT_TRUE(bars.empty()) << BarsText(bars);
    }
    // The old data files are untouched.
    auto files = FolderFiles(folder);
    EXPECT_EQ(files["F1.DAT"], oldFiles.at("F1.DAT"));
    EXPECT_EQ(files["F2.DAT"], oldFiles.at("F2.DAT"));
}

TEST_F(MainDialogTest, EditChangesTheEditedRecordAndTheShownDirectoryOnlyWhenItIsTheOneEdited)
{
    // Both directories start at kStart with their default interval. a is selected first, so it
    // becomes the shown directory.
    NVXZenbaroutInfo a = MakeExportDirectory(MakeFolder("a"), FORMAT_ASCII_COMMA, kStart, {{"ALPHA", "Alpha", 10001}});
    NVXZenbaroutInfo b = MakeExportDirectory(MakeFolder("b"), FORMAT_ASCII_COMMA, kStart, {{"BETA", "Beta", 10002}});
    WriteConfig("1000", "DEMO", {a, b}, {});
    const std::string aMaster = ReadFileBytes(std::string(a.path) + ASCII_MASTER_NAME);
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        SelectOnly(dialog, RowOfPath(dialog, a.path));

        // A double click on b, which is not the shown directory.
        bool folderLocked = false;
        OnNextDialog(&dialog, [&](DialogDriver& editor) {
            // An edit cannot move a directory or change its format, so both of those fields must
            // be disabled in the editor.
            folderLocked = !editor.Enabled(IDC_DIRCHOOSE_FOLDER) && !editor.Enabled(IDC_DIRCHOOSE_FORMAT);
            EXPECT_STREQ(editor.Text(IDC_DIRCHOOSE_FOLDER).c_str(), b.path);
            editor.SetText(IDC_DIRCHOOSE_START_DATE, "01.03.2024");
            editor.SetText(IDC_DIRCHOOSE_INTERVAL, "30");
            editor.Click(IDOK);
        });
        DoubleClickRow(dialog.m_DirList, RowOfPath(dialog, b.path));
        ASSERT_TRUE(NextDialogRan()) << "no editor opened";
        EXPECT_TRUE(folderLocked);
        EXPECT_EQ(dialog.m_Directories[1].startDate, OleDateOf("01.03.2024"));
        EXPECT_EQ(dialog.m_Directories[1].interval, 30);
        // Editing b changes only its table record. The shown directory keeps a's date and interval
        // 10, and a's master bytes stay the same.
        EXPECT_EQ(dialog.m_ShownDir.m_startDate, kStart) << "the shown directory is another one";
        EXPECT_EQ(dialog.m_ShownDir.m_interval, 10);
        EXPECT_EQ(ReadFileBytes(std::string(a.path) + ASCII_MASTER_NAME), aMaster);

        // The button edits the selected directory, which is the shown one.
        OnNextDialog(&dialog, [&](DialogDriver& editor) {
            editor.SetText(IDC_DIRCHOOSE_START_DATE, "02.01.2024");
            editor.Click(IDOK);
        });
        // The edit button acts on the selected row, which is a. That edit therefore reaches
        // m_ShownDir.
        ASSERT_TRUE(d.Click(IDC_MAIN_EDIT_DIR));
        ASSERT_TRUE(NextDialogRan());
        EXPECT_EQ(dialog.m_ShownDir.m_startDate, OleDateOf("02.01.2024"));
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts();

    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    ReadConfig(dirs, lists);
    FreeDirLists(lists);
    ASSERT_EQ(dirs.size(), 2u);
    // Both edits reach the configuration. Only a, which was shown when edited, also gets its
    // master rewritten, while b's master keeps kStart.
    EXPECT_EQ(dirs[0].startDate, OleDateOf("02.01.2024"));
    EXPECT_EQ(dirs[1].startDate, OleDateOf("01.03.2024"));
    EXPECT_EQ(dirs[1].interval, 30);
    EXPECT_STREQ(dirs[1].path, b.path) << "an edit keeps the folder";
    EXPECT_EQ(MasterStartDate(dirs[0]), OleDateOf("02.01.2024"));
    EXPECT_EQ(MasterStartDate(dirs[1]), kStart);
}

// A start date the shown directory's master cannot take (the file held so that nothing may
// replace it) is not kept: the message says so and names the master, and the table, the
// configuration, the editor opened again and the master all keep the date on disk. Once the
// master can be written, the same edit is kept everywhere.
TEST_F(MainDialogTest, AStartDateTheMasterCannotTakeIsNotKeptAnywhere)
{
    NVXZenbaroutInfo a = MakeExportDirectory(MakeFolder("a"), FORMAT_ASCII_COMMA, kStart, {{"ALPHA", "Alpha", 10001}});
    WriteConfig("1000", "DEMO", {a}, {});
    const std::string master = std::string(a.path) + ASCII_MASTER_NAME;
    const std::string masterBytes = ReadFileBytes(master);
    // Returns -1.0 unless the configuration holds exactly one record, a value no stored OLE date
    // in this test can equal.
    auto storedStartDate = [this] {
        std::vector<NVXZenbaroutInfo> dirs;
        std::vector<CNVXDirListInfo*> lists;
        ReadConfig(dirs, lists);
        FreeDirLists(lists);
        return dirs.size() == 1 ? dirs[0].startDate : -1.0;
    };
    // Opens the editor through the edit button and returns the date the field showed on opening.
    // With a date it enters that date and confirms, and with nullptr it only reads the field and
    // cancels.
    auto editStartDate = [this](DialogDriver& d, CNVXZenbarDlg& dialog, const char* date) {
        std::string shown;
        OnNextDialog(&dialog, [&](DialogDriver& editor) {
            shown = editor.Text(IDC_DIRCHOOSE_START_DATE);
            if (date)
                editor.SetText(IDC_DIRCHOOSE_START_DATE, date);
            editor.Click(date ? IDOK : IDCANCEL);
        });
        EXPECT_TRUE(d.Click(IDC_MAIN_EDIT_DIR));
        EXPECT_TRUE(NextDialogRan()) << "no editor opened";
        return shown;
    };
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    std::string reopened, afterSave;
    double tableDate = 0, shownDate = 0, storedDate = 0;
    int shownModified = -1;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        SelectOnly(dialog, RowOfPath(dialog, a.path));
        {
            // The hold lasts only for this block, so the master can be written again by the time
            // the second edit runs.
            HeldFiles held({master});
            ASSERT_TRUE(held.AllHeld());
            // The field first shows the date on disk. The values read right afterwards must all
            // still be kStart, with nothing marked as modified.
            EXPECT_EQ("01.01.2023", editStartDate(d, dialog, "01.03.2024"));
            tableDate = dialog.m_Directories[0].startDate;
            shownDate = dialog.m_ShownDir.m_startDate;
            shownModified = dialog.m_ShownDir.m_modified;
            storedDate = storedStartDate();
            reopened = editStartDate(d, dialog, nullptr);
        }
        // Releasing the hold must leave the master byte for byte as it was, so the failed save
        // wrote nothing into it.
        EXPECT_EQ(ReadFileBytes(master), masterBytes);
        editStartDate(d, dialog, "01.03.2024");
        afterSave = editStartDate(d, dialog, nullptr);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    // Only the held save shows a message. The second edit, with the master writable, runs
    // silently.
    ASSERT_EQ(1u, m_boxes.shown.size()) << m_boxes.Texts();
    const winlib::MessageBoxRequest& box = m_boxes.shown[0];
    EXPECT_EQ(0u, box.text.find(std::string("The changes to ") + a.path + " were not kept: ")) << box.text;
    EXPECT_NE(std::string::npos, box.text.find(master)) << box.text;
    // Only the icon bits of the box type are compared, so the buttons shown do not matter.
    EXPECT_EQ((UINT)MB_ICONEXCLAMATION, box.type & MB_ICONMASK);
    EXPECT_EQ(kStart, tableDate);
    EXPECT_EQ(kStart, shownDate);
    EXPECT_EQ(0, shownModified) << "nothing waits to be saved behind the user's back";
    EXPECT_EQ(kStart, storedDate);
    EXPECT_EQ("01.01.2023", reopened);

    EXPECT_EQ("01.03.2024", afterSave);
    // After the hold is released, the same date reaches the reopened editor, the configuration and
    // the master itself.
    EXPECT_EQ(OleDateOf("01.03.2024"), storedStartDate());
    EXPECT_EQ(OleDateOf("01.03.2024"), MasterStartDate(a));
}
