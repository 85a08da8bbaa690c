// CNVXZenbarApp: the application object of the client. Its start-up prepares common controls
// and Windows Sockets, builds the main dialog, reads the command line and then either runs the
// windowless definition-file download or the main dialog as the program's only message loop.
#pragma once

#include <windows.h>

class CNVXZenbarApp
{
public:
    CNVXZenbarApp();
    virtual ~CNVXZenbarApp();

    // Runs the whole program; always FALSE (nothing is left to run afterwards). The exit code
    // is GetCommandLineExitCode() (CommandLineResult.h).
    virtual BOOL InitInstance();
};

extern CNVXZenbarApp theApp;

// The program-wide small icon (icon 145, 16 x 16), shown by the symbol search page.
extern HICON g_hSmallIcon;
void LoadSmallIcons();
