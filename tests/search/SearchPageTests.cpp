// The search page in a real window against the fake data server: searches over several
// blocks, the status line, restarts, catalog content, Cancel while the server stalls, Enter
// and OK, layout, and drawing after splitter drags.
#include "search/SearchPageFixture.h"

#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/ServerRequest.h"
#include "NVXZenbar/resource.h"
#include "support/RealMouse.h"
#include "support/SplitterDrag.h"
#include "support/WindowPixels.h"

#include <set>

namespace {

// The AG answer has six records in the other tests. With repeat 3 this gives 18 rows, sent two per
// block.
TEST_F(SearchPageTest, SearchOverSeveralBlocksFillsTheListAndCountsIt)
{
    m_search->faults.recordsPerBlock = 2;
    m_search->repeat = 3;
    CSearchPage page;
    std::string status, text;
    std::vector<std::string> names, exchanges, types;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        // Spaces and a tab around the text: the page trims them, so the server gets "AG" and the
        // box shows it.
        Search(d, page, "Name", "  AG \t");
        ASSERT_TRUE(WaitForIdle(d, page));
        // Pumping after the workers end lets their last posted updates reach the status line and
        // the list.
        d.Pump();
        status = d.Text(IDC_SEARCH_STATUS);
        text = d.Text(IDC_SEARCH_TEXT);
        names = Column(page.m_ResultList, 0);
        exchanges = Column(page.m_ResultList, 2);
        types = Column(page.m_ResultList, 3);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ("Titles found: 18 securities", status);
    EXPECT_EQ("AG", text) << "the search text shows trimmed";
    ASSERT_EQ(18u, names.size());
    EXPECT_EQ("Alpha Industries AG", names[0]);
    EXPECT_EQ("Frankfurt", exchanges[0]);
    EXPECT_EQ("Shares", types[0]);
    std::lock_guard<std::mutex> lock(m_search->mutex);
    EXPECT_EQ(1, m_search->requests);
    // 2 is the item data of "Name". Security type and exchange stay on their first entries, which
    // send 0.
    EXPECT_EQ(2, m_search->searchType);
    EXPECT_EQ(0, m_search->securityType);
    EXPECT_EQ(0, m_search->exchange);
    EXPECT_EQ("AG", m_search->text);
}

}  // namespace

namespace {

// The server stops answering after its first block and waits for the client; the receive has
// no time limit, so only the page cutting its connection lets it close.
TEST_F(SearchPageTest, CancelWhileTheServerStallsClosesAtOnce)
{
    SetRequestTimeOut(0);
    Gate stalled;
    std::atomic<bool> clientLeft{false};
    m_search->faults.recordsPerBlock = 1;
    // Stalls at block 1, after block 0 has already reached the client.
    m_search->faults.beforeBlock = [&](fake::FakeSession& s, int block) {
        if (block != 1)
            return;
        stalled.Open();
        s.Stall(120000);
        // After the stall, Ok() false is read as the client having closed its side.
        clientLeft = !s.Ok();
    };
    CSearchPage page;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        Search(d, page, "Name", "AG");
        ASSERT_TRUE(d.PumpUntil([&] { return stalled.IsOpen(); }));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    // A null search thread pointer after the close shows Cancel left no search worker behind.
    EXPECT_EQ(nullptr, page.m_pSearchThread.load());
    // Every connection the server accepted must have finished within 20 s.
    EXPECT_TRUE(m_server.WaitForFinished(m_server.Connections(), 20000));
    EXPECT_TRUE(clientLeft.load()) << "the page waited for the server instead of leaving it";
}

}  // namespace

