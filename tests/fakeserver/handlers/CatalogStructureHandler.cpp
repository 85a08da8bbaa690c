/*
 * Answers the catalog structure request with three lists in a fixed order: edges, groups,
 * catalogs. SendList splits each list into blocks and ends it with its scripted end-of-list
 * status. Its flush lambda runs the test's beforeBlock hook before each block and can cut the
 * connection after one. An end status of -1 on the edges or the groups stops the answer after that
 * list.
 */
#include "fakeserver/handlers/CatalogStructureHandler.h"

namespace fake {

namespace {

// Sends one list; false when the connection is gone or the script cut it.
bool SendList(FakeSession& s, CatalogStructureScript& script, int list, size_t count,
              const std::function<void(WireWriter&, size_t)>& writeRecord)
{
    WireWriter block;
    size_t inBlock = 0;
    int blockIndex = 0;
    auto flush = [&]() {
        if (script.beforeBlock)
            script.beforeBlock(list, blockIndex);
        if (!s.SendBlock(block))
            return false;
        block.Clear();
        inBlock = 0;
        ++blockIndex;
        if (script.cutInList == list)
        {
            s.Close();
            return false;
        }
        return true;
    };
    for (size_t i = 0; i < count; ++i)
    {
        writeRecord(block, i);
        ++inBlock;
        // Without recordsPerBlock, a block is sent once it has reached 3996 bytes; with
        // recordsPerBlock 2, five records go out as blocks of 2, 2 and 1.
        bool full = script.recordsPerBlock ? inBlock >= script.recordsPerBlock : block.Size() >= 3996;
        if (full && !flush())
            return false;
    }
    // An empty list sends no block, only its end-of-list.
    if (block.Size() && !flush())
        return false;
    return s.SendEndOfList(script.endStatus[list]);
}

void Serve(FakeSession& s, CatalogStructureScript& script)
{
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        ++script.requests;
        script.session = s.Header().session;
    }
    if (!s.SendStatus(1))
        return;
    const DemoReference& d = script.data;
    if (!SendList(s, script, 0, d.edges.size(), [&d](WireWriter& w, size_t i) {
            const DemoCatalogEdge& e = d.edges[i];
            w.Long(e.nodeId).Long(e.parentId).Byte(e.kind).Long(e.fourth);
        }))
        return;
    if (script.endStatus[0] == -1)
        return;
    if (!SendList(s, script, 1, d.groups.size(), [&d](WireWriter& w, size_t i) {
            w.Long(d.groups[i].id).String(d.groups[i].name);
        }))
        return;
    if (script.endStatus[1] == -1)
        return;
    if (!SendList(s, script, 2, d.catalogs.size(), [&d](WireWriter& w, size_t i) {
            w.Short(d.catalogs[i].id).String(d.catalogs[i].symbol).String(d.catalogs[i].name);
        }))
        return;
    // This read waits until the client sends more or closes; it succeeds only if bytes followed
    // the header.
    uint8_t extra = 0;
    if (s.ReadRaw(&extra, 1))
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        script.bytesAfterHeader = true;
    }
}

}  // namespace

void RegisterCatalogStructureHandler(FakeServer& server,
                                     std::shared_ptr<CatalogStructureScript> script)
{
    server.Handle(3, [script](FakeSession& s) { Serve(s, *script); });
}

}  // namespace fake
