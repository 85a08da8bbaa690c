#include "support/UnixLink.h"

#include <windows.h>

#include <functional>

namespace
{

// Wine's own conversions between Windows and Unix paths (exports of its kernel32).
std::string UnixPathOf(const std::string& path)
{
    typedef char*(CDECL * ToUnix)(LPCWSTR);
    ToUnix toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return std::string();
    std::wstring wide(path.begin(), path.end());
    char* unix = toUnix(wide.c_str());
    if (!unix)
        return std::string();
    std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

std::string WindowsPathOfUnix(const char* unixPath)
{
    typedef WCHAR*(CDECL * ToDos)(const char*);
    ToDos toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos)
        return std::string();
    WCHAR* dos = toDos(unixPath);
    if (!dos)
        return std::string();
    std::string result;
    for (const WCHAR* c = dos; *c; ++c)
        result += static_cast<char>(*c);
    HeapFree(GetProcessHeap(), 0, dos);
    return result;
}

// Starts a Linux program, as Wine does from CreateProcess: it runs apart from Wine, without a
// process handle, so its work is waited for by what it changes. True once `done` holds, woken by
// the changes of `folder` and looked at again after a short wait without one (Wine can drop a
// change that comes while the watch is renewed); false after 30 s.
bool RunLinuxProgram(const char* program, const std::string& arguments, const std::string& folder,
                     const std::function<bool()>& done)
{
    std::string exe = WindowsPathOfUnix(program);
    if (exe.empty())
        return false;
    HANDLE change = FindFirstChangeNotificationA(folder.c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    if (change == INVALID_HANDLE_VALUE)
        return false;
    std::string commandLine = "\"" + exe + "\" " + arguments;
    STARTUPINFOA startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    bool finished = false;
    if (CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process))
    {
        if (process.hThread)
            CloseHandle(process.hThread);
        if (process.hProcess)
            CloseHandle(process.hProcess);
        const DWORD start = GetTickCount();
        while (!(finished = done()) && GetTickCount() - start < 30000)
            if (WaitForSingleObject(change, 250) == WAIT_OBJECT_0)
                FindNextChangeNotification(change);
    }
    FindCloseChangeNotification(change);
    return finished;
}

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.find_last_of('\\') + 1);
}

// Whether the path leads to something: a link does when its target is there.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether the folder lists the name (Wine lists no link whose target is gone).
bool Listed(const std::string& path)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

}  // namespace

UnixFileLink::UnixFileLink(const std::string& target, const std::string& link) : m_link(link)
{
    std::string unixTarget = UnixPathOf(target);
    m_unixLink = UnixPathOf(link);
    m_made = !unixTarget.empty() && !m_unixLink.empty() && Exists(target) && !Listed(link) &&
             RunLinuxProgram("/bin/ln", "-s \"" + unixTarget + "\" \"" + m_unixLink + "\"", FolderOf(link),
                             [&] { return Exists(link); });
}

UnixFileLink::~UnixFileLink()
{
    if (m_unixLink.empty() || !(m_made || Listed(m_link)))
        return;
    // Also when the code under test deleted its target, which no Windows call can undo: Wine
    // then lists the link no more, so the removal is seen by a mark the same command makes
    // after it.
    const std::string mark = m_link + ".removed";
    const std::string unixMark = UnixPathOf(mark);
    if (!unixMark.empty() && RunLinuxProgram("/bin/sh", "-c \"rm -f '" + m_unixLink + "' && touch '" + unixMark + "'\"",
                                             FolderOf(m_link), [&] { return Exists(mark); }))
        DeleteFileA(mark.c_str());
}
