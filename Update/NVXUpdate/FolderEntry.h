// What stands at a path below the program folder, as far as the module may use it. The module
// creates, moves and deletes only regular files that lie in the program folder by their final
// path: a folder, a reparse point, or a link whose target lies elsewhere is never used. (Under
// Wine a Unix file link reads as a plain file, also when opened as a reparse point; only its
// final path shows where it leads, and deleting or moving it acts on its target.)
#pragma once

#include <string>

enum class FolderEntry
{
    Absent,     // nothing of that name, and its folder lies inside the program folder
    PlainFile,  // a regular file that is itself, inside the program folder
    NotPlain,   // anything else: the module leaves it as it is
};

// `path` lies below `programFolder` (ending with a backslash; empty for the current folder, in
// which a path without a folder lies). A path whose folder does not exist is Absent: nothing
// can be there, nor be made there.
FolderEntry ExamineEntry(const std::string& programFolder, const std::string& path);
