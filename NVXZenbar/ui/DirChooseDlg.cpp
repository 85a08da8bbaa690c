/*
 * Runs the directory editor. OnInitDialog fills the format selector, the fields of an edited
 * record and a default start date. Each change of the folder text goes to OnDirectoryChange, which
 * shows what that folder already holds. OnOK checks a new folder through AcceptNewFolder and asks
 * before a catalog link replaces existing symbols; only after that does it store the catalog,
 * start date and interval in the members. The caller reads them back through ApplyEditTo or
 * MakeRecord, which turn the start day number into the record's OLE date. Each export directory
 * object here only detects and counts, and its modified flag is cleared afterwards.
 */
#include "NVXZenbar/ui/DirChooseDlg.h"

#include "NVXZenbar/net/DirectoryPath.h"
#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/ui/DirectoryFolder.h"
#include "winlib/DataExchange.h"
#include "winlib/DialogSeam.h"
#include "winlib/Format.h"

#include <cstdlib>
#include <cstring>

// Routes the OK button, every edit of the folder text and every change of the format selection to
// the handlers below.
WL_BEGIN_MESSAGE_MAP(CDirChooseDlg, CDialogEx)
    WL_ON_COMMAND(IDOK, OnOK)
    WL_ON_EN_CHANGE(IDC_DIRCHOOSE_FOLDER, OnDirectoryChange)
    WL_ON_CBN_SELCHANGE(IDC_DIRCHOOSE_FORMAT, OnFormatSelChange)
WL_END_MESSAGE_MAP()

namespace {

// Texts of at most 259 characters, as the record's fields hold them.
const int kFieldText = 260;

void CopyField(char (&field)[260], const std::string& text)
{
    // At most 259 characters are copied and the terminator is always written, so a 300-character
    // text keeps only its first 259.
    const size_t n = text.size() < sizeof(field) - 1 ? text.size() : sizeof(field) - 1;
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

void Message(const std::string& text, UINT type)
{
    // The answer of the box is dropped, so this is only for notices with a single button.
    winlib::AppMessageBox(text.c_str(), type);
}

}  // namespace

double StartDayNumberToOle(int dayNumber)
{
    // Both 0 and the invalid mark give 0.0, which StartOleToDayNumber reads back as 0, so "no
    // start date" survives a round trip.
    if (dayNumber == 0 || dayNumber == INVALID_DAY_NUMBER)
        return 0.0;
    return static_cast<double>(dayNumber - OLE_DATE_DAY_OFFSET);
}

int StartOleToDayNumber(double oleDate)
{
    // An OLE date of exactly 0.0 means none and is never converted.
    if (oleDate == 0.0)
        return 0;
    // A date the conversion rejects also becomes 0, so OnInitDialog falls back to the default
    // start for it.
    const int day = OleDateToDayNumber(COleDateTime(oleDate));
    return day == INVALID_DAY_NUMBER ? 0 : day;
}

// Starts as a dialog for a new directory, with no format, no start date, no catalog and the
// default interval; -1 means no table entry has matched yet.
CDirChooseDlg::CDirChooseDlg(CWnd* parent, std::vector<NVXZenbaroutInfo>* directories)
    : CDialogEx(IDD_DIR_CHOOSE, parent),
      m_bEditMode(0),
      m_pDirectories(directories),
      m_nFormat(FORMAT_NONE),
      m_nStartDate(0),
      m_nCatalogId(0),
      m_nCatalogIdAtStart(0),
      m_nInterval(DEFAULT_INTERVAL),
      m_nExistingDirectory(-1)
{
    // Empty strings until SetFromRecord, OnInitDialog or AcceptNewFolder fill them.
    m_szFolder[0] = 0;
    m_szCatalogName[0] = 0;
}

CDirChooseDlg::~CDirChooseDlg() {}

void CDirChooseDlg::SetFromRecord(const NVXZenbaroutInfo& record)
{
    m_bEditMode = 1;
    // strnlen bounds the read by the field size, so a record path that fills all 260 bytes without
    // a terminator is read within the field and then cut to 259 characters.
    CopyField(m_szFolder, std::string(record.path, strnlen(record.path, sizeof(record.path))));
    m_nFormat = record.format;
    m_nStartDate = StartOleToDayNumber(record.startDate);
    m_nCatalogId = record.catalogId;
    CopyField(m_szCatalogName, std::string(record.catalogName, strnlen(record.catalogName, sizeof(record.catalogName))));
    m_nInterval = record.interval;
}

// Folder, format and symbol count are not touched, which is what keeps an edit from moving or
// reformatting a directory.
void CDirChooseDlg::ApplyEditTo(NVXZenbaroutInfo& record) const
{
    record.catalogId = m_nCatalogId;
    record.startDate = StartDayNumberToOle(m_nStartDate);
    CopyField(record.catalogName, m_szCatalogName);
    record.interval = static_cast<int16_t>(m_nInterval);
}

NVXZenbaroutInfo CDirChooseDlg::MakeRecord() const
{
    // Folder and format are filled here and the rest through ApplyEditTo, so a new record and an
    // edited one convert the start date in the same way.
    NVXZenbaroutInfo record;
    CopyField(record.path, m_szFolder);
    record.format = m_nFormat;
    record.symbolCount = 0;
    ApplyEditTo(record);
    return record;
}

// Only the start date's text is exchanged as data, so UpdateData(TRUE) in OnOK refreshes
// m_StartDateEdit.m_strText and no other member.
void CDirChooseDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_DIRCHOOSE_FOLDER, m_FolderEdit);
    DDX_Control(dx, IDC_DIRCHOOSE_FORMAT, m_FormatCombo);
    DDX_Control(dx, IDC_DIRCHOOSE_START_DATE, m_StartDateEdit);
    DDX_Text(dx, IDC_DIRCHOOSE_START_DATE, m_StartDateEdit.m_strText);
    DDX_Control(dx, IDC_DIRCHOOSE_STATUS, m_Status);
    DDX_Control(dx, IDC_DIRCHOOSE_CATALOG, m_CatalogEdit);
    DDX_Control(dx, IDC_DIRCHOOSE_INTERVAL, m_IntervalCombo);
    DDX_Control(dx, IDC_DIRCHOOSE_INTERVAL_LABEL, m_IntervalLabel);
}

