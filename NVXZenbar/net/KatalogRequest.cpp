/*
 * Supplies the text for a catalog list whose last block had length -1; strncpy plus text[259]
 * keeps a 260-byte buffer terminated.
 */
#include "NVXZenbar/net/KatalogRequest.h"

#include <cstring>

const char* const kTextServerDatabaseError = "The server reported a database error!";

int CKatalogRequest::GetDatabaseErrorText(char* text)
{
    if (IsRunning() && In().GetSize() == -1)
    {
        std::strncpy(text, kTextServerDatabaseError, 259);
        text[259] = 0;
        return 0;
    }
    return 1;
}