namespace {

TEST_F(SearchPageTest, StatusLineNamesTheEndOfTheListAndTheCount)
{
    // endStatus is the code the server sends at the end of an answer. 0 gives the count, -2 and -1
    // give their own messages, and -7 gives the generic one. The rows already received still show.
    // One record reads "security" and any other count reads "securities".
    const struct
    {
        const char* type;
        const char* text;
        int32_t endStatus;
        const char* status;
        size_t rows;
    } cases[] = {
        {"Symbol", "ALPHA", 0, "Titles found: 1 security", 1},
        {"Symbol", "NOPE", 0, "Titles found: 0 securities", 0},
        {"Name", "AG", -2, "Search canceled! Please enter a more precise search term. 6 securities", 6},
        {"Name", "NV", -1, "The server reported a database error! 4 securities", 4},
        {"ISIN", "DE0000000029", -7, "The server reported an error! 1 security", 1},
    };
    CSearchPage page;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        for (const auto& c : cases)
        {
            // The faults are changed between searches on the same page. Each search opens a new
            // request, so five cases make five requests.
            m_search->faults.endStatus = c.endStatus;
            Search(d, page, c.type, c.text);
            ASSERT_TRUE(WaitForIdle(d, page)) << c.text;
            d.Pump();
            EXPECT_EQ(c.status, d.Text(IDC_SEARCH_STATUS)) << c.text;
            EXPECT_EQ(c.rows, Column(page.m_ResultList, 0).size()) << c.text;
        }
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ(5, SearchRequests());
}

// A failure while connecting leaves the list as it was; a failure while reading leaves it
// empty; both end with the connection error in the status line.
TEST_F(SearchPageTest, TransportFailuresShowTheConnectionError)
{
    CSearchPage page;
    std::vector<std::string> statuses;
    std::vector<size_t> rows;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        auto searchAndRecord = [&](const char* text) {
            Search(d, page, "Name", text);
            ASSERT_TRUE(WaitForIdle(d, page)) << text;
            d.Pump();
            statuses.push_back(d.Text(IDC_SEARCH_STATUS));
            rows.push_back(Column(page.m_ResultList, 0).size());
        };
        searchAndRecord("AG");
        // With one record per block and a cut after two blocks, reading fails part way. The list
        // ends empty, as the 0 in the row counts shows.
        m_search->faults.recordsPerBlock = 1;
        m_search->faults.cutAfterBlocks = 2;
        searchAndRecord("NV");
        // Resets to default faults, so the third search answers normally with six rows.
        m_search->faults = fake::InstrumentListFaults();
        searchAndRecord("AG");
        uint16_t port = g_ServerPort;
        // Connecting fails before any answer, so the six rows of the previous search stay.
        g_ServerPort = 1;   // nothing listens there
        searchAndRecord("NV");
        g_ServerPort = port;
        d.Click(IDCANCEL);
    });
    EXPECT_EQ((std::vector<std::string>{"Titles found: 6 securities", "Verbindungsfehler!",
                                        "Titles found: 6 securities", "Verbindungsfehler!"}),
              statuses);
    EXPECT_EQ((std::vector<size_t>{6, 0, 6, 6}), rows);
}

// Search is pressed again while the first answer is still coming: the thread drops that
// answer and runs the second search; the status line never shows the first one's result.
TEST_F(SearchPageTest, ASecondSearchWhileTheFirstRunsWins)
{
    // The first search stops at block 2 and opens reached. It waits on release until the test has
    // pressed Search again.
    Gate reached, release;
    m_search->faults.recordsPerBlock = 1;
    m_search->faults.beforeBlock = [&](fake::FakeSession& s, int block) {
        // Only the first search pauses, so the NV search's block 2 goes straight through.
        if (block == 2 && !reached.IsOpen())
        {
            reached.Open();
            release.Wait();
        }
    };
    CSearchPage page;
    std::set<CWinThread*> threads;
    std::set<std::string> statuses;
    std::vector<std::string> names;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        // Runs on every pump of the waits below. It collects each search thread pointer and each
        // status text seen.
        auto watch = [&] {
            if (CWinThread* t = page.m_pSearchThread.load())
                threads.insert(t);
            statuses.insert(d.Text(IDC_SEARCH_STATUS));
            return false;
        };
        Search(d, page, "Name", "AG");
        ASSERT_TRUE(d.PumpUntil([&] { watch(); return reached.IsOpen(); }));
        Search(d, page, "Name", "NV");
        release.Open();
        ASSERT_TRUE(d.PumpUntil([&] { watch(); return !page.AnyThreadRunning(); }));
        d.Pump();
        watch();
        names = Column(page.m_ResultList, 0);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    // All thread pointers seen were the same, so the second search ran on the first search's
    // thread.
    EXPECT_EQ(1u, threads.size()) << "the second search restarts the running thread";
    // "Resultlist:" is also allowed and is removed before the comparison.
    statuses.erase("Resultlist:");
    EXPECT_EQ((std::set<std::string>{"Searching for securities...",
                                     "Titles found: 4 securities"}),
              statuses);
    // The NV answer's four names in stored order, since no column was clicked.
    EXPECT_EQ((std::vector<std::string>{"Zeta Havens NV", "Eta Olie NV", "Theta Elektronica NV",
                                        "Iota Verzekeringen NV"}),
              names);
    std::lock_guard<std::mutex> lock(m_search->mutex);
    EXPECT_EQ(2, m_search->requests);
    EXPECT_EQ("NV", m_search->text);
}

