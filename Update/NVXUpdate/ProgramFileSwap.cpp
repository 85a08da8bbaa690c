/*
 * Replaces program files one at a time: the current file moves to its previous name and the new
 * file moves onto the destination, retried while another program holds it. CProgramFileSwap
 * records each placement and whether a file stood there before; Commit deletes the previous files,
 * and Rollback, which the destructor also runs when no Commit came, undoes the placements in
 * reverse order. A path that ExamineEntry finds not plain is never moved.
 */
#include "Update/NVXUpdate/ProgramFileSwap.h"

#include "Update/NVXUpdate/FolderEntry.h"
#include "Update/NVXUpdate/ModuleFiles.h"

namespace
{

// One attempt to take the destination; `existed` tells whether it was there to be moved.
bool TryMoveAside(const std::string& destination, bool& existed)
{
    // Each retry resets it, so only an attempt that actually moved the file reports a predecessor.
    existed = false;
    // The same test as opening it for writing without sharing: a program that still has the
    // file open keeps it.
    HANDLE file = CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(file);
    if (!MoveFileExA(destination.c_str(), PreviousFileOf(destination).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return false;
    existed = true;
    return true;
}

}  // namespace

bool RetryWhileBusy(const RetryPause& pause, const std::function<bool()>& step)
{
    // The step runs up to DESTINATION_ATTEMPTS times, with a pause after every failure, the last
    // one included; a pause that returns false ends the retries.
    for (int attempt = 0; attempt < DESTINATION_ATTEMPTS; ++attempt)
    {
        if (step())
            return true;
        if (pause && !pause(DESTINATION_RETRY_PAUSE_MS))
            return false;
    }
    return false;
}

bool DeleteWhenFree(const std::string& path, const RetryPause& pause)
{
    return RetryWhileBusy(pause, [&] {
        // A file that is already gone counts as deleted.
        return DeleteFileA(path.c_str()) || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    });
}

PlaceResult PutFileInPlace(const std::string& programFolder, const std::string& destination,
                           const std::string& newFile, const RetryPause& pause, bool& existed,
                           std::string& notPlainPath)
{
    existed = false;
    // Under Wine a move of a link moves its target; a folder or a link at these names is not the
    // module's to move or to replace.
    const std::string previous = PreviousFileOf(destination);
    const FolderEntry newEntry = ExamineEntry(programFolder, newFile);
    if (newEntry == FolderEntry::NotPlain)
    {
        notPlainPath = newFile;
        return PlaceResult::NotPlain;
    }
    for (const std::string& path : {destination, previous})
    {
        if (ExamineEntry(programFolder, path) == FolderEntry::NotPlain)
        {
            notPlainPath = path;
            return PlaceResult::NotPlain;
        }
    }
    // This test follows the not-plain checks, so a link at the destination is reported even when
    // the new file is missing.
    if (newEntry == FolderEntry::Absent)
        return PlaceResult::Failed;

    if (!RetryWhileBusy(pause, [&] { return TryMoveAside(destination, existed); }))
        return PlaceResult::Failed;

    // No REPLACE_EXISTING: the destination was just moved aside, so a file that reappeared there
    // makes this move fail instead of being overwritten.
    if (!MoveFileExA(newFile.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH))
    {
        // The previous file goes back; a destination that was absent before stays absent.
        if (existed)
            MoveFileExA(previous.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        return PlaceResult::Failed;
    }
    return PlaceResult::Placed;
}

CProgramFileSwap::CProgramFileSwap(std::string programFolder, RetryPause pause)
    : m_programFolder(std::move(programFolder)), m_pause(std::move(pause)), m_bCommitted(false)
{
}

CProgramFileSwap::~CProgramFileSwap()
{
    if (!m_bCommitted)
        Rollback();
}

PlaceResult CProgramFileSwap::Replace(const std::string& destination, const std::string& newFile,
                                     std::string& notPlainPath)
{
    bool existed = false;
    PlaceResult result = PutFileInPlace(m_programFolder, destination, newFile, m_pause, existed, notPlainPath);
    if (result == PlaceResult::Placed)
        m_replaced.push_back({destination, existed});
    return result;
}

void CProgramFileSwap::Commit()
{
    for (const Replaced& replaced : m_replaced)
        if (replaced.existed)
            DeleteFileA(PreviousFileOf(replaced.destination).c_str());
    m_replaced.clear();
    m_bCommitted = true;
}

void CProgramFileSwap::Rollback()
{
    // New destinations are deleted, and moved-aside ones come back from their previous file; a
    // failure of either is not reported.
    for (auto it = m_replaced.rbegin(); it != m_replaced.rend(); ++it)
    {
        if (!it->existed)
            DeleteFileA(it->destination.c_str());
        else
            MoveFileExA(PreviousFileOf(it->destination).c_str(), it->destination.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    m_replaced.clear();
}
