// Entry of the update runner: starts the update module, waits until it has ended, then starts
// the client again and ends. Both programs are the ones beside the runner.
#include "NVXUpdRun/LaunchProgram.h"

#include <windows.h>
#include <cstdio>

namespace
{

const char* const UPDATE_MODULE_FILE = "zelkupd.exe";
const char* const CLIENT_FILE = "zelk.exe";

}  // namespace

int wmain(int, wchar_t**)
{
    if (!GetModuleHandleW(nullptr))
    {
        fputs("Fatal Error: GetModuleHandle failed\n", stdout);
        return 1;
    }
    std::wstring folder = GetRunnerFolder();
    if (folder.empty())
    {
        fputs("Fatal Error: GetModuleFileName failed\n", stdout);
        return 1;
    }
    // The module's own result has no influence: the client starts again in any case.
    LaunchProgram(folder, WidenFileName(UPDATE_MODULE_FILE), true);
    LaunchProgram(folder, WidenFileName(CLIENT_FILE), false);
    return 0;
}
