// Folder creation, thread names and waiting for a worker while messages are dispatched.
#include "NetOpsTestSupport.h"

#include "NVXZenbar/net/ClientVersion.h"
#include "NVXZenbar/net/DirectoryPath.h"
#include "NVXZenbar/net/ThreadUtil.h"
#include "support/ThreadName.h"
#include "winlib/WorkerThread.h"

#include <windows.h>
#include <atomic>
#include <functional>
#include <string>

namespace {

bool FolderExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TEST(CreateDirectoryPath, CreatesMissingLevelsAndReportsTheLast)
{
    TempFolder temp;
    struct Case { const char* relative; int result; };
    const Case cases[] = {
        {"one", 1},               // last folder missing
        {"one", 0},               // every folder exists already
        {"two\\three", 1},        // two levels missing
        {"two\\three\\four", 1},  // intermediate levels exist
    };
    for (const Case& c : cases)
    {
        std::string path = temp / c.relative;
        EXPECT_EQ(CreateDirectoryPath(path.c_str()), c.result) << c.relative;
        EXPECT_TRUE(FolderExists(path)) << c.relative;
    }
}

TEST(CreateDirectoryPath, LevelThatCannotBeCreatedStopsThePath)
{
    TempFolder temp;
    WriteFileBytes(temp / "file", "x");
    std::string path = temp / "file\\below\\last";
    EXPECT_EQ(CreateDirectoryPath(path.c_str()), 0);
    EXPECT_FALSE(FolderExists(temp / "file\\below"));
    // A drive that does not exist: the first level fails and nothing is created.
    EXPECT_EQ(CreateDirectoryPath("Q:\\netops_missing_drive\\a\\b"), 0);
}

TEST(SetThreadName, NamesTheCallingThreadWithoutADebuggerAndIgnoresWhatNamesNoThread)
{
    ASSERT_FALSE(IsDebuggerPresent());
    SetThreadName(GetCurrentThreadId(), "netops main");
    EXPECT_EQ(ThreadDescription(GetCurrentThread()), "netops main");
    SetThreadName(DWORD(-1), "netops main again");
    EXPECT_EQ(ThreadDescription(GetCurrentThread()), "netops main again");
    // No such thread, and no name: nothing changes and nothing is raised to the caller.
    SetThreadName(0x7FFFFFF0, "no such thread");
    SetThreadName(GetCurrentThreadId(), nullptr);
    EXPECT_EQ(ThreadDescription(GetCurrentThread()), "netops main again");
}

namespace {

const UINT kWorkerMessage = WM_APP + 7;

// A message-only window of the waiting thread that counts and answers what workers send it.
class CountingWindow
{
public:
    CountingWindow()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "NetOpsCountingWindow";
        RegisterClassA(&windowClass);
        m_hWnd = CreateWindowA("NetOpsCountingWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        s_Dispatched = 0;
    }
    ~CountingWindow() { DestroyWindow(m_hWnd); }