BOOL CDirChooseDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();

    // Each name carries its format code as item data, which SelectedFormat reads back; a name the
    // box refuses is skipped. In edit mode this loop selects the directory's own format.
    for (int code : g_FormatSelectorCodes) {
        const int item = m_FormatCombo.AddString(GetFormatName(code));
        if (item < 0)
            continue;
        m_FormatCombo.SetItemData(item, static_cast<DWORD_PTR>(code));
        if (code == m_nFormat)
            m_FormatCombo.SetCurSel(item);
    }

    if (m_bEditMode) {
        m_FolderEdit.SetWindowText(m_szFolder);
        m_FolderEdit.EnableWindow(FALSE);
        m_FormatCombo.EnableWindow(FALSE);
        m_CatalogEdit.SetWindowText(m_szCatalogName);
        m_CatalogEdit.m_nCatalogId = m_nCatalogId;
    } else {
        // A new directory starts on item 0, whatever m_nFormat held.
        m_FormatCombo.SetCurSel(0);
    }

    // A caller or record with no start date gets the day DefaultStartDayNumber gives for today.
    if (m_nStartDate == 0)
        m_nStartDate = DefaultStartDayNumber(DayNumberToday());
    m_StartDateEdit.m_strText = FormatDate(m_nStartDate);
    m_StartDateEdit.SetWindowText(m_StartDateEdit.m_strText);

    // Kept so that OnOK asks before replacing symbols only when the catalog link has changed.
    m_nCatalogIdAtStart = m_nCatalogId;

    // The interval is not offered for any format the selector has; it goes back as it came.
    m_IntervalLabel.ShowWindow(SW_HIDE);
    m_IntervalCombo.ShowWindow(SW_HIDE);
    // The choices are still filled and the current interval is still shown, so OnOK reads the same
    // number back from the hidden box.
    for (int minutes : g_IntervalChoices)
        m_IntervalCombo.AddString(winlib::FormatString("%ld", static_cast<long>(minutes)).c_str());
    m_IntervalCombo.SetWindowText(winlib::FormatString("%ld", static_cast<long>(m_nInterval)));
    return TRUE;
}

int CDirChooseDlg::SelectedFormat() const
{
    const int item = m_FormatCombo.GetCurSel();
    // With nothing selected, the comma ASCII format is assumed.
    return item < 0 ? FORMAT_ASCII_COMMA : static_cast<int>(m_FormatCombo.GetItemData(item));
}

void CDirChooseDlg::OnDirectoryChange()
{
    // A change can arrive before the status control is attached; it is ignored then.
    if (!m_Status.m_hWnd)
        return;
    // Only a text that ReadTypedFolder accepts and that names an existing directory is inspected;
    // in any other case the status line is cleared.
    const std::string folder = ReadTypedFolder(GetDlgItemText(IDC_DIRCHOOSE_FOLDER)).folder;
    if (folder.empty() || GetFolderPathKind(folder) != FOLDER_PATH_DIRECTORY) {
        m_Status.SetWindowText("");
        return;
    }
    CExportDirectory directory;
    directory.Init(FORMAT_ASCII_COMMA);
    const int format = directory.DetectFormat(folder.c_str());
    // FORMAT_NOT_FOUND means the folder holds no master; FORMAT_NONE means a master that cannot be
    // read, as does a failed Load.
    if (format == FORMAT_NOT_FOUND) {
        m_Status.SetWindowText("");
    } else if (format == FORMAT_NONE || !directory.Load()) {
        m_Status.SetWindowText(directory.LastError());
    } else {
        const long count = directory.GetSymbolCount();
        const char* name = GetFormatName(format);
        m_Status.SetWindowText(winlib::FormatString("Directory contains format '%s' with %ld symbol%s.", name, count,
                                                    count == 1 ? "" : "s"));
        const size_t length = std::strlen(name);
        for (int item = 0; item < m_FormatCombo.GetCount(); ++item) {
            // The first entry whose shown name begins with the detected name is selected; an empty
            // name selects nothing.
            if (length > 0 && m_FormatCombo.GetLBText(item).compare(0, length, name) == 0) {
                m_FormatCombo.SetCurSel(item);
                break;
            }
        }
    }
    // Looking writes nothing.
    directory.m_modified = 0;
}

