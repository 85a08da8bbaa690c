/*
 * Surrounds an app test with what the real program needs: a fake server with all handlers, export
 * directories and a configuration written to disk, a reader of stored bars, and a runner of the
 * program. AppServer owns the scripts that tests change and starts the server as it is built.
 * RunZelk pipes the program's output back and calls back while it waits, so a test can find and
 * act on the program's windows with the finders below. A run that times out has its windows
 * described before it is terminated.
 */
#include "app/AppTestSupport.h"

#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/config/ConfigStore.h"
#include "NVXZenbar/config/UserSettings.h"
#include "fakeserver/handlers/DemoReferenceData.h"
#include "fakeserver/handlers/SearchHandlers.h"
#include "support/ClientStartEnvironment.h"
#include "support/ExportDirectoryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// Common controls and Windows Sockets are started once for the whole program, as the client's
// start-up does.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ClientStartEnvironment);

// Example: a build path "/tmp/b/zelk.exe" becomes "Z:\tmp\b\zelk.exe".
std::string ZelkExePath()
{
    // The build names the program by its Linux path; Wine shows the root as drive Z.
    std::string path = "Z:" ZELK_EXE_UNIX_PATH;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

}  // namespace

// Each script is shared with its handler, so a test can change the answers after construction. The
// handlers are registered before Start, and a failed start fails the test without stopping it.
AppServer::AppServer()
    : login(std::make_shared<fake::LoginScript>()),
      account(std::make_shared<fake::AccountScript>()),
      clientInfo(std::make_shared<fake::ClientInfoScript>()),
      history(std::make_shared<synth::HistoryScript>()),
      definitionFile(std::make_shared<fake::DefinitionFileScript>()),
      lookup(std::make_shared<fake::SymbolLookupScript>())
{
    fake::RegisterLoginHandler(server, login);
    fake::RegisterAccountHandler(server, account);
    fake::RegisterClientInfoHandler(server, clientInfo);
    synth::RegisterHistoryHandlers(server, history);
    fake::RegisterSymbolLookupHandler(server, lookup);
    fake::RegisterDefinitionFileHandler(server, definitionFile);
    EXPECT_TRUE(server.Start());
}

AppServer::~AppServer()
{
    server.Stop();
}

// One entry per request header the server recorded, in the order Headers() gives them, duplicates
// kept.
std::vector<int> AppServer::Commands() const
{
    std::vector<int> commands;
    for (const fake::RequestHeader& header : server.Headers())
        commands.push_back(header.command);
    return commands;
}

// Linear search over the demo instruments; the first with that id is returned.
const fake::Instrument* DemoInstrument(int id)
{
    for (const fake::Instrument& instrument : fake::DemoReferenceData().instruments)
        if ((int)instrument.id == id)
            return &instrument;
    return nullptr;
}

NVXZenbaroutInfo MakeDirectory(const std::string& folder, int format, const std::vector<int>& ids)
{
    std::vector<FixtureSymbol> symbols;
    for (int id : ids)
    {
        const fake::Instrument* instrument = DemoInstrument(id);
        // An unknown id fails the test but is only left out, so the directory still gets the other
        // symbols.
        EXPECT_NE(nullptr, instrument) << id;
        if (instrument)
            symbols.push_back({instrument->symbol, instrument->name, id});
    }
    return MakeExportDirectory(folder, format, 45292.0 /* 1 January 2024 */, symbols);
}