TEST_F(SearchPageTest, DoubleClickOnACatalogLoadsItsContent)
{
    CSearchPage page;
    std::vector<std::string> statuses;
    std::vector<std::vector<std::string>> lists;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        // Selects the tree item and sends NM_DBLCLK as WM_NOTIFY, as the tree itself would on a
        // double-click.
        auto load = [&](std::vector<std::string> path) {
            HTREEITEM item = FindTreeItem(page.m_CatalogTree, path);
            ASSERT_NE(nullptr, item) << path.back();
            page.m_CatalogTree.SelectItem(item);
            NMHDR hdr = {page.m_CatalogTree.m_hWnd, IDC_SEARCH_CATALOG_TREE, UINT(NM_DBLCLK)};
            page.SendMessage(WM_NOTIFY, IDC_SEARCH_CATALOG_TREE, reinterpret_cast<LPARAM>(&hdr));
            ASSERT_TRUE(WaitForIdle(d, page));
            d.Pump();
            statuses.push_back(d.Text(IDC_SEARCH_STATUS));
            lists.push_back(Column(page.m_ResultList, 1));
        };
        load({"Equities", "Europe", "Blue chips Netherlands"});
        // The group neither changes the status or the list nor sends a request. That is why the
        // server saw only catalog ids 2 and 3.
        load({"Equities", "Europe"});   // a group: nothing
        m_content->faults.endStatus = -1;
        // An end status of -1 reports the database error and leaves the list empty.
        load({"Indices", "Leading indices"});
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ((std::vector<std::string>{"Catalog Blue chips Netherlands: 4 securities",
                                        "Catalog Blue chips Netherlands: 4 securities",
                                        "The server reported a database error!"}),
              statuses);
    ASSERT_EQ(3u, lists.size());
    EXPECT_EQ((std::vector<std::string>{"ZETA", "ETA", "THETA", "IOTA"}), lists[0]);
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_TRUE(lists[2].empty()) << "a database error leaves the list empty";
    std::lock_guard<std::mutex> lock(m_content->mutex);
    EXPECT_EQ((std::vector<int16_t>{2, 3}), m_content->catalogIds);
}

// The search and the catalog content exclude each other: a request for one while the other
// runs is dropped; a second catalog while one loads replaces it.
TEST_F(SearchPageTest, SearchAndContentExcludeEachOther)
{
    Gate searchStalled, contentStalled, release, releaseContent;
    // The search holds at block 0 until release opens, so the double-click comes while the search
    // runs.
    m_search->faults.beforeBlock = [&](fake::FakeSession&, int block) {
        if (block == 0)
        {
            searchStalled.Open();
            release.Wait();
        }
    };
    m_content->faults.beforeBlock = [&](fake::FakeSession&, int block) {
        // Only the first content load stalls, so the replacing catalog is answered at once.
        if (block == 0 && !contentStalled.IsOpen())
        {
            contentStalled.Open();
            releaseContent.Wait();
        }
    };
    CSearchPage page;
    std::string afterSearch, afterContent;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        auto doubleClick = [&](std::vector<std::string> path) {
            page.m_CatalogTree.SelectItem(FindTreeItem(page.m_CatalogTree, path));
            NMHDR hdr = {page.m_CatalogTree.m_hWnd, IDC_SEARCH_CATALOG_TREE, UINT(NM_DBLCLK)};
            page.SendMessage(WM_NOTIFY, IDC_SEARCH_CATALOG_TREE, reinterpret_cast<LPARAM>(&hdr));
        };
        Search(d, page, "Name", "AG");
        ASSERT_TRUE(d.PumpUntil([&] { return searchStalled.IsOpen(); }));
        doubleClick({"Indices", "Leading indices"});   // dropped: the search runs
        release.Open();
        ASSERT_TRUE(WaitForIdle(d, page));
        d.Pump();
        afterSearch = d.Text(IDC_SEARCH_STATUS);

        doubleClick({"Indices", "Leading indices"});
        ASSERT_TRUE(d.PumpUntil([&] { return contentStalled.IsOpen(); }));
        Search(d, page, "Name", "NV");                  // dropped: the content loads
        doubleClick({"Equities", "Europe", "Blue chips Germany"});   // replaces the catalog
        releaseContent.Open();
        ASSERT_TRUE(WaitForIdle(d, page));
        d.Pump();
        afterContent = d.Text(IDC_SEARCH_STATUS);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ("Titles found: 6 securities", afterSearch);
    EXPECT_EQ("Catalog Blue chips Germany: 5 securities", afterContent);
    // One search request: the NV search was dropped before it reached the server.
    EXPECT_EQ(1, SearchRequests());
    std::lock_guard<std::mutex> lock(m_content->mutex);
    // Ids 3 then 1. The Leading indices double-click during the search never reached the server,
    // and the Blue chips Germany load then replaced Leading indices.
    EXPECT_EQ((std::vector<int16_t>{3, 1}), m_content->catalogIds);
}

}  // namespace

