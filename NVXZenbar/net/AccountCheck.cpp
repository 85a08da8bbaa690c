/*
 * Checks an account on a connection of its own. It starts Windows Sockets and sends the check with
 * the log-on's body. It returns the first long of the answer, or a CHECKACCOUNT code when the
 * answer is an end-of-list block or the transport failed.
 */
#include "NVXZenbar/net/ClientInfo.h"

#include "NVXZenbar/net/ClientVersion.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/UserRequest.h"
#include "NVXZenbar/net/WinSocket.h"

int CheckAccount(const char* account, const char* password, std::string* error)
{
    if (!InitWinSock(1, 1))
    {
        if (error)
            *error = "Windows Sockets could not be started";
        return CHECKACCOUNT_NO_WINSOCK;
    }
    g_HeaderVersion = 5;
    UseDefaultServerIfPortZero();

    CWinSocket socket;
    CUserRequest request;
    RunningFlag running{1};
    try
    {
        request.Open(&socket, &running);
        request.writeHeader(Command::CheckAccount, 0);
        // The same body as the log-on's.
        request.SendLogin(account, password, GetClientInfoText().c_str());
        int result = CHECKACCOUNT_NO_RESULT;
        // An end-of-list answer leaves the result at CHECKACCOUNT_NO_RESULT.
        if (request.readBlock())
        {
            result = request.In().readLong();
            // The second long of the answer is read and dropped.
            request.In().readLong();
        }
        request.Close();
        return result;
    }
    catch (CIOException* e)
    {
        if (error)
            *error = e->GetText();
        FreeIOException(e);
        // The request is closed on the failure path as well before returning.
        request.Close();
        return CHECKACCOUNT_TRANSPORT;
    }
}
