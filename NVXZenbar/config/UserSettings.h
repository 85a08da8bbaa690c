// The user's account, filters, definition-file names and list sort state: the image of
// NVXExpUsr.cfg. The password is held here in memory only; on disk it lives in the
// protected password store (PasswordStore.h).
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct UserSettings
{
    int32_t version;                 // USER_SETTINGS_VERSION; 0 marks a record converted from the old form
    int32_t size;                    // USER_SETTINGS_SIZE once loaded or stored
    char account[260];
    char password[260];              // clear text in memory; zero on disk (or the old scrambled form)
    int32_t formatFilter;            // format code of the directory-list filter, -1 = all formats
    int32_t activeList;              // row of the list selector: 0 = none, k = list k-1
    char inputFile[260];             // definition-file input name
    char outputFile[260];            // definition-file output name
    char reserved[200];
    int32_t dirSortColumn;
    int32_t symbolSortColumn;
    int32_t searchSortColumn;
    int32_t dirSortDirection;
    int32_t symbolSortDirection;
    int32_t searchSortDirection;
    int32_t selectedDir;             // written for the record's reader; never read back
};
#pragma pack(pop)

static_assert(sizeof(UserSettings) == 1284, "UserSettings is the 1284-byte image of NVXExpUsr.cfg");

const int32_t USER_SETTINGS_VERSION = 0x10000;
const int32_t USER_SETTINGS_SIZE = 1284;
// The older form of NVXExpUsr.cfg: the fields from account to output file only.
const int32_t USER_SETTINGS_OLD_OFFSET = 8;
const int32_t USER_SETTINGS_OLD_SIZE = 1048;

// Defaults of a record that has not been loaded: all zero except version, filter and file names.
void InitUserSettings(UserSettings* settings);

// The scrambled form in which the password field was filled before the protected store existed.
// Applied in place; its own inverse. Used only to read such a field.
void ScrambleText(char* text);
