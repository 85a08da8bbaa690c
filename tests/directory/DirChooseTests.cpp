// The directory editor driven as a user would: a new directory in a new folder, an existing
// folder typed with or without its closing backslash or as a drive root, another format
// refused in a used folder, texts that name a file or do not fit, and the values an edit
// hands back.
#include "directory/DirectoryTestSupport.h"

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/ui/DirChooseDlg.h"
#include "NVXZenbar/ui/DirectoryFolder.h"
#include "NVXZenbar/ui/NVXCatalogTreeDlg.h"
#include "winlib/Format.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace {

const int kJan2 = 738888;   // day number of 2 January 2023

// Reports whether the editor still shows after a click. d.Pump() runs first so that the click's
// handling has gone through before visibility is read. The tests use a true result to tell a
// refusal or a No answer, which keep the editor open, from an accepted entry that ended it.
bool IsOpen(winlib::DialogDriver& d)
{
    d.Pump();
    return IsWindowVisible(d.Window()) != FALSE;
}

// Selects a format by its exact display name from GetFormatName. Searching from index -1 covers
// the whole list. A name missing from the combo gives CB_ERR (-1) and fails the test. CB_SETCURSEL
// sends no CBN_SELCHANGE to the dialog, so the editor only sees the choice when it reads the combo
// itself, for example on OK.
void ChooseFormat(winlib::DialogDriver& d, int format)
{
    HWND combo = d.Item(IDC_DIRCHOOSE_FORMAT);
    const LRESULT item = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)GetFormatName(format));
    ASSERT_GE(item, 0) << GetFormatName(format);
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)item, 0);
}

// The combo's text is the display name of the selected format, such as "MetaStock". That is what
// the editor shows for a typed folder or a record.
std::string ChosenFormat(winlib::DialogDriver& d)
{
    return d.Text(IDC_DIRCHOOSE_FORMAT);
}

// Whether the button at the end of a field (its child 2000) takes clicks.
bool BrowseButtonEnabled(winlib::DialogDriver& d, int field)
{
    // The button is a child window of the field, not of the dialog, so it is looked up under the
    // field's handle. A field without that child gives false rather than failing.
    HWND button = GetDlgItem(d.Item(field), CDirEdit::IDC_DIREDIT_BROWSE);
    return button && IsWindowEnabled(button);
}

// Every editor in these tests gets &m_table as its table of known directories. A test that fills
// m_table makes those folders count as already taken.
class DirChooseTest : public DirectoryTest
{
protected:
    // Runs the editor modally while the script drives it. The returned run carries the code the
    // editor ended with (IDOK or IDCANCEL) and any error the script raised.
    winlib::ModalRun Run(CDirChooseDlg& dialog, const std::function<void(winlib::DialogDriver&)>& script)
    {
        return winlib::RunModalScript(dialog, script);
    }

    std::vector<NVXZenbaroutInfo> m_table;
};

TEST_F(DirChooseTest, ANewDirectoryInAMissingFolderIsCreatedWhenTheUserSaysYes)
{
    // Two levels below the test folder, neither of which exists, so OK must ask before creating
    // both.
    const std::string text = m_folder->Path() + "new\\deeper";
    CDirChooseDlg dialog(nullptr, &m_table);
    bool openAfterNo = false, createdAfterNo = true;
    // The first "Create it?" gets No, which must leave the editor open with nothing made. The
    // second gets Yes.
    m_boxes.answers = {IDNO, IDYES};
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        EXPECT_EQ("Ascii: Comma Delimited", ChosenFormat(d));   // the first name in sorted order
        EXPECT_TRUE(BrowseButtonEnabled(d, IDC_DIRCHOOSE_FOLDER));
        d.SetText(IDC_DIRCHOOSE_FOLDER, text.c_str());
        EXPECT_EQ("", d.Text(IDC_DIRCHOOSE_STATUS));
        ChooseFormat(d, FORMAT_METASTOCK);
        d.Click(IDOK);
        // Read between the two OK clicks: after No, the editor is still open and the folder is
        // still missing.
        openAfterNo = IsOpen(d);
        createdAfterNo = PathExists(text);
        d.Click(IDOK);
    });
    EXPECT_TRUE(openAfterNo);
    EXPECT_FALSE(createdAfterNo);
    EXPECT_EQ(IDOK, run.result);
    // The same question is shown once for each OK.
    EXPECT_EQ(std::vector<std::string>(2, "The directory " + text + " does not exist. Create it?"), m_boxes.Texts());
    EXPECT_EQ((UINT)(MB_YESNO | MB_ICONQUESTION), m_boxes.shown[0].type);
    EXPECT_EQ(GetFolderPathKind(text), FOLDER_PATH_DIRECTORY);
    // The accepted folder gains its closing backslash, in m_szFolder and in the record made from
    // it.
    EXPECT_EQ(text + "\\", dialog.m_szFolder);
    EXPECT_EQ(FORMAT_METASTOCK, dialog.m_nFormat);
    // An untouched start date field gives the default computed from today, as tested in
    // DirectoryFolder below.
    EXPECT_EQ(DefaultStartDayNumber(DayNumberToday()), dialog.m_nStartDate);
    EXPECT_EQ(0, dialog.m_nCatalogId);
    // Without an interval typed, a new directory gets 10.
    EXPECT_EQ(10, dialog.m_nInterval);
    const NVXZenbaroutInfo record = dialog.MakeRecord();
    EXPECT_EQ(text + "\\", record.path);
    // The record stores the start as the editor's day number less OLE_DATE_DAY_OFFSET.
    EXPECT_EQ(dialog.m_nStartDate - OLE_DATE_DAY_OFFSET, (int)record.startDate);
}

