// The main dialog's symbol search command: the page gets the kept placement, splitter and
// sort state; Cancel, also while the server stalls, leaves them as they were; OK gives back
// what the page ended with.
#include "main_dialog/MainDialogFixture.h"
#include "search/SearchTestSupport.h"

#include "fakeserver/handlers/SearchHandlers.h"
#include "NVXZenbar/net/ServerRequest.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "NVXZenbar/ui/SearchPage.h"
#include "NVXZenbar/resource.h"

#include <atomic>
#include <cstring>

namespace {

using winlib::DialogDriver;
using winlib::ModalRun;
using winlib::RunModalScript;

// Adds scripted catalog-structure and symbol-search handlers to the main dialog's fake server, so
// the search page opened from the dialog has answers to read.
class MainDialogSearchTest : public MainDialogTest
{
protected:
    void SetUp() override
    {
        MainDialogTest::SetUp();
        ForgetCatalog();
        m_catalog = std::make_shared<fake::CatalogStructureScript>();
        m_search = std::make_shared<fake::SymbolSearchScript>();
        fake::RegisterCatalogStructureHandler(m_server, m_catalog);
        fake::RegisterSymbolSearchHandler(m_server, m_search);
    }
    void TearDown() override
    {
        // The test sets the time-out to 0, meaning no limit. Restoring the default keeps later
        // tests from running without a limit.
        SetRequestTimeOut(kRequestTimeOutMs);
        MainDialogTest::TearDown();
    }

