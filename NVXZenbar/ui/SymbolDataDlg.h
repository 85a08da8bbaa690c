// CSymbolDataDlg: "Symboldata" (template 149), the editor of the stored bars of one symbol: a
// double click edits a bar (CEditPriceDlg), Split applies a split to the bars before a date
// (CSplitDataDlg), Delete removes the selected bars, Download reloads bars from the data server
// through the download dialog in its data-editor mode. Row i of the list always shows bar i of
// the data file: the list is an owner-data list that asks for each row's texts as it draws. Every change stays in the data file object until the editor ends with OK;
// a bar the user changed carries the changed mark, and deleted bars are gone from the object,
// so a save rewrites only those.
//
// Two ways to run it:
// - on a directory entry (the main dialog's way): construct it with the open directory and the
//   entry's index and call DoModal. It loads the symbol's bars, runs, and on OK saves the data
//   file and the entry's new dates into the directory's master; Cancel writes nothing.
// - on a data file the caller has loaded: construct it with the parent only, set m_pDataFile
//   (and m_pSettings), call DoModal, and save the file yourself after OK.
#pragma once

#include <memory>
#include <string>

#include "NVXZenbar/store/Periode.h"
#include "winlib/Dialog.h"
#include "winlib/ListCtrl.h"

class CExportDataFile;
class CExportDirectory;
struct UserSettings;

class CSymbolDataDlg : public CDialogEx
{
public:
    explicit CSymbolDataDlg(CWnd* parent = nullptr);
    // The editor on entry `symbolIndex` of `directory` (both must outlive the editor); the
    // account and password of a download come from `settings`.
    CSymbolDataDlg(CWnd* parent, CExportDirectory& directory, int symbolIndex, const UserSettings* settings);
    ~CSymbolDataDlg() override;

    // On a directory entry: IDOK when the bars and the master were written; IDCANCEL when the
    // user cancelled or the bars could not be read (a message says why; nothing is written).
    INT_PTR DoModal() override;

    CExportDataFile* m_pDataFile;     // the symbol's loaded bars, changed in place; not owned
    const UserSettings* m_pSettings;  // account and password of a download; may be null
    CListCtrl m_List;                 // 1047

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnDblClkList(NMHDR* header, LRESULT* result);
    void OnGetDispInfoList(NMHDR* header, LRESULT* result);
    void OnBnClickedSplit();
    void OnBnClickedDelete();
    void OnBnClickedDownload();

    WL_DECLARE_MESSAGE_MAP()

private:
    // Shows the bars from the last one, which is selected (at start and after a download).
    void FillList();
    // Shows the bars as they are now, after any change of them.
    void ShowBars();
    std::string CellText(const PERIODE& bar, int column) const;
    bool LoadEntry();
    bool SaveEntry();

    CExportDirectory* m_pDirectory;   // set when the editor runs on a directory entry
    int m_nSymbolIndex;
    std::unique_ptr<CExportDataFile> m_pOwnFile;  // the entry's bars while it runs on one
    PeriodeArray m_ShownBars;         // what the rows show: the data file's bars at the last change
};
