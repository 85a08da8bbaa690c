// A named list of export directories, one record of NVXLstDir.cfg.
#pragma once

#include "NVXZenbar/config/ConfigFileIo.h"

#include <cstdint>
#include <string>
#include <vector>

const int32_t DIR_LIST_FORMAT_NONE = 50;
const size_t DIR_LIST_TEXT_SIZE = 260;

class CNVXDirListInfo
{
public:
    CNVXDirListInfo();

    // One list record: name, format code, path count and the paths. A record that does not
    // fit the rest of the file, or whose texts lack their NUL, is refused with `error` set;
    // `cutShort` (when given) tells whether it was refused because the file ends inside it.
    bool Read(ConfigReader& file, std::string& error, bool* cutShort = nullptr);
    // False (and nothing written) when the name or a path does not fit its 260-byte field.
    bool Write(ConfigWriter& file) const;

    char name[DIR_LIST_TEXT_SIZE];      // NUL-terminated; the first member, as callers expect
    std::vector<std::string> paths;     // member directories as stored in their records
    int32_t format;                     // 50 for lists made here; the import keeps older codes
};

// Frees the lists of an array the caller owns and empties it.
void FreeDirLists(std::vector<CNVXDirListInfo*>& lists);