namespace {

// Enter reaches the page as the OK command; what it does depends on the focus.
TEST_F(SearchPageTest, EnterSearchesFromTheSelectorsAndTakesTheChoiceFromTheList)
{
    // Each case sets the focus, sends IDOK as Enter would, and states whether a search starts and
    // whether the page ends.
    const struct
    {
        int focus;
        bool searches;
        bool ends;
        const char* name;
    } cases[] = {
        {IDC_SEARCH_TEXT, true, false, "search text"},
        {IDC_SEARCH_TYPE, true, false, "search type"},
        {IDC_SEARCH_EXCHANGE, true, false, "exchange"},
        {IDC_SEARCH_BUTTON, true, false, "Search button"},
        {IDC_SEARCH_CATALOG_TREE, false, false, "catalog tree"},
        {IDCANCEL, false, false, "Cancel button"},
        {IDC_SEARCH_RESULT_LIST, false, true, "result list"},
    };
    for (const auto& c : cases)
    {
        CSearchPage page;
        // The server is shared by all cases, so requests are counted from this case's start.
        int requestsBefore = SearchRequests();
        bool searched = false;
        winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
            ASSERT_TRUE(WaitForTree(d, page));
            Search(d, page, "Name", "AG");
            ASSERT_TRUE(WaitForIdle(d, page));
            d.Pump();
            page.m_ResultList.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
            d.Focus(c.focus);
            // IDOK sent as a command, as Enter reaches the page, not as a click on the OK button.
            d.Command(IDOK);
            d.Pump();
            // The second search counts as started if a worker is still running or if the server
            // already has two requests from this case: the first search and Enter's.
            searched = page.AnyThreadRunning() || SearchRequests() == requestsBefore + 2;
            WaitForIdle(d, page);
            // Pages that Enter did not end are closed with Cancel, which gives the IDCANCEL result
            // expected for them.
            if (!page.IsModalEnded())
                d.End(IDCANCEL);
        });
        EXPECT_EQ(c.searches, searched) << c.name;
        EXPECT_EQ(c.ends ? IDOK : IDCANCEL, run.result) << c.name;
        if (c.ends)
        {
            ASSERT_EQ(1u, page.m_ChosenRecords.size());
            EXPECT_STREQ("GAMMA", page.m_ChosenRecords[0].sym.symbol);
        }
    }
    // Seven pages fill their trees, yet the catalog structure is requested only once.
    EXPECT_EQ(1, CatalogRequests()) << "every page fills its tree, from one download";
}

TEST_F(SearchPageTest, OkWithoutASelectionKeepsThePageOpen)
{
    CSearchPage page;
    bool openAfterOk = false;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        Search(d, page, "Name", "AG");
        ASSERT_TRUE(WaitForIdle(d, page));
        // Nothing is selected, so OK keeps the page open and hands back no records.
        d.Click(IDOK);
        d.Pump();
        openAfterOk = !page.IsModalEnded();
        d.Click(IDCANCEL);
    });
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_TRUE(page.m_ChosenRecords.empty());
}

