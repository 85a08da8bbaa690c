/*
 * Runs the client's start-up before any test: common controls, then Windows Sockets.
 */
#include "support/ClientStartEnvironment.h"

#include "NVXZenbar/net/WinSocket.h"

#include <windows.h>
#include <commctrl.h>

void ClientStartEnvironment::SetUp()
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), 0xFF};
    InitCommonControlsEx(&controls);
    InitWinSock(2, 2);
}