struct ExistingCase
{
    // Used as the gtest case name and by PrintTo.
    const char* name;
    // Typed after the test folder's path; "<root>" types C:\ itself. Slashes in `suffix` are
    // typed as they stand; with `slashes` the test folder's own separators are slashes too.
    const char* suffix;
    const char* expected;   // the folder handed back, after the test folder's path
    bool upper;             // the whole text typed in capitals
    bool slashes;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ExistingCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each char goes through unsigned char, because std::toupper is undefined for negative values
// other than EOF.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = (char)std::toupper((unsigned char)c);
    return text;
}

// Every backslash becomes a slash; used for the AllSlashes case and for the table record spelt
// with slashes.
std::string Slashed(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

class DirChooseExisting : public DirChooseTest, public ::testing::WithParamInterface<ExistingCase> {};

// One folder however it is spelt: the record gets its full form with the spelling on disk.
TEST_P(DirChooseExisting, AnExistingFolderIsTakenInItsFullFormWithoutAQuestion)
{
    // The folder that every non-root case names must exist, so the editor takes it without asking
    // to create it.
    Folder("here");
    const ExistingCase& c = GetParam();
    const bool root = std::strcmp(c.suffix, "<root>") == 0;
    std::string text = root ? std::string("C:\\") : m_folder->Path() + c.suffix;
    if (c.upper)
        text = Upper(text);
    if (c.slashes)
        text = Slashed(text);
    // The expected text keeps the test folder's own spelling. In the OtherLetterCase case the
    // typed capitals must come back in the spelling on disk.
    const std::string expected = root ? std::string("C:\\") : m_folder->Path() + c.expected;
    CDirChooseDlg dialog(nullptr, &m_table);
    std::string status;
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        d.SetText(IDC_DIRCHOOSE_FOLDER, text.c_str());
        d.Click(IDOK);
    });
    EXPECT_EQ(IDOK, run.result);
    // gtest streams the message only when the check fails, so Texts()[0] is read only when at
    // least one box was shown.
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts()[0];
    EXPECT_EQ(expected, dialog.m_szFolder) << text;
    EXPECT_EQ(FORMAT_ASCII_COMMA, dialog.m_nFormat);
    // -1 means the folder is not in m_table, which this fixture leaves empty.
    EXPECT_EQ(-1, dialog.m_nExistingDirectory);
}

// Every spelling must end as the same "here\" folder. DotDotInside goes through x, which does not
// exist, and still gives "here\". TrailingDot "here." and a doubled backslash give it too.
// DriveRoot expects "C:\" as typed.
INSTANTIATE_TEST_SUITE_P(Texts, DirChooseExisting, ::testing::Values(
    ExistingCase{"WithoutBackslash", "here", "here\\", false, false},
    ExistingCase{"WithBackslash", "here\\", "here\\", false, false},
    ExistingCase{"WithTwoBackslashes", "here\\\\", "here\\", false, false},
    ExistingCase{"WithSlash", "here/", "here\\", false, false},
    ExistingCase{"AllSlashes", "here", "here\\", false, true},
    ExistingCase{"DotInside", "here\\.\\", "here\\", false, false},
    ExistingCase{"DotDotInside", "x\\..\\here", "here\\", false, false},
    ExistingCase{"TrailingDot", "here.", "here\\", false, false},
    ExistingCase{"OtherLetterCase", "here", "here\\", true, false},
    ExistingCase{"DriveRoot", "<root>", "", false, false}),
    [](const ::testing::TestParamInfo<ExistingCase>& info) { return std::string(info.param.name); });

