/*
 * Creates and removes the temporary folders the store tests work in, and reads, writes and checks
 * files inside them. Each folder gets a name under the system temp path built from the process id
 * and a per-process counter, so folders from one run or from parallel runs do not collide. Any
 * leftover folder of the same name is wiped before creation, and the destructor wipes the folder
 * again with everything in it.
 */
#include "StoreTestFolder.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Expects `folder` to end in a backslash, since names are appended directly; it clears each file's
// attributes so read-only files can be deleted, recurses into subfolders, then removes the emptied
// folder itself.
void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + "\\");
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

} // namespace

StoreTestFolder::StoreTestFolder()
{
    static int counter = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char name[64];
    // For process 4120, the second folder made is "zelkstore4120_2\".
    std::snprintf(name, sizeof(name), "zelkstore%lu_%d\\", GetCurrentProcessId(), ++counter);
    m_path = std::string(temp) + name;
    RemoveTree(m_path);
    CreateDirectoryA(m_path.c_str(), nullptr);
}

StoreTestFolder::~StoreTestFolder()
{
    RemoveTree(m_path);
}

// Reads the whole file in binary mode, so line endings are kept; a file that cannot be opened
// gives an empty string.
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
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

bool PathExists(const std::string& path)
{
    // True for folders as well as files.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
