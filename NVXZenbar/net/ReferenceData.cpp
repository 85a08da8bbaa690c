#include "NVXZenbar/net/ReferenceData.h"

#include <cstring>

std::unordered_map<int16_t, WPART> g_SecurityTypeMap;
std::unordered_map<int16_t, LAND> g_CountryMap;
std::unordered_map<int16_t, BOERSE> g_ExchangeMap;
CSynchArray g_SearchTypes;

void AddSearchType(const NVXSUCHART& record)
{
    g_SearchTypes.m_Array.push_back(record);
}

namespace {

// Adds one item; its data is set only when the combo box took the item.
void AddComboItem(HWND combo, const char* text, LPARAM data)
{
    LRESULT index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index >= 0)
        SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

template <class MAP>
void FillFromMap(HWND combo, const MAP& map, const RunningFlag* running)
{
    if (!running || !*running)
        return;
    for (const auto& entry : map)
    {
        AddComboItem(combo, entry.second.name, entry.second.id);
        if (!*running)
            break;
    }
}

} // namespace

void FillSearchTypeCombo(HWND combo)
{
    for (const NVXSUCHART& type : g_SearchTypes.m_Array)
        AddComboItem(combo, type.name, type.id);
}

void FillSecurityTypeCombo(HWND combo, const RunningFlag* running)
{
    FillFromMap(combo, g_SecurityTypeMap, running);
}

void FillExchangeCombo(HWND combo, const RunningFlag* running)
{
    FillFromMap(combo, g_ExchangeMap, running);
}

void StripExchangeCode(char* name)
{
    char* blank = strchr(name, ' ');
    if (!blank)
        return;
    char* rest = blank;
    while (*rest == ' ')
        ++rest;
    if (*rest)
        memmove(name, rest, strlen(rest) + 1);
}