// The names of everything in the folder (ending with a backslash), folders too.
std::set<std::string> EntryNames(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    // "*" is appended directly, so the folder must end with a backslash. The listing includes "."
    // and "..", which is harmless because only before and after sets are compared.
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    // A folder that cannot be listed gives an empty set.
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.insert(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// A drive letter that names no drive of this machine.
char MissingDrive()
{
    // Bit n of the mask is set when drive letter 'A' + n exists. For example, Q is bit 16.
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter)
        if (!(drives & (1u << (letter - 'A'))))
            return letter;
    // 0 when every letter from Q to Y is in use; the test asserts against it.
    return 0;
}

struct RefusedCase
{
    const char* name;
    // "<T>" stands for the test folder's path, "<Q>" for a drive letter that is not there.
    const char* text;
    // Always a message text; at most one "%s" in it gets the typed text.
    const char* message;   // with the same stand-ins; "%s" is the typed text
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

const char* const kNotFull = "The directory %s is not a full path. Enter it with its drive, such as C:\\Prices, or "
                             "with its network share, such as \\\\server\\share\\Prices.";
const char* const kForbidden = "The directory %s contains the character '%c', which no folder name may hold.";

class DirChooseRefused : public DirChooseTest, public ::testing::WithParamInterface<RefusedCase>
{
protected:
    // Replaces every "<T>" with the test folder's path and every "<Q>" with the single drive
    // letter. For example, "<Q>:\Data" with drive 'Q' becomes "Q:\Data".
    std::string Expand(std::string text, char drive)
    {
        for (size_t at; (at = text.find("<T>")) != std::string::npos;)
            text.replace(at, 3, m_folder->Path());
        for (size_t at; (at = text.find("<Q>")) != std::string::npos;)
            text.replace(at, 3, 1, drive);
        return text;
    }
};

// Texts that cannot name a directory's folder are refused with the reason before anything is
// asked or created, and the editor stays open with the text.
TEST_P(DirChooseRefused, ATextThatNamesNoUsableFolderIsRefusedWithItsReason)
{
    const char drive = MissingDrive();
    ASSERT_NE(0, drive);
    const std::string text = Expand(GetParam().text, drive);
    std::string message = Expand(GetParam().message, drive);
    const size_t at = message.find("%s");
    // Messages without "%s", such as "Please enter the directory.", are used as they stand.
    if (at != std::string::npos)
        message.replace(at, 2, text);
    // Relative texts like "Prices" or "..\Prices" would resolve against the process's current
    // folder. That folder's entries are listed before and after to show nothing was made there.
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    const std::string current = WithClosingBackslash(buffer);
    const auto before = EntryNames(current);
    const auto inTestFolder = EntryNames(m_folder->Path());
    // Should the editor ask instead of refusing, the Yes answers would let it create the folder.
    // The box count and the entry comparisons would then fail.
    m_boxes.answers = {IDYES, IDYES};   // what a question would get: the folder would be made
    CDirChooseDlg dialog(nullptr, &m_table);
    bool open = false;
    std::string shown;
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        d.SetText(IDC_DIRCHOOSE_FOLDER, text.c_str());
        d.Click(IDOK);
        open = IsOpen(d);
        shown = d.Text(IDC_DIRCHOOSE_FOLDER);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_TRUE(open);
    // The typed text stays in the field after the refusal.
    EXPECT_EQ(text, shown);
    // Exactly one box: the refusal itself. The message guards against an empty list because this
    // check also fails when nothing was shown.
    ASSERT_EQ(1u, m_boxes.shown.size()) << (m_boxes.shown.empty() ? "" : m_boxes.Texts()[0]);
    EXPECT_EQ(message, m_boxes.Texts()[0]);
    EXPECT_EQ((UINT)(MB_OK | MB_ICONEXCLAMATION), m_boxes.shown[0].type);
    EXPECT_EQ(before, EntryNames(current)) << "nothing made in the current folder";
    EXPECT_EQ(inTestFolder, EntryNames(m_folder->Path()));
}

// Relative forms, including "C:Prices" (relative to the drive's current folder) and "\Prices"
// (from the current drive's root), get kNotFull. A server with no share does too. Blank text gets
// the request to enter one. Forbidden characters name the character, and a missing drive or share
// names what is missing.
INSTANTIATE_TEST_SUITE_P(Texts, DirChooseRefused, ::testing::Values(
    RefusedCase{"Relative", "Prices", kNotFull},
    RefusedCase{"RelativeWithSubfolder", "Prices\\Daily", kNotFull},
    RefusedCase{"DotDot", "..\\Prices", kNotFull},
    RefusedCase{"RelativeToTheDrivesFolder", "C:Prices", kNotFull},
    RefusedCase{"FromTheCurrentDrivesRoot", "\\Prices", kNotFull},
    RefusedCase{"ServerWithoutShare", "\\\\server", kNotFull},
    RefusedCase{"Spaces", "   ", "Please enter the directory."},
    RefusedCase{"Empty", "", "Please enter the directory."},
    RefusedCase{"Less", "<T>a<b", "The directory %s contains the character '<', which no folder name may hold."},
    RefusedCase{"Greater", "<T>a>b", "The directory %s contains the character '>', which no folder name may hold."},
    RefusedCase{"Bar", "<T>a|b", "The directory %s contains the character '|', which no folder name may hold."},
    RefusedCase{"Quote", "<T>a\"b", "The directory %s contains the character '\"', which no folder name may hold."},
    RefusedCase{"Star", "<T>a*", "The directory %s contains the character '*', which no folder name may hold."},
    RefusedCase{"ColonInside", "<T>a:b", "The directory %s contains the character ':', which no folder name may hold."},
    RefusedCase{"MissingDrive", "<Q>:\\Data", "The directory %s cannot be used: the drive <Q>: does not exist."},
    RefusedCase{"MissingDriveRoot", "<Q>:", "The directory %s cannot be used: the drive <Q>: does not exist."},
    RefusedCase{"MissingShare", "\\\\nosuchserver\\share\\Data",
                "The directory %s cannot be used: the network share \\\\nosuchserver\\share cannot be reached."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A folder the table already holds, in any spelling, is not checked further: the caller shows
// that directory.
TEST_F(DirChooseTest, AFolderOfTheTableIsHandedBackAsThatDirectory)
{
    const NVXZenbaroutInfo other = MakeDirectoryWithHistory(Folder("other"), FORMAT_ASCII_COMMA, {});
    NVXZenbaroutInfo known = MakeDirectoryWithHistory(Folder("known"), FORMAT_METASTOCK, {});
    m_table = {other, known};
    for (const std::string& text : {Upper(m_folder->Path()) + "KNOWN", m_folder->Path() + "other\\..\\known\\."}) {
        CDirChooseDlg dialog(nullptr, &m_table);
        winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
            d.SetText(IDC_DIRCHOOSE_FOLDER, text.c_str());
            // The chosen format differs from the known directory's. No box is expected because a
            // table folder is handed back without that check.
            ChooseFormat(d, FORMAT_ASCII_COMMA);   // another format than its master's: not asked
            d.Click(IDOK);
        });
        EXPECT_EQ(IDOK, run.result) << text;
        // The index of the matching record in m_table; 1 is "known".
        EXPECT_EQ(1, dialog.m_nExistingDirectory) << text;
        EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts()[0];
    }
    // A record written in another spelling before is found too.
    std::strcpy(m_table[1].path, (Slashed(m_folder->Path()) + "other/../KNOWN/").c_str());
    CDirChooseDlg dialog(nullptr, &m_table);
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        d.SetText(IDC_DIRCHOOSE_FOLDER, known.path);
        d.Click(IDOK);
    });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(1, dialog.m_nExistingDirectory);
}

TEST_F(DirChooseTest, AUsedFolderShowsItsContentAndRefusesAnotherFormat)
{
    const NVXZenbaroutInfo three = MakeDirectoryWithHistory(Folder("three"), FORMAT_METASTOCK,
        {{"ALPHA", "Alpha", 0, MakeBars(kJan2, 2, 1.0f)}, {"BETA", "Beta", 0, MakeBars(kJan2, 2, 1.0f)},
         {"GAMMA", "Gamma", 0, MakeBars(kJan2, 2, 1.0f)}});
    const NVXZenbaroutInfo one = MakeDirectoryWithHistory(Folder("one"), FORMAT_ASCII_TAB,
        {{"ALPHA", "Alpha", 10001, MakeBars(kJan2, 2, 1.0f)}});
    // The files before the editor looks at the folder, compared at the end to show that looking
    // wrote nothing.
    const auto files = FolderFiles(three.path);
    CDirChooseDlg dialog(nullptr, &m_table);
    std::vector<std::string> status, format;
    bool openAfterRefusal = false;
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        // Typing a used folder updates the status line and the format combo at once, before any
        // OK.
        d.SetText(IDC_DIRCHOOSE_FOLDER, one.path);
        status.push_back(d.Text(IDC_DIRCHOOSE_STATUS));
        format.push_back(ChosenFormat(d));
        d.SetText(IDC_DIRCHOOSE_FOLDER, three.path);
        status.push_back(d.Text(IDC_DIRCHOOSE_STATUS));
        format.push_back(ChosenFormat(d));
        // A format other than the folder's makes OK refuse with a box and keep the editor open.
        ChooseFormat(d, FORMAT_ASCII_COMMA);
        d.Click(IDOK);
        openAfterRefusal = IsOpen(d);
        // The folder's own format is then accepted.
        ChooseFormat(d, FORMAT_METASTOCK);
        d.Click(IDOK);
    });
    // The count is worded for one symbol or for several.
    EXPECT_EQ((std::vector<std::string>{"Directory contains format 'Ascii: Tab Delimited' with 1 symbol.",
                                        "Directory contains format 'MetaStock' with 3 symbols."}),
              status);
    EXPECT_EQ((std::vector<std::string>{"Ascii: Tab Delimited", "MetaStock"}), format);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ((std::vector<std::string>{"The existing ASCII - Master contains a different Format (MetaStock)!\n"
                                        "Choose a different Directory or Format!"}),
              m_boxes.Texts());
    EXPECT_EQ((UINT)(MB_OK | MB_ICONEXCLAMATION), m_boxes.shown[0].type);
    // The same format is taken; without a catalog nothing is asked.
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(std::string(three.path), dialog.m_szFolder);
    EXPECT_EQ(FORMAT_METASTOCK, dialog.m_nFormat);
    // Reading the master for the status line and the format check left the folder's files as they
    // were.
    EXPECT_EQ(files, FolderFiles(three.path));   // looking wrote nothing
}

