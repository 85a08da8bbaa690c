// Keeping a copy of a file that was read only in part, before a save can replace it: the
// store's masters and the configuration files both keep the user's bytes this way.
#pragma once

#include <string>

namespace filelib {

// Copies the file to "<path>.damaged" (or "<path>.damaged-N" when that name is taken by other
// bytes) and returns the copy's path; a copy with the same bytes made earlier is used again.
// "" when no copy could be made.
std::string KeepDamagedFileCopy(const std::string& path);

}  // namespace filelib