// OK hands back the selected records from the top of the list as it is sorted, the sort
// state and the placement.
TEST_F(SearchPageTest, OkHandsBackTheChosenRecordsInListOrderAndTheLayout)
{
    CSearchPage page;
    // The page starts with column 0 ascending. The first click on column 1 keeps direction 1 and
    // the second turns it to 0, so the symbols read MU down to ALPHA.
    page.m_nSortColumn = 0;
    page.m_nSortDirection = 1;
    std::vector<std::string> shownSymbols;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        Search(d, page, "Name", "AG");
        ASSERT_TRUE(WaitForIdle(d, page));
        d.Pump();
        ClickHeader(page.m_ResultList, 1);
        ClickHeader(page.m_ResultList, 1);
        shownSymbols = Column(page.m_ResultList, 1);
        page.m_ResultList.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
        // Row 3 is selected before row 0. OK still returns them top-down, MU then DELTA.
        page.m_ResultList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        d.Click(IDOK);
    });
    ASSERT_EQ(IDOK, run.result);
    EXPECT_EQ((std::vector<std::string>{"MU", "GAMMA", "EPSI", "DELTA", "BETA", "ALPHA"}), shownSymbols);
    ASSERT_EQ(2u, page.m_ChosenRecords.size());
    EXPECT_STREQ("MU", page.m_ChosenRecords[0].sym.symbol);
    EXPECT_STREQ("DELTA", page.m_ChosenRecords[1].sym.symbol);
    EXPECT_EQ(1, page.m_nSortColumn);
    EXPECT_EQ(0, page.m_nSortDirection);
    // 44 is sizeof(WINDOWPLACEMENT), so the page filled its placement as it closed.
    EXPECT_EQ(44u, page.m_WindowPlacement.length);
    EXPECT_GT(page.m_WindowPlacement.rcNormalPosition.right, page.m_WindowPlacement.rcNormalPosition.left);
}

// While the catalog tree still loads, OK and Enter do nothing; the Search button still works.
TEST_F(SearchPageTest, OkWaitsForTheCatalogTreeButSearchDoesNot)
{
    Gate stalled, release;
    // Holds the first block of structure list 0, so the tree stays unfilled until release opens.
    m_catalog->beforeBlock = [&](int list, int block) {
        if (list == 0 && block == 0)
        {
            stalled.Open();
            release.Wait();
        }
    };
    CSearchPage page;
    std::string status;
    bool openAfterOk = false, openAfterEnter = false;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(d.PumpUntil([&] { return stalled.IsOpen(); }));
        Search(d, page, "Name", "AG");
        // Only the search thread is waited for, since the catalog thread is still held.
        ASSERT_TRUE(d.PumpUntil([&] { return page.m_pSearchThread.load() == nullptr; }));
        d.Pump();
        status = d.Text(IDC_SEARCH_STATUS);
        page.m_ResultList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        d.Click(IDOK);
        d.Pump();
        openAfterOk = !page.IsModalEnded();
        d.Focus(IDC_SEARCH_RESULT_LIST);
        d.Command(IDOK);
        d.Pump();
        openAfterEnter = !page.IsModalEnded();
        release.Open();
        ASSERT_TRUE(WaitForTree(d, page));
        // Once the tree is filled, OK with row 0 still selected ends the page.
        d.Click(IDOK);
    });
    EXPECT_EQ("Titles found: 6 securities", status);
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(1u, page.m_ChosenRecords.size());
}

// The selectors start on their first entries; their item data reach the server.
TEST_F(SearchPageTest, SelectorsSendTheirIds)
{
    CSearchPage page;
    std::vector<std::string> first;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        first = {d.Text(IDC_SEARCH_TYPE), d.Text(IDC_SEARCH_SECURITY_TYPE), d.Text(IDC_SEARCH_EXCHANGE)};
        page.m_SecurityTypeCombo.SelectString(-1, "Indices");
        page.m_ExchangeCombo.SelectString(-1, "Amsterdam");
        Search(d, page, "Symbol", "A");
        ASSERT_TRUE(WaitForIdle(d, page));
        d.Pump();
        EXPECT_EQ((std::vector<std::string>{"AXI"}), Column(page.m_ResultList, 1));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ((std::vector<std::string>{"Symbol", "All securities types", "All exchanges"}), first);
    std::lock_guard<std::mutex> lock(m_search->mutex);
    // The ids the server got: 1 for "Symbol", 4 for "Indices" and 2 for "Amsterdam".
    EXPECT_EQ(1, m_search->searchType);
    EXPECT_EQ(4, m_search->securityType);
    EXPECT_EQ(2, m_search->exchange);
}