void WriteClientConfig(const std::string& configFolder, int port, const std::string& account,
                       const std::string& password, const std::vector<NVXZenbaroutInfo>& directories,
                       const std::vector<std::pair<std::string, std::vector<std::string>>>& namedLists)
{
    CConfigStore store;
    // ASSERT_TRUE in a void function only returns from this function; the caller goes on with no
    // configuration written.
    if (configFolder.empty())
        ASSERT_TRUE(store.LocateFolder());
    else
        ASSERT_TRUE(store.SetFolder(configFolder));
    // Nothing of an earlier test's configuration may be read.
    for (const char* name : {CONFIG_USER_FILE, CONFIG_DIR_FILE, CONFIG_LIST_FILE, CONFIG_WINDOW_FILE})
    {
        // Return values are ignored, so a file that is not there is no error.
        DeleteFileA(store.PathOf(name).c_str());
        DeleteFileA((store.PathOf(name) + ".damaged").c_str());
    }
    std::string ini = store.PathOf(CONFIG_INI_FILE);
    // Server name and port go to the ini file under the "NVXZenbar" section;
    // WritePrivateProfileStringA creates the file or key as needed.
    WritePrivateProfileStringA("NVXZenbar", "ServerName", "127.0.0.1", ini.c_str());
    WritePrivateProfileStringA("NVXZenbar", "ServerPort", std::to_string(port).c_str(), ini.c_str());

    UserSettings settings;
    InitUserSettings(&settings);
    // strncpy with size minus one never writes the field's last byte, so a longer account or
    // password is cut short.
    strncpy(settings.account, account.c_str(), sizeof(settings.account) - 1);
    strncpy(settings.password, password.c_str(), sizeof(settings.password) - 1);
    std::vector<CNVXDirListInfo*> lists;
    for (const auto& named : namedLists)
    {
        // The lists are allocated only for the Store call and freed through FreeDirLists right
        // after it.
        CNVXDirListInfo* list = new CNVXDirListInfo;
        strncpy(list->name, named.first.c_str(), sizeof(list->name) - 1);
        list->paths = named.second;
        lists.push_back(list);
    }
    WindowLayout layout;
    store.Store(settings, directories, lists, layout);
    FreeDirLists(lists);
    // Any problem the store reports while writing fails the test but does not stop it.
    EXPECT_TRUE(store.Problems().empty());
    // Without a window file the main dialog keeps its template layout.
    DeleteFileA(store.PathOf(CONFIG_WINDOW_FILE).c_str());
}

PeriodeArray StoredBars(const NVXZenbaroutInfo& info, int id)
{
    CExportDirectory directory;
    directory.Init(info.format);
    // A directory that cannot be opened gives empty bars, the same as an id that matches no entry.
    if (!directory.Open(info.path, info.format, info.interval))
        return PeriodeArray();
    // MetaStock masters keep no server id: the symbol names the instrument there.
    const fake::Instrument* instrument = DemoInstrument(id);
    const std::string symbol = instrument ? instrument->symbol : std::string();
    for (ExportSymbolInfo& entry : directory.m_symbols)
    {
        if (entry.id != id && symbol != entry.symbol)
            continue;
        CExportDataFile file;
        file.LoadBars(directory.m_directory, &entry, info.format);
        // Only the first matching entry in table order is loaded; later entries with the same id
        // or symbol are not read.
        return file.m_bars;
    }
    return PeriodeArray();
}

namespace {

// Appends each visible child with text as " [text]" to the string that data points to; returning
// TRUE keeps the enumeration going.
BOOL CALLBACK DescribeChild(HWND child, LPARAM data)
{
    char text[300] = {};
    GetWindowTextA(child, text, sizeof(text));
    // The text is read into a 300-byte buffer, so at most 299 characters; empty or hidden children
    // add nothing.
    if (text[0] && IsWindowVisible(child))
        *reinterpret_cast<std::string*>(data) += std::string(" [") + text + "]";
    return TRUE;
}

// Carries the wanted process id into DescribeTopLevel and collects the text it builds.
struct Description
{
    DWORD processId;
    std::string text;
};

// Each visible top-level window of the process gives one line, such as: window "Title": [OK]
// [Cancel]. Windows of other processes are skipped, but enumeration goes on.
BOOL CALLBACK DescribeTopLevel(HWND window, LPARAM data)
{
    Description* d = reinterpret_cast<Description*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != d->processId || !IsWindowVisible(window))
        return TRUE;
    char caption[200] = {};
    GetWindowTextA(window, caption, sizeof(caption));
    d->text += std::string("window \"") + caption + "\":";
    EnumChildWindows(window, &DescribeChild, reinterpret_cast<LPARAM>(&d->text));
    d->text += "\n";
    return TRUE;
}

}  // namespace

