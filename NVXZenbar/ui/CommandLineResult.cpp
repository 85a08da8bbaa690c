/*
 * Keeps the outcome of an unattended run in file-level state: the exit code, the status text and
 * the items left undone. SetCommandLineResult records a result and writes its text to standard
 * error. NoteLeftUndone adds an item and, while the code is 0, calls SetCommandLineResult again,
 * which turns the code into the incomplete one. ResetCommandLineResult empties all three.
 */
#include "NVXZenbar/ui/CommandLineResult.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

int g_exitCode = ZELK_EXIT_OK;
std::string g_status;
std::vector<std::string> g_leftUndone;

// Joins the items in the order they were noted, e.g. items A and B give "The update is incomplete:
// A; B."
std::string LeftUndoneText()
{
    std::string text = "The update is incomplete: ";
    for (size_t i = 0; i < g_leftUndone.size(); ++i)
        text += (i ? "; " : "") + g_leftUndone[i];
    return text + ".";
}

}  // namespace

void SetCommandLineResult(int exitCode, const std::string& status)
{
    // Exit 0 says that nothing was left undone.
    const bool undone = exitCode == ZELK_EXIT_OK && !g_leftUndone.empty();
    g_exitCode = undone ? ZELK_EXIT_UPDATE_INCOMPLETE : exitCode;
    g_status = undone ? LeftUndoneText() : status;
    if (!g_status.empty())
        ReportStatusText(g_status);
}

void NoteLeftUndone(const std::string& item)
{
    // A duplicate item is ignored, so the text names each item once.
    if (std::find(g_leftUndone.begin(), g_leftUndone.end(), item) != g_leftUndone.end())
        return;
    g_leftUndone.push_back(item);
    if (g_exitCode == ZELK_EXIT_OK)
        SetCommandLineResult(ZELK_EXIT_OK, "");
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
    g_leftUndone.clear();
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
