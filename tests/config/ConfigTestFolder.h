// A fresh configuration folder per test, and small file helpers for the configuration tests.
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/ui/NVXDirListInfo.h"

#include <string>
#include <vector>

class ConfigTestFolder
{
public:
    ConfigTestFolder();
    ~ConfigTestFolder();
    const std::string& Path() const { return m_path; }   // ends with a backslash
    std::string File(const char* name) const { return m_path + name; }

private:
    std::string m_path;
};

std::vector<unsigned char> FileBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool FileExists(const std::string& path);

NVXZenbaroutInfo MakeDirectory(const char* path, int format, int16_t interval);
CNVXDirListInfo* MakeList(const char* name, std::vector<std::string> paths);
