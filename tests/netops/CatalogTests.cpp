// The catalog structure download: once per process, all or nothing, under its locks.
#include "NetOpsTestSupport.h"

#include "fakeserver/handlers/CatalogStructureHandler.h"

#include "NVXZenbar/net/CatalogStructure.h"
#include "NVXZenbar/net/Login.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The downloads fill the process-wide g_GroupStructure, g_KatalogGroupMap and g_SymbolMap. The
// session 258 is 0x0102, which shows up as the header bytes 00 00 01 02.
class CatalogTest : public FakeServerTest
{
protected:
    void SetUp() override
    {
        FakeServerTest::SetUp();
        g_SessionId = 258;
        script = std::make_shared<fake::CatalogStructureScript>();
        fake::RegisterCatalogStructureHandler(server, script);
    }

    // The count is read under the map's section lock, so the read waits while another thread holds
    // that lock.
    int CatalogCount()
    {
        CWinSectionLock lock(g_SymbolMap.Section());
        return g_SymbolMap.GetCount();
    }

    int GroupCount()
    {
        CWinSectionLock lock(g_KatalogGroupMap.Section());
        return g_KatalogGroupMap.GetCount();
    }

    void ExpectEmptyTables(const char* what)
    {
        EXPECT_EQ(GroupCount(), 0) << what;
        EXPECT_EQ(CatalogCount(), 0) << what;
        // g_GroupStructure is read without any lock.
        EXPECT_TRUE(g_GroupStructure.empty()) << what;
    }

    void ExpectFullTables(const char* what)
    {
        EXPECT_EQ(g_GroupStructure.size(), script->data.edges.size()) << what;
        EXPECT_EQ(GroupCount(), int(script->data.groups.size())) << what;
        EXPECT_EQ(CatalogCount(), int(script->data.catalogs.size())) << what;
    }

    std::shared_ptr<fake::CatalogStructureScript> script;
    // LoadCatalog polls this flag; setting it to 0 cancels a running download.
    RunningFlag running{1};
};

}  // namespace

