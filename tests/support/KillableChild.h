// A child process of a kill test: started beside the test program, waited for until it sets
// the event it was given (it reached the step at which it is to be killed), and killed.
#pragma once

#include <windows.h>

#include <string>

class KillableChild
{
public:
    // `exeName`: the child program's file name beside the test program.
    explicit KillableChild(const char* exeName) : m_ExeName(exeName) {}
    ~KillableChild() { Kill(); }
    KillableChild(const KillableChild&) = delete;
    KillableChild& operator=(const KillableChild&) = delete;

    // Starts the child with the arguments (the test's process id is appended) and waits until
    // it sets the event. A child that ends before it reached its step (Wine may lose a process
    // start in a prefix that is still settling) is started again, twice at most.
    bool StartAndWait(const std::string& arguments, HANDLE event)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (StartOnceAndWait(arguments, event))
                return true;
            if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0)
                return false;
            Kill();
        }
        return false;
    }
    void Kill()
    {
        if (!m_Info.hProcess)
            return;
        TerminateProcess(m_Info.hProcess, 9);
        WaitForSingleObject(m_Info.hProcess, 30000);
        CloseHandle(m_Info.hProcess);
        m_Info.hProcess = nullptr;
    }

private:
    bool StartOnceAndWait(const std::string& arguments, HANDLE event)
    {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string exe = self;
        exe = exe.substr(0, exe.find_last_of("\\/") + 1) + m_ExeName;
        std::string command = "\"" + exe + "\" " + arguments + " " + std::to_string(GetCurrentProcessId());
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        if (!CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_Info))
            return false;
        CloseHandle(m_Info.hThread);
        const HANDLE waits[2] = {event, m_Info.hProcess};
        return WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }

    std::string m_ExeName;
    PROCESS_INFORMATION m_Info = {};
};
