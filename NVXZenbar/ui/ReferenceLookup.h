// Copies of single reference records, looked up by id in the global tables: catalogs,
// security types, exchanges and catalog groups. Each returns 1 and fills `out` when the id is
// there, else 0 with `out` unchanged.
#pragma once

#include "NVXZenbar/net/InstrumentRecord.h"
#include "NVXZenbar/net/ReferenceRecords.h"

#include <cstdint>

// g_SymbolMap, under that map's own lock.
int LookupSymbol(int16_t id, SYMBOL* out);
// g_SecurityTypeMap and g_ExchangeMap, without a lock: only the log-on writes them.
int LookupSecurityType(int16_t id, WPART* out);
int LookupExchange(int16_t id, BOERSE* out);
// g_KatalogGroupMap; the caller holds that map's lock.
int LookupKatalogGroup(int32_t id, KATALOGGROUP* out);
