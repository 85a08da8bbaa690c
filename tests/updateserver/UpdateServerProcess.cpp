/*
 * Starts a separate update server program and shares an UPDATESERVERSTATE block with it through a
 * named memory mapping. The constructor creates the mapping and a named ready event, passes the
 * mapping's name on the command line, and waits for the child to signal readiness. BaseUrl and
 * RefusedBodyBytesSent then read the port and byte count from the shared block. Kill and the
 * destructor end the child and release the handles.
 */
#include "updateserver/UpdateServerProcess.h"

#include <atomic>

namespace update {

std::string UpdateServerStateName(DWORD ownerProcessId, unsigned serial)
{
    // The owner's process id plus a serial keeps the names of concurrent instances apart.
    return "Local\\zelk-updateserver-" + std::to_string(ownerProcessId) + "-" + std::to_string(serial);
}

std::string UpdateServerReadyName(const std::string& stateName)
{
    return stateName + "-ready";
}

UpdateServerProcess::UpdateServerProcess(const std::string& programPath, const std::string& filesFolder,
                                         const RefusedFile& refused)
    : m_mapping(nullptr), m_state(nullptr), m_process(), m_started(false)
{
    // Static and atomic, so every instance in this process gets a new serial even when created
    // from several threads.
    static std::atomic<unsigned> serial(0);
    std::string stateName = UpdateServerStateName(GetCurrentProcessId(), ++serial);
    m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(UPDATESERVERSTATE),
                                   stateName.c_str());
    // On failure m_started stays false and BaseUrl reports port 0.
    if (!m_mapping)
        return;
    m_state = static_cast<UPDATESERVERSTATE*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, UpdateServerReadyName(stateName).c_str());
    if (!m_state || !ready)
    {
        if (ready)
            CloseHandle(ready);
        return;
    }
    // A backslash before the closing quote would escape it.
    std::string folder = filesFolder;
    // For example, "C:\files\" is passed as "C:\files".
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    std::string commandLine = "\"" + programPath + "\" \"" + folder + "\" " + stateName + " " +
                              std::to_string(GetCurrentProcessId()) + " \"" + refused.name + "\" " +
                              std::to_string(refused.announcedSize) + (refused.head ? " head" : " nohead");
    STARTUPINFOA startup = {sizeof(startup)};
    if (CreateProcessA(programPath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &m_process))
    {
        HANDLE waits[2] = {ready, m_process.hProcess};
        // Counts as started only if the ready event fires first (index 0) within 60 s and the
        // shared port is nonzero. If the child exits first, the wait returns WAIT_OBJECT_0 + 1.
        m_started = WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0 && m_state->port != 0;
    }
    CloseHandle(ready);
}

UpdateServerProcess::~UpdateServerProcess()
{
    Kill();
    if (m_process.hProcess)
        CloseHandle(m_process.hProcess);
    if (m_process.hThread)
        CloseHandle(m_process.hThread);
    if (m_state)
        UnmapViewOfFile(m_state);
    if (m_mapping)
        CloseHandle(m_mapping);
}

std::string UpdateServerProcess::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_state ? m_state->port : 0) + "/update/";
}

unsigned long long UpdateServerProcess::RefusedBodyBytesSent() const
{
    // A compare-exchange with 0 and 0 never changes the value, so it serves as an atomic 64-bit
    // read of the shared counter.
    return m_state ? static_cast<unsigned long long>(InterlockedCompareExchange64(&m_state->refusedBodyBytes, 0, 0))
                   : 0;
}

void UpdateServerProcess::Kill()
{
    if (!m_process.hProcess)
        return;
    TerminateProcess(m_process.hProcess, 0);
    // Waits up to 30 s so the child has ended before the destructor closes its handles and unmaps
    // the shared block.
    WaitForSingleObject(m_process.hProcess, 30000);
}

}  // namespace update
