/*
 * Defines the reference tables that the log-on fills, and two helpers used while reading them.
 */
#include "NVXZenbar/net/ReferenceData.h"

#include <cstring>

std::unordered_map<int16_t, WPART> g_SecurityTypeMap;
std::unordered_map<int16_t, LAND> g_CountryMap;
std::unordered_map<int16_t, BOERSE> g_ExchangeMap;
CSynchArray g_SearchTypes;

void AddSearchType(const NVXSUCHART& record)
{
    // Appends in arrival order.
    g_SearchTypes.m_Array.push_back(record);
}

void StripExchangeCode(char* name)
{
    char* blank = strchr(name, ' ');
    if (!blank)
        return;
    char* rest = blank;
    while (*rest == ' ')
        ++rest;
    // For "XFR  Frankfurt" rest points at "Frankfurt", which moves to the front with its NUL;
    // memmove because the ranges overlap. Trailing blanks alone leave the name unchanged.
    if (*rest)
        memmove(name, rest, strlen(rest) + 1);
}
