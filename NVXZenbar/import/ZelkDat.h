// The records of zelk.dat, the earlier edition's configuration: format records, each with its
// lists and its directories; every directory carries symbol records that are read only to
// reach what follows them. The file is little-endian; after 290 bytes that are not read and a
// value that is not used come the number of format records and the records back to back.
//
// Each Read reads one record from the current position of the open file and returns true when
// every read delivered its full length; a child record is appended to its parent's array before
// it is read, also when its read fails, and the reading stops there.
#pragma once

#include "NVXZenbar/import/OldFile.h"

#include <cstdint>
#include <memory>
#include <vector>

// Where the number of format records stands in zelk.dat.
constexpr int ZELK_DAT_HEADER_SKIP = 290;

const size_t ZELK_PATH_FIELD = 257;     // list names and directory paths
const size_t ZELK_FORMAT_TEXT1_FIELD = 9;
const size_t ZELK_SYMBOL_TEXT1_FIELD = 13;
const size_t ZELK_SYMBOL_TEXT2_FIELD = 51;

// A symbol record of a directory: none of it is used by the import.
struct BZK_ZELK_SYMBOL_INFO
{
    char secondText[ZELK_SYMBOL_TEXT2_FIELD];  // second in the file
    char firstText[ZELK_SYMBOL_TEXT1_FIELD];   // first in the file
    uint8_t byteValue;
    int32_t value1;
    int32_t value2;
    int32_t value3;

    BZK_ZELK_SYMBOL_INFO();
    bool Read(COldFile& file);
};

class Cbzk_zelk_directory_info
{
public:
    Cbzk_zelk_directory_info();
    bool Read(COldFile& file);

    char path[ZELK_PATH_FIELD];             // NUL-terminated, as the earlier edition wrote it
    int32_t value1;
    int32_t value2;
    std::vector<BZK_ZELK_SYMBOL_INFO> symbols;
};

class Cprev_zelk_list_info
{
public:
    Cprev_zelk_list_info();
    bool Read(COldFile& file);

    char name[ZELK_PATH_FIELD];             // NUL-terminated
    int32_t value;
    std::vector<std::unique_ptr<Cbzk_zelk_directory_info>> directories;   // owned
};

class Cbzk_zelk_format_info
{
public:
    Cbzk_zelk_format_info();
    bool Read(COldFile& file);

    char firstText[ZELK_FORMAT_TEXT1_FIELD];
    char secondText[ZELK_PATH_FIELD];
    uint8_t format;                         // a format code of the export directories
    int32_t firstInteger;
    int32_t secondInteger;                  // stored after the lists in the file
    uint8_t fourBytes[4];
    int32_t thirdInteger;
    std::vector<std::unique_ptr<Cprev_zelk_list_info>> lists;            // owned
    std::vector<std::unique_ptr<Cbzk_zelk_directory_info>> directories;  // owned
};

// The smallest size of each record in the file (empty texts, no children), against which the
// counts are checked.
constexpr int64_t ZELK_SYMBOL_RECORD_MIN = 4 + 4 + 1 + 3 * 4;
constexpr int64_t ZELK_DIRECTORY_RECORD_MIN = 4 + 2 * 4 + 4;
constexpr int64_t ZELK_LIST_RECORD_MIN = 4 + 4 + 4;
constexpr int64_t ZELK_FORMAT_RECORD_MIN = 4 + 4 + 1 + 4 + 4 + 4 + 4 + 4 + 4;

// The whole of zelk.dat from the start of the open file: the format records in file order.
// False at the first short read or refused count or text; what was read stays in `formats`.
bool ReadZelkDat(COldFile& file, std::vector<std::unique_ptr<Cbzk_zelk_format_info>>& formats);
