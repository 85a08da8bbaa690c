// CCopyMoveSymbolsDlg: the modal "Copy/Move Symbols" dialog (template 164) that opens when
// symbols are dropped on a directory. It names the number of symbols and the target folder on
// its two buttons; either button runs the copy or the move (CopyMoveSymbols.h) on this thread,
// shows one message with whatever was not done, and ends the dialog with IDOK. Cancel changes
// nothing.
#pragma once

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/symbols/CopyMoveSymbols.h"
#include "winlib/Button.h"
#include "winlib/Dialog.h"
#include "winlib/Static.h"

#include <vector>

class CCopyMoveSymbolsDlg : public CDialogEx
{
public:
    CCopyMoveSymbolsDlg();
    ~CCopyMoveSymbolsDlg() override;

    // Set by the caller before the dialog runs.
    std::vector<NVXZenbaroutInfo> m_Directories;   // a copy of the client's directory table
    int m_nSource;                                 // table index of the source directory
    std::vector<ExportSymbolInfo> m_Symbols;       // copies of the dragged symbols' entries
    int m_nTarget;                                 // table index of the target directory

    int m_bMove;                                   // set by the button that was pressed
    // What the run did; valid after IDOK.
    CopyMoveOutcome m_Outcome;

    CStatic m_CountText;    // 1060
    CButton m_CopyButton;   // 1010
    CButton m_MoveButton;   // 1011

    void OnCopy();
    void OnMove();
    // Runs the copy or move with the move flag and ends the dialog with IDOK.
    void CopyOrMoveSymbols();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    WL_DECLARE_MESSAGE_MAP()

private:
    // The table entry; CInvalidArgException for an index outside the table.
    const NVXZenbaroutInfo& Directory(int index) const;
};

// Runs the dialog for these symbols of the source directory and the target directory (both
// table indexes); IDOK when a copy or move ran. A caller that runs its child dialogs in a
// wrapper of its own fills the members of a CCopyMoveSymbolsDlg in the same way instead.
INT_PTR RunCopyMoveSymbolsDialog(const std::vector<NVXZenbaroutInfo>& directories, int sourceIndex,
                                 const std::vector<ExportSymbolInfo>& symbols, int targetIndex);
