#include "Update/NVXUpdate/ProgramFileSwap.h"

#include <mbstring.h>

std::string NewFileBeside(const std::string& destination, const char* prefix)
{
    std::string folder = destination;
    unsigned char* last = _mbsrchr(reinterpret_cast<unsigned char*>(&folder[0]), '\\');
    if (!last)
        return std::string();
    folder.resize(reinterpret_cast<char*>(last) - folder.data() + 1);
    char path[MAX_PATH] = {};
    if (!GetTempFileNameA(folder.c_str(), prefix, 0, path))
        return std::string();
    return path;
}

CProgramFileSwap::CProgramFileSwap(std::function<void(DWORD)> pause) : m_pause(std::move(pause)), m_bCommitted(false)
{
}

CProgramFileSwap::~CProgramFileSwap()
{
    if (!m_bCommitted)
        Rollback();
}

bool CProgramFileSwap::TryMoveAside(const std::string& destination, std::string& previous)
{
    previous.clear();
    // The same test as opening it for writing without sharing: a program that still has the
    // file open keeps it.
    HANDLE file = CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(file);

    std::string aside = NewFileBeside(destination, "zuo");
    if (aside.empty())
        return false;
    if (!MoveFileExA(destination.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        DeleteFileA(aside.c_str());
        return false;
    }
    previous = aside;
    return true;
}

bool CProgramFileSwap::Replace(const std::string& destination, const std::string& newFile)
{
    std::string previous;
    bool taken = false;
    for (int attempt = 0; attempt < DESTINATION_ATTEMPTS && !taken; ++attempt)
    {
        taken = TryMoveAside(destination, previous);
        if (!taken && m_pause)
            m_pause(DESTINATION_RETRY_PAUSE_MS);
    }
    if (!taken)
        return false;

    if (!MoveFileExA(newFile.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH))
    {
        if (!previous.empty())
            MoveFileExA(previous.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING);
        return false;
    }
    m_replaced.push_back({destination, previous});
    return true;
}

void CProgramFileSwap::Commit()
{
    for (const Replaced& replaced : m_replaced)
        if (!replaced.previous.empty())
            DeleteFileA(replaced.previous.c_str());
    m_replaced.clear();
    m_bCommitted = true;
}

void CProgramFileSwap::Rollback()
{
    for (auto it = m_replaced.rbegin(); it != m_replaced.rend(); ++it)
    {
        if (it->previous.empty())
            DeleteFileA(it->destination.c_str());
        else
            MoveFileExA(it->previous.c_str(), it->destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    m_replaced.clear();
}
