// Finishing or undoing what a killed update run left in the program folder, at the next start
// of the module or of the runner: a swap that had begun to put new files in place is finished
// (every new file was complete before the first one moved), a run that was still preparing or
// was putting the previous files back is undone. Afterwards the swap record and the run's
// temporary files are gone; one that stays busy is named.
//
// Only the temporary files (TemporaryFilesOf) of the names the record holds are the run's, and
// only plain files of the program folder (FolderEntry.h) are moved or deleted: anything else
// at those names (a folder, a link) is left as it is and named; at the record's own name it
// stops the recovery. Files of other names are never looked at, whatever their endings.
//
// A record that cannot be read, that names a file twice, whose names differ from those of its
// copy, or whose phase does not fit the files the folder holds (disk damage or a power cut,
// never a kill), is not trusted: the folder is brought to one version by the temporary files
// of the names that the record or its copy still tells. A new file ("<name>.updnew") left
// means the swap had not finished: every previous file ("<name>.updold") goes back and the new
// files go. Previous files alone mean every new file is in place: they go. When neither the
// record nor its copy tells the names (a damaged record of an earlier version), nothing is
// touched, and the files that look like an update's are named.
#pragma once

#include "Update/NVXUpdate/ProgramFileSwap.h"

#include <string>
#include <vector>

enum class RecoveryResult
{
    Nothing,  // no run was interrupted
    Done,     // the interrupted run is finished or undone as its record said; or an untrusted
              // record without new or previous files of its names is gone
    PreviousFilesBack,  // the record was not trusted; an unfinished swap was undone by the folder
    NewFilesKept,       // the record was not trusted; every new file was in place and stays
    NamesUnknown,       // the record was not trusted and told no names: nothing was touched
    SwapUndone,  // the record said to finish, but a new file's place holds an entry that is no
                 // plain file of the folder: the previous files were put back instead
    Failed,      // a file could not be put in place; the record stays for the next start
    RecordFailed,  // the record cannot be opened or removed; it stays
};

struct RecoveryReport
{
    // Failed: the file that could not be put in place; RecordFailed: the record itself.
    std::string failedPath;
    // Failed or RecordFailed because `failedPath` is no plain file of the folder.
    bool failedNotPlain = false;
    // Temporary files that could not be deleted.
    std::vector<std::string> notDeleted;
    // Entries at the temporary names of the record's files, or at the name of its copy, that
    // are no plain files of the folder: never used, left as they are.
    std::vector<std::string> notUsed;
    // NamesUnknown: the files named like an update's temporary files, left as they are.
    std::vector<std::string> leftAlone;
};

RecoveryResult RecoverInterruptedSwap(const std::string& programFolder, const RetryPause& pause,
                                      RecoveryReport& report);

// The one message that tells what became of an interrupted run when there is something to
// tell (a record that was not trusted, a swap undone, entries left as they are), naming the
// files that could not be deleted or were not used; empty otherwise and for the failures.
std::string RecoveryMessage(RecoveryResult result, const std::string& programFolder, const RecoveryReport& report);
