// Keeping a copy of a file that was read only in part, before a save can replace it.
#pragma once

#include <string>

// Copies the file to "<path>.damaged" (or "<path>.damaged-N" when that name is taken by other
// bytes) and returns the copy's path; a copy with the same bytes made earlier is used again.
// "" when no copy could be made.
std::string KeepDamagedFileCopy(const std::string& path);
