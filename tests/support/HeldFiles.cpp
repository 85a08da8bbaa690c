/*
 * Holds each listed file open for reading while sharing only reading, and closes every handle it
 * got on destruction.
 */
#include "support/HeldFiles.h"

HeldFiles::HeldFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        // A failed open is not retried, and the remaining paths are still opened.
        if (handle == INVALID_HANDLE_VALUE)
            m_allHeld = false;
        else
            m_handles.push_back(handle);
    }
}

HeldFiles::~HeldFiles()
{
    for (HANDLE handle : m_handles)
        CloseHandle(handle);
}
