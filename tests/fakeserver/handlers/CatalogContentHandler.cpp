/*
 * Answers a catalog content request with instrument records. The handler checks the request, reads
 * the catalog id and records it. It then takes the records from the script's override list or from
 * the demo catalog's members, and hands them with the scripted faults to SendInstrumentList.
 */
#include "fakeserver/handlers/CatalogContentHandler.h"

#include <string>

namespace fake {

namespace {

void Serve(FakeSession& s, CatalogContentScript& script)
{
    // A wrong request type is recorded as a failure, but the answer still goes out.
    if (s.Header().requestType != 3)
        s.Fail("catalog content: request type " + std::to_string(s.Header().requestType));
    WireReader body;
    if (!s.SendStatus(1) || !s.ReadBlock(body))
        return;
    if (body.Bytes().size() != 4)
    {
        s.Fail("catalog content: body of " + std::to_string(body.Bytes().size()) + " bytes");
        return;
    }
    int16_t catalogId = body.Short();
    if (body.Short() != 0)
        s.Fail("catalog content: the second short is not 0");
    std::vector<Instrument> records;
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        ++script.requests;
        script.catalogIds.push_back(catalogId);
        // An override wins over the demo catalog. Member ids that match no instrument are skipped,
        // and the records keep the members' order; they are copied under the lock and sent after
        // it is released.
        auto listed = script.lists.find(catalogId);
        if (listed != script.lists.end())
            records = listed->second;
        else
            for (const DemoCatalog& catalog : script.data.catalogs)
                if (catalog.id == catalogId)
                    for (uint32_t member : catalog.members)
                        for (const Instrument& in : script.data.instruments)
                            if (in.id == member)
                                records.push_back(in);
    }
    SendInstrumentList(s, records, script.faults);
}

}  // namespace

void RegisterCatalogContentHandler(FakeServer& server, std::shared_ptr<CatalogContentScript> script)
{
    server.Handle(11, [script](FakeSession& s) { Serve(s, *script); });
}

}  // namespace fake
