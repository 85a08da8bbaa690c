/*
 * Reads a thread's description, looking GetThreadDescription up once in kernel32 so that a system
 * lacking it gives an empty name instead of failing to load.
 */
#include "support/ThreadName.h"

std::string ThreadDescription(HANDLE thread)
{
    typedef HRESULT(WINAPI * GetDescriptionFn)(HANDLE, PWSTR*);
    static const GetDescriptionFn getDescription = reinterpret_cast<GetDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadDescription")));
    PWSTR wide = nullptr;
    if (!getDescription || FAILED(getDescription(thread, &wide)) || !wide)
        return std::string();
    char name[256] = {0};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof name, nullptr, nullptr);
    // Keeps the result terminated should the conversion fill the whole buffer.
    name[sizeof name - 1] = 0;
    // The system allocates the description, and LocalFree releases it once it has been copied.
    LocalFree(wide);
    return name;
}
