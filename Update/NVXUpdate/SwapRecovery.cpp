#include "Update/NVXUpdate/SwapRecovery.h"

#include "Update/NVXUpdate/FolderEntry.h"
#include "Update/NVXUpdate/ModuleFiles.h"
#include "Update/NVXUpdate/SwapRecord.h"
#include "Update/NVXUpdate/UpdateList.h"

#include <windows.h>
#include <algorithm>
#include <vector>

namespace
{

struct RecordedFile
{
    ListedFile file;
    bool existed;
};

// What stands at the paths of one recorded file.
struct FileState
{
    FolderEntry destination;  // the program file itself
    FolderEntry newFile;      // "<name>.updnew"
    FolderEntry previous;     // "<name>.updold"
    FolderEntry compressed;   // the downloaded copy
};

bool IsPlain(FolderEntry entry)
{
    return entry == FolderEntry::PlainFile;
}

// Whether a plain file stands at that place of any of the files.
bool AnyPlain(const std::vector<FileState>& states, FolderEntry FileState::*place)
{
    for (const FileState& state : states)
        if (IsPlain(state.*place))
            return true;
    return false;
}

// One recovery: the folder, the pause between attempts on a busy file, and what it reports.
struct Recovery
{
    const std::string& folder;
    const RetryPause& pause;
    RecoveryReport& report;

