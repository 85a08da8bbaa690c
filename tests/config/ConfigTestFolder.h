// A fresh configuration folder per test, and small file helpers for the configuration tests.
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/config/NVXDirListInfo.h"
#include "support/TestFolder.h"

#include <string>
#include <vector>

// Left absent: the configuration makes its own folder, and some tests watch it do so.
class ConfigTestFolder : public TestFolder
{
public:
    ConfigTestFolder() : TestFolder("zelk-config-", LeaveAbsent) {}
};

// The configuration images are compared as byte vectors.
std::vector<unsigned char> FileBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);

NVXZenbaroutInfo MakeDirectory(const char* path, int format, int16_t interval);
CNVXDirListInfo* MakeList(const char* name, std::vector<std::string> paths);
