#include "ConfigTestFolder.h"

#include <windows.h>

#include <cstring>
#include <fstream>

namespace {
void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + name + "\\");
            else
                DeleteFileA((folder + name).c_str());
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}
}

ConfigTestFolder::ConfigTestFolder()
{
    static int counter = 0;
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    m_path = std::string(temp) + "zelk-config-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(++counter) + "\\";
    RemoveTree(m_path);
}

ConfigTestFolder::~ConfigTestFolder()
{
    RemoveTree(m_path);
}

std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

NVXZenbaroutInfo MakeDirectory(const char* path, int format, int16_t interval)
{
    NVXZenbaroutInfo record;
    std::strcpy(record.path, path);
    record.format = format;
    record.startDate = 36526.0;
    record.symbolCount = 3;
    record.catalogId = format == 4 ? 77 : 0;
    std::strcpy(record.catalogName, format == 4 ? "DAX" : "");
    record.interval = interval;
    return record;
}

CNVXDirListInfo* MakeList(const char* name, std::vector<std::string> paths)
{
    CNVXDirListInfo* list = new CNVXDirListInfo;
    std::strcpy(list->name, name);
    list->paths = std::move(paths);
    return list;
}
