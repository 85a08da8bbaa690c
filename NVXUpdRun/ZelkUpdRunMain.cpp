// Entry of the update runner: finishes or undoes an update run that was killed, starts the
// update module, waits until it has ended, then starts the client again and ends. Both
// programs are the ones beside the runner.
#include "NVXUpdRun/LaunchProgram.h"
#include "Update/NVXUpdate/ProgramFolder.h"
#include "Update/NVXUpdate/SwapRecovery.h"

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
    // A killed update must not leave the client a mix of old and new files, also when the
    // module does not start (the user declined its elevation). What this runner's rights do not
    // allow is left to the module, which tries again.
    std::string programFolder = GetProgramFolder();
    if (!programFolder.empty())
    {
        RecoveryReport report;
        RecoveryResult recovery = RecoverInterruptedSwap(programFolder, [](DWORD milliseconds) {
            Sleep(milliseconds);
            return true;
        }, report);
        // What the record alone did not decide is worth one line: a record that was not
        // trusted, a swap undone, entries left as they are.
        std::string message = RecoveryMessage(recovery, programFolder, report);
        if (!message.empty())
        {
            fputs((message + "\n").c_str(), stdout);
            fflush(stdout);
        }
    }

    // The module's own result has no influence: the client starts again in any case.
    LaunchProgram(folder, WidenFileName(UPDATE_MODULE_FILE), true);
    LaunchProgram(folder, WidenFileName(CLIENT_FILE), false);
    return 0;
}
