// Finishing or undoing what a killed update run left in the program folder, at the next start
// of the module or of the runner: a swap that had begun to put new files in place is finished
// (every new file was complete before the first one moved), a run that was still preparing or
// was putting the previous files back is undone. Afterwards the swap record and the run's
// temporary files are gone.
//
// A record that cannot be read, or whose phase does not fit the files the folder holds (disk
// damage or a power cut, never a kill), or that does not name every temporary file of the
// module in the folder, is not trusted: the folder is brought to one version by the module's
// temporary files it shows (FindModuleTemporaryFiles). A new file ("<name>.updnew") left means
// the swap had not finished: every previous file ("<name>.updold") goes back and the new files
// go. Previous files alone mean every new file is in place: they go.
#pragma once

#include "Update/NVXUpdate/ProgramFileSwap.h"

#include <string>
#include <vector>

enum class RecoveryResult
{
    Nothing,  // no run was interrupted
    Done,     // the interrupted run is finished or undone; or an untrusted record that no
              // temporary file went with is gone
    PreviousFilesBack,  // the record was not trusted; an unfinished swap was undone by the folder
    NewFilesKept,       // the record was not trusted; every new file was in place and stays
    Failed,   // a file could not be put in place; the record stays for the next start
    RecordFailed,  // the record cannot be opened or removed; it stays
};

// `failedPath` receives the file that could not be put in place, or the record itself;
// `notDeleted` the temporary files that a recovery by the folder could not delete.
RecoveryResult RecoverInterruptedSwap(const std::string& programFolder, const RetryPause& pause,
                                      std::string& failedPath, std::vector<std::string>& notDeleted);

// The one message that tells what became of a record that was not trusted
// (PreviousFilesBack, NewFilesKept), naming the files that could not be deleted; empty for the
// other results.
std::string UntrustedRecordMessage(RecoveryResult result, const std::string& programFolder,
                                   const std::vector<std::string>& notDeleted);