// Resizing moves OK and Cancel with the corner and stretches tree and list; the splitter
// follows the mouse until the tree or the list would become too narrow.
TEST_F(SearchPageTest, LayoutFollowsTheSizeAndTheSplitter)
{
    CSearchPage page;
    auto rectOf = [&](HWND child) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, page.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT okBefore, okAfter, listBefore, listAfter, treeBefore, treeAfter, comboBefore, comboAfter;
    RECT treeDragged, listDragged, treeTooNarrow;
    int splitterDragged = 0;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        okBefore = rectOf(d.Item(IDOK));
        listBefore = rectOf(d.Item(IDC_SEARCH_RESULT_LIST));
        treeBefore = rectOf(d.Item(IDC_SEARCH_CATALOG_TREE));
        comboBefore = rectOf(d.Item(IDC_SEARCH_TEXT));
        RECT window;
        page.GetWindowRect(&window);
        // Grows the window by 100 by 80 without moving it. The checks below expect the corner
        // buttons to move by these amounts and the list to stretch by them.
        page.SetWindowPos(nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top + 80,
                          SWP_NOMOVE | SWP_NOZORDER);
        d.Pump();
        okAfter = rectOf(d.Item(IDOK));
        listAfter = rectOf(d.Item(IDC_SEARCH_RESULT_LIST));
        treeAfter = rectOf(d.Item(IDC_SEARCH_CATALOG_TREE));
        comboAfter = rectOf(d.Item(IDC_SEARCH_TEXT));

        // The splitter starts at the tree's right edge. The grip is taken 20 pixels below the
        // tree's top.
        POINT grip = {treeAfter.right, treeAfter.top + 20};
        page.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grip.x, grip.y));
        page.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grip.x + 60, grip.y));
        treeDragged = rectOf(d.Item(IDC_SEARCH_CATALOG_TREE));
        listDragged = rectOf(d.Item(IDC_SEARCH_RESULT_LIST));
        // The splitter follows the mouse, so it is expected at the tree's right edge plus 60.
        splitterDragged = page.m_nSplitterPos;
        // Here the tree would be 98 pixels wide (the splitter less the tree's left, less 2). The
        // page refuses it, so the tree keeps its dragged width.
        page.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(treeAfter.left + 100, grip.y));
        treeTooNarrow = rectOf(d.Item(IDC_SEARCH_CATALOG_TREE));
        page.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(treeAfter.left + 100, grip.y));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ(okBefore.left + 100, okAfter.left);
    EXPECT_EQ(okBefore.top + 80, okAfter.top);
    EXPECT_EQ(listBefore.right + 100, listAfter.right);
    EXPECT_EQ(listBefore.bottom + 80, listAfter.bottom);
    // The list starts two pixels right of the splitter, which starts at the tree's right edge.
    EXPECT_EQ(treeBefore.right + 2, listAfter.left);
    EXPECT_EQ(listAfter.bottom - listAfter.top, treeAfter.bottom - treeAfter.top);
    EXPECT_EQ(treeBefore.left, treeAfter.left);
    EXPECT_EQ(comboBefore.left, comboAfter.left);
    EXPECT_EQ(comboBefore.right, comboAfter.right);
    EXPECT_EQ(treeAfter.right + 60, splitterDragged);
    // The tree ends 2 pixels before the splitter, and the list starts 2 pixels after it.
    EXPECT_EQ(splitterDragged - treeAfter.left - 2, treeDragged.right - treeDragged.left);
    EXPECT_EQ(splitterDragged + 2, listDragged.left);
    EXPECT_EQ(listAfter.right, listDragged.right);
    EXPECT_EQ(treeDragged.right, treeTooNarrow.right) << "a tree of 150 pixels or less is refused";
}

// Pixels of the button's caption colour inside it, read from what the window shows: a button
// painted over by the page's background has none.
int CaptionPixels(HWND button)
{
    RECT r;
    GetClientRect(button, &r);
    HDC dc = GetDC(button);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    int count = 0;
    // A margin of 2 pixels is skipped so the button's border is not counted. Only pixels exactly
    // in the system caption colour count.
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
        for (int x = r.left + 2; x < r.right - 2; ++x)
            if (GetPixel(dc, x, y) == text)
                ++count;
    ReleaseDC(button, dc);
    return count;
}

