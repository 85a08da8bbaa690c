// How an unattended run ends: the program's exit code and a status text. The exit code is 0
// only when what the command line asked for was done; every failure has a code of its own and
// a text that says what went wrong (written to the standard error output when the program has
// one, so that a script that started the client can show it).
#pragma once

#include <string>

enum CommandLineExitCode
{
    ZELK_EXIT_OK = 0,                    // nothing asked, or done
    ZELK_EXIT_NOT_RUN = 1,               // the command line was never run (no answer, account dialog)
    ZELK_EXIT_LOGON_FAILED = 2,          // the log-on was refused or failed
    ZELK_EXIT_NOTHING_TO_UPDATE = 3,     // no switch matched, or nothing matched its argument
    ZELK_EXIT_ARGUMENT_REFUSED = 4,      // a path that does not fit its field
    ZELK_EXIT_UPDATE_CANCELLED = 5,      // the update dialog did not end with OK
    ZELK_EXIT_ACCOUNT_REFUSED = 6,       // the update's account check gave no session
    ZELK_EXIT_UPDATE_INCOMPLETE = 7,     // something asked for was left undone; the lines name it
    ZELK_EXIT_DEFINITION_FILE_FAILED = 8,
    ZELK_EXIT_STARTUP_FAILED = 9,        // Windows Sockets, or the main window could not be created
};

// Records the outcome and reports the text (when not empty). A later call replaces it; a result
// of 0 after NoteLeftUndone is ZELK_EXIT_UPDATE_INCOMPLETE (see there).
void SetCommandLineResult(int exitCode, const std::string& status);
// Notes something the run left undone that its own result does not name (a configuration file
// that lost directory or list records, or that could not be written), whose problem has been
// reported already. Exit 0 then no longer holds: a result of 0, set before or after, becomes
// ZELK_EXIT_UPDATE_INCOMPLETE with a text naming each item; any other code stays, since it names
// a failure already.
void NoteLeftUndone(const std::string& item);
int GetCommandLineExitCode();
const std::string& GetCommandLineStatus();
// Forgets the outcome (tests run several in one process).
void ResetCommandLineResult();

// Writes "zelk: <text>" and a line end to the standard error output, if there is one.
void ReportStatusText(const std::string& text);