    void NotUsed(const std::string& path)
    {
        if (std::find(report.notUsed.begin(), report.notUsed.end(), path) == report.notUsed.end())
            report.notUsed.push_back(path);
    }
    void NotPlainInTheWay(const std::string& path)
    {
        report.failedPath = path;
        report.failedNotPlain = true;
    }
    // A temporary file found as `entry` goes, tried as often as a busy destination; one that
    // stays is named.
    void Remove(const std::string& path, FolderEntry entry)
    {
        if (IsPlain(entry) && !DeleteWhenFree(path, pause))
            report.notDeleted.push_back(path);
    }
};

// The states of the files; the temporary names that hold something the module may not use are
// noted once.
std::vector<FileState> StatesOf(Recovery& recovery, const std::vector<RecordedFile>& files)
{
    std::vector<FileState> states;
    for (const RecordedFile& recorded : files)
    {
        const ListedFile& file = recorded.file;
        FileState state = {ExamineEntry(recovery.folder, file.destination),
                           ExamineEntry(recovery.folder, NewFileOf(file.destination)),
                           ExamineEntry(recovery.folder, PreviousFileOf(file.destination)),
                           ExamineEntry(recovery.folder, file.source)};
        if (state.compressed == FolderEntry::NotPlain)
            recovery.NotUsed(file.source);
        if (state.newFile == FolderEntry::NotPlain)
            recovery.NotUsed(NewFileOf(file.destination));
        if (state.previous == FolderEntry::NotPlain)
            recovery.NotUsed(PreviousFileOf(file.destination));
        states.push_back(state);
    }
    return states;
}

// The previous file moved back over its destination, tried as often as a busy destination.
bool PutPreviousBack(Recovery& recovery, const std::string& previous, const std::string& destination)
{
    // The move would replace what stands there, and nothing but a program file is replaced.
    if (ExamineEntry(recovery.folder, destination) == FolderEntry::NotPlain)
    {
        recovery.NotPlainInTheWay(destination);
        return false;
    }
    bool moved = RetryWhileBusy(recovery.pause, [&] {
        return MoveFileExA(previous.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
               FALSE;
    });
    if (!moved)
        recovery.report.failedPath = destination;
    return moved;
}

// The compressed copies and the new files go.
void RemoveTemporaryFiles(Recovery& recovery, const std::vector<RecordedFile>& files,
                          const std::vector<FileState>& states)
{
    for (size_t i = 0; i < files.size(); ++i)
    {
        recovery.Remove(files[i].file.source, states[i].compressed);
        recovery.Remove(NewFileOf(files[i].file.destination), states[i].newFile);
    }
}

// Every new file that is not in place yet is moved there; then the previous files go.
bool Finish(Recovery& recovery, const std::vector<RecordedFile>& files, const std::vector<FileState>& states)
{
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (!IsPlain(states[i].newFile))
            continue;
        const std::string& destination = files[i].file.destination;
        bool existed = false;
        std::string notPlainPath;
        switch (PutFileInPlace(recovery.folder, destination, NewFileOf(destination), recovery.pause, existed,
                               notPlainPath))
        {
        case PlaceResult::Placed:
            break;
        case PlaceResult::NotPlain:
            recovery.NotPlainInTheWay(notPlainPath);
            return false;
        case PlaceResult::Failed:
            recovery.report.failedPath = destination;
            return false;
        }
    }
    // The moves above made previous files of their own.
    for (const RecordedFile& recorded : files)
    {
        std::string previous = PreviousFileOf(recorded.file.destination);
        recovery.Remove(previous, ExamineEntry(recovery.folder, previous));
    }
    RemoveTemporaryFiles(recovery, files, states);
    return true;
}

// Every previous file goes back in place, the last one first; a destination that did not
// exist before the run is removed.
bool Undo(Recovery& recovery, const std::vector<RecordedFile>& files, const std::vector<FileState>& states,
          SwapPhase phase)
{
    if (phase == SwapPhase::RollingBack)
    {
        for (size_t i = files.size(); i-- > 0;)
        {
            const std::string& destination = files[i].file.destination;
            if (IsPlain(states[i].previous))
            {
                if (!PutPreviousBack(recovery, PreviousFileOf(destination), destination))
                    return false;
            }
            else if (!files[i].existed && states[i].destination == FolderEntry::NotPlain)
                recovery.NotUsed(destination);
            else if (!files[i].existed && IsPlain(states[i].destination) &&
                     !DeleteWhenFree(destination, recovery.pause))
            {
                recovery.report.failedPath = destination;
                return false;
            }
        }
    }
    RemoveTemporaryFiles(recovery, files, states);
    return true;
}

// Whether every file of a swap that the record says to finish has its new version, in place or
// waiting as a plain new file. Where something else stands at a new file's name, the file has
// it only if the swap had put it in place already: its previous file is there beside it, or it
// is one the run added, or every file was in place and the previous files were being deleted
// (in the record's order) beyond it.
bool NewVersionComplete(const std::vector<RecordedFile>& files, const std::vector<FileState>& states)
{
    const bool anyWaiting = AnyPlain(states, &FileState::newFile);
    bool previousBefore = false;
    for (size_t i = 0; i < files.size(); ++i)
    {
        const FileState& state = states[i];
        const bool destination = IsPlain(state.destination);
        if (state.newFile == FolderEntry::NotPlain)
        {
            bool inPlace = destination;
            // A file that was there before and has no previous file beside it was not moved
            // aside, unless every file was in place and its previous file was deleted already.
            if (files[i].existed && !IsPlain(state.previous))
                inPlace = destination && !anyWaiting && !previousBefore;
            if (!inPlace)
                return false;
        }
        previousBefore = previousBefore || (files[i].existed && IsPlain(state.previous));
    }
    return true;
}

// Whether the files are in a state the run can have left in the recorded phase; where they
// are not, the phase (or the record) was damaged, and acting on it would mix the versions.
bool FolderAgrees(const std::vector<RecordedFile>& files, const std::vector<FileState>& states, SwapPhase phase)
{
    const bool anyNewFile = AnyPlain(states, &FileState::newFile);
    for (size_t i = 0; i < files.size(); ++i)
    {
        const bool destination = IsPlain(states[i].destination);
        const bool newFile = IsPlain(states[i].newFile);
        const bool previous = IsPlain(states[i].previous);
        const bool compressed = IsPlain(states[i].compressed);
        const bool existed = files[i].existed;
        switch (phase)
        {
        case SwapPhase::Preparing:
            // No program file is moved before every new file is complete.
            if (previous)
                return false;
            break;
        case SwapPhase::Replacing:
            // Every compressed copy went with its expansion; every new file is either waiting
            // or in place; and the previous files are deleted only once no new file waits.
            if (compressed || (!newFile && !destination))
                return false;
            if (anyNewFile && existed && !newFile && !previous)
                return false;
            break;
        case SwapPhase::RollingBack:
            // A previous file to put back for every file that was there, and no destination
            // that the run added beside a new file still waiting.
            if (compressed || (existed && !destination && !previous) || (!existed && destination && newFile))
                return false;
            break;
        }
    }
    return true;
}

// The folder alone tells which version to keep (see the header), among the temporary files
// of the names given; each move and delete is tried as often as a busy destination.
RecoveryResult RecoverByTheFolder(Recovery& recovery, const std::vector<RecordedFile>& files,
                                  const std::vector<FileState>& states)
{
    RecoveryResult result = RecoveryResult::Done;
    if (AnyPlain(states, &FileState::newFile))
    {
        for (size_t i = 0; i < files.size(); ++i)
        {
            const std::string& destination = files[i].file.destination;
            if (IsPlain(states[i].previous) && !PutPreviousBack(recovery, PreviousFileOf(destination), destination))
                return RecoveryResult::Failed;
        }
        result = RecoveryResult::PreviousFilesBack;
    }
    else if (AnyPlain(states, &FileState::previous))
    {
        for (size_t i = 0; i < files.size(); ++i)
        {
            if (!IsPlain(states[i].previous))
                continue;
            const std::string& destination = files[i].file.destination;
            std::string previous = PreviousFileOf(destination);
            // A previous file without its destination is the only copy left: it goes back.
            if (states[i].destination == FolderEntry::Absent)
            {
                if (!PutPreviousBack(recovery, previous, destination))
                    return RecoveryResult::Failed;
            }
            else if (states[i].destination == FolderEntry::NotPlain)
                recovery.NotUsed(destination);
            else
                recovery.Remove(previous, states[i].previous);
        }
        result = RecoveryResult::NewFilesKept;
    }
    RemoveTemporaryFiles(recovery, files, states);
    if (!RemoveSwapRecord(recovery.folder))
    {
        recovery.report.failedPath = SwapRecordPath(recovery.folder);
        return RecoveryResult::RecordFailed;
    }
    return result;
}

// The record says what to do, unless the folder shows that it cannot be so.
RecoveryResult RecoverByTheRecord(Recovery& recovery, const std::vector<RecordedFile>& files, SwapPhase phase)
{
    const std::vector<FileState> states = StatesOf(recovery, files);
    // A swap whose new version is not whole any more can only go back to the previous one.
    const SwapPhase acted =
        phase == SwapPhase::Replacing && !NewVersionComplete(files, states) ? SwapPhase::RollingBack : phase;
    if (!FolderAgrees(files, states, acted))
        return RecoverByTheFolder(recovery, files, states);
    const bool recovered =
        acted == SwapPhase::Replacing ? Finish(recovery, files, states) : Undo(recovery, files, states, acted);
    if (!recovered)
        return RecoveryResult::Failed;
    if (!RemoveSwapRecord(recovery.folder))
    {
        recovery.report.failedPath = SwapRecordPath(recovery.folder);
        return RecoveryResult::RecordFailed;
    }
    return acted == phase ? RecoveryResult::Done : RecoveryResult::SwapUndone;
}

// The record's files, when every name is one a list could give, and given once. A run records
// at least one name: a record without any lost them.
bool FilesOf(const std::string& programFolder, const SwapRecord& record, std::vector<RecordedFile>& files)
{
    if (record.entries.empty())
        return false;
    for (const SwapRecordEntry& entry : record.entries)
    {
        RecordedFile recorded;
        recorded.existed = entry.existed;
        if (!CheckListedName(programFolder, entry.name, recorded.file) || IsModuleOwnFile(recorded.file))
            return false;
        for (const RecordedFile& earlier : files)
            if (SameCompressedCopy(earlier.file, recorded.file))
                return false;
        files.push_back(recorded);
    }
    return true;
}

bool SameEntries(const std::vector<RecordedFile>& a, const std::vector<RecordedFile>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].file.name != b[i].file.name || a[i].existed != b[i].existed)
            return false;
    return true;
}

