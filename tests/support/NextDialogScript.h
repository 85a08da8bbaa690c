// Scripting the next modal dialog a test's action opens, from the test's own thread.
#pragma once

#include <windows.h>

#include <functional>

#include "winlib/DialogDriver.h"

class CDialog;

// Runs `script` inside the loop of the next modal dialog that is visible and is not `outer`; a
// timer of the calling thread watches for it. With `mustEnd`, the script counts as run only once
// it has returned, and a dialog it left open fails the test and is cancelled.
void ArmNextDialogScript(const CDialog* outer, std::function<void(winlib::DialogDriver&)> script,
                         bool mustEnd = false);
bool NextDialogScriptHasRun();
// GetTickCount when the script returned (never 0), or 0 while it has not.
DWORD NextDialogScriptDoneTick();
// Stops watching and drops a script that has not run.
void DisarmNextDialogScript();