TEST_F(CatalogTest, LoadsTheThreeTablesOnce)
{
    // A catalog id of -1, passed as int16_t, checks that a negative id is kept as a key in
    // g_SymbolMap.
    script->data.catalogs.push_back({int16_t(-1), "MAXK", "Catalog 0xFFFF", {}});
    ASSERT_EQ(LoadCatalog(&running), 1);
    ExpectFullTables("first call");

    // The request goes out with type 3, command 3, and the session 258 in raw[4] to raw[7].
    ASSERT_EQ(server.Headers().size(), 1u);
    const fake::RequestHeader header = server.Headers()[0];
    EXPECT_EQ(header.requestType, 3);
    EXPECT_EQ(header.command, 3);
    EXPECT_EQ(header.raw[4], 0x00);
    EXPECT_EQ(header.raw[5], 0x00);
    EXPECT_EQ(header.raw[6], 0x01);
    EXPECT_EQ(header.raw[7], 0x02);

    // The expected edge, group and catalog values are those of the script's demo data.
    const GRUPPENSTRUKTUR& edge = g_GroupStructure[2];
    EXPECT_EQ(edge.nodeId, 1);
    EXPECT_EQ(edge.parentId, 101);
    EXPECT_EQ(edge.kind, 1);
    EXPECT_EQ(edge.fourth, 3);
    EXPECT_EQ(g_GroupStructure[0].parentId, -1);

    KATALOGGROUP group;
    ASSERT_TRUE(g_KatalogGroupMap.Lookup(101, group));
    EXPECT_STREQ(group.name, "Europe");
    EXPECT_EQ(group.flag, 1);

    SYMBOL catalog;
    ASSERT_TRUE(g_SymbolMap.Lookup(2, catalog));
    EXPECT_EQ(catalog.id, 2);
    EXPECT_STREQ(catalog.symbol, "AEXK");
    EXPECT_STREQ(catalog.name, "Blue chips Netherlands");
    EXPECT_EQ(catalog.securityType, 0);
    EXPECT_EQ(catalog.byteValue1, 255);
    ASSERT_TRUE(g_SymbolMap.Lookup(-1, catalog));
    EXPECT_EQ(catalog.id, -1);

    // A call after a successful load returns 1 without connecting, so the server still counts one
    // connection.
    EXPECT_EQ(LoadCatalog(&running), 1);
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(CatalogTest, ListsOverSeveralBlocks)
{
    // One record per block makes every list span several blocks.
    script->recordsPerBlock = 1;
    ASSERT_EQ(LoadCatalog(&running), 1);
    ExpectFullTables("one record per block");
}

TEST_F(CatalogTest, DownloadThatStopsEarlyLeavesTheTablesAndIsTriedAgain)
{
    // errorInList names the list whose end status is -1, and cutInList the list in which the
    // connection drops; -1 means neither.
    struct Case { const char* what; int errorInList; int cutInList; int result; };
    const Case cases[] = {
        {"database error after the edges", 0, -1, 0},
        {"database error after the groups", 1, -1, 0},
        {"database error after the catalogs", 2, -1, 0},
        {"connection dropped in the edges", -1, 0, 0},
        {"connection dropped in the groups", -1, 1, 0},
        {"connection dropped in the catalogs", -1, 2, 0},
    };
    for (const Case& c : cases)
    {
        script->endStatus[0] = script->endStatus[1] = script->endStatus[2] = 0;
        if (c.errorInList >= 0)
            script->endStatus[c.errorInList] = -1;
        script->cutInList = c.cutInList;
        int before = server.Connections();
        EXPECT_EQ(LoadCatalog(&running), c.result) << c.what;
        // Any failure leaves all three tables empty, including lists that had arrived in full
        // before it.
        ExpectEmptyTables(c.what);

        // The next call downloads again.
        script->endStatus[0] = script->endStatus[1] = script->endStatus[2] = 0;
        script->cutInList = -1;
        EXPECT_EQ(LoadCatalog(&running), 1) << c.what;
        // Each case costs two connections: the failed download and the repeat.
        EXPECT_EQ(server.Connections(), before + 2) << c.what;
        ExpectFullTables(c.what);
        // The state is reset so the next case downloads again instead of finding the tables
        // loaded.
        ResetNetOpsState();
    }
}

TEST_F(CatalogTest, CancelledDownloadReturnsOneAndLeavesTheTables)
{
    for (int list = 0; list < 3; ++list)
    {
        running = 1;
        // beforeBlock runs before the fake server sends a block. Clearing running when the list
        // under test begins cancels the download at that point.
        script->beforeBlock = [this, list](int current, int) {
            if (current == list)
                running = 0;
        };
        // A cancelled download returns 1 yet keeps nothing and does not count as loaded. Each
        // cancellation connects, and so does the final call, for four connections in all.
        EXPECT_EQ(LoadCatalog(&running), 1) << "cancelled in list " << list;
        ExpectEmptyTables("cancelled");
    }
    script->beforeBlock = nullptr;
    running = 1;
    EXPECT_EQ(LoadCatalog(&running), 1);
    ExpectFullTables("after the cancellations");
    EXPECT_EQ(server.Connections(), 4);
}

TEST_F(CatalogTest, NoServerReturnsZero)
{
    server.Stop();
    EXPECT_EQ(LoadCatalog(&running), 0);
    ExpectEmptyTables("no server");
}

TEST_F(CatalogTest, ConcurrentCallersAndReaders)
{
    // The server holds the answer in the middle of the catalog list until released.
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Both events are manual-reset: held tells the test the server has paused, and release lets
    // the server go on.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    script->recordsPerBlock = 1;
    // With one record per block, block 1 of list 2 is the second catalog, so one catalog has
    // already been sent when the server pauses.
    script->beforeBlock = [&](int list, int block) {
        if (list == 2 && block == 1)
        {
            SetEvent(held);
            WaitForSingleObject(release, 10000);
        }
    };

    std::atomic<int> firstResult{-1}, secondResult{-1};
    std::thread first([&] { firstResult = LoadCatalog(&running); });
    ASSERT_EQ(WaitForSingleObject(held, 10000), WAIT_OBJECT_0);

    // A second caller waits for the first download on the catalog-group lock.
    RunningFlag secondRunning{1};
    // The second caller is started only once the first download is known to be in progress.
    std::thread second([&] { secondResult = LoadCatalog(&secondRunning); });

    // Readers of the catalogs are not held up by the download and see no half catalog.
    std::atomic<bool> stop{false};
    std::atomic<int> partialSeen{0}, reads{0};
    HANDLE sampled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const int full = int(script->data.catalogs.size());
    std::thread reader([&] {
        while (!stop)
        {
            int count = CatalogCount();
            // A count other than 0 or the full size would mean the reader saw a half-filled map.
            if (count != 0 && count != full)
                ++partialSeen;
            if (++reads == 20)
                SetEvent(sampled);
            std::this_thread::yield();
        }
    });
    // Twenty reads during the pause show the download does not hold the g_SymbolMap lock while it
    // waits on the server.
    EXPECT_EQ(WaitForSingleObject(sampled, 10000), WAIT_OBJECT_0) << "a reader was held up";
    // The map is still empty although one catalog has arrived, so catalogs reach the map only once
    // the download is complete.
    EXPECT_EQ(CatalogCount(), 0);
    // -1 is the initial value, so the second LoadCatalog has not returned yet.
    EXPECT_EQ(secondResult.load(), -1) << "the second caller did not wait";

    // Releasing the server lets the first download finish. The second caller then returns 1
    // without opening its own connection.
    SetEvent(release);
    first.join();
    second.join();
    // The reader stops only after both loads, so its samples cover the whole change from empty to
    // full.
    stop = true;
    reader.join();
    CloseHandle(sampled);

    EXPECT_EQ(firstResult.load(), 1);
    EXPECT_EQ(secondResult.load(), 1);
    EXPECT_EQ(partialSeen.load(), 0);
    EXPECT_EQ(server.Connections(), 1);
    ExpectFullTables("after the concurrent download");
    CloseHandle(held);
    CloseHandle(release);
}

TEST_F(CatalogTest, RequestHasNoBody)
{
    ASSERT_EQ(LoadCatalog(&running), 1);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    // The catalog request is the header alone, with no body.
    EXPECT_FALSE(script->bytesAfterHeader);
}

TEST_F(CatalogTest, TextsAreBoundedByTheirFields)
{
    // Group names and catalog names hold 50 characters, catalog symbols 29.
    struct Case { const char* what; int field; size_t length; bool accepted; };
    const Case cases[] = {
        {"group name of 50", 0, 50, true},      {"group name of 51", 0, 51, false},
        {"catalog symbol of 29", 1, 29, true},  {"catalog symbol of 30", 1, 30, false},
        {"catalog name of 50", 2, 50, true},    {"catalog name of 51", 2, 51, false},
    };
    for (const Case& c : cases)
    {
        // Each case starts from empty tables and fresh demo data, so a load from the previous case
        // cannot hide this one.
        ResetNetOpsState();
        script->data = fake::DemoReferenceData();
        std::string text(c.length, 'c');
        if (c.field == 0)
            script->data.groups[0].name = text;
        else if (c.field == 1)
            script->data.catalogs[0].symbol = text;
        else
            script->data.catalogs[0].name = text;
        // A text one character longer than its field fails the whole download and leaves the
        // tables empty.
        EXPECT_EQ(LoadCatalog(&running), c.accepted ? 1 : 0) << c.what;
        if (!c.accepted)
        {
            ExpectEmptyTables(c.what);
            continue;
        }
        KATALOGGROUP group;
        SYMBOL catalog;
        ASSERT_TRUE(g_KatalogGroupMap.Lookup(script->data.groups[0].id, group)) << c.what;
        ASSERT_TRUE(g_SymbolMap.Lookup(script->data.catalogs[0].id, catalog)) << c.what;
        const char* stored = c.field == 0 ? group.name : c.field == 1 ? catalog.symbol : catalog.name;
        EXPECT_EQ(std::string(stored), text) << c.what;
    }
}
