// Handler of the catalog structure (command 3): the tree edges, the catalog groups and the
// catalogs, each as a list of blocks.
#pragma once

#include "fakeserver/FakeServer.h"
#include "fakeserver/handlers/DemoReferenceData.h"

#include <functional>
#include <memory>
#include <mutex>

namespace fake {

struct CatalogStructureScript
{
    DemoReference data = DemoReferenceData();
    // End-of-list status of the edges, the groups and the catalogs.
    int32_t endStatus[3] = {0, 0, 0};
    size_t recordsPerBlock = 0;     // 0: as many records as fit a block
    // Close the connection after the first block of this list (0 edges, 1 groups, 2 catalogs);
    // -1: never.
    int cutInList = -1;
    // Called before each block is sent, with the list index and the block's index in it; a test
    // may wait there.
    std::function<void(int list, int block)> beforeBlock;

    std::mutex mutex;
    int requests = 0;
    int32_t session = 0;
    // The request has no body: anything the client sent after its header (seen once the whole
    // answer is out and the client has closed).
    bool bytesAfterHeader = false;
};

void RegisterCatalogStructureHandler(FakeServer& server,
                                     std::shared_ptr<CatalogStructureScript> script);

}  // namespace fake
