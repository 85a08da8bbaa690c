/*
 * Loads a string of the module's string table by id; an id with no string gives "".
 */
#include "Update/NVXUpdate/UpdateTexts.h"

#include "winlib/Module.h"

#include <windows.h>

std::string UpdateText(unsigned int id)
{
    char text[512] = {};
    int length = ::LoadStringA(winlib::ResourceInstance(), id, text, (int)sizeof(text));
    return length > 0 ? std::string(text, (size_t)length) : std::string();
}
