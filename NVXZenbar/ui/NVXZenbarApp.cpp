#include "NVXZenbar/ui/NVXZenbarApp.h"

#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/ui/CommandLine.h"
#include "NVXZenbar/ui/CommandLineResult.h"
#include "NVXZenbar/ui/DefinitionFileRun.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "NVXZenbar/ui/ResourceText.h"
#include "NVXZenbar/resource.h"
#include "winlib/DialogSeam.h"
#include "winlib/Module.h"

#include <commctrl.h>

CNVXZenbarApp theApp;
HICON g_hSmallIcon = nullptr;

void LoadSmallIcons()
{
    g_hSmallIcon = static_cast<HICON>(::LoadImageA(winlib::ResourceInstance(),
                                                   MAKEINTRESOURCEA(IDI_MAIN_SMALL), IMAGE_ICON,
                                                   16, 16, LR_DEFAULTCOLOR));
}

CNVXZenbarApp::CNVXZenbarApp() {}

CNVXZenbarApp::~CNVXZenbarApp() {}

BOOL CNVXZenbarApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), 0xFF};
    ::InitCommonControlsEx(&controls);
    winlib::SetResourceInstance(::GetModuleHandleA(nullptr));
    // Message boxes carry the program's name, as its main window does.
    winlib::SetAppName(LoadResourceText(IDS_APP_TITLE, "Korvane Vantrel").c_str());

    CommandLine line = ParseCommandLine(ProgramArguments());
    // A run started with a switch has nobody at the screen: its failures go to the standard
    // error output and the exit code alone.
    const bool unattended = line.definitionFile || !line.command.empty() || !line.error.empty();
    if (!InitWinSock(2, 2))
    {
        if (!unattended)
            winlib::AppMessageBox("Error init Windows-Sockets!", MB_OK);
        SetCommandLineResult(ZELK_EXIT_STARTUP_FAILED, "Windows Sockets could not be started.");
        return FALSE;
    }

    LoadSmallIcons();

    CNVXZenbarDlg dialog;
    if (!line.error.empty())
    {
        // A refused name is never cut to fit: nothing runs, and the window is not shown either,
        // because no part of this command line can be carried out as given.
        SetCommandLineResult(ZELK_EXIT_ARGUMENT_REFUSED, line.error);
        return FALSE;
    }
    if (line.definitionFile)
    {
        if (dialog.RunDefinitionFile(line.inputFile.c_str(), line.outputFile.c_str()))
            SetCommandLineResult(ZELK_EXIT_OK, "");
        else
            SetCommandLineResult(ZELK_EXIT_DEFINITION_FILE_FAILED, LastDefinitionFileError());
        return FALSE;
    }

    dialog.command = line.command;
    dialog.argument = line.argument;
    if (!line.command.empty())
    {
        // Replaced by the command-line run once the client-info worker has posted it.
        SetCommandLineResult(ZELK_EXIT_NOT_RUN, "");
    }
    if (dialog.DoModal() == -1)
    {
        // No display or no template: nothing the user or the command line asked for ran.
        SetCommandLineResult(ZELK_EXIT_STARTUP_FAILED, "The main window could not be created.");
        return FALSE;
    }
    if (!line.command.empty() && GetCommandLineExitCode() == ZELK_EXIT_NOT_RUN && GetCommandLineStatus().empty())
        ReportStatusText("\"" + line.command +
                         "\" did not run: the data server did not answer the client "
                         "identification, or the account dialog was shown instead.");
    return FALSE;
}
