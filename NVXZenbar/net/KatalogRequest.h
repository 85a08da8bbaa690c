// Requests of type Katalog (3): catalog structure (3) and catalog content (11).
#pragma once

#include "NVXZenbar/net/ServerRequest.h"

// String-table text 103, "The server reported a database error!".
extern const char* const kTextServerDatabaseError;

class CKatalogRequest : public CServerRequest
{
public:
    CKatalogRequest() : CServerRequest(RequestType::Katalog) {}

    // After a list has ended: returns 0 and puts text 103 into text (a buffer of 260) when
    // the running flag is set and the last block's length was -1; returns 1 otherwise and
    // leaves text alone.
    int GetDatabaseErrorText(char* text);
};
