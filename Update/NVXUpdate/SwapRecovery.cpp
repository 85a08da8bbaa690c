#include "Update/NVXUpdate/SwapRecovery.h"

#include "Update/NVXUpdate/ModuleFiles.h"
#include "Update/NVXUpdate/SwapRecord.h"
#include "Update/NVXUpdate/UpdateList.h"

#include <windows.h>
#include <vector>

namespace
{

struct RecordedFile
{
    ListedFile file;
    bool existed;
};

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The previous file moved back over its destination, tried as often as a busy destination.
bool PutPreviousBack(const std::string& previous, const std::string& destination, const RetryPause& pause)
{
    return RetryWhileBusy(pause, [&] {
        return MoveFileExA(previous.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
               FALSE;
    });
}

void RemoveTemporaryFiles(const std::vector<RecordedFile>& files)
{
    for (const RecordedFile& recorded : files)
    {
        DeleteFileA(recorded.file.source.c_str());
        DeleteFileA(NewFileOf(recorded.file.destination).c_str());
    }
}

// Every new file that is not in place yet is moved there; then the previous files go.
bool Finish(const std::vector<RecordedFile>& files, const RetryPause& pause, std::string& failedPath)
{
    for (const RecordedFile& recorded : files)
    {
        const std::string& destination = recorded.file.destination;
        std::string newFile = NewFileOf(destination);
        bool existed = false;
        if (Exists(newFile) && !PutFileInPlace(destination, newFile, pause, existed))
        {
            failedPath = destination;
            return false;
        }
    }
    for (const RecordedFile& recorded : files)
        DeleteFileA(PreviousFileOf(recorded.file.destination).c_str());
    RemoveTemporaryFiles(files);
    return true;
}

// Every previous file goes back in place, the last one first; a destination that did not
// exist before the run is removed.
bool Undo(const std::vector<RecordedFile>& files, SwapPhase phase, const RetryPause& pause, std::string& failedPath)
{
    if (phase == SwapPhase::RollingBack)
    {
        for (auto it = files.rbegin(); it != files.rend(); ++it)
        {
            const std::string& destination = it->file.destination;
            std::string previous = PreviousFileOf(destination);
            bool restored = true;
            if (Exists(previous))
                restored = PutPreviousBack(previous, destination, pause);
            else if (!it->existed && Exists(destination))
                restored = DeleteWhenFree(destination, pause);
            if (!restored)
            {
                failedPath = destination;
                return false;
            }
        }
    }
    RemoveTemporaryFiles(files);
    return true;
}

// What the folder holds of one recorded file.
struct FileState
{
    bool destination;  // the program file itself
    bool newFile;      // "<name>.updnew"
    bool previous;     // "<name>.updold"
    bool compressed;   // the downloaded copy
};

FileState StateOf(const RecordedFile& recorded)
{
    const std::string& destination = recorded.file.destination;
    return {Exists(destination), Exists(NewFileOf(destination)), Exists(PreviousFileOf(destination)),
            Exists(recorded.file.source)};
}

bool IsRecorded(const std::vector<RecordedFile>& files, const std::string& temporaryFile)
{
    std::string destination = DestinationOf(temporaryFile);
    for (const RecordedFile& recorded : files)
        if (IsSameFile(recorded.file.destination, destination))
            return true;
    return false;
}

// Whether the files are in a state the run can have left in the recorded phase; where they
// are not, the phase (or the record) was damaged, and acting on it would mix the versions.
// A run leaves no temporary file of the module outside its record: one that the record does
// not name means the record lost entries.
bool FolderAgrees(const std::string& programFolder, const std::vector<RecordedFile>& files, SwapPhase phase)
{
    for (const std::string& temporaryFile : FindModuleTemporaryFiles(programFolder))
        if (!IsRecorded(files, temporaryFile))
            return false;

    std::vector<FileState> states;
    bool anyNewFile = false;
    for (const RecordedFile& recorded : files)
    {
        states.push_back(StateOf(recorded));
        anyNewFile = anyNewFile || states.back().newFile;
    }
    for (size_t i = 0; i < files.size(); ++i)
    {
        const FileState& state = states[i];
        const bool existed = files[i].existed;
        switch (phase)
        {
        case SwapPhase::Preparing:
            // No program file is moved before every new file is complete.
            if (state.previous)
                return false;
            break;
        case SwapPhase::Replacing:
            // Every compressed copy went with its expansion; every new file is either waiting
            // or in place; and the previous files are deleted only once no new file waits.
            if (state.compressed || (!state.newFile && !state.destination))
                return false;
            if (anyNewFile && existed && !state.newFile && !state.previous)
                return false;
            break;
        case SwapPhase::RollingBack:
            // A previous file to put back for every file that was there, and no destination
            // that the run added beside a new file still waiting.
            if (state.compressed || (existed && !state.destination && !state.previous) ||
                (!existed && state.destination && state.newFile))
                return false;
            break;
        }
    }
    return true;
}

// The folder alone tells which version to keep (see the header). Only the module's own
// temporary files are looked at; each move and delete is tried as often as a busy destination.
RecoveryResult RecoverByTheFolder(const std::string& programFolder, const RetryPause& pause,
                                  std::string& failedPath, std::vector<std::string>& notDeleted)
{
    std::vector<std::string> newFiles, previousFiles;
    for (const std::string& temporaryFile : FindModuleTemporaryFiles(programFolder))
        (IsNewFileName(temporaryFile) ? newFiles : previousFiles).push_back(temporaryFile);
    RecoveryResult result = RecoveryResult::Done;
    if (!newFiles.empty())
    {
        for (const std::string& previous : previousFiles)
        {
            std::string destination = DestinationOf(previous);
            if (!PutPreviousBack(previous, destination, pause))
            {
                failedPath = destination;
                return RecoveryResult::Failed;
            }
        }
        for (const std::string& newFile : newFiles)
            if (!DeleteWhenFree(newFile, pause))
                notDeleted.push_back(newFile);
        result = RecoveryResult::PreviousFilesBack;
    }
    else if (!previousFiles.empty())
    {
        for (const std::string& previous : previousFiles)
        {
            // A previous file without its destination is the only copy left: it goes back.
            std::string destination = DestinationOf(previous);
            if (!Exists(destination))
            {
                if (!PutPreviousBack(previous, destination, pause))
                {
                    failedPath = destination;
                    return RecoveryResult::Failed;
                }
            }
            else if (!DeleteWhenFree(previous, pause))
                notDeleted.push_back(previous);
        }
        result = RecoveryResult::NewFilesKept;
    }
    if (!RemoveSwapRecord(programFolder))
    {
        failedPath = SwapRecordPath(programFolder);
        return RecoveryResult::RecordFailed;
    }
    return result;
}

}  // namespace

RecoveryResult RecoverInterruptedSwap(const std::string& programFolder, const RetryPause& pause,
                                      std::string& failedPath, std::vector<std::string>& notDeleted)
{
    SwapRecord record;
    switch (ReadSwapRecord(programFolder, record))
    {
    case SwapRecordState::Missing:
        return RecoveryResult::Nothing;
    case SwapRecordState::Unopened:
        // Left for a start with the rights to it, or for when the other program lets go.
        failedPath = SwapRecordPath(programFolder);
        return RecoveryResult::RecordFailed;
    case SwapRecordState::Incomplete:
    case SwapRecordState::Damaged:
        return RecoverByTheFolder(programFolder, pause, failedPath, notDeleted);
    case SwapRecordState::Read:
        break;
    }

    // The record names only files that a list could name.
    std::vector<RecordedFile> files;
    for (const SwapRecordEntry& entry : record.entries)
    {
        RecordedFile recorded;
        recorded.existed = entry.existed;
        if (!CheckListedName(programFolder, entry.name, recorded.file) || IsModuleOwnFile(recorded.file))
            return RecoverByTheFolder(programFolder, pause, failedPath, notDeleted);
        files.push_back(recorded);
    }
    if (!FolderAgrees(programFolder, files, record.phase))
        return RecoverByTheFolder(programFolder, pause, failedPath, notDeleted);

    bool recovered = record.phase == SwapPhase::Replacing ? Finish(files, pause, failedPath)
                                                          : Undo(files, record.phase, pause, failedPath);
    if (!recovered)
        return RecoveryResult::Failed;
    if (!RemoveSwapRecord(programFolder))
    {
        failedPath = SwapRecordPath(programFolder);
        return RecoveryResult::RecordFailed;
    }
    return RecoveryResult::Done;
}

std::string UntrustedRecordMessage(RecoveryResult result, const std::string& programFolder,
                                   const std::vector<std::string>& notDeleted)
{
    std::string message =
        SwapRecordPath(programFolder) + ": the record of an interrupted update was damaged and has been removed; ";
    switch (result)
    {
    case RecoveryResult::PreviousFilesBack:
        message += "the previous program files were put back.";
        break;
    case RecoveryResult::NewFilesKept:
        message += "the new program files were all in place and stay.";
        break;
    default:
        return std::string();
    }
    for (size_t i = 0; i < notDeleted.size(); ++i)
        message += (i == 0 ? " These files could not be deleted: " : ", ") + notDeleted[i];
    if (!notDeleted.empty())
        message += ".";
    return message;
}
