/*
 * Find searches every directory in the dialog's copy of the table. Each directory is opened afresh
 * and its entries are counted with the match rule. Those with at least one match are copied, with
 * that count as their symbol count, into the found array that fills the result list. OK, or a
 * double-click, turns the selected row back into a table index through the row's item data and the
 * record's path.
 */
#include "NVXZenbar/ui/FindInstrumentDlg.h"

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "winlib/DataExchange.h"

#include <cstring>

WL_BEGIN_MESSAGE_MAP(CFindInstrumentInDirectoriesDlg, CDialogEx)
    WL_ON_BN_CLICKED(IDC_FIND_RUN, OnFind)
    WL_ON_COMMAND(IDOK, OnOK)
    WL_ON_NOTIFY(NM_DBLCLK, IDC_FIND_RESULTS, OnDblClk)
WL_END_MESSAGE_MAP()

std::string LowerCaseText(const std::string& text)
{
    std::string lower = text;
    if (!lower.empty())
        CharLowerBuffA(&lower[0], static_cast<DWORD>(lower.size()));
    return lower;
}

bool SymbolMatchesSearch(const ExportSymbolInfo& entry, const char* text, const std::string& lowerText)
{
    // The fields are bounded copies: an entry read from a damaged master may lack its NUL.
    const std::string symbol(entry.symbol, strnlen(entry.symbol, sizeof(entry.symbol)));
    // The symbol must equal the whole text, case ignored, while the name is searched for a part,
    // so "ab" finds the name "Crab Co" but not the symbol "ABC".
    if (_stricmp(symbol.c_str(), text) == 0)
        return true;
    const std::string name = LowerCaseText(std::string(entry.name, strnlen(entry.name, sizeof(entry.name))));
    return name.find(lowerText) != std::string::npos;
}

int CountMatchingSymbols(const NVXZenbaroutInfo& record, const char* text, const std::string& lowerText)
{
    CExportDirectory directory;
    directory.Init(FORMAT_ASCII_COMMA);
    int count = 0;
    // A directory that fails to open counts 0 and so is left out of the result.
    if (directory.Open(record.path, record.format, record.interval)) {
        for (const ExportSymbolInfo& entry : directory.m_symbols) {
            if (SymbolMatchesSearch(entry, text, lowerText))
                ++count;
        }
    }
    // A search only reads: the object must never write its master when it goes.
    directory.m_modified = 0;
    return count;
}

CFindInstrumentInDirectoriesDlg::CFindInstrumentInDirectoriesDlg(CWnd* parent,
                                                                 const std::vector<NVXZenbaroutInfo>& directories)
    : CDialogEx(IDD_FIND_INSTRUMENT, parent), m_Directories(directories), m_nChosen(-1)
{
}

CFindInstrumentInDirectoriesDlg::~CFindInstrumentInDirectoriesDlg() {}

void CFindInstrumentInDirectoriesDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_FIND_RESULTS, m_DirList);
    DDX_Control(dx, IDC_FIND_TEXT, m_TextEdit);
}

BOOL CFindInstrumentInDirectoriesDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    m_DirList.InitColumns();
    return TRUE;
}

void CFindInstrumentInDirectoriesDlg::OnFind()
{
    // An empty text starts no search and keeps the previous result and last search text.
    const std::string text = m_TextEdit.GetWindowText();
    if (text.empty())
        return;
    m_strLastSearch = text;
    const std::string lowerText = LowerCaseText(text);

    // Rebuilt from scratch so that the new list's item data index only this search's matches.
    m_Found.clear();
    for (const NVXZenbaroutInfo& record : m_Directories) {
        const int count = CountMatchingSymbols(record, text.c_str(), lowerText);
        if (count >= 1) {
            NVXZenbaroutInfo found = record;
            found.symbolCount = count;
            m_Found.push_back(found);
        }
    }
    m_DirList.Fill(m_Found, -1);
}

void CFindInstrumentInDirectoriesDlg::OnOK()
{
    // Only the first selected row counts.
    const int row = m_DirList.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        // With nothing selected the dialog still closes as OK, reporting no directory.
        m_nChosen = -1;
    } else {
        // The row's item data names its record in the found array whatever order the list is
        // sorted in; the path then names the record in the caller's table.
        const size_t found = static_cast<size_t>(m_DirList.GetItemData(row));
        // Item data outside the found array, or a path found in no table record, leaves m_nChosen
        // as it was.
        if (found < m_Found.size()) {
            for (size_t i = 0; i < m_Directories.size(); ++i) {
                // Paths are compared over the field's whole size, and the first record with an
                // equal path wins.
                if (std::strncmp(m_Directories[i].path, m_Found[found].path, sizeof(m_Directories[i].path)) == 0) {
                    m_nChosen = static_cast<int>(i);
                    break;
                }
            }
        }
    }
    CDialogEx::OnOK();
}

void CFindInstrumentInDirectoriesDlg::OnDblClk(NMHDR*, LRESULT* result)
{
    // A double-click in the result list acts as OK on the selected row.
    OnOK();
    *result = 0;
}
