/*
 * Downloads the catalog structure into three global tables. Download reads three lists in a fixed
 * order into a local CatalogDownload, and Commit replaces the tables' contents only when all three
 * lists ended normally. LoadCatalog holds the catalog-group lock for the whole exchange, so a
 * second caller waits and then returns at once on the filled map.
 */
#include "NVXZenbar/net/CatalogStructure.h"

#include "NVXZenbar/net/KatalogRequest.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/NetLists.h"
#include "NVXZenbar/net/WinSocket.h"

#include <cstring>
#include <unordered_map>

std::vector<GRUPPENSTRUKTUR> g_GroupStructure;
CSynchMap<int32_t, int32_t, KATALOGGROUP, const KATALOGGROUP&> g_KatalogGroupMap;
CSynchMap<int16_t, int16_t, SYMBOL, const SYMBOL&> g_SymbolMap;

namespace {

// What one download received; it reaches the global tables only when the download completed.
struct CatalogDownload
{
    std::vector<GRUPPENSTRUKTUR> edges;
    std::unordered_map<int32_t, KATALOGGROUP> groups;
    std::unordered_map<int16_t, SYMBOL> catalogs;
};

enum class DownloadEnd { Complete, Cancelled, DatabaseError };

DownloadEnd Download(CKatalogRequest& request, CatalogDownload& data)
{
    char text[260];

    // Each edge record is node, parent, a kind byte and a fourth long, in that order.
    bool ended = ReadList(request, [&data](CDataInputStream& in) {
        GRUPPENSTRUKTUR edge;
        edge.nodeId = in.readLong();
        edge.parentId = in.readLong();
        edge.kind = in.readByte();
        edge.fourth = in.readLong();
        data.edges.push_back(edge);
    });
    if (!ended)
        return DownloadEnd::Cancelled;
    // After each list, a false result from GetDatabaseErrorText ends the download as a database
    // error. The three lists must come in this order.
    if (!request.GetDatabaseErrorText(text))
        return DownloadEnd::DatabaseError;

    ended = ReadList(request, [&data](CDataInputStream& in) {
        KATALOGGROUP group;
        memset(&group, 0, sizeof group);
        group.id = in.readLong();
        in.readString(group.name, sizeof group.name);
        group.flag = 1;
        // A repeated group id keeps the later record.
        data.groups[group.id] = group;
    });
    if (!ended)
        return DownloadEnd::Cancelled;
    if (!request.GetDatabaseErrorText(text))
        return DownloadEnd::DatabaseError;

    ended = ReadList(request, [&data](CDataInputStream& in) {
        SYMBOL catalog;
        // InitSymbol prepares the record; only the id, symbol and name come from the list.
        InitSymbol(&catalog);
        int16_t id = in.readShort();
        catalog.id = id;
        in.readString(catalog.symbol, sizeof catalog.symbol);
        in.readString(catalog.name, sizeof catalog.name);
        data.catalogs[id] = catalog;
    });
    if (!ended)
        return DownloadEnd::Cancelled;
    if (!request.GetDatabaseErrorText(text))
        return DownloadEnd::DatabaseError;
    return DownloadEnd::Complete;
}

// Called with the catalog-group lock held.
void Commit(CatalogDownload& data)
{
    // swap leaves the previous edges in data, and they are destroyed with data when LoadCatalog
    // returns.
    g_GroupStructure.swap(data.edges);
    g_KatalogGroupMap.RemoveAll();
    for (const auto& group : data.groups)
        g_KatalogGroupMap.SetAt(group.first, group.second);
    // The catalog lock is taken only while the group lock is held, the order the header requires
    // of all code.
    CWinSectionLock catalogLock(g_SymbolMap.Section());
    g_SymbolMap.RemoveAll();
    for (const auto& catalog : data.catalogs)
        g_SymbolMap.SetAt(catalog.first, catalog.second);
}

} // namespace

int LoadCatalog(const RunningFlag* running)
{
    int session = g_SessionId;
    CWinSectionLock groupLock(g_KatalogGroupMap.Section());
    // A non-empty map means an earlier download completed. After a cancelled or failed download
    // the map is still empty.
    if (!g_KatalogGroupMap.IsEmpty())
        return 1;

    CWinSocket socket;
    CKatalogRequest request;
    CatalogDownload data;
    int result = 0;
    try
    {
        request.Open(&socket, running);
        request.writeHeader(Command::KatalogStructure, session);
        switch (Download(request, data))
        {
        case DownloadEnd::Complete:
            Commit(data);
            result = 1;
            break;
        // A cancelled download commits nothing but still returns 1, so the tables stay empty and
        // the next call downloads again.
        case DownloadEnd::Cancelled:
            result = 1;
            break;
        case DownloadEnd::DatabaseError:
            result = 0;
            break;
        }
    }
    catch (CIOException* e)
    {
        FreeIOException(e);
        result = 0;
    }
    // Close runs after success and after a caught failure alike.
    request.Close();
    return result;
}
