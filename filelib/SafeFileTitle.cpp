#include "filelib/SafeFileTitle.h"

#include <cctype>
#include <cstring>

namespace filelib {

namespace {

bool IsDeviceDigit(unsigned char c)
{
    // 0xB9, 0xB2 and 0xB3 are the superscripts 1, 2 and 3 of the ANSI code page.
    return (c >= '0' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
}

}  // namespace

bool IsDeviceName(const char* name)
{
    if (!name)
        return false;
    // The part before the first dot, without the blanks that end it, in capitals.
    size_t n = std::strcspn(name, ".");
    while (n > 0 && name[n - 1] == ' ')
        --n;
    char base[8];
    if (n >= sizeof(base))
        return false;   // longer than any device name
    for (size_t i = 0; i < n; ++i)
        base[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    base[n] = 0;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : kDevices)
        if (std::strcmp(base, device) == 0)
            return true;
    return n == 4 && (std::strncmp(base, "COM", 3) == 0 || std::strncmp(base, "LPT", 3) == 0) &&
           IsDeviceDigit(static_cast<unsigned char>(base[3]));
}

bool IsSafeFileTitle(const char* title)
{
    if (!title || !title[0])
        return false;
    for (const char* p = title; *p; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || std::strchr("<>:\"/\\|?*", c))
            return false;
    }
    if (std::strstr(title, "..") || std::strcmp(title, ".") == 0)
        return false;
    return !IsDeviceName(title);
}

}  // namespace filelib
