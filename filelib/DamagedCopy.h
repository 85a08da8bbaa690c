// Keeping a copy of a file that was read only in part, before a save can replace it: the
// store's masters and the configuration files both keep the user's bytes this way.
#pragma once

#include <string>

namespace filelib {

// Copies the file to "<name>.damaged" beside it (or "<name>.damaged-N" when that name is taken
// by other bytes) and returns the copy's path; a copy with the same bytes made earlier is used
// again. The copy is named in the file's own spelling ("emaster.damaged" beside "emaster",
// whatever spelling the path gives). The copy is written as every replace writes (FileReplace.h):
// a kill leaves it whole or not there. "" when no copy could be made.
std::string KeepDamagedFileCopy(const std::string& path);

// The path KeepDamagedFileCopy would give the copy now, found without writing anything, so that
// a load can name the copy that a later save keeps; "" when the file cannot be read.
std::string DamagedFileCopyPath(const std::string& path);

}  // namespace filelib
