// Files that lie beside the program's own executable, named by their full path, so that
// nothing of the same name in the current folder is ever taken instead.
#pragma once

#include <string>

// "<the program file's folder>\<name>". False when the program's own file name cannot be read
// whole or the joined path would not fit MAX_PATH (so no path is ever cut to another file).
bool ProgramFolderFile(const char* name, std::string& path);
