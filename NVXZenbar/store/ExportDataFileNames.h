// The names under which a folder holds its MetaStock data files. Other programs name them
// F<n>.DAT and F<n>.MWD where the store makes f<n>.DAT; Windows finds either spelling, but Wine
// looks a name that is not there in that exact letter case up by reading the whole folder, on
// every open (thousands of files make that seconds per folder). So a MetaStock directory lists
// its folder once when it is opened, and a data file that exists is opened by the name the
// folder holds; a new file is made under the store's own name.
//
// Only names that differ from the store's own form are kept, per folder, for the whole process;
// the next listing of a folder replaces what was kept of it. Any thread may ask.
#pragma once

#include <string>

// Lists the folder (ending with a backslash) and keeps its data-file names that differ in
// letter case from the store's own form (f<n>.DAT, f<n>.MWD). A folder that holds the store's
// own name of a file keeps none for it.
void ListDataFileNames(const char* folder);

// The path under which the folder held the data file `path` (folder + the store's own name)
// when it was listed; false, with `held` untouched, when it held none other.
bool HeldDataFilePath(const std::string& path, std::string& held);

// Forgets the name held for the data file at `path` (either spelling): the file was deleted or
// found missing, and a new one is made under the store's own name.
void ForgetDataFilePath(const std::string& path);
