// Starting the programs of the update: the update module (waited for) and the client.
#pragma once

#include <string>

// The folder of the runner's own executable, ending with a backslash; empty when its path
// cannot be read.
std::wstring GetRunnerFolder();

// The narrow file name as a wide string, in the thread's ANSI code page.
std::wstring WidenFileName(const char* name);

// Starts `folder` + `fileName` through the shell ("open", shown normally) with `folder` as its
// working folder, never by a bare name that the shell would look for in the current folder.
// A program that is not there is not started. With `wait`, waits for the started process to
// end. Returns 1 when the program was started (the shell succeeded and gave a process handle),
// else 0 without waiting.
int LaunchProgram(const std::wstring& folder, const std::wstring& fileName, bool wait);
