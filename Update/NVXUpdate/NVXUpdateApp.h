// CNVXUpdateApp: the application object of the update module. Its start-up runs the update
// dialog as the program's only message loop; the program ends when the dialog ends.
#pragma once

#include <windows.h>

class CNVXUpdateApp
{
public:
    CNVXUpdateApp();
    virtual ~CNVXUpdateApp();

    // Always FALSE: nothing is left to run afterwards.
    virtual BOOL InitInstance();

    // 0 when every listed file was put in place, 1 when the update failed, 2 when it did not
    // run (the window was closed during the countdown or could not be created).
    int ExitCode() const { return m_nExitCode; }

private:
    int m_nExitCode;
};

extern CNVXUpdateApp theApp;
