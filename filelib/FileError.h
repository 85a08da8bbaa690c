// Error texts of the file layer: the Windows error of a failed call, and a file step with it.
#pragma once

#include <string>

namespace filelib {

// "Windows error N: text" of a GetLastError code, for error messages.
std::string WindowsErrorText(unsigned long code);

// "<what> \"<path>\": Windows error N: text" into *error when error is not null.
void SetFileError(std::string* error, const char* what, const char* path, unsigned long code);

}  // namespace filelib