std::string Listed(const std::vector<std::string>& paths)
{
    std::string text;
    for (size_t i = 0; i < paths.size(); ++i)
        text += (i == 0 ? "" : ", ") + paths[i];
    return text;
}

}  // namespace

RecoveryResult RecoverInterruptedSwap(const std::string& programFolder, const RetryPause& pause,
                                      RecoveryReport& report)
{
    report = RecoveryReport();
    Recovery recovery = {programFolder, pause, report};
    SwapRecord record;
    const SwapRecordState recordState = ReadSwapRecord(programFolder, record);
    switch (recordState)
    {
    case SwapRecordState::Missing:
        // A copy alone is left by a kill before the record was created or after it was
        // removed: the run had made no file yet, or none was left.
        RemoveSwapRecord(programFolder);
        return RecoveryResult::Nothing;
    case SwapRecordState::Unopened:
        // Left for a start with the rights to it, or for when the other program lets go.
        report.failedPath = SwapRecordPath(programFolder);
        return RecoveryResult::RecordFailed;
    case SwapRecordState::NotPlain:
        // What it would tell cannot be known; left for the user to remove.
        report.failedPath = SwapRecordPath(programFolder);
        report.failedNotPlain = true;
        return RecoveryResult::RecordFailed;
    case SwapRecordState::Incomplete:
    case SwapRecordState::Damaged:
    case SwapRecordState::Read:
        break;
    }

    // The names: of the record where it is whole and agrees with its copy; else of the copy,
    // which is written once before the first download and never again; else of the record.
    SwapRecord copy;
    std::vector<RecordedFile> recordFiles, copyFiles;
    const bool recordNames = recordState == SwapRecordState::Read && FilesOf(programFolder, record, recordFiles);
    const SwapRecordState copyState = ReadSwapNames(programFolder, copy);
    if (copyState == SwapRecordState::NotPlain)
        recovery.NotUsed(SwapNamesPath(programFolder));
    const bool copyNames = copyState == SwapRecordState::Read && FilesOf(programFolder, copy, copyFiles);
    if (recordNames && (!copyNames || SameEntries(recordFiles, copyFiles)))
        return RecoverByTheRecord(recovery, recordFiles, record.phase);
    if (recordNames || copyNames)
    {
        const std::vector<RecordedFile>& files = copyNames ? copyFiles : recordFiles;
        return RecoverByTheFolder(recovery, files, StatesOf(recovery, files));
    }

    // No names: what may be a run's temporary file may as well be another program's.
    report.leftAlone = FindModuleTemporaryFiles(programFolder);
    if (!RemoveSwapRecord(programFolder))
    {
        report.failedPath = SwapRecordPath(programFolder);
        return RecoveryResult::RecordFailed;
    }
    return report.leftAlone.empty() ? RecoveryResult::Done : RecoveryResult::NamesUnknown;
}