// Lets every window of the thread paint what is waiting.
void PaintAll(winlib::DialogDriver& d)
{
    // RDW_UPDATENOW paints pending regions at once. GdiFlush makes sure the drawing is done before
    // GetPixel reads it.
    RedrawWindow(d.Window(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    d.Pump();
    GdiFlush();
}

TEST_F(SearchPageTest, MaximisedAndMadeSmallThePageDrawsEveryControlWhole)
{
    CSearchPage page;
    int okDrawn = 0, cancelDrawn = 0;
    std::string maximised, small, smallAfterDrag;
    RECT client = {}, tree = {}, list = {};
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        PaintAll(d);
        page.ShowWindow(SW_MAXIMIZE);
        PaintAll(d);
        okDrawn = CaptionPixels(d.Item(IDOK));
        cancelDrawn = CaptionPixels(d.Item(IDCANCEL));
        maximised = winlib::ControlsNotWhole(d.Window());

        page.ShowWindow(SW_RESTORE);
        // Asks for 120 by 90 pixels. The checks below expect the page to keep the tree over 150
        // pixels and the list over 200 pixels wide anyway.
        page.SetWindowPos(nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER);
        PaintAll(d);
        small = winlib::ControlsNotWhole(d.Window());
        GetClientRect(d.Window(), &client);
        GetWindowRect(d.Item(IDC_SEARCH_CATALOG_TREE), &tree);
        GetWindowRect(d.Item(IDC_SEARCH_RESULT_LIST), &list);

        // The splitter dragged as far right as it goes: the page keeps the list whole too.
        RECT treeRect;
        GetWindowRect(d.Item(IDC_SEARCH_CATALOG_TREE), &treeRect);
        MapWindowPoints(nullptr, d.Window(), reinterpret_cast<POINT*>(&treeRect), 2);
        const LPARAM grip = MAKELPARAM(treeRect.right, treeRect.top + 20);
        page.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, grip);
        // Moves in steps of 10 pixels up to the client's right edge, so the splitter goes as far
        // right as the page allows.
        for (int x = treeRect.right; x < client.right; x += 10)
            page.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, treeRect.top + 20));
        page.SendMessage(WM_LBUTTONUP, 0, grip);
        // Resized again after the drag, so the limits apply to the splitter position the drag
        // left.
        page.SetWindowPos(nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER);
        PaintAll(d);
        smallAfterDrag = winlib::ControlsNotWhole(d.Window());
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_GT(okDrawn, 0) << "OK is drawn after the maximise";
    EXPECT_GT(cancelDrawn, 0) << "Cancel is drawn after the maximise";
    EXPECT_EQ("", maximised);
    EXPECT_EQ("", small);
    EXPECT_EQ("", smallAfterDrag);
    // The splitter's limits, and some rows of height.
    EXPECT_GT(tree.right - tree.left, 150);
    EXPECT_GT(list.right - list.left, 200);
    EXPECT_GE(list.bottom - list.top, 150);
}

TEST_F(SearchPageTest, ThePageShowsTheProgramsIcon)
{
    CSearchPage page;
    HICON small = nullptr, big = nullptr;
    winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        small = reinterpret_cast<HICON>(page.SendMessage(WM_GETICON, ICON_SMALL, 0));
        big = reinterpret_cast<HICON>(page.SendMessage(WM_GETICON, ICON_BIG, 0));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(ProgramIconResource(true), small);
    EXPECT_EQ(ProgramIconResource(false), big);
}

