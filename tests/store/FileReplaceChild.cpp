// A writer process for the kill tests of the file layer. It replaces one file and either
// stops at a chosen step of the replacement (signals an event, then waits to be killed) or
// replaces the file again and again until it is killed.
//
//   file_replace_child stop <path> <step 0..2> <nth time the step is reached> <event> <parent id>
//   file_replace_child loop <path> <event> <parent id>
//
// The child ends by itself when the parent process (the test) is gone, so that a failed test
// leaves no writer behind.
// In "stop" mode the new contents are 300000 bytes of 'N', written in three pieces. In
// "loop" mode the contents alternate between 1000 bytes of 'a' and 200000 bytes of 'b'; the
// event is set once the first replacement is done.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filelib/FileReplace.h"

namespace {

int g_StopStep = -1;
int g_StopAt = 0;
int g_Reached = 0;
HANDLE g_Event = nullptr;
HANDLE g_Parent = nullptr;

void StopHere(filelib::ReplaceStep step, const char*)
{
    if (static_cast<int>(step) == g_StopStep && ++g_Reached == g_StopAt) {
        SetEvent(g_Event);
        WaitForSingleObject(g_Parent, INFINITE);
        ExitProcess(4);
    }
}

HANDLE OpenParent(const char* id)
{
    return OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::strtoul(id, nullptr, 10)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::strcmp(argv[1], "stop") == 0) {
        g_StopStep = std::atoi(argv[3]);
        g_StopAt = std::atoi(argv[4]);
        g_Event = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[5]);
        g_Parent = OpenParent(argv[6]);
        if (!g_Event || !g_Parent)
            return 2;
        filelib::SetReplaceStepHook(StopHere);
        const std::vector<char> piece(100000, 'N');
        filelib::CFileReplacement replacement;
        if (!replacement.Begin(argv[2]))
            return 3;
        for (int i = 0; i < 3; ++i)
            if (!replacement.Write(piece.data(), piece.size()))
                return 3;
        return replacement.Commit() ? 0 : 3;
    }
    if (argc == 5 && std::strcmp(argv[1], "loop") == 0) {
        HANDLE started = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
        HANDLE parent = OpenParent(argv[4]);
        if (!started || !parent)
            return 2;
        const std::string small(1000, 'a'), large(200000, 'b');
        for (unsigned n = 0; WaitForSingleObject(parent, 0) == WAIT_TIMEOUT; ++n) {
            const std::string& contents = n % 2 ? large : small;
            if (!filelib::ReplaceFileContents(argv[2], contents.data(), contents.size()))
                return 3;
            if (n == 0)
                SetEvent(started);
        }
        return 0;
    }
    return 1;
}