std::string RecoveryMessage(RecoveryResult result, const std::string& programFolder, const RecoveryReport& report)
{
    const std::string record = SwapRecordPath(programFolder);
    const std::string damaged = record + ": the record of an interrupted update was damaged and has been removed; ";
    std::string message;
    switch (result)
    {
    case RecoveryResult::PreviousFilesBack:
        message = damaged + "the previous program files were put back.";
        break;
    case RecoveryResult::NewFilesKept:
        message = damaged + "the new program files were all in place and stay.";
        break;
    case RecoveryResult::NamesUnknown:
        message = damaged + "it did not tell which files were the update's, and these were left as they are: " +
                  Listed(report.leftAlone) + ".";
        break;
    case RecoveryResult::SwapUndone:
        message = record + ": an interrupted update could not be finished; the previous program files were put back.";
        break;
    case RecoveryResult::Done:
        if (report.notUsed.empty() && report.notDeleted.empty())
            return std::string();
        message = record + ": an interrupted update was put right.";
        break;
    default:
        return std::string();
    }
    if (!report.notDeleted.empty())
        message += " These files could not be deleted: " + Listed(report.notDeleted) + ".";
    if (!report.notUsed.empty())
        message += " These are not plain files of the program folder and were left as they are: " +
                   Listed(report.notUsed) + ".";
    return message;
}
