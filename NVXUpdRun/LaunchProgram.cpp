#include "NVXUpdRun/LaunchProgram.h"

#include <windows.h>
#include <shellapi.h>

std::wstring GetRunnerFolder()
{
    wchar_t path[32768] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, sizeof(path) / sizeof(path[0]));
    if (length == 0 || length >= sizeof(path) / sizeof(path[0]))
        return std::wstring();
    std::wstring folder(path, length);
    size_t slash = folder.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return std::wstring();
    folder.resize(slash + 1);
    return folder;
}

std::wstring WidenFileName(const char* name)
{
    int length = MultiByteToWideChar(CP_THREAD_ACP, 0, name, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, name, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

int LaunchProgram(const std::wstring& folder, const std::wstring& fileName, bool wait)
{
    if (folder.empty() || fileName.empty())
        return 0;
    std::wstring path = folder + fileName;
    // A missing program is no error of the shell's to show: the update goes on without it.
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;

    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // The process handle is kept; the shell's own error display (a refused program) stays on.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = nullptr;
    info.lpVerb = L"open";
    info.lpFile = path.c_str();
    info.lpParameters = nullptr;
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    // The update module asks for administrator rights: only the shell can start it elevated.
    BOOL started = ShellExecuteExW(&info);
    if (!started || reinterpret_cast<UINT_PTR>(info.hInstApp) <= 32 || !info.hProcess)
    {
        if (info.hProcess)
            CloseHandle(info.hProcess);
        return 0;
    }
    if (wait)
        WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    return 1;
}
