// Entry of the client: the application object runs the whole program; its outcome is the
// exit code, so that a script that started an unattended run can tell whether it was done.
#include "NVXZenbar/ui/CommandLineResult.h"
#include "NVXZenbar/ui/NVXZenbarApp.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    theApp.InitInstance();
    return GetCommandLineExitCode();
}
