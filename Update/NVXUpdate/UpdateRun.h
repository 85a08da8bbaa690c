// One update run: the list of new files from the update server, the size of every listed file,
// the download of each compressed file into the program folder and its expansion in place of
// the listed file. Every failure, and the user's Cancel, stops the run with the program files
// as they were; a run that was killed is finished or undone when the module starts again.
#pragma once

#include "Update/NVXUpdate/ProgramFileSwap.h"
#include "Update/NVXUpdate/UpdateDownload.h"
#include "Update/NVXUpdate/UpdateView.h"

#include <string>

// Finishes or undoes what a killed run left in the program folder (SwapRecovery.h), before
// anything else of the module happens; what the record alone did not decide (a record that was
// not trusted, entries left as they are) is told in a notice. False when the folder could not
// be brought to one version: the view has shown why, and no update may run over it. `pause`
// waits between the attempts on a busy file.
bool RecoverInterruptedRun(CUpdateView& view, const std::string& programFolder, const RetryPause& pause);

// Runs the update for the program folder (ending with a backslash), once RecoverInterruptedRun
// has left it with no interrupted run. True when every listed file is in place; false after
// any failure, which the view has reported unless it was one of the quiet ones (no internet
// handle, a request that did not open for its download, a file size of 0, the user's Cancel).
// `networkTimeoutMs`: how long a connection, a request or a read may go without progress.
bool RunUpdate(CUpdateView& view, const std::string& programFolder,
               DWORD networkTimeoutMs = UPDATE_NETWORK_TIMEOUT_MS);
