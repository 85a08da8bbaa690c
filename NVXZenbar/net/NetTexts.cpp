/*
 * Maps the string-table ids of the network operations to English texts and copies them into
 * fixed-size buffers.
 */
#include "NVXZenbar/net/NetTexts.h"

#include <cstring>

const char* g_SalesPhoneNumber = "000 000 0000";

// Uses the same four results as the log-on's error mapping; -20, which carries the server's own
// text, falls to 0.
int AccountRefusalTextId(int checkResult)
{
    switch (checkResult)
    {
    case -1: return IDS_NET_DATABASE_ERROR;
    case -2: return IDS_NET_INVALID_INPUT;
    case -19: return IDS_NET_ACCESS_BLOCKED;
    case -21: return IDS_NET_NO_CONNECTION;
    default: return 0;
    }
}

std::string GetNetText(int id)
{
    switch (id)
    {
    case IDS_NET_DATABASE_ERROR: return "The server reported a database error!";
    case IDS_NET_INVALID_INPUT: return "The specifications are invalid!";
    case IDS_NET_ACCESS_BLOCKED:
        // The number is joined at call time, so a later change to g_SalesPhoneNumber shows in
        // later texts.
        return std::string("Your access has been blocked!\r\nPlease contact the sales department (")
            + g_SalesPhoneNumber + ").";
    case IDS_NET_NO_CONNECTION:
        return "No connection to the Korvane Realtime server could be established.";
    case IDS_NET_TITLES_FOUND: return "Titles found:";
    case IDS_NET_SEARCH_CANCELED:
        return "Search canceled! Please enter a more precise search term.";
    case IDS_NET_SERVER_ERROR: return "The server reported an error!";
    default: return std::string();
    }
}

void CopyNetText(int id, char* buffer, int size)
{
    // A null buffer or a size of 0 or less writes nothing.
    if (!buffer || size <= 0)
        return;
    std::string text = GetNetText(id);
    // E.g. size 10 and a 37-character text copy 9 characters and put the NUL at buffer[9]; an
    // unknown id writes only the NUL.
    size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}
