// Commands of the main dialog whose dialogs this build does not have yet (symbol search,
// directory editor, symbol data editor, find instrument, copy and move, help and
// about). They are wired to their handlers and stay disabled:
// IsCommandAvailable keeps their buttons and menu entries off, and a handler reached anyway
// (a posted command) does nothing. Each one moves out of here when its dialog is built.
#include "NVXZenbar/ui/NVXZenbarDlg.h"

#include "NVXZenbar/resource.h"

bool CNVXZenbarDlg::IsCommandAvailable(UINT id)
{
    switch (id)
    {
    case IDC_MAIN_ADD_SYMBOL:        // symbol search
    case IDC_MAIN_REMOVE_SYMBOL:     // symbol commands
    case IDC_MAIN_ADD_DIR:           // directory editor
    case IDC_MAIN_EDIT_DIR:          // directory editor
    case IDC_MAIN_OPEN_SYMBOL:       // symbol data editor
    case IDC_MAIN_FIND:              // find instrument
    case ID_MAIN_MANUAL:
    case ID_MAIN_MANUAL_BE:
    case ID_MAIN_MANUAL_NL:
    case ID_MAIN_MANUAL_DE:
    case ID_MAIN_MANUAL_FR:
    case ID_MAIN_REMOTE_SUPPORT:
    case ID_MAIN_TEAMVIEWER:
    case IDM_ABOUTBOX:
        return false;
    default:
        return true;
    }
}

void CNVXZenbarDlg::OnRemoveSymbols() {}
void CNVXZenbarDlg::OnAddDirectory() {}
void CNVXZenbarDlg::OnEditDirectory() {}
void CNVXZenbarDlg::OnOpenSymbol() {}
void CNVXZenbarDlg::OnFindInstrument() {}
void CNVXZenbarDlg::OnHelpCommand(UINT) {}
void CNVXZenbarDlg::OnAbout() {}

void CNVXZenbarDlg::OnSymbolListDblClk(NMHDR*, LRESULT* result)
{
    *result = 0;
}

void CNVXZenbarDlg::OnDirListDblClk(NMHDR*, LRESULT* result)
{
    *result = 0;
}

// The copy-and-move dialog is not there yet: every drop is refused while dragging, so the
// symbol list never posts one.
LRESULT CNVXZenbarDlg::IsDirLinkedOrCurrent(WPARAM, LPARAM)
{
    return 1;
}

LRESULT CNVXZenbarDlg::OnDropSymbols(WPARAM, LPARAM)
{
    return 0;
}
