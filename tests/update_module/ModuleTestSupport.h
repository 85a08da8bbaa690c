// Fixtures of the update module's tests: program folders with their files, program files to compress, and a run of the module's dialog whose countdown
// the test drives and whose message boxes it answers.
#pragma once

#include "Update/NVXUpdate/SwapRecord.h"
#include "support/TestFolder.h"
#include "support/UnixLink.h"
#include "updateserver/UpdateServer.h"

#include <windows.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Deterministic contents of program files: text with repeats, bytes without a pattern, and
// runs of spaces and zeros.
std::string TextContent(size_t size, int seed);
std::string NoiseContent(size_t size, int seed);
std::string RunsContent(size_t size);

// A program folder that points the module at the server (its zelkupd.ini).
void PointFolderAtServer(const std::string& folder, const std::string& baseUrl);

// The swap record and its copy of the names, as a run writes them before its first download
// (with the record then in `record.phase`).
bool WriteRunRecord(const std::string& folder, const SwapRecord& record);

// Puts an entry that is no plain file of its folder at `path`: a Unix link to `target` (held by
// `link`, which removes it when it goes), or else a folder. False when the link was not made.
bool PlaceEntryThatIsNoPlainFile(const std::string& path, bool asLink, const std::string& target,
                                 std::unique_ptr<UnixFileLink>& link);

// Serves the list and, for every (name, content), the SZDD-compressed content under the
// compressed name.
void ServeUpdate(update::UpdateServer& server, const std::vector<std::pair<std::string, std::string>>& files);

struct ModuleRunResult
{
    INT_PTR result = -1;
    bool updateDone = false;
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    bool hiddenAtEveryMessage = true;
    std::vector<std::string> countdownTexts;  // the status line after each of the first 5 ticks
    int progressLow = -1, progressHigh = -1, progressPos = -1;
    std::string error;
};

struct ModuleRunOptions
{
    // Keeps each message box open that long while messages are dispatched.
    DWORD answerPumpMs = 0;
    // The run's network time-out; 0 keeps the module's own.
    DWORD networkTimeoutMs = 0;
    // Called on the dialog's thread when a message box appears.
    std::function<void()> atMessage;
    // Runs on a thread of its own from the last countdown tick until the run has ended, with
    // the dialog's window: it acts as a user would while the update runs.
    std::function<void(HWND)> duringRun;
};

// Runs the module's dialog for the folder. The test sends the six countdown ticks itself.
ModuleRunResult RunModuleDialog(const std::string& folder, const ModuleRunOptions& options = ModuleRunOptions());
