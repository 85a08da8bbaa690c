// The account check (command 55) and the client identification (command 43).
#pragma once

#include "NVXZenbar/net/WinSection.h"

#include <cstdint>
#include <string>

class CWinSocket;

// The answer to the client identification.
struct CLIENTINFO
{
    char message[2001];        // a message for the user; empty when the server has none
    char reserved1[3];
    int32_t updateAvailable;   // 0 or 1
    int32_t updateRequired;    // 0 or 1
    char text[257];            // received, not interpreted
    char infoLink[257];        // an address the account dialog opens
    char linkCaption[257];     // the text shown for the link
    char reserved2[1];
    int32_t value;             // received, not interpreted
};
static_assert(sizeof(CLIENTINFO) == 2788, "CLIENTINFO layout");

// The client information of the process, written by the client-info workers of the main
// dialog and of the account dialog. GetClientInfo copies its answer into a record under
// g_ClientInfoLock, so two workers never write it at the same time; readers on another thread
// take the same lock around their copy.
extern CLIENTINFO g_ClientInfo;
extern CWinSection g_ClientInfoLock;

// Results of CheckAccount besides the account session (>= 1) and the server's own values.
enum : int
{
    CHECKACCOUNT_NO_RESULT = 0,        // the server answered with an end-of-list block
    CHECKACCOUNT_NO_WINSOCK = -100,    // Windows Sockets could not be started
    CHECKACCOUNT_TRANSPORT = -200,     // connection, time-out or malformed answer
};

// Checks account and password on a connection of its own. >= 1: the account session for the
// caller's next request; anything else: refused or failed (see above; -1, -2, -19, -21 are the
// server's refusals). For CHECKACCOUNT_NO_WINSOCK and CHECKACCOUNT_TRANSPORT, `error` (when
// given) receives what failed, so that a caller can tell a failed connection from a refusal.
int CheckAccount(const char* account, const char* password, std::string* error = nullptr);

// Sends the client identification on the caller's socket and, when the answer arrived,
// copies it into info: 1. 0 for an end-of-list answer, -1 for a transport failure; info is
// untouched then, and `error` (when given) receives the failed step. The socket stays
// connected; its owner closes it.
int GetClientInfo(CWinSocket* socket, CLIENTINFO* info, std::string* error = nullptr);