TEST_F(DirChooseTest, AFileOrAPathThatDoesNotFitIsRefused)
{
    const std::string file = m_folder->File("plain.txt");
    WriteFileBytes(file, "a file");
    // 259 characters: with the closing backslash 260, one more than the record holds.
    std::string longText = m_folder->Path();
    longText += std::string(259 - longText.size(), 'x');
    const std::string tooLong = longText;
    // 258 characters and the backslash fit.
    const std::string fits = longText.substr(0, 258) + "\\";
    CDirChooseDlg dialog(nullptr, &m_table);
    std::vector<bool> open;
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        // All three texts go through the same editor one after another, each ending in OK. The
        // editor must stay open after each.
        for (const std::string* text : {&file, &tooLong, &fits}) {
            d.SetText(IDC_DIRCHOOSE_FOLDER, text->c_str());
            d.Click(IDOK);
            open.push_back(IsOpen(d));
        }
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ((std::vector<bool>{true, true, true}), open);
    EXPECT_EQ((std::vector<std::string>{
                  file + " is a file, not a directory!",
                  "The directory path is too long: with its closing backslash it must fit in 259 characters.",
                  "The directory " + fits.substr(0, 258) + " does not exist. Create it?"}),   // answered No
              m_boxes.Texts());
    // The over-long folder is refused before anything is created.
    EXPECT_FALSE(PathExists(tooLong));
    // Cancel leaves the editor's folder empty.
    EXPECT_EQ(0, dialog.m_szFolder[0]);
}

