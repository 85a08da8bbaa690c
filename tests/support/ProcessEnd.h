// The end of a program a test started and waits for.
#pragma once

#include <windows.h>

// Waits at most `timeoutMs` for the process to end, then closes its handles; its exit code, or
// `timedOut` when it had not ended (it is then ended with that code).
inline DWORD ExitCodeOnceEnded(PROCESS_INFORMATION& process, DWORD timeoutMs, DWORD timedOut)
{
    DWORD exitCode = timedOut;
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exitCode);
    else
        TerminateProcess(process.hProcess, timedOut);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}
