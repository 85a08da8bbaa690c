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

// Tries `step` until it succeeds, as often and with the same pauses as a busy destination.
template <typename Step>
bool RetryWhileBusy(const RetryPause& pause, Step step)
{
    for (int attempt = 0; attempt < DESTINATION_ATTEMPTS; ++attempt)
    {
        if (step())
            return true;
        if (pause && !pause(DESTINATION_RETRY_PAUSE_MS))
            return false;
    }
    return false;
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
                restored = RetryWhileBusy(pause, [&] {
                    return MoveFileExA(previous.c_str(), destination.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
                });
            else if (!it->existed && Exists(destination))
                restored = RetryWhileBusy(pause, [&] { return DeleteFileA(destination.c_str()) != FALSE; });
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

}  // namespace

RecoveryResult RecoverInterruptedSwap(const std::string& programFolder, const RetryPause& pause,
                                      std::string& failedPath)
{
    SwapRecord record;
    switch (ReadSwapRecord(programFolder, record))
    {
    case SwapRecordState::Missing:
        return RecoveryResult::Nothing;
    case SwapRecordState::Incomplete:
        // Killed while the record was written first: nothing else of the run exists yet.
        if (RemoveSwapRecord(programFolder))
            return RecoveryResult::Done;
        failedPath = SwapRecordPath(programFolder);
        return RecoveryResult::RecordFailed;
    case SwapRecordState::Damaged:
        failedPath = SwapRecordPath(programFolder);
        return RecoveryResult::RecordFailed;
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
        {
            failedPath = SwapRecordPath(programFolder);
            return RecoveryResult::RecordFailed;
        }
        files.push_back(recorded);
    }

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
