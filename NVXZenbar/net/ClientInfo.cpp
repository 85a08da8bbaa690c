/*
 * Sends the client identification on a socket the caller owns and reads the answer from one block.
 * The answer is built in a zeroed local and copied to the caller's record under g_ClientInfoLock
 * only when it is complete. A failed or end-of-list answer therefore leaves the record as it was.
 */
#include "NVXZenbar/net/ClientInfo.h"

#include "NVXZenbar/net/ClientVersion.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/UserRequest.h"
#include "NVXZenbar/net/WinSocket.h"

#include <cstring>

CLIENTINFO g_ClientInfo;
CWinSection g_ClientInfoLock;

int CUserRequest::ReadClientInfo(CLIENTINFO& info)
{
    if (!readBlock())
        return 0;
    CDataInputStream& in = In();
    in.readString(info.message, sizeof info.message);
    // readBool is true only for the byte 1; both flags are stored as 0 or 1.
    info.updateAvailable = in.readBool() ? 1 : 0;
    info.updateRequired = in.readBool() ? 1 : 0;
    in.readString(info.text, sizeof info.text);
    in.readString(info.infoLink, sizeof info.infoLink);
    in.readString(info.linkCaption, sizeof info.linkCaption);
    info.value = in.readLong();
    return 1;
}

int GetClientInfo(CWinSocket* socket, CLIENTINFO* info, std::string* error)
{
    std::string clientText = GetClientInfoText();
    // A configured port of 0 means the built-in default server, here as for the log-on.
    UseDefaultServerIfPortZero();

    CUserRequest request;
    RunningFlag running{1};
    try
    {
        request.Open(socket, &running);
        request.writeHeader(Command::ClientInfo, 0);
        request.Out().writeString(clientText.c_str());
        request.Out().writeLong(9);
        request.writeData();

        CLIENTINFO answer;
        memset(&answer, 0, sizeof answer);
        // An end-of-list answer returns 0 before the lock is taken, so info is not touched.
        if (!request.ReadClientInfo(answer))
            return 0;
        CWinSectionLock lock(g_ClientInfoLock);
        // Only the copy runs under the lock, so readers holding the same lock see either the old
        // record or the whole new one.
        memcpy(info, &answer, sizeof answer);
        return 1;
    }
    catch (CIOException* e)
    {
        if (error)
            *error = e->GetText();
        FreeIOException(e);
        return -1;
    }
}