TEST_F(DirChooseTest, AnEditChangesOnlyStartDateCatalogAndInterval)
{
    // The final 15 becomes the record's interval, which ApplyEditTo must keep.
    NVXZenbaroutInfo record = MakeDirectoryWithHistory(Folder("linked"), FORMAT_METASTOCK,
        {{"DXI", "Demo Index Germany", 0, MakeBars(kJan2, 2, 1.0f)}}, 15);
    record.catalogId = 3;
    std::strcpy(record.catalogName, "Indices/Leading indices");
    CDirChooseDlg dialog(nullptr, &m_table);
    // Loading an existing record puts the editor into editing. There, folder and format are fixed
    // and only start date, catalog and interval can change.
    dialog.SetFromRecord(record);
    std::string date, catalog, format;
    bool folderEnabled = true, folderBrowseEnabled = true, catalogBrowseEnabled = false, formatEnabled = true,
         intervalShown = true;
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        date = d.Text(IDC_DIRCHOOSE_START_DATE);
        catalog = d.Text(IDC_DIRCHOOSE_CATALOG);
        format = ChosenFormat(d);
        folderEnabled = d.Enabled(IDC_DIRCHOOSE_FOLDER);
        folderBrowseEnabled = BrowseButtonEnabled(d, IDC_DIRCHOOSE_FOLDER);
        catalogBrowseEnabled = BrowseButtonEnabled(d, IDC_DIRCHOOSE_CATALOG);
        formatEnabled = d.Enabled(IDC_DIRCHOOSE_FORMAT);
        // Either the interval field or its label showing counts as shown. For MetaStock, both must
        // be hidden.
        intervalShown = d.Visible(IDC_DIRCHOOSE_INTERVAL) || d.Visible(IDC_DIRCHOOSE_INTERVAL_LABEL);
        // Dates are typed day.month.year.
        d.SetText(IDC_DIRCHOOSE_START_DATE, "15.03.2021");
        d.Click(IDOK);
    });
    EXPECT_EQ("01.01.2023", date);
    EXPECT_EQ("Indices/Leading indices", catalog);
    EXPECT_EQ("MetaStock", format);
    EXPECT_FALSE(folderEnabled);
    EXPECT_FALSE(folderBrowseEnabled) << "the folder's button is greyed with its field";
    EXPECT_TRUE(catalogBrowseEnabled) << "the catalog can still be chosen";
    EXPECT_FALSE(formatEnabled);
    EXPECT_FALSE(intervalShown);
    EXPECT_EQ(IDOK, run.result);
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts()[0];   // the catalog stayed: no question

    NVXZenbaroutInfo edited = record;
    // ApplyEditTo copies only the editable values onto a copy of the record. Path and format must
    // come through unchanged.
    dialog.ApplyEditTo(edited);
    DayMonthYear march15 = {15, 3, 2021};
    // March 15 2021 as a day number, less OLE_DATE_DAY_OFFSET as the record stores it.
    EXPECT_EQ(DateToDayNumber(march15) - OLE_DATE_DAY_OFFSET, (int)edited.startDate);
    EXPECT_EQ(3, edited.catalogId);
    EXPECT_STREQ("Indices/Leading indices", edited.catalogName);
    EXPECT_EQ(15, edited.interval);
    EXPECT_STREQ(record.path, edited.path);
    EXPECT_EQ(FORMAT_METASTOCK, edited.format);
}

