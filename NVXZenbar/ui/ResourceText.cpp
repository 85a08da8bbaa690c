/*
 * Loads a string-table text of at most 511 characters, else the fallback, or empty when that is
 * null.
 */
#include "NVXZenbar/ui/ResourceText.h"

#include "winlib/Module.h"

#include <windows.h>

std::string LoadResourceText(unsigned int id, const char* fallback)
{
    char text[512] = {};
    int length = ::LoadStringA(winlib::ResourceInstance(), id, text, (int)sizeof(text));
    if (length <= 0)
        return fallback ? fallback : "";
    return std::string(text, (size_t)length);
}