void CDirChooseDlg::OnFormatSelChange()
{
    // Whatever format is chosen, the interval stays hidden.
    m_IntervalLabel.ShowWindow(SW_HIDE);
    m_IntervalCombo.ShowWindow(SW_HIDE);
}

bool CDirChooseDlg::AcceptNewFolder(bool& hasContent)
{
    // hasContent becomes true only when the folder already holds a master of the chosen format;
    // otherwise the caller's value is left as it was.
    const std::string text = m_FolderEdit.GetWindowText();
    const TypedFolder typed = ReadTypedFolder(text);
    // Refused before anything is asked or created.
    if (!typed.problem.empty()) {
        Message(typed.problem, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::string& folder = typed.folder;
    // A folder that is already in the table ends the checks at once, with no question about
    // creating it and no format check.
    if (m_pDirectories) {
        const int existing = FindDirectoryByFullPath(*m_pDirectories, folder);
        if (existing >= 0) {
            m_nExistingDirectory = existing;
            return true;
        }
    }
    const FolderPathKind kind = GetFolderPathKind(folder);
    if (kind == FOLDER_PATH_FILE) {
        Message(winlib::FormatString("%s is a file, not a directory!", folder.c_str()), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (kind == FOLDER_PATH_MISSING) {
        const std::string question = winlib::FormatString("The directory %s does not exist. Create it?", folder.c_str());
        if (winlib::AppMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        // A failed creation still counts as success when the directory exists afterwards.
        if (!CreateDirectoryPath(folder.c_str()) && GetFolderPathKind(folder) != FOLDER_PATH_DIRECTORY) {
            Message("Error creating Dir!", MB_OK);
            return false;
        }
    }

    const int chosen = SelectedFormat();
    CExportDirectory directory;
    directory.Init(FORMAT_ASCII_COMMA);
    // Detection runs again on the accepted full form, because the status line may have been shown
    // for a different text.
    const int detected = directory.DetectFormat(folder.c_str());
    directory.m_modified = 0;
    if (detected == FORMAT_NONE) {
        Message("The existing ASCII - Master cannot be read: " + directory.LastError(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (detected != FORMAT_NOT_FOUND) {
        // A master in another format refuses the folder; a master in the chosen format means there
        // are existing symbols.
        if (detected != chosen) {
            Message(winlib::FormatString("The existing ASCII - Master contains a different Format (%s)!\n"
                                         "Choose a different Directory or Format!",
                                         GetFormatName(detected)),
                    MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        hasContent = true;
    }
    // FolderFitsRecord in ReadTypedFolder has already made sure that the text with its closing
    // backslash fits the field.
    CopyField(m_szFolder, WithClosingBackslash(folder));
    m_nFormat = chosen;
    return true;
}

void CDirChooseDlg::OnOK()
{
    // When UpdateData fails, the dialog stays open and nothing is taken.
    if (!UpdateData(TRUE))
        return;
    // An edited directory is assumed to hold symbols, so a changed catalog link is always
    // confirmed there.
    bool hasContent = m_bEditMode != 0;
    // Reset on each press, so that only a match found by this press ends the dialog early.
    m_nExistingDirectory = -1;
    if (!m_bEditMode && !AcceptNewFolder(hasContent))
        return;
    // The caller shows the directory the table already holds; nothing else is taken.
    if (m_nExistingDirectory >= 0) {
        CDialogEx::OnOK();
        return;
    }

    // kFieldText bounds the text read from the catalog field to the size of the record's field.
    CopyField(m_szCatalogName, m_CatalogEdit.GetWindowText(kFieldText));
    m_nCatalogId = m_CatalogEdit.m_nCatalogId;
    // Asked only for a real link, a folder with symbols and a catalog other than the one at start.
    // A No keeps the dialog open, and by then the members already hold the new catalog.
    if (m_nCatalogId != 0 && hasContent && m_nCatalogId != m_nCatalogIdAtStart) {
        const std::string question = winlib::FormatString(
            "The existing symbols in the directory will be replaced by the content of the catalog '%s'!",
            m_szCatalogName);
        if (winlib::AppMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }

    int day = 0;
    // A start date that does not parse becomes 0, which StartDayNumberToOle stores as no date.
    m_nStartDate = ParseDate(m_StartDateEdit.m_strText.c_str(), &day) ? day : 0;
    const long minutes = std::atol(m_IntervalCombo.GetWindowText(200).c_str());
    // atol gives 0 for text that is not a number, so a blank, non-numeric or non-positive interval
    // falls back to DEFAULT_INTERVAL.
    m_nInterval = minutes < 1 ? DEFAULT_INTERVAL : static_cast<int32_t>(minutes);
    CDialogEx::OnOK();
}
