// The folder text of the directory editor: trailing separators, roots, what the path names,
// whether it fits the directory record, and the start date a new directory begins with.
#pragma once

#include <string>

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

// Day number of 1 January of the year in which the day 365 days before `today` falls.
int DefaultStartDayNumber(int today);
