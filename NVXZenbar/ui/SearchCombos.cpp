/*
 * Fills combo boxes from the reference tables, each item a name with its id as item data. The two
 * map fills can be stopped midway through the shared running flag.
 */
#include "NVXZenbar/ui/SearchCombos.h"

#include "NVXZenbar/net/ReferenceData.h"

namespace {

void AddItem(CComboBox& combo, const char* text, int id)
{
    int index = combo.AddString(text);
    if (index >= 0)
        combo.SetItemData(index, static_cast<DWORD_PTR>(id));
}

template <class MAP>
void FillFromMap(CComboBox& combo, const MAP& map, const RunningFlag* running)
{
    // A null flag counts as stopped, so nothing is added.
    if (!running || !*running)
        return;
    for (const auto& entry : map)
    {
        AddItem(combo, entry.second.name, entry.second.id);
        // Tested after each add, so the item added when the flag drops is kept.
        if (!*running)
            break;
    }
}

} // namespace

void FillSearchTypeCombo(CComboBox& combo)
{
    for (const NVXSUCHART& type : g_SearchTypes.m_Array)
        AddItem(combo, type.name, type.id);
}

void FillSecurityTypeCombo(CComboBox& combo, const RunningFlag* running)
{
    FillFromMap(combo, g_SecurityTypeMap, running);
}

void FillExchangeCombo(CComboBox& combo, const RunningFlag* running)
{
    FillFromMap(combo, g_ExchangeMap, running);
}
