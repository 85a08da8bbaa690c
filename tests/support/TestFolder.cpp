#include "support/TestFolder.h"

#include <windows.h>

#include <fstream>
#include <sstream>

TestFolder::TestFolder(const char* prefix, Creation creation)
{
    static int counter = 0;
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    m_path = std::string(temp) + prefix + std::to_string(GetCurrentProcessId()) + "_" +
             std::to_string(++counter) + "\\";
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
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string ReadFileBytes(const std::string& path)
{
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

void Snapshot(const std::string& folder, const std::string& prefix, FolderSnapshot& snapshot)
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
            snapshot[prefix + name + "\\"] = "<folder>";
            Snapshot(folder + name + "\\", prefix + name + "\\", snapshot);
        } else {
            snapshot[prefix + name] = ReadFileBytes(folder + name);
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

}  // namespace

FolderSnapshot SnapshotFolder(const std::string& folder)
{
    FolderSnapshot snapshot;
    Snapshot(folder, "", snapshot);
    return snapshot;
}

std::string WindowsPathOf(const char* unixPath)
{
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}