    std::shared_ptr<fake::CatalogStructureScript> m_catalog;
    std::shared_ptr<fake::SymbolSearchScript> m_search;
};

// The four pieces of main-dialog state that the search page gets and may hand back. A page run is
// judged by comparing all four before and after.
struct SearchState
{
    WINDOWPLACEMENT placement;
    int splitter;
    int sortColumn;
    int sortDirection;
};

SearchState StateOf(const CNVXZenbarDlg& dialog)
{
    return {dialog.m_SearchPlacement, dialog.m_nSearchSplitter, dialog.m_Settings.searchSortColumn,
            dialog.m_Settings.searchSortDirection};
}

bool SameState(const SearchState& a, const SearchState& b)
{
    // The placement is compared byte by byte with memcmp. The other three fields are compared as
    // ints.
    return memcmp(&a.placement, &b.placement, sizeof a.placement) == 0 && a.splitter == b.splitter &&
           a.sortColumn == b.sortColumn && a.sortDirection == b.sortDirection;
}

TEST_F(MainDialogSearchTest, CancelWhileTheServerStallsKeepsTheCallersStateAndOkTakesThePages)
{
    SetRequestTimeOut(0);   // no time limit: only the page cutting the connection ends a stall
    std::atomic<bool> stalled{false};
    // One record per block makes block 0 come before any record. Only the "STALL" search hangs, so
    // the later "AG" search on the same server answers normally.
    m_search->faults.recordsPerBlock = 1;
    m_search->faults.beforeBlock = [&](fake::FakeSession& s, int block) {
        if (block == 0 && m_search->text == "STALL")
        {
            stalled = true;
            // Holds the session for up to 120000 ms. With no time-out on the client, only the page
            // closing its connection ends the wait early.
            s.Stall(120000);
        }
    };
    WriteConfig("1000", "DEMO", {}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    SearchState kept{}, afterCancel{}, afterOk{};
    int splitterGiven = 0, sortGiven = -2, pageSplitterAtOk = 0;
    INT_PTR pageWindowLength = -1;
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // A zeroed placement has length 0. The assertion on the splitter below treats that as a
        // page opened without placement.
        dialog.m_SearchPlacement = {};
        dialog.m_nSearchSplitter = 250;
        dialog.m_Settings.searchSortColumn = 1;
        dialog.m_Settings.searchSortDirection = 0;
        kept = StateOf(dialog);

        // Registers the script for the next modal dialog, which is the search page opened by the
        // IDC_MAIN_ADD_SYMBOL command below.
        OnNextDialog(&dialog, [&](DialogDriver& p) {
            CSearchPage& page = *static_cast<CSearchPage*>(CDialog::CurrentModal());
            // Records what the page was handed before the test changes anything. These are later
            // checked against 250 and 1.
            splitterGiven = page.m_nSplitterPos;
            sortGiven = page.m_ResultList.m_sortColumn;
            // Waits for the catalog thread to finish so the tree has its final rectangle before
            // the splitter is dragged from its edge.
            p.PumpUntil([&] { return page.m_pKatalogThread.load() == nullptr; });
            RECT tree;
            GetWindowRect(page.m_CatalogTree.m_hWnd, &tree);
            MapWindowPoints(nullptr, page.m_hWnd, reinterpret_cast<POINT*>(&tree), 2);
            // Drags the splitter 40 pixels right with button messages, so the page's own splitter
            // differs from the kept 250. Cancel must still leave the dialog at 250.
            page.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tree.right, tree.top + 20));
            page.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(tree.right + 40, tree.top + 20));
            page.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(tree.right + 40, tree.top + 20));
            page.m_SearchTypeCombo.SelectString(-1, "Name");
            p.SetText(IDC_SEARCH_TEXT, "STALL");
            p.Click(IDC_SEARCH_BUTTON);
            ASSERT_TRUE(p.PumpUntil([&] { return stalled.load(); }));
            // Cancel while the search thread is held by the stalled server. The page must close
            // without waiting the 120 seconds.
            p.Click(IDCANCEL);
        });
        d.Command(IDC_MAIN_ADD_SYMBOL);
        EXPECT_TRUE(NextDialogRan());
        // This snapshot must match the one kept before the page opened.
        afterCancel = StateOf(dialog);

        OnNextDialog(&dialog, [&](DialogDriver& p) {
            CSearchPage& page = *static_cast<CSearchPage*>(CDialog::CurrentModal());
            p.PumpUntil([&] { return page.m_pKatalogThread.load() == nullptr; });
            page.m_SearchTypeCombo.SelectString(-1, "Name");
            p.SetText(IDC_SEARCH_TEXT, "AG");
            p.Click(IDC_SEARCH_BUTTON);
            // Waits until no worker runs. The Pump after it handles the posted updates, so the
            // list has its rows.
            p.PumpUntil([&] { return !page.AnyThreadRunning(); });
            p.Pump();
            HWND header = page.m_ResultList.GetHeaderCtrl();
            RECT r;
            // Sends button down and up to the centre of header item 2, as a click would. This
            // makes column 2 the sort column that the dialog must get back.
            SendMessageA(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
            SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
            SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
            // A row is selected because OK only ends the page when there is a selection.
            page.m_ResultList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
            pageSplitterAtOk = page.m_nSplitterPos;
            p.Click(IDOK);
            // Read after OK, which stored the page's placement as it closed.
            pageWindowLength = page.m_WindowPlacement.length;
        });
        d.Command(IDC_MAIN_ADD_SYMBOL);
        EXPECT_TRUE(NextDialogRan());
        afterOk = StateOf(dialog);
        // Ends the main dialog's modal loop so that RunModalScript returns.
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(250, splitterGiven);
    EXPECT_EQ(1, sortGiven);
    EXPECT_TRUE(SameState(kept, afterCancel)) << "Cancel changed the caller's state";
    // 44 is sizeof(WINDOWPLACEMENT). A length of 44 shows the page filled in its placement, and
    // the next check shows the dialog took it over.
    EXPECT_EQ(44, pageWindowLength);
    EXPECT_EQ(44u, afterOk.placement.length);
    EXPECT_EQ(250, afterOk.splitter) << "a page opened without placement keeps the given splitter";
    EXPECT_EQ(pageSplitterAtOk, afterOk.splitter);
    EXPECT_EQ(2, afterOk.sortColumn) << "the column clicked on the page";
    EXPECT_EQ(0, afterOk.sortDirection);
}

}  // namespace
