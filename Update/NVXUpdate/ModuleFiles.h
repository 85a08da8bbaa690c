// The files the module itself keeps in the program folder: its settings, the record of a
// replacement of program files and its second copy, and the new and the previous file it
// keeps beside a program file while it replaces it. A list of new files may name none of them.
#pragma once

#include "Update/NVXUpdate/UpdateList.h"

#include <string>
#include <vector>

// "zelkupd.swp" and "zelkupd.swn" in the program folder.
extern const char* const SWAP_RECORD_NAME;
extern const char* const SWAP_NAMES_NAME;

// The expanded new file beside a destination, and the previous file while it is replaced.
std::string NewFileOf(const std::string& destination);
std::string PreviousFileOf(const std::string& destination);

// The temporary files of one listed file: its compressed copy, its new file and its previous
// file. The module makes, moves and deletes temporary files only of the names of the list it
// runs from, or of the record (or its copy) that a start finds.
std::vector<std::string> TemporaryFilesOf(const ListedFile& file);

// Files named like a new or previous file of some name a list may give ("<name>.updnew",
// "<name>.updold"), in the program folder and in the subfolders such a name can lie in, not
// through links to other folders. They may be an earlier run's or another program's: when no
// record tells the names of the run, they are only named, never touched.
std::vector<std::string> FindModuleTemporaryFiles(const std::string& programFolder);

// Whether the listed file would replace the module's settings, its swap record or its copy, or
// is named like the new or previous file of another destination. Names that are other
// spellings of the same file (short 8.3 names) count as well.
bool IsModuleOwnFile(const ListedFile& file);
