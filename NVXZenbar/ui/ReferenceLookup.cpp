/*
 * Copies single reference records out of the global tables by id: 1 with the record copied into
 * out, or 0 with out untouched. Only the symbol lookup takes a lock itself.
 */
#include "NVXZenbar/ui/ReferenceLookup.h"

#include "NVXZenbar/net/CatalogStructure.h"
#include "NVXZenbar/net/ReferenceData.h"

namespace {

// Works for any map whose find takes the id and whose mapped value can be assigned to *out.
template <class MAP, class RECORD>
int CopyOut(const MAP& map, int16_t id, RECORD* out)
{
    auto it = map.find(id);
    if (it == map.end())
        return 0;
    *out = it->second;
    return 1;
}

} // namespace

int LookupSymbol(int16_t id, SYMBOL* out)
{
    CWinSectionLock lock(g_SymbolMap.Section());
    return g_SymbolMap.Lookup(id, *out) ? 1 : 0;
}

int LookupSecurityType(int16_t id, WPART* out)
{
    return CopyOut(g_SecurityTypeMap, id, out);
}

int LookupExchange(int16_t id, BOERSE* out)
{
    return CopyOut(g_ExchangeMap, id, out);
}

int LookupKatalogGroup(int32_t id, KATALOGGROUP* out)
{
    return g_KatalogGroupMap.Lookup(id, *out) ? 1 : 0;
}