// An empty string when the process has no visible top-level window.
std::string DescribeProcessWindows(DWORD processId)
{
    Description d = {processId, std::string()};
    EnumWindows(&DescribeTopLevel, reinterpret_cast<LPARAM>(&d));
    return d.text;
}

// Standard output and error share one pipe. A reader thread drains it while the process runs, and
// the loop below polls for the end of the process.
ProgramRun RunZelk(const std::string& arguments, DWORD timeoutMs,
                   const std::function<void(DWORD processId)>& whileRunning)
{
    ProgramRun run;
    // Both pipe ends start inheritable, so the child can be handed the write end.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return run;
    // The read end is made non-inheritable so that only write ends reach the child; otherwise the
    // reader would never see the pipe end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    // The error output is read while the program runs, so that it never waits on a full pipe.
    std::string collected;
    // Only this thread writes collected until the join below, so the main thread reads it only
    // after the join.
    std::thread reader([&] {
        char buffer[512];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            collected.append(buffer, got);
    });

    std::string exe = ZelkExePath();
    // The program path is quoted so spaces in it stay one argument; the arguments are appended as
    // they are, so callers quote their own.
    std::string commandLine = "\"" + exe + "\" " + arguments;
    // CreateProcessA takes a non-const command line, so it gets a writable, zero-ended copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    // Inheriting handles is what passes the pipe's write end to the child as its output and error.
    run.started = CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &process) != FALSE;
    // Closing the parent's write end leaves the child's copy as the only one, so the pipe ends
    // when the child does. When the start failed, this ends the reader at once.
    CloseHandle(writeEnd);
    if (run.started)
    {
        DWORD waited = 0;
        for (;;)
        {
            // Polls in 50 ms steps, and waited counts steps, not real time spent in whileRunning.
            // Example: timeoutMs 1000 gives 20 waits and 19 callbacks, and timeoutMs 0 gives one
            // wait and no callback.
            if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0)
            {
                run.ended = true;
                break;
            }
            waited += 50;
            if (waited >= timeoutMs)
                break;
            if (whileRunning)
                whileRunning(process.dwProcessId);
        }
        if (!run.ended)
        {
            // The windows are described before termination, while they still exist.
            run.windowsAtTimeOut = DescribeProcessWindows(process.dwProcessId);
            TerminateProcess(process.hProcess, 255);
            WaitForSingleObject(process.hProcess, 5000);
        }
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // join returns once the pipe reports its end, which comes when no process holds a write end.
    reader.join();
    CloseHandle(readEnd);
    run.errorOutput = collected;
    return run;
}

namespace {

// kind chooses which windows with the caption count: Any takes the first, MessageBox only one
// without a menu, MainWindow only one with a menu.
struct WindowSearch
{
    DWORD processId;
    const char* caption;
    HWND found;
    enum { Any, MessageBox, MainWindow } kind;
};

// Returning FALSE stops EnumWindows at the first match; found stays null when nothing matches.
BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM data)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    char caption[200] = {};
    GetWindowTextA(window, caption, sizeof(caption));
    // The caption must match exactly, letter case included, as read into a 200-byte buffer.
    if (strcmp(caption, search->caption) != 0)
        return TRUE;
    // The main window carries the same caption as the program's message boxes, and a menu.
    if ((search->kind == WindowSearch::MessageBox && GetMenu(window)) ||
        (search->kind == WindowSearch::MainWindow && !GetMenu(window)))
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

// Of the process's visible top-level windows, the first in enumeration order whose caption is
// exactly that text, whatever its menu.
HWND FindProcessWindow(DWORD processId, const char* caption)
{
    WindowSearch search = {processId, caption, nullptr, WindowSearch::Any};
    EnumWindows(&FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindProcessMessageBox(DWORD processId)
{
    WindowSearch search = {processId, kProgramName, nullptr, WindowSearch::MessageBox};
    EnumWindows(&FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindProcessMainWindow(DWORD processId)
{
    WindowSearch search = {processId, kProgramName, nullptr, WindowSearch::MainWindow};
    EnumWindows(&FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
