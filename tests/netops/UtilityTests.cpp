// Folder creation, thread names and waiting for a worker while messages are dispatched.
#include "NetOpsTestSupport.h"

#include "NVXZenbar/net/ClientVersion.h"
#include "NVXZenbar/net/DirectoryPath.h"
#include "NVXZenbar/net/ThreadUtil.h"

#include <windows.h>
#include <atomic>
#include <functional>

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

TEST(SetThreadName, NamesWithoutADebuggerAndNeverFails)
{
    ASSERT_FALSE(IsDebuggerPresent());
    SetThreadName(GetCurrentThreadId(), "netops main");
    SetThreadName(DWORD(-1), "netops main again");
    SetThreadName(0x7FFFFFF0, "no such thread");
    SetThreadName(GetCurrentThreadId(), "");

    typedef HRESULT(WINAPI * GetDescriptionFn)(HANDLE, PWSTR*);
    auto getDescription = reinterpret_cast<GetDescriptionFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadDescription")));
    if (!getDescription)
        return;   // an older system keeps no description; the call above still must not fail
    SetThreadName(GetCurrentThreadId(), "netops worker");
    PWSTR description = nullptr;
    ASSERT_TRUE(SUCCEEDED(getDescription(GetCurrentThread(), &description)));
    EXPECT_STREQ(description, L"netops worker");
    LocalFree(description);
}

namespace {

// Stands for the class library's thread object: it deletes itself when its thread ends.
struct SelfDeletingThread
{
    HANDLE m_hThread = nullptr;
    std::function<void()> clearSlot;
    HWND target = nullptr;
    HANDLE dispatched = nullptr;
};

std::atomic<int> g_DispatchedMessages{0};
const UINT kWorkerMessage = WM_APP + 7;

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWorkerMessage)
    {
        ++g_DispatchedMessages;
        SetEvent(reinterpret_cast<HANDLE>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

DWORD WINAPI WorkerThatPostsThenDeletesItself(void* parameter)
{
    SelfDeletingThread* self = static_cast<SelfDeletingThread*>(parameter);
    // The waiting thread must dispatch this message, or the worker never gets past the wait.
    PostMessageA(self->target, kWorkerMessage, 0, reinterpret_cast<LPARAM>(self->dispatched));
    WaitForSingleObject(self->dispatched, INFINITE);
    self->clearSlot();
    CloseHandle(self->m_hThread);
    delete self;
    Sleep(50);
    return 0;
}

}  // namespace

TEST(WaitForThreadPumping, EmptySlotReturnsAtOnce)
{
    SelfDeletingThread* volatile slot = nullptr;
    WaitForThreadPumping(&slot);
    SUCCEED();
}

// Starts a worker that needs the waiting thread to dispatch its message, then clears its slot
// and deletes its own object; waits for it with wait(thread) and checks the message arrived.
template <class WAIT>
void RunSelfDeletingWorker(std::function<void()> clearSlot, WAIT wait, SelfDeletingThread*& thread)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = CountingWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "NetOpsCountingWindow";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("NetOpsCountingWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);

    HANDLE dispatched = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread = new SelfDeletingThread;
    thread->clearSlot = std::move(clearSlot);
    thread->target = window;
    thread->dispatched = dispatched;
    thread->m_hThread = CreateThread(nullptr, 0, WorkerThatPostsThenDeletesItself, thread,
                                     CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread->m_hThread, nullptr);
    g_DispatchedMessages = 0;
    HANDLE handle = thread->m_hThread;
    wait(handle);

    EXPECT_EQ(g_DispatchedMessages.load(), 1);
    CloseHandle(dispatched);
    DestroyWindow(window);
}

TEST(WaitForThreadPumping, DispatchesMessagesUntilASelfDeletingWorkerHasEnded)
{
    SelfDeletingThread* volatile slot = nullptr;
    SelfDeletingThread* thread = nullptr;
    RunSelfDeletingWorker([&slot] { slot = nullptr; },
                          [&](HANDLE handle) {
                              slot = thread;
                              ResumeThread(handle);
                              WaitForThreadPumping(&slot);
                          },
                          thread);
    EXPECT_EQ(slot, nullptr);
}

TEST(WaitForThreadPumping, AtomicSlotOfADialog)
{
    std::atomic<SelfDeletingThread*> slot{nullptr};
    SelfDeletingThread* thread = nullptr;
    RunSelfDeletingWorker([&slot] { slot = nullptr; },
                          [&](HANDLE handle) {
                              slot = thread;
                              ResumeThread(handle);
                              WaitForThreadPumping(&slot);
                          },
                          thread);
    EXPECT_EQ(slot.load(), nullptr);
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
