// The folder text of the directory editor: its full form or why it cannot be used, trailing
// separators, roots, what the path names, whether it fits the directory record, the table
// record of a folder, and the start date a new directory begins with.
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"

#include <string>
#include <vector>

// "\", "X:\" and "\\server\share\" (either separator).
bool IsRootFolder(const std::string& folder);
// The text with its trailing separators removed, except the one that ends a root; "X:" is the
// root "X:\". So "X:\d\" gives "X:\d" and "C:\" stays "C:\".
std::string TrimFolderText(const std::string& text);
// The folder as a directory record stores it: ending with one backslash.
std::string WithClosingBackslash(const std::string& folder);
// Whether the folder, with its closing backslash, fits the 260-byte path field of a record.
bool FolderFitsRecord(const std::string& folder);

enum FolderPathKind
{
    FOLDER_PATH_MISSING,
    FOLDER_PATH_DIRECTORY,
    FOLDER_PATH_FILE,
};
FolderPathKind GetFolderPathKind(const std::string& folder);

// What the directory editor makes of a typed folder.
struct TypedFolder
{
    // The full form, without a closing separator unless it is a root; empty when refused.
    std::string folder;
    // Why the text cannot name a folder of a directory; empty when it can.
    std::string problem;
};
// The full form of an absolute folder (with its drive, or its network share): separators as
// backslashes, "." and ".." resolved, repeated separators and the dots and blanks that Windows
// drops at the end of a name gone, and for a folder that exists the spelling on disk. Refused:
// a blank text, a relative path, characters no folder name may hold, a drive or share that is
// not there, and a folder that does not fit a record.
TypedFolder ReadTypedFolder(const std::string& text);

// The form two folders are compared in: the full form for an absolute path, any other path as
// it stands (records written before the editor refused relative paths keep theirs).
std::string FullFolderForm(const std::string& path);
// Index of the first record of the table that names the same folder as `path` in full form
// (letter case and a closing backslash making no difference), or -1.
int FindDirectoryByFullPath(const std::vector<NVXZenbaroutInfo>& table, const std::string& path);

// Day number of 1 January of the year in which the day 365 days before `today` falls.
int DefaultStartDayNumber(int today);
