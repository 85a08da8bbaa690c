#include "NVXZenbar/ui/CommandLineResult.h"

#include <windows.h>

namespace {

int g_exitCode = ZELK_EXIT_OK;
std::string g_status;

}  // namespace

void SetCommandLineResult(int exitCode, const std::string& status)
{
    g_exitCode = exitCode;
    g_status = status;
    if (!status.empty())
        ReportStatusText(status);
}

int GetCommandLineExitCode()
{
    return g_exitCode;
}

const std::string& GetCommandLineStatus()
{
    return g_status;
}

void ResetCommandLineResult()
{
    g_exitCode = ZELK_EXIT_OK;
    g_status.clear();
}

void ReportStatusText(const std::string& text)
{
    HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    std::string line = "zelk: " + text + "\r\n";
    DWORD written = 0;
    ::WriteFile(handle, line.data(), (DWORD)line.size(), &written, nullptr);
}
