// Stands in for the update module and the client in the runner's tests; the test copies it
// under the name of the program it stands for. Each start appends lines to the log file named
// by ZELK_STANDIN_LOG: "<name> start <own path> cwd=<current folder>" and "<name> end".
//   zelkupd.exe  waits up to two seconds for a client to start meanwhile (the runner must wait
//                for the module first) and logs "zelkupd.exe saw the client" if one did; ends
//                with exit code 7, which the runner must not care about.
//   zelk.exe     when a file "start-runner" lies beside it, deletes it and starts the update
//                runner as the account dialog does ("zelk.exe runner <path> started|failed");
//                otherwise tells a waiting module that a client started.
// A stand-in that finds an update's swap record ("zelkupd.swp") beside it logs "<name> saw an
// interrupted update". Every stand-in releases the semaphore "<ZELK_STANDIN_TAG>-done" once
// when it ends.
#include "NVXZenbar/ui/UpdateRunner.h"

#include <windows.h>

#include <string>

namespace
{

std::string Environment(const char* name)
{
    char value[1024] = {};
    DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
    return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

void Log(const std::string& line)
{
    std::string path = Environment("ZELK_STANDIN_LOG");
    if (path.empty())
        return;
    // Several stand-ins may write at once: appends of whole lines, retried while another holds the file.
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
        {
            std::string text = line + "\n";
            DWORD written = 0;
            WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
            CloseHandle(file);
            return;
        }
        Sleep(10);
    }
}

std::string LowerName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('\\') + 1);
    for (char& c : name)
        c = (char)tolower((unsigned char)c);
    return name;
}

}  // namespace

int main()
{
    char own[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, own, sizeof(own));
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof(current), current);
    std::string name = LowerName(own);
    std::string tag = Environment("ZELK_STANDIN_TAG");
    Log(name + " start " + own + " cwd=" + current);
    std::string ownFolder = std::string(own).substr(0, std::string(own).find_last_of('\\') + 1);
    if (GetFileAttributesA((ownFolder + "zelkupd.swp").c_str()) != INVALID_FILE_ATTRIBUTES)
        Log(name + " saw an interrupted update");

    int exitCode = 0;
    if (name == "zelkupd.exe")
    {
        // The test creates the event before anything starts; this only opens it.
        HANDLE clientStarted = CreateEventA(nullptr, TRUE, FALSE, (tag + "-client-started").c_str());
        if (WaitForSingleObject(clientStarted, 2000) == WAIT_OBJECT_0)
            Log(name + " saw the client");
        CloseHandle(clientStarted);
        exitCode = 7;
    }
    else if (name == "zelk.exe")
    {
        if (DeleteFileA((ownFolder + "start-runner").c_str()))
        {
            std::string runner;
            bool started = GetUpdateRunnerPath(runner) && StartUpdateRunner(nullptr, runner);
            Log(name + " runner " + runner + (started ? " started" : " failed"));
        }
        else
        {
            HANDLE clientStarted = OpenEventA(EVENT_MODIFY_STATE, FALSE, (tag + "-client-started").c_str());
            if (clientStarted)
            {
                SetEvent(clientStarted);
                CloseHandle(clientStarted);
            }
        }
    }
    Log(name + " end");
    HANDLE done = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, (tag + "-done").c_str());
    if (done)
    {
        ReleaseSemaphore(done, 1, nullptr);
        CloseHandle(done);
    }
    return exitCode;
}
