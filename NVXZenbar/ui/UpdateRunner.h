// Finding and starting the update runner, and the check applied to the information link
// that the data server sends before the shell is asked to open it.
#pragma once

#include <windows.h>
#include <string>

// The update runner beside the client's own executable: "<drive><folder>\ZELKUPDRUN.EXE".
// False when the client's own module file name cannot be read or the path would not fit.
bool GetUpdateRunnerPath(std::string& path);

// Starts the runner through the shell ("open", no parameters, no working folder, hidden window).
// True when the shell reports success (a result above 32).
bool StartUpdateRunner(HWND owner, const std::string& path);

// The server's information link is outside input: only web addresses are handed to the shell,
// so that a link can never name a local program or document to run.
bool IsWebAddress(const char* address);