TEST_F(DirChooseTest, AnEmptyDateGivesNoneAndAnIntervalBelowOneGivesTen)
{
    const std::string folder = Folder("plain");
    // "0", "-5" and the non-number "abc" must each give 10; "30" is kept.
    for (const char* interval : {"0", "-5", "abc", "30"}) {
        CDirChooseDlg dialog(nullptr, &m_table);
        // A preset interval shows in the field; each loop pass gets its own editor.
        dialog.m_nInterval = 60;
        winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
            EXPECT_EQ("60", d.Text(IDC_DIRCHOOSE_INTERVAL));
            d.SetText(IDC_DIRCHOOSE_FOLDER, folder.c_str());
            // An emptied date field gives 0 rather than the default start.
            d.SetText(IDC_DIRCHOOSE_START_DATE, "");
            d.SetText(IDC_DIRCHOOSE_INTERVAL, interval);
            d.Click(IDOK);
        });
        EXPECT_EQ(IDOK, run.result) << interval;
        EXPECT_EQ(0, dialog.m_nStartDate) << interval;
        EXPECT_EQ(std::string(interval) == "30" ? 30 : 10, dialog.m_nInterval) << interval;
    }
}

TEST(DirectoryFolder, StartsOnTheFirstOfJanuaryOfTheYearBefore)
{
    struct Case
    {
        DayMonthYear today;
        DayMonthYear start;
    };
    // The cases show that the day matters, not only the year. 31.12.2024 gives 1.1.2024, while
    // 30.12.2023 gives 1.1.2022. All four agree with going 365 days back and taking that year's
    // first of January: 31.12.2024 less 365 days is 1.1.2024 in the leap year.
    for (const Case& c : {Case{{15, 3, 2024}, {1, 1, 2023}}, Case{{1, 1, 2024}, {1, 1, 2023}},
                          Case{{31, 12, 2024}, {1, 1, 2024}}, Case{{30, 12, 2023}, {1, 1, 2022}}}) {
        EXPECT_EQ(DateToDayNumber(c.start), DefaultStartDayNumber(DateToDayNumber(c.today)))
            << (int)c.today.day << "." << (int)c.today.month << "." << c.today.year;
    }
}

TEST(DirectoryFolder, TrailingSeparatorsGoExceptTheRootsOwn)
{
    // Trailing separators are dropped unless they belong to a root. "C:" gains its backslash, "\"
    // stays, a share root keeps its closing backslash, and an empty text stays empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"X:\\d\\", "X:\\d"},   {"X:\\d", "X:\\d"},      {"X:\\d\\\\", "X:\\d"},
        {"C:\\", "C:\\"},       {"C:", "C:\\"},          {"C:\\\\", "C:\\"},
        {"\\", "\\"},           {"\\\\srv\\share\\", "\\\\srv\\share\\"},
        {"\\\\srv\\share\\d\\", "\\\\srv\\share\\d"},    {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, TrimFolderText(c.first)) << c.first;
    // 258 characters fit with or without a closing backslash. 259 without one do not, since the
    // added backslash would make 260.
    EXPECT_TRUE(FolderFitsRecord(std::string(258, 'x')));
    EXPECT_TRUE(FolderFitsRecord(std::string(258, 'x') + "\\"));
    EXPECT_FALSE(FolderFitsRecord(std::string(259, 'x')));
}

}  // namespace

