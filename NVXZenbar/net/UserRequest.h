// Requests of type User (1): log-on (63), account check (55), client information (43).
#pragma once

#include "NVXZenbar/net/ServerRequest.h"

struct USERINFO;
struct CLIENTINFO;

class CUserRequest : public CServerRequest
{
public:
    CUserRequest() : CServerRequest(RequestType::User) {}

    // The bodies of the user commands; each is defined next to its operation (log-on,
    // client information), not in the transport.
    int SendLogin(const char* account, const char* password, const char* clientInfoText);
    int ReadUserInfo(USERINFO& info);
    int ReadClientInfo(CLIENTINFO& info);
};
