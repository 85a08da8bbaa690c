#include "Update/NVXUpdate/ProgramFileSwap.h"

#include "Update/NVXUpdate/ModuleFiles.h"

namespace
{

// One attempt to take the destination; `existed` tells whether it was there to be moved.
bool TryMoveAside(const std::string& destination, bool& existed)
{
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
        return DeleteFileA(path.c_str()) || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    });
}

bool PutFileInPlace(const std::string& destination, const std::string& newFile, const RetryPause& pause,
                    bool& existed)
{
    if (!RetryWhileBusy(pause, [&] { return TryMoveAside(destination, existed); }))
        return false;

    if (!MoveFileExA(newFile.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH))
    {
        if (existed)
            MoveFileExA(PreviousFileOf(destination).c_str(), destination.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        return false;
    }
    return true;
}

CProgramFileSwap::CProgramFileSwap(RetryPause pause) : m_pause(std::move(pause)), m_bCommitted(false)
{
}

CProgramFileSwap::~CProgramFileSwap()
{
    if (!m_bCommitted)
        Rollback();
}

bool CProgramFileSwap::Replace(const std::string& destination, const std::string& newFile)
{
    bool existed = false;
    if (!PutFileInPlace(destination, newFile, m_pause, existed))
        return false;
    m_replaced.push_back({destination, existed});
    return true;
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
