// The files the module itself keeps in the program folder: its settings, the record of a
// replacement of program files, and the new and the previous file it keeps beside a program
// file while it replaces it. A list of new files may name none of them.
#pragma once

#include "Update/NVXUpdate/UpdateList.h"

#include <string>
#include <vector>

// "zelkupd.swp" in the program folder.
extern const char* const SWAP_RECORD_NAME;

// The expanded new file beside a destination, and the previous file while it is replaced.
std::string NewFileOf(const std::string& destination);
std::string PreviousFileOf(const std::string& destination);
// Whether a path is named as a new or a previous file, and the destination it stands beside.
bool IsNewFileName(const std::string& path);
bool IsPreviousFileName(const std::string& path);
std::string DestinationOf(const std::string& newOrPreviousFile);

// Whether two paths name the same file, also where one of them is a short (8.3) spelling.
bool IsSameFile(const std::string& a, const std::string& b);

// The new and previous files the module may have written: "<name>.updnew" and "<name>.updold"
// of every name a list may give, in the program folder and in the subfolders such a name can
// lie in. Links to other folders are not followed. A file of these suffixes beside a name that
// no list may give is not the module's.
std::vector<std::string> FindModuleTemporaryFiles(const std::string& programFolder);

// Whether the listed file would replace the module's settings or its swap record, or is named
// like the new or previous file of another destination. Names that are other spellings of the
// same file (short 8.3 names) count as well.
bool IsModuleOwnFile(const ListedFile& file);
