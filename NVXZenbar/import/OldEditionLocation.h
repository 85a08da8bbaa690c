// Where the earlier edition is installed, from its uninstall entry in the registry. The earlier
// edition is a 32-bit program: its entry lives in the registry's 32-bit view, which a 64-bit
// build must ask for explicitly.
#pragma once

#include <string>

// The uninstall entry's key below HKEY_LOCAL_MACHINE and its value.
extern const char* const OLD_EDITION_UNINSTALL_KEY;
extern const char* const OLD_EDITION_UNINSTALL_VALUE;

// The folder that holds the earlier edition's uninstaller, without a trailing backslash; empty
// when the entry or its value is missing or empty, or the uninstaller's path cannot be found.
std::string FindOldEditionFolder();

// The uninstaller's file path in an uninstall command: the text inside its first pair of
// double quotes, or without quotes everything before the first blank.
std::string UninstallProgramPath(const std::string& command);
