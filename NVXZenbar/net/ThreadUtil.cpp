#include "NVXZenbar/net/ThreadUtil.h"

#include <mutex>
#include <vector>

namespace {

// The exception that debuggers take as "name this thread".
const DWORD kThreadNameException = 0x406D1388;

#pragma pack(push, 8)
struct THREADNAME_INFO
{
    DWORD dwType;      // 0x1000
    LPCSTR szName;
    DWORD dwThreadID;
    DWORD dwFlags;     // 0
};
#pragma pack(pop)

// This compiler has no structured-exception blocks, so the thread-name exception is swallowed
// by a vectored handler: it runs after an attached debugger has seen the exception, and lets
// execution go on after the raise whether or not a debugger is there.
LONG CALLBACK SwallowThreadNameException(EXCEPTION_POINTERS* info)
{
    if (info && info->ExceptionRecord
        && info->ExceptionRecord->ExceptionCode == kThreadNameException)
        return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
}

void InstallThreadNameHandler()
{
    static std::once_flag once;
    std::call_once(once, [] { AddVectoredExceptionHandler(1, SwallowThreadNameException); });
}

typedef HRESULT(WINAPI* SetThreadDescriptionFn)(HANDLE, PCWSTR);

// Newer systems keep a thread description that tools show without a debugger.
void SetThreadDescriptionIfAvailable(DWORD threadId, const char* name)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel)
        return;
    auto setDescription = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (!setDescription)
        return;
    int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (length <= 0)
        return;
    std::vector<wchar_t> wide(length);
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length);
    if (threadId == DWORD(-1) || threadId == GetCurrentThreadId())
    {
        setDescription(GetCurrentThread(), wide.data());
        return;
    }
    HANDLE thread = OpenThread(THREAD_SET_LIMITED_INFORMATION, FALSE, threadId);
    if (!thread)
        return;
    setDescription(thread, wide.data());
    CloseHandle(thread);
}

} // namespace

void SetThreadName(DWORD threadId, const char* name)
{
    if (!name)
        return;
    SetThreadDescriptionIfAvailable(threadId, name);

    InstallThreadNameHandler();
    THREADNAME_INFO info;
    info.dwType = 0x1000;
    info.szName = name;
    info.dwThreadID = threadId;
    info.dwFlags = 0;
    RaiseException(kThreadNameException, 0, sizeof(info) / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&info));
}
