// The catalog structure (command 3): the tree of catalog groups and catalogs, downloaded once
// per process.
//
// Locks: g_KatalogGroupMap's lock guards the download and every reader of the catalog groups;
// g_SymbolMap's lock guards the catalogs. The download takes the catalog-group lock first and
// the catalog lock inside it; no other code holds the catalog lock while it takes the
// catalog-group lock. g_GroupStructure is read without a lock by code whose own LoadCatalog call
// has returned.
#pragma once

#include "NVXZenbar/net/ClientRequest.h"
#include "NVXZenbar/net/InstrumentRecord.h"
#include "NVXZenbar/net/ReferenceRecords.h"
#include "NVXZenbar/net/SynchMap.h"

#include <cstdint>
#include <vector>

extern std::vector<GRUPPENSTRUKTUR> g_GroupStructure;
extern CSynchMap<int32_t, int32_t, KATALOGGROUP, const KATALOGGROUP&> g_KatalogGroupMap;
extern CSynchMap<int16_t, int16_t, SYMBOL, const SYMBOL&> g_SymbolMap;

// Fills the three tables unless an earlier call did. Returns 1 when they are filled (now or
// before) or the download was cancelled by *running, 0 after a database error or a transport
// failure. A download that does not reach its end leaves the tables as they were, so the next
// call downloads again.
int LoadCatalog(const RunningFlag* running);
