// Texts of the data-server operations that the user sees (status lines, message boxes),
// under the string-table numbers the dialogs use for the same texts.
#pragma once

#include <string>

enum : int
{
    IDS_NET_DATABASE_ERROR = 103,   // "The server reported a database error!"
    IDS_NET_INVALID_INPUT = 104,     // "The specifications are invalid!"
    IDS_NET_ACCESS_BLOCKED = 105,   // "Your access has been blocked!" and the sales telephone line
    IDS_NET_NO_CONNECTION = 106,
    IDS_NET_TITLES_FOUND = 107,
    IDS_NET_SEARCH_CANCELED = 108,
    IDS_NET_SERVER_ERROR = 109,
};

// The sales department's telephone number named in the blocked-access text. A setting: the
// value is a placeholder that the distribution replaces.
extern const char* g_SalesPhoneNumber;

// The text id that tells the user why the account check refused the account (its results
// -1, -2, -19, -21); 0 for every other result.
int AccountRefusalTextId(int checkResult);

// The text of one of the ids above; empty for any other id.
std::string GetNetText(int id);
// Copies GetNetText(id) into buffer, cut to size - 1 characters.
void CopyNetText(int id, char* buffer, int size);
