/*
 * Copies or moves a set of symbols from one entry of the directory table to another. The caller
 * fills the table copy, both indexes and the symbols before DoModal. OnInitDialog puts the count
 * and the target folder into the controls. Either button sets m_bMove and calls CopyOrMoveSymbols,
 * which runs the work on the dialog's thread, shows one message when there is one, and closes with
 * IDOK, leaving the result in m_Outcome.
 */
#include "NVXZenbar/ui/CopyMoveSymbolsDlg.h"

#include "NVXZenbar/resource.h"
#include "NVXZenbar/ui/ResourceText.h"
#include "winlib/DataExchange.h"
#include "winlib/DialogSeam.h"
#include "winlib/Exceptions.h"
#include "winlib/Format.h"

#include <cstring>

WL_BEGIN_MESSAGE_MAP(CCopyMoveSymbolsDlg, CDialogEx)
    WL_ON_BN_CLICKED(IDC_COPYMOVE_COPY, OnCopy)
    WL_ON_BN_CLICKED(IDC_COPYMOVE_MOVE, OnMove)
WL_END_MESSAGE_MAP()

CCopyMoveSymbolsDlg::CCopyMoveSymbolsDlg()
    : CDialogEx(IDD_COPY_MOVE_SYMBOLS, nullptr), m_nSource(-1), m_nTarget(-1), m_bMove(0)
{
}

CCopyMoveSymbolsDlg::~CCopyMoveSymbolsDlg() {}

const NVXZenbaroutInfo& CCopyMoveSymbolsDlg::Directory(int index) const
{
    // Checks both ends of the range, so the -1 that the constructor gives each index throws until
    // the caller sets it.
    if (index < 0 || static_cast<size_t>(index) >= m_Directories.size())
        ThrowInvalidArgException();
    return m_Directories[static_cast<size_t>(index)];
}

void CCopyMoveSymbolsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDC_COPYMOVE_COUNT, m_CountText);
    DDX_Control(dx, IDC_COPYMOVE_COPY, m_CopyButton);
    DDX_Control(dx, IDC_COPYMOVE_MOVE, m_MoveButton);
}

BOOL CCopyMoveSymbolsDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    const NVXZenbaroutInfo& source = Directory(m_nSource);
    const NVXZenbaroutInfo& target = Directory(m_nTarget);
    // The path field may fill its whole buffer without a zero; strnlen stops at the field's size.
    const std::string folder(target.path, strnlen(target.path, sizeof(target.path)));

    // Each text falls back to the built-in format when the resource has none; the count is passed
    // as long to match %ld.
    const std::string count = LoadResourceText(IDS_COPYMOVE_COUNT, "No. of selected Symbols: %ld");
    const std::string copyTo = LoadResourceText(IDS_COPYMOVE_COPY_TO, "Copy to '%s'");
    const std::string moveTo = LoadResourceText(IDS_COPYMOVE_MOVE_TO, "Move to '%s'");
    m_CountText.SetWindowText(winlib::FormatString(count.c_str(), static_cast<long>(m_Symbols.size())));
    m_CopyButton.SetWindowText(winlib::FormatString(copyTo.c_str(), folder.c_str()));
    m_MoveButton.SetWindowText(winlib::FormatString(moveTo.c_str(), folder.c_str()));
    // The symbols of a linked directory follow its catalog: moving them out would not last.
    if (source.catalogId != 0)
        m_MoveButton.EnableWindow(FALSE);
    return TRUE;
}

void CCopyMoveSymbolsDlg::OnCopy()
{
    m_bMove = 0;
    CopyOrMoveSymbols();
}

void CCopyMoveSymbolsDlg::OnMove()
{
    m_bMove = 1;
    CopyOrMoveSymbols();
}

void CCopyMoveSymbolsDlg::CopyOrMoveSymbols()
{
    // Both indexes are checked again here, so a bad index throws before a button is disabled.
    const NVXZenbaroutInfo source = Directory(m_nSource);
    const NVXZenbaroutInfo target = Directory(m_nTarget);
    // The run holds this thread; the dialog takes no input meanwhile.
    m_CopyButton.EnableWindow(FALSE);
    m_MoveButton.EnableWindow(FALSE);
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    m_Outcome = ::CopyOrMoveSymbols(source, m_Symbols, target, m_bMove != 0);
    ::SetCursor(previous);

    const std::string message = DescribeCopyMoveOutcome(m_Outcome, m_bMove != 0);
    if (!message.empty())
        winlib::AppMessageBox(message.c_str(), MB_OK | (m_Outcome.error.empty() ? MB_ICONWARNING : MB_ICONERROR));
    // Both buttons end with IDOK even when the run reported an error, so IDOK only means that a
    // run took place.
    CDialogEx::OnOK();
}

INT_PTR RunCopyMoveSymbolsDialog(const std::vector<NVXZenbaroutInfo>& directories, int sourceIndex,
                                 const std::vector<ExportSymbolInfo>& symbols, int targetIndex)
{
    CCopyMoveSymbolsDlg dialog;
    dialog.m_Directories = directories;
    dialog.m_nSource = sourceIndex;
    dialog.m_Symbols = symbols;
    dialog.m_nTarget = targetIndex;
    return dialog.DoModal();
}
