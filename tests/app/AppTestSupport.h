// Helpers of the app tests: a fake data server with every handler the client uses, export
// directories with symbols, the configuration the client reads, and the real zelk.exe started
// as a script or scheduler would start it. Temporary folders and whole-file reads and writes
// come from support/TestFolder.h.
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/store/Periode.h"
#include "fakeserver/FakeServer.h"
#include "fakeserver/handlers/AccountHandlers.h"
#include "fakeserver/handlers/DefinitionFileHandler.h"
#include "fakeserver/handlers/DemoReferenceData.h"
#include "fakeserver/handlers/HistoryHandlers.h"
#include "fakeserver/handlers/LoginHandler.h"
#include "fakeserver/handlers/SearchHandlers.h"
#include "support/TestFolder.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The fake data server with log-on, account check, client information, history, symbol
// lookup and the definition-file exchange; the demo accounts ("1000" / "DEMO").
class AppServer
{
public:
    AppServer();
    ~AppServer();

    fake::FakeServer server;
    std::shared_ptr<fake::LoginScript> login;
    std::shared_ptr<fake::AccountScript> account;
    std::shared_ptr<fake::ClientInfoScript> clientInfo;
    std::shared_ptr<synth::HistoryScript> history;
    std::shared_ptr<fake::DefinitionFileScript> definitionFile;
    std::shared_ptr<fake::SymbolLookupScript> lookup;
    // Commands of the connections the server has seen.
    std::vector<int> Commands() const;
};

// The demo instrument with that server id (10001 "ALPHA" ... 10016), or null.
const fake::Instrument* DemoInstrument(int id);

// A new export directory of a format with the demo instruments of these server ids.
NVXZenbaroutInfo MakeDirectory(const std::string& folder, int format, const std::vector<int>& ids);

// Writes the configuration into `configFolder` (empty: the user's own configuration folder):
// NVXZenbar.ini pointing at the port, and account, password, directories and lists (name and
// member paths).
void WriteClientConfig(const std::string& configFolder, int port, const std::string& account,
                       const std::string& password, const std::vector<NVXZenbaroutInfo>& directories,
                       const std::vector<std::pair<std::string, std::vector<std::string>>>& lists = {});

// The bars stored for the demo instrument with that server id (empty when none).
PeriodeArray StoredBars(const NVXZenbaroutInfo& directory, int id);

// One run of the real zelk.exe.
struct ProgramRun
{
    bool started = false;
    bool ended = false;      // within the time allowed; otherwise it was terminated
    DWORD exitCode = 0;
    std::string errorOutput; // what it wrote to its standard error output
    std::string windowsAtTimeOut;   // its windows and their texts, when it had to be ended
};

// The visible windows of a process with their texts, for messages of failed tests.
std::string DescribeProcessWindows(DWORD processId);

// Starts zelk.exe with the arguments and waits up to timeoutMs for its end. `whileRunning` is
// called every 50 ms with the process id, as a user at the screen would act.
ProgramRun RunZelk(const std::string& arguments, DWORD timeoutMs,
                   const std::function<void(DWORD processId)>& whileRunning = nullptr);

// The visible top-level window of the process with that caption, or null.
HWND FindProcessWindow(DWORD processId, const char* caption);
// The program's name: the caption of its main window and of its message boxes.
constexpr const char* kProgramName = "Korvane Vantrel";
// A message box of the process (a window with the program's caption and no menu).
HWND FindProcessMessageBox(DWORD processId);
// The main window of the process (the program's caption and a menu).
HWND FindProcessMainWindow(DWORD processId);
