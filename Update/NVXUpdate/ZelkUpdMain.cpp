// Entry of the update module: the application object runs the whole program.
#include "Update/NVXUpdate/NVXUpdateApp.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    theApp.InitInstance();
    return theApp.ExitCode();
}
