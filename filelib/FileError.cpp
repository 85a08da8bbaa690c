/*
 * Builds the error texts of the file layer, each ending in the system message of a Windows error
 * code after its number.
 */
#include "filelib/FileError.h"

#include <windows.h>

#include <cstdio>

namespace filelib {

std::string WindowsErrorText(unsigned long code)
{
    char text[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                             sizeof(text), nullptr);
    // FormatMessage text ends in a line break, which is cut off so that the message stays on one
    // line.
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' '))
        text[--n] = 0;
    char buf[320];
    // With no system text for the code, only "Windows error N" remains, without a colon.
    std::snprintf(buf, sizeof(buf), "Windows error %lu%s%s", code, n ? ": " : "", text);
    return buf;
}

void SetFileError(std::string* error, const char* what, const char* path, unsigned long code)
{
    if (error)
        *error = std::string(what) + " \"" + path + "\": " + WindowsErrorText(code);
}

}  // namespace filelib