namespace {

// Presses the catalog field's button and, in the catalog tree that opens, chooses the catalog
// at `path` (item texts from the top), "None" for an empty path.
void ChooseCatalog(CDialog& editor, winlib::DialogDriver& d, const std::vector<std::string>& path)
{
    // The tree dialog is modal and opens inside the button's handling, so its script must be
    // registered before the click is sent.
    OnNextDialog(&editor, [path](winlib::DialogDriver& t) {
        auto* tree = dynamic_cast<CNVXCatalogTreeDlg*>(CWnd::FromHandle(t.Window()));
        ASSERT_NE(nullptr, tree);
        // The tree is filled by a thread. Searching before m_pFillThread clears could miss items,
        // and the test fails if the wait ends without it clearing.
        ASSERT_TRUE(t.PumpUntil([&] { return tree->m_pFillThread.load() == nullptr; }));
        if (path.empty()) {
            t.Click(IDC_CATALOG_NONE);
            return;
        }
        // Walks one level per path text: it searches the siblings at the current level for the
        // text, then descends into the children of the match. For kGermany, "Equities" is found at
        // the top, "Europe" below it, and "Blue chips Germany" below that.
        HTREEITEM level = tree->m_Tree.GetRootItem(), found = nullptr;
        for (const std::string& text : path) {
            found = nullptr;
            for (HTREEITEM item = level; item && !found; item = tree->m_Tree.GetNextSiblingItem(item))
                if (tree->m_Tree.GetItemText(item) == text)
                    found = item;
            // A missing text ends the script before anything is selected, so the tree is not
            // confirmed.
            ASSERT_NE(nullptr, found) << text;
            level = tree->m_Tree.GetChildItem(found);
        }
        tree->m_Tree.SelectItem(found);
        t.Click(IDOK);
    });
    HWND field = d.Item(IDC_DIRCHOOSE_CATALOG);
    HWND button = GetDlgItem(field, CDirEdit::IDC_DIREDIT_BROWSE);
    ASSERT_NE(nullptr, button);
    // The click notification goes to the field, the button's parent, just as a real click would.
    // The field handles its own button and opens the tree.
    SendMessageA(field, WM_COMMAND, MAKEWPARAM(CDirEdit::IDC_DIREDIT_BROWSE, BN_CLICKED), (LPARAM)button);
    // Confirms that the tree dialog opened and the registered script ran.
    EXPECT_TRUE(NextDialogRan());
}

const std::vector<std::string> kGermany = {"Equities", "Europe", "Blue chips Germany"};
const std::vector<std::string> kNetherlands = {"Equities", "Europe", "Blue chips Netherlands"};
// "%s" takes the catalog path joined with slashes, as the field shows it.
const char* const kReplaceQuestion =
    "The existing symbols in the directory will be replaced by the content of the catalog '%s'!";

TEST_F(DirChooseTest, ACatalogLinkAsksBeforeItReplacesTheSymbolsOfAUsedFolder)
{
    const NVXZenbaroutInfo used = MakeDirectoryWithHistory(Folder("used"), FORMAT_ASCII_COMMA,
        {{"ALPHA", "Alpha", 10001, MakeBars(kJan2, 2, 1.0f)}});
    const std::string empty = Folder("empty");
    // The catalog path as the field shows it after kGermany is chosen.
    const std::string path = "Equities/Europe/Blue chips Germany";

    CDirChooseDlg dialog(nullptr, &m_table);
    std::string field;
    bool openAfterNo = false;
    // The first replace question gets No, keeping the editor open; the second gets Yes.
    m_boxes.answers = {IDNO, IDYES};
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        d.SetText(IDC_DIRCHOOSE_FOLDER, used.path);
        ChooseCatalog(dialog, d, kGermany);
        field = d.Text(IDC_DIRCHOOSE_CATALOG);
        d.Click(IDOK);
        openAfterNo = IsOpen(d);
        d.Click(IDOK);
    });
    EXPECT_EQ(path, field);
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(IDOK, run.result);
    const std::string question = winlib::FormatString(kReplaceQuestion, path.c_str());
    EXPECT_EQ(std::vector<std::string>(2, question), m_boxes.Texts());
    EXPECT_EQ(1, dialog.m_nCatalogId);
    EXPECT_EQ(path, dialog.m_szCatalogName);
    // Linking a catalog leaves the chosen folder as typed.
    EXPECT_EQ(std::string(used.path), dialog.m_szFolder);

    // A folder without symbols is linked without a question.
    m_boxes.shown.clear();
    // The boxes from the first editor were cleared just above, so this part counts only its own.
    CDirChooseDlg second(nullptr, &m_table);
    run = Run(second, [&](winlib::DialogDriver& d) {
        d.SetText(IDC_DIRCHOOSE_FOLDER, empty.c_str());
        ChooseCatalog(second, d, kNetherlands);
        d.Click(IDOK);
    });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts()[0];
    EXPECT_EQ(2, second.m_nCatalogId);
    EXPECT_STREQ("Equities/Europe/Blue chips Netherlands", second.m_szCatalogName);
}