// The list is sorted and read by the page's thread while the search thread reads a long
// answer; the records it shows never change under it.
TEST_F(SearchPageTest, ColumnClicksWhileALargeAnswerArrives)
{
    // 400 repeats of the 16-record answer, sent eight per block. A pause of 2 ms every 50 blocks
    // spreads the answer over many pumps.
    m_search->repeat = 400;
    m_search->faults.recordsPerBlock = 8;
    m_search->faults.beforeBlock = [](fake::FakeSession&, int block) {
        if (block % 50 == 0)
            Sleep(2);
    };
    CSearchPage page;
    int clicks = 0;
    std::vector<std::string> names;
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        Search(d, page, "Name", "");
        ASSERT_TRUE(d.PumpUntil([&] {
            // On every pump, sorts by the next of the six columns and reads up to 20 cells while
            // records still arrive.
            ClickHeader(page.m_ResultList, clicks % 6);
            ++clicks;
            for (int row = 0; row < page.m_ResultList.GetItemCount() && row < 20; ++row)
                page.m_ResultList.GetItemText(row, clicks % 6);
            return !page.AnyThreadRunning();
        }, 60000));
        d.Pump();
        // One click on column 0 may sort it descending if it was already the sort column. A second
        // click then makes it ascending.
        ClickHeader(page.m_ResultList, 0);
        if (page.m_ResultList.m_sortDirection == 0)
            ClickHeader(page.m_ResultList, 0);
        names = Column(page.m_ResultList, 0);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_GT(clicks, 1);
    // Every record arrived: 16 per repeat times 400.
    ASSERT_EQ(16u * 400u, names.size());
    EXPECT_EQ("Alpha Industries AG", names.front());
    EXPECT_EQ("Zeta Havens NV", names.back());
    for (size_t i = 1; i < names.size(); ++i)
        ASSERT_LE(_stricmp(names[i - 1].c_str(), names[i].c_str()), 0) << i;
}

}  // namespace

namespace {

using splitterdrag::PumpInput;

// The splitter dragged with the real mouse right quickly (the pointer ahead of the page's
// drawing) and back left slowly, with an expanded tree, a chosen catalog and a selected result:
// after each drag the tree, the list and its header show what they draw now, as after a resize,
// without pieces of what they showed before.
TEST_F(SearchPageTest, AfterSplitterDragsTreeAndListShowWholeCurrentItems)
{
    m_search->repeat = 3;
    CSearchPage page;
    const auto& drags = splitterdrag::kRightQuicklyBackSlowly;
    std::vector<std::string> treeStale, listStale;
    RECT first = {}, moved = {};
    winlib::ModalRun run = winlib::RunModalScript(page, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(WaitForTree(d, page));
        // Expands three groups so the tree has many visible rows for the drags to redraw.
        for (std::vector<std::string> group : {std::vector<std::string>{"Equities"}, {"Equities", "Europe"}, {"Indices"}})
        {
            HTREEITEM item = FindTreeItem(page.m_CatalogTree, group);
            ASSERT_NE(nullptr, item) << group.back();
            page.m_CatalogTree.Expand(item, TVE_EXPAND);
        }
        page.m_CatalogTree.SelectItem(FindTreeItem(page.m_CatalogTree, {"Equities", "Europe", "Blue chips Netherlands"}));
        Search(d, page, "Name", "AG");
        ASSERT_TRUE(WaitForIdle(d, page));
        d.Pump();
        RECT row = {};
        page.m_ResultList.GetItemRect(1, &row, LVIR_LABEL);
        // Clicks row 1 with the real mouse, so the selection comes through input as a user's
        // would.
        realmouse::MoveTo(realmouse::ScreenPoint(page.m_ResultList.m_hWnd, row));
        realmouse::Button(true);
        realmouse::Button(false);
        PumpInput(d);
        ASSERT_EQ(1u, page.m_ResultList.GetSelectedCount());
        // The tree's rectangle before the drags. It is compared with the one after them to show
        // the splitter came back.
        GetWindowRect(page.m_CatalogTree.m_hWnd, &first);
        for (const splitterdrag::Drag& drag : drags)
        {
            RECT tree;
            GetWindowRect(page.m_CatalogTree.m_hWnd, &tree);
            // Each drag starts 2 pixels right of the tree's edge, inside the gap between tree and
            // list.
            splitterdrag::DragFrom(d, POINT{tree.right + 2, tree.top + 60}, drag);
            treeStale.push_back(windowpixels::StaleDrawing(page.m_CatalogTree.m_hWnd));
            listStale.push_back(windowpixels::StaleDrawing(page.m_ResultList.m_hWnd));
        }
        GetWindowRect(page.m_CatalogTree.m_hWnd, &moved);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    // The drag right and the drag back cover the same distance, so the tree's right edge ends
    // where it began.
    EXPECT_EQ(first.right, moved.right) << "the splitter came back";
    ASSERT_EQ(2u, treeStale.size());
    ASSERT_EQ(2u, listStale.size());
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ("", treeStale[i]) << "catalog tree after the drag " << drags[i].name;
        EXPECT_EQ("", listStale[i]) << "result list after the drag " << drags[i].name;
    }
}

}  // namespace
