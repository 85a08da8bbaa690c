// CFindInstrumentInDirectoriesDlg: the modal "Find Instrument" dialog (template 160). The user
// types a text; "Find" opens every export directory of the client in turn and lists each one
// that holds a symbol equal to the text or a name containing it (case ignored), with the
// number of such symbols. OK hands back the chosen directory's table index and the text of
// the last search, for the main dialog to select the directory and its matching symbols.
// The search only reads masters; it never writes one.
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/ui/ExpDirListCtrl.h"
#include "winlib/Dialog.h"
#include "winlib/Edit.h"

#include <string>
#include <vector>

struct ExportSymbolInfo;

class CFindInstrumentInDirectoriesDlg : public CDialogEx
{
public:
    // A copy of the caller's directory table is kept; the chosen index refers to its order.
    CFindInstrumentInDirectoriesDlg(CWnd* parent, const std::vector<NVXZenbaroutInfo>& directories);
    ~CFindInstrumentInDirectoriesDlg() override;

    CExpDirListCtrl m_DirList;                       // 1059
    std::vector<NVXZenbaroutInfo> m_Directories;     // the caller's table, in its order
    // One entry per directory of the last search that holds a match; its symbol count is the
    // number of matching symbols. The result list's item data indexes this array.
    std::vector<NVXZenbaroutInfo> m_Found;
    // After OK: the table index of the chosen directory, or -1 when none was chosen.
    int m_nChosen;
    // The text of the last search that ran, as typed.
    std::string m_strLastSearch;
    CEdit m_TextEdit;                                // 1038

    void OnFind();
    void OnOK() override;
    void OnDblClk(NMHDR* header, LRESULT* result);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    WL_DECLARE_MESSAGE_MAP()
};

// Whether a directory entry matches a search: its symbol equals the text ignoring case, or its
// lower-cased name contains `lowerText` (the text lower-cased in the current code page).
bool SymbolMatchesSearch(const ExportSymbolInfo& entry, const char* text, const std::string& lowerText);
// The text lower-cased in the current code page (multibyte characters kept whole).
std::string LowerCaseText(const std::string& text);
// How many entries of the directory match the search; 0 when it cannot be opened. Only reads.
int CountMatchingSymbols(const NVXZenbaroutInfo& record, const char* text, const std::string& lowerText);
