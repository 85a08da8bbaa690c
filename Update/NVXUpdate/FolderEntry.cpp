#include "Update/NVXUpdate/FolderEntry.h"

#include <windows.h>

namespace
{

enum class Opened
{
    Missing,
    Refused,  // there, but it cannot be examined
    Ok,
};

// The entry's attributes as its handle gives them, and its final path without the "\\?\"
// prefix. `itself`: a reparse point is opened as it is, not followed.
Opened OpenEntry(const std::string& path, bool itself, DWORD& attributes, std::string& finalPath)
{
    // Asking for the attributes alone is not refused by another program's handle, whatever it
    // shares.
    HANDLE entry = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | (itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (entry == INVALID_HANDLE_VALUE)
    {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Opened::Missing : Opened::Refused;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    char final[MAX_PATH * 4] = {};
    bool read = GetFileInformationByHandle(entry, &info) != FALSE;
    DWORD length = read ? GetFinalPathNameByHandleA(entry, final, sizeof(final), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS) : 0;
    CloseHandle(entry);
    if (!read || length == 0 || length >= sizeof(final))
        return Opened::Refused;
    attributes = info.dwFileAttributes;
    finalPath.assign(final, length);
    if (finalPath.compare(0, 8, "\\\\?\\UNC\\") == 0)
        finalPath = "\\" + finalPath.substr(7);
    else if (finalPath.compare(0, 4, "\\\\?\\") == 0)
        finalPath = finalPath.substr(4);
    return Opened::Ok;
}

// Where a folder lies in the end, through any link on its way; empty when it is no folder.
std::string FinalFolderPath(const std::string& folder)
{
    DWORD attributes = 0;
    std::string finalPath;
    if (OpenEntry(folder, false, attributes, finalPath) != Opened::Ok || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::string();
    if (!finalPath.empty() && finalPath.back() == '\\')
        finalPath.pop_back();
    return finalPath;
}

bool IsSameOrBelow(const std::string& path, const std::string& folder)
{
    if (_strnicmp(path.c_str(), folder.c_str(), folder.size()) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '\\';
}

}  // namespace

FolderEntry ExamineEntry(const std::string& programFolder, const std::string& path)
{
    // An empty folder is the current folder, as for the names of the list (a path without a
    // folder lies there).
    auto orCurrent = [](const std::string& folder) { return folder.empty() ? std::string(".\\") : folder; };
    std::string folder = orCurrent(path.substr(0, path.find_last_of('\\') + 1));
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))
        return FolderEntry::Absent;
    // The entry's folder, by its final path, lies inside the program folder's (which may itself
    // be reached through a link): a subfolder that is a link out of it is not the program
    // folder's.
    const std::string program = orCurrent(programFolder);
    const std::string programFinal = FinalFolderPath(program);
    // Most entries lie in the program folder itself.
    const std::string folderFinal = folder == program ? programFinal : FinalFolderPath(folder);
    if (programFinal.empty() || folderFinal.empty() || !IsSameOrBelow(folderFinal, programFinal))
        return FolderEntry::NotPlain;

    DWORD attributes = 0;
    std::string finalPath;
    switch (OpenEntry(path, true, attributes, finalPath))
    {
    case Opened::Missing:
        return FolderEntry::Absent;
    case Opened::Refused:
        return FolderEntry::NotPlain;
    case Opened::Ok:
        break;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return FolderEntry::NotPlain;
    // A file is itself when its final path is its folder's followed by the name the folder
    // lists for it (the long name, in the folder's own spelling).
    WIN32_FIND_DATAA listed;
    HANDLE find = FindFirstFileA(path.c_str(), &listed);
    if (find == INVALID_HANDLE_VALUE)
        return FolderEntry::NotPlain;
    FindClose(find);
    if ((listed.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        _stricmp(finalPath.c_str(), (folderFinal + "\\" + listed.cFileName).c_str()) != 0)
        return FolderEntry::NotPlain;
    return FolderEntry::PlainFile;
}
