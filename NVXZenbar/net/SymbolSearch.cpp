/*
 * Writes a symbol search query and turns the answer's status into a user text. The query is a
 * search type byte, security type, exchange and text. The answer's size field doubles as the
 * status.
 */
#include "NVXZenbar/net/NetTexts.h"
#include "NVXZenbar/net/SearchRequest.h"

int CSearchRequest::SendSearch(int searchType, int16_t securityType, int16_t exchange,
                               const char* text)
{
    CDataOutputStream& out = Out();
    out.writeByte(searchType);
    out.writeShort(securityType);
    out.writeShort(exchange);
    // A null text is sent as an empty string.
    out.writeString(text ? text : "");
    return writeData();
}

int CSearchRequest::GetSearchStatusText(char* text)
{
    int id = IDS_NET_SERVER_ERROR;
    int result = 0;
    if (IsRunning())
    {
        // Only size 0 returns 1. Sizes -1 and -2 and any other value, or a request that is no
        // longer running, return 0.
        switch (In().GetSize())
        {
        case 0: id = IDS_NET_TITLES_FOUND; result = 1; break;
        case -1: id = IDS_NET_DATABASE_ERROR; break;
        case -2: id = IDS_NET_SEARCH_CANCELED; break;
        default: break;
        }
    }
    CopyNetText(id, text, 200);
    return result;
}
