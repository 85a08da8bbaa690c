/*
 * Creates the single application object, whose start-up prepares common controls and resources,
 * runs the update dialog modally and turns its outcome into the exit code.
 */
#include "Update/NVXUpdate/NVXUpdateApp.h"

#include "Update/NVXUpdate/NVXUpdateDlg.h"
#include "Update/NVXUpdate/ProgramFolder.h"
#include "winlib/Module.h"

#include <commctrl.h>

CNVXUpdateApp theApp;

CNVXUpdateApp::CNVXUpdateApp() : m_nExitCode(2) {}

CNVXUpdateApp::~CNVXUpdateApp() {}

BOOL CNVXUpdateApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    winlib::SetResourceInstance(::GetModuleHandleA(nullptr));
    winlib::SetAppName("Update");

    CNVXUpdateDlg dialog(GetProgramFolder());
    INT_PTR result = dialog.DoModal();
    // IDOK comes both from a run that ended and from a recovery that failed; UpdateDone is false
    // in the second case, so the exit code is 1.
    if (result == IDOK)
        m_nExitCode = dialog.UpdateDone() ? 0 : 1;
    else
        m_nExitCode = 2;
    return FALSE;
}
