// Finishing or undoing what a killed update run left in the program folder, at the next start
// of the module or of the runner: a swap that had begun to put new files in place is finished
// (every new file was complete before the first one moved), a run that was still preparing or
// was putting the previous files back is undone. Afterwards the swap record and the run's
// temporary files are gone.
#pragma once

#include "Update/NVXUpdate/ProgramFileSwap.h"

#include <string>

enum class RecoveryResult
{
    Nothing,  // no run was interrupted
    Done,     // the interrupted run is finished or undone
    Failed,   // a file could not be put in place; the record stays for the next start
    RecordFailed,  // the record cannot be read or removed; it stays
};

// `failedPath` receives the file that could not be put in place, or the record itself.
RecoveryResult RecoverInterruptedSwap(const std::string& programFolder, const RetryPause& pause,
                                      std::string& failedPath);
