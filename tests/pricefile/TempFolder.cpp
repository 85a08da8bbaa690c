/*
 * Creates a uniquely named folder under the system temp path for one test and deletes it, with
 * everything inside, when the object is destroyed. It also gives small helpers that write, read or
 * test for a file by path.
 */
#include "TempFolder.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Expects a folder path ending in a backslash, because "*" and each entry name are appended
// directly. It works depth first: files are deleted, subfolders are emptied by recursion, and the
// folder itself is removed last, once it is empty.
void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + "\\");
            } else {
                // DeleteFileA fails on a read-only file, so the attributes are reset first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

} // namespace

TempFolder::TempFolder()
{
    // The counter is shared by every instance, and the loop moves to the next number while
    // creation fails. For example, if pricefile_<pid>_1 already exists, it tries _2.
    static int counter = 0;
    char base[MAX_PATH];
    GetTempPathA(sizeof(base), base);
    char name[MAX_PATH + 64];
    for (;;) {
        // The trailing backslash is kept in m_path so that RemoveTree can append names to it.
        std::snprintf(name, sizeof(name), "%spricefile_%lu_%d\\", base, GetCurrentProcessId(), ++counter);
        if (CreateDirectoryA(name, nullptr))
            break;
    }
    m_path = name;
}

TempFolder::~TempFolder()
{
    RemoveTree(m_path);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    // Also true for folders, since any existing path has attributes.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