TEST_F(DirChooseTest, AnEditAsksOnlyWhenAnotherCatalogIsChosen)
{
    NVXZenbaroutInfo record = MakeDirectoryWithHistory(Folder("linked"), FORMAT_ASCII_COMMA,
        {{"DXI", "Demo Index Germany", 10013, MakeBars(kJan2, 2, 1.0f)}});
    record.catalogId = 3;
    std::strcpy(record.catalogName, "Indices/Leading indices");

    // "None": no question; the directory is no longer linked.
    CDirChooseDlg none(nullptr, &m_table);
    // The record's catalog is 3. The question depends on whether the choice differs from it.
    none.SetFromRecord(record);
    winlib::ModalRun run = Run(none, [&](winlib::DialogDriver& d) {
        // "None" clears the field and unlinks without any question.
        ChooseCatalog(none, d, {});
        EXPECT_EQ("", d.Text(IDC_DIRCHOOSE_CATALOG));
        d.Click(IDOK);
    });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts()[0];
    EXPECT_EQ(0, none.m_nCatalogId);
    EXPECT_STREQ("", none.m_szCatalogName);

    // Another catalog: asked, and No keeps the editor open.
    CDirChooseDlg other(nullptr, &m_table);
    other.SetFromRecord(record);
    bool openAfterNo = false;
    run = Run(other, [&](winlib::DialogDriver& d) {
        // A catalog other than the record's asks the replace question before OK goes through.
        ChooseCatalog(other, d, kGermany);
        d.Click(IDOK);
        openAfterNo = IsOpen(d);
        // Cancel after No ends the editor with nothing applied.
        d.Click(IDCANCEL);
    });
    EXPECT_TRUE(openAfterNo);
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ((std::vector<std::string>{winlib::FormatString(kReplaceQuestion, "Equities/Europe/Blue chips Germany")}),
              m_boxes.Texts());
}

}  // namespace

namespace {

// The focused window named for the test: a control's id, or "<id>.browse" for the button
// inside a field.
std::string FocusName(winlib::DialogDriver& d)
{
    HWND focus = GetFocus();
    // Focus outside the editor, or nowhere, gives "none".
    if (!focus || !IsChild(d.Window(), focus))
        return "none";
    HWND parent = GetParent(focus);
    char kind[16] = "";
    // The class buffer of 16 holds "Button" and "Edit" whole. A longer name that gets cut short
    // will not compare equal to "Button".
    GetClassNameA(focus, kind, sizeof kind);
    // The edit of a combo box stands for its combo box.
    if (parent != d.Window())
        return std::to_string(GetDlgCtrlID(parent)) + (lstrcmpiA(kind, "Button") == 0 ? ".browse" : "");
    return std::to_string(GetDlgCtrlID(focus));
}

}  // namespace

// The buttons at the end of the folder and catalog fields are reached by the keyboard: Tab goes
// from each field to its button and on to the next control, and Shift+Tab the same way back.
TEST_F(DirChooseTest, TabReachesTheButtonsOfTheFolderAndCatalogFields)
{
    // Tab stops are named by control id. A field's button is named by its field's id with
    // ".browse".
    const std::string folder = std::to_string(IDC_DIRCHOOSE_FOLDER), catalog = std::to_string(IDC_DIRCHOOSE_CATALOG);
    // One round of the tab stops of a new directory (the interval shows for intraday formats only).
    const std::vector<std::string> round = {folder, folder + ".browse", std::to_string(IDC_DIRCHOOSE_FORMAT),
                                            std::to_string(IDC_DIRCHOOSE_START_DATE), catalog, catalog + ".browse",
                                            std::to_string(IDOK), std::to_string(IDCANCEL)};
    CDirChooseDlg dialog(nullptr, &m_table);
    std::vector<std::string> forward, backward;
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        // The round starts in the folder field.
        d.Focus(IDC_DIRCHOOSE_FOLDER);
        // One more step than the round holds, so the last entry shows where Tab lands after a full
        // round.
        for (size_t i = 0; i <= round.size(); ++i)
        {
            forward.push_back(FocusName(d));
            d.PressKey(VK_TAB);
        }
        // The backward walk starts from OK.
        d.Focus(IDOK);
        for (size_t i = 0; i <= round.size(); ++i)
        {
            backward.push_back(FocusName(d));
            d.PressKey(VK_TAB, true);
        }
        // Ends the editor directly, without a click.
        d.End(IDCANCEL);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    std::vector<std::string> expectForward = round;
    expectForward.push_back(folder);
    EXPECT_EQ(expectForward, forward);
    // Back from OK: the round reversed, round the end to Cancel and OK again.
    std::vector<std::string> expectBackward(round.rbegin() + 1, round.rend());
    expectBackward.push_back(std::to_string(IDCANCEL));
    expectBackward.push_back(std::to_string(IDOK));
    EXPECT_EQ(expectBackward, backward);
}
