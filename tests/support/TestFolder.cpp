/*
 * Creates a uniquely named folder under the system temp path and deletes its whole tree on
 * destruction. Free helpers read and write whole files, test for a path and remove a tree. A
 * recursive walk backs snapshots of a folder's bytes, of its files' write times, and the setting
 * of every file's write time to one old date. Folder paths end with a backslash that names are
 * appended to.
 */
#include "support/TestFolder.h"

#include <windows.h>

#include <fstream>
#include <functional>
#include <sstream>

TestFolder::TestFolder(const char* prefix, Creation creation)
{
    static int counter = 0;
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    m_path = std::string(temp) + prefix + std::to_string(GetCurrentProcessId()) + "_" +
             std::to_string(++counter) + "\\";
    // A leftover folder of the same name is removed first, so the new folder starts empty.
    RemoveTree(m_path);
    if (creation == Create)
        CreateDirectoryA(m_path.c_str(), nullptr);
}

TestFolder::~TestFolder()
{
    RemoveTree(m_path);
}

std::string TestFolder::Sub(const std::string& name) const
{
    // Creating an existing subfolder fails quietly, so repeated calls return the same path.
    std::string folder = m_path + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + "\\");
            } else {
                // Clearing read-only keeps DeleteFileA from failing on a file a test marked so.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    // This runs after the contents are gone, because RemoveDirectoryA fails on a folder that is
    // not empty.
    RemoveDirectoryA(folder.c_str());
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool PathExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Calls `file` for each file and `subfolder` for each subfolder below a folder, with its
// relative name; subfolders end with a backslash and are visited after their own call.
void Walk(const std::string& folder, const std::string& prefix,
          const std::function<void(const std::string&, const WIN32_FIND_DATAA&)>& file,
          const std::function<void(const std::string&)>& subfolder)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (subfolder)
                subfolder(prefix + name + "\\");
            Walk(folder + name + "\\", prefix + name + "\\", file, subfolder);
        } else {
            file(prefix + name, found);
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

}  // namespace

FolderSnapshot SnapshotFolder(const std::string& folder)
{
    FolderSnapshot snapshot;
    Walk(
        folder, "", [&](const std::string& name, const WIN32_FIND_DATAA&) { snapshot[name] = ReadFileBytes(folder + name); },
        [&](const std::string& name) { snapshot[name] = "<folder>"; });
    return snapshot;
}

FolderWriteTimes WriteTimesOfFolder(const std::string& folder)
{
    FolderWriteTimes times;
    Walk(
        folder, "",
        [&](const std::string& name, const WIN32_FIND_DATAA& found) {
            // The two halves of the FILETIME are joined into one 64-bit count of 100-ns ticks, so
            // times compare as numbers.
            times[name] = (static_cast<unsigned long long>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                          found.ftLastWriteTime.dwLowDateTime;
        },
        nullptr);
    return times;
}

bool AgeFilesOfFolder(const std::string& folder)
{
    bool all = true;
    SYSTEMTIME old = {};
    old.wYear = 2001;
    old.wMonth = 1;
    old.wDay = 1;
    FILETIME time;
    SystemTimeToFileTime(&old, &time);
    Walk(
        folder, "",
        [&](const std::string& name, const WIN32_FIND_DATAA&) {
            // FILE_WRITE_ATTRIBUTES is enough for SetFileTime, and the share flags allow files
            // that others hold open for reading or writing.
            HANDLE file = CreateFileA((folder + name).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            // One failed file makes the result false, but the walk goes on over the rest.
            all = all && file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &time);
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
        },
        nullptr);
    return all;
}

std::string WindowsPathOf(const char* unixPath)
{
    // For example, /tmp/a becomes Z:\tmp\a, the drive Wine maps to the Unix root by default.
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}
