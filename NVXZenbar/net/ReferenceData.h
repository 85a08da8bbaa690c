// The reference tables that the log-on fills (security types, countries, exchanges, search
// types). The selectors that show them are filled by the user interface (SearchCombos).
#pragma once

#include "NVXZenbar/net/ReferenceRecords.h"
#include "NVXZenbar/net/ClientRequest.h"
#include "NVXZenbar/net/SynchArray.h"

#include <windows.h>
#include <cstdint>
#include <unordered_map>

// Written only by the log-on on the user-interface thread; read afterwards without a lock.
extern std::unordered_map<int16_t, WPART> g_SecurityTypeMap;
extern std::unordered_map<int16_t, LAND> g_CountryMap;
extern std::unordered_map<int16_t, BOERSE> g_ExchangeMap;
extern CSynchArray g_SearchTypes;

// Appends one search type to g_SearchTypes.
void AddSearchType(const NVXSUCHART& record);

// An exchange name from the server starts with a code and blanks ("XFR  Frankfurt"); the name
// shown is the text after the first run of blanks when something follows it, else the name as
// read. Works in place.
void StripExchangeCode(char* name);
