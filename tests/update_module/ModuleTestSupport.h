// Fixtures of the update module's tests: program folders with their files, snapshots of a
// folder's bytes, program files to compress, and a run of the module's dialog whose countdown
// the test drives and whose message boxes it answers.
#pragma once

#include "support/TestFolder.h"
#include "updateserver/UpdateServer.h"

#include <windows.h>
#include <map>
#include <string>
#include <vector>

// Every file below a folder (relative name -> bytes), subfolders too.
typedef std::map<std::string, std::string> FolderSnapshot;
FolderSnapshot SnapshotFolder(const std::string& folder);

// Deterministic contents of program files: text with repeats, bytes without a pattern, and
// runs of spaces and zeros.
std::string TextContent(size_t size, int seed);
std::string NoiseContent(size_t size, int seed);
std::string RunsContent(size_t size);

// A program folder that points the module at the server (its zelkupd.ini).
void PointFolderAtServer(const std::string& folder, const std::string& baseUrl);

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

// Runs the module's dialog for the folder. The test sends the six countdown ticks itself;
// `answerPumpMs` keeps each message box open that long while messages are dispatched.
ModuleRunResult RunModuleDialog(const std::string& folder, DWORD answerPumpMs = 0);
