// Creating a folder path level by level.
#pragma once

// Creates every missing folder of an absolute path with backslashes (no trailing backslash).
// Returns 1 when it created the last folder, 0 otherwise: also when the last folder already
// existed, or when a level could not be created (nothing below it is created then).
int CreateDirectoryPath(const char* path);