    HWND m_hWnd;
    static std::atomic<int> s_Dispatched;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kWorkerMessage)
        {
            ++s_Dispatched;
            return 77;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
};

std::atomic<int> CountingWindow::s_Dispatched{0};

// What a worker of these tests does, and what it saw.
struct WorkerPlan
{
    HWND target = nullptr;
    std::function<void()> clearSlot;
    // Set: the worker clears its slot first, wakes the waiting thread and then runs on until
    // the test releases it (or 10 s have passed).
    HANDLE release = nullptr;
    LRESULT answer = 0;
    std::string name;
    bool released = false;
};

// Sends to a window of the waiting thread (which must dispatch, or the send never returns),
// then clears its slot as its last access to the plan, like the dialogs' workers.
UINT SendThenClearSlot(void* parameter)
{
    WorkerPlan* plan = static_cast<WorkerPlan*>(parameter);
    plan->name = ThreadDescription(GetCurrentThread());
    plan->answer = SendMessageA(plan->target, kWorkerMessage, 0, 0);
    if (!plan->release)
    {
        plan->clearSlot();
        return 0;
    }
    HANDLE release = plan->release;
    bool* released = &plan->released;
    HWND target = plan->target;
    plan->clearSlot();
    PostMessageA(target, kWorkerMessage, 0, 0);
    *released = WaitForSingleObject(release, 10000) == WAIT_OBJECT_0;
    return 0;
}

// Starts the worker in the slot as the dialogs do (suspended, stored, named, resumed) and waits
// for it with WaitForThreadPumping.
template <class SLOT>
void StartAndWait(SLOT& slot, WorkerPlan& plan)
{
    plan.clearSlot = [&slot] { slot = nullptr; };
    CWinThread* thread = BeginWorkerThread(&SendThenClearSlot, &plan, THREAD_PRIORITY_NORMAL, 0,
                                           CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    slot = thread;
    SetThreadName(thread->m_nThreadID, "NVX Update");
    thread->ResumeThread();   // from here on the object may delete itself at any time
    WaitForThreadPumping(&slot);
}

}  // namespace

TEST(WaitForThreadPumping, EmptySlotReturnsAtOnceWithoutDispatching)
{
    CountingWindow window;
    PostMessageA(window.m_hWnd, kWorkerMessage, 0, 0);
    CWinThread* volatile plainSlot = nullptr;
    std::atomic<CWinThread*> atomicSlot{nullptr};
    WaitForThreadPumping(&plainSlot);
    WaitForThreadPumping(&atomicSlot);
    EXPECT_EQ(CountingWindow::s_Dispatched.load(), 0);
}

// The worker's send to the waiting thread's window is answered during the wait (a wait that
// did not dispatch would never end), and the worker, named before it ran, ended with its slot
// cleared; for both kinds of slot.
TEST(WaitForThreadPumping, AnswersWhatTheWorkerSendsUntilTheWorkerHasEnded)
{
    {
        CountingWindow window;
        WorkerPlan plan;
        plan.target = window.m_hWnd;
        CWinThread* volatile slot = nullptr;
        StartAndWait(slot, plan);
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(plan.answer, 77);
        EXPECT_EQ(plan.name, "NVX Update");
        EXPECT_EQ(CountingWindow::s_Dispatched.load(), 1);
    }
    {
        CountingWindow window;
        WorkerPlan plan;
        plan.target = window.m_hWnd;
        std::atomic<CWinThread*> slot{nullptr};
        StartAndWait(slot, plan);
        EXPECT_EQ(slot.load(), nullptr);
        EXPECT_EQ(plan.answer, 77);
        EXPECT_EQ(CountingWindow::s_Dispatched.load(), 1);
    }
}

// A dialog may end as soon as its worker has cleared the slot: the wait reads the slot again
// after the messages it dispatched and returns while the thread still runs.
TEST(WaitForThreadPumping, ReturnsOnceTheSlotIsClearedWhileTheThreadStillRuns)
{
    CountingWindow window;
    WorkerPlan plan;
    plan.target = window.m_hWnd;
    plan.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<CWinThread*> slot{nullptr};
    CWinThread* started = nullptr;
    plan.clearSlot = [&slot] { slot = nullptr; };
    started = BeginWorkerThread(&SendThenClearSlot, &plan, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(started, nullptr);
    HANDLE thread = started->DuplicateThreadHandle();
    slot = started;
    started->ResumeThread();
    WaitForThreadPumping(&slot);
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the thread was still running";
    SetEvent(plan.release);
    WaitForSingleObject(thread, INFINITE);
    EXPECT_TRUE(plan.released);
    CloseHandle(thread);
    CloseHandle(plan.release);
}

TEST(ClientVersion, ReadFromTheProgramsVersionResource)
{
    EXPECT_EQ(GetClientVersion(), "3.14.15.9265");
    EXPECT_EQ(GetClientInfoText(), "3.14.15.9265;6;NULL;");
}

TEST(ClientVersion, FileWithoutVersionResourceGivesAnEmptyText)
{
    TempFolder temp;
    WriteFileBytes(temp / "plain.exe", "not a program");
    EXPECT_EQ(GetFileVersionText((temp / "plain.exe").c_str()), "");
    EXPECT_EQ(GetFileVersionText((temp / "missing.exe").c_str()), "");
    EXPECT_EQ(GetFileVersionText("") + ";6;NULL;", ";6;NULL;");
}
