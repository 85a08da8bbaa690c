/*
 * Byte-vector wrappers over the string-based ReadFileBytes and WriteFileBytes, plus builders for
 * sample directory records and heap-allocated directory lists.
 */
#include "ConfigTestFolder.h"

#include <cstring>

std::vector<unsigned char> FileBytes(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

// Only format 4 gets catalog 77 and "DAX"; other formats get 0 and an empty name. The path must
// fit record.path.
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

// Returns a new list. Whoever holds it must free it, which Loaded does through FreeDirLists.
CNVXDirListInfo* MakeList(const char* name, std::vector<std::string> paths)
{
    CNVXDirListInfo* list = new CNVXDirListInfo;
    std::strcpy(list->name, name);
    list->paths = std::move(paths);
    return list;
}
