// Handler of the catalog content (command 11) with whole instrument records, as the symbol
// search page shows them: each demo catalog lists the demo instruments that belong to it; a
// script may give a catalog other instruments, end its list with another status or stall it.
#pragma once

#include "fakeserver/FakeServer.h"
#include "fakeserver/handlers/DemoReferenceData.h"
#include "fakeserver/handlers/SearchHandlers.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace fake {

struct CatalogContentScript
{
    DemoReference data = DemoReferenceData();
    // Catalog id -> the instruments it lists, in place of the demo catalog's members.
    std::map<int16_t, std::vector<Instrument>> lists;
    InstrumentListFaults faults;

    std::mutex mutex;
    int requests = 0;
    std::vector<int16_t> catalogIds;   // asked for, in order
};

// The body is one block of the 16-bit catalog id and a 16-bit 0; anything else is recorded as
// a failure of the request.
void RegisterCatalogContentHandler(FakeServer& server, std::shared_ptr<CatalogContentScript> script);

}  // namespace fake
