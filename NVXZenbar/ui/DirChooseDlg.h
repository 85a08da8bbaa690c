// CDirChooseDlg: the modal "Directory Editor" (template 143) in which the user defines a new
// export directory or changes an existing one: folder, file format, start date of the price
// history, linked securities catalog and bar interval. For a new directory it takes only the
// full form of an absolute folder, tells a folder that is already a directory of the table,
// offers to create a missing folder, refuses a folder whose masters hold another format, and asks before
// a catalog link replaces the symbols of a folder that already has some. The caller fills the
// members (or calls SetFromRecord) before it runs the dialog and takes them back after IDOK.
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/ui/DirEdit.h"
#include "NVXZenbar/ui/NVXCatalogTreeDlg.h"
#include "NVXZenbar/update/DatumEdit.h"
#include "winlib/ComboBox.h"
#include "winlib/Dialog.h"
#include "winlib/Static.h"

#include <cstdint>
#include <string>
#include <vector>

class CDirChooseDlg : public CDialogEx
{
public:
    // The table tells a folder that is already a directory; it is not changed.
    CDirChooseDlg(CWnd* parent, std::vector<NVXZenbaroutInfo>* directories);
    ~CDirChooseDlg() override;

    // In: an existing directory is edited (folder and format cannot change then).
    int32_t m_bEditMode;
    std::vector<NVXZenbaroutInfo>* m_pDirectories;
    CDirEdit m_FolderEdit;          // 1038
    CComboBox m_FormatCombo;        // 1040
    // In (edit mode): the folder. Out (new directory): the accepted folder, ending in a
    // backslash.
    char m_szFolder[260];
    // In: the directory's format; out (new directory): the chosen one. 50 = none.
    int32_t m_nFormat;
    // Day number; 0 = none (a new directory then starts on 1 January of last year).
    int32_t m_nStartDate;
    CDatumEdit m_StartDateEdit;     // 1041
    CStatic m_Status;               // 1042
    CNVXCatalogTreeEntrySelect m_CatalogEdit;   // 1043
    int32_t m_nCatalogId;           // in and out; 0 = not linked
    int32_t m_nCatalogIdAtStart;
    char m_szCatalogName[260];      // in and out
    CComboBox m_IntervalCombo;      // 1054
    int32_t m_nInterval;            // minutes, in and out
    CStatic m_IntervalLabel;        // 1055
    // Out (new directory): the table index of the directory the typed folder already is, or -1.
    // The dialog then ends with IDOK and hands back nothing else.
    int m_nExistingDirectory;

    // Edit mode for this record: folder, format, start date, catalog and interval.
    void SetFromRecord(const NVXZenbaroutInfo& record);
    // After IDOK in edit mode: what an edit may change (start date, catalog, interval).
    void ApplyEditTo(NVXZenbaroutInfo& record) const;
    // After IDOK for a new directory: a new record (symbol count 0).
    NVXZenbaroutInfo MakeRecord() const;

    void OnOK() override;
    void OnDirectoryChange();
    void OnFormatSelChange();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    WL_DECLARE_MESSAGE_MAP()

private:
    // The new directory's folder checks; false when the dialog stays open.
    bool AcceptNewFolder(bool& hasContent);
    int SelectedFormat() const;
};

// The OLE date of a record's start date for a day number (0 for 0 and the invalid mark), and
// the day number of a record's OLE start date (0 for none).
double StartDayNumberToOle(int dayNumber);
int StartOleToDayNumber(double oleDate);
