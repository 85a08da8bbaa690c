// The result list on its own, in a real window: sorting by each column through the index,
// the header's mark, cells of unknown ids, and the type-ahead with a clock of the test's own.
#include "search/SearchTestResource.h"
#include "search/SearchTestSupport.h"

#include "NVXZenbar/ui/SearchResultSymbolListCtrl.h"
#include "winlib/DataExchange.h"

#include <cstdlib>
#include <cstring>

namespace {

// A dialog from the test resource that holds one result list and the records it shows. The list is
// given the address of m_Records, so the test can change the records and the count directly.
class CListHostDlg : public CDialogEx
{
public:
    CListHostDlg() : CDialogEx(IDD_SEARCH_TEST_LIST) {}
    CSearchResultSymbolListCtrl m_List;
    std::vector<WATCH> m_Records;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        // Subclasses the resource's list control as m_List, so the list's own handlers get its
        // messages.
        DDX_Control(dx, IDC_SEARCH_TEST_RESULTS, m_List);
    }
    BOOL OnInitDialog() override
    {
        // The base call runs first. It performs the data exchange that attaches m_List, and only
        // then are columns added.
        CDialogEx::OnInitDialog();
        m_List.InitColumns();
        m_List.SetRecordSource(&m_Records);
        return TRUE;
    }
};

WATCH Record(const char* name, const char* symbol, int16_t exchange, int16_t type,
             const char* currency, const char* isin)
{
    // InitSymbol and InitWatch set defaults before the text fields are written. Each strncpy
    // copies at most size minus 1 characters, so a longer text is cut.
    WATCH w;
    InitSymbol(&w.sym);
    InitWatch(&w);
    strncpy(w.sym.name, name, sizeof w.sym.name - 1);
    strncpy(w.sym.symbol, symbol, sizeof w.sym.symbol - 1);
    strncpy(w.sym.currency, currency, sizeof w.sym.currency - 1);
    strncpy(w.sym.isin, isin, sizeof w.sym.isin - 1);
    w.sym.exchange = exchange;
    w.sym.securityType = type;
    return w;
}

// Runs the script in a fresh host holding the records, with the reference tables of the demo.
void WithList(const std::vector<WATCH>& records,
              const std::function<void(CListHostDlg&, winlib::DialogDriver&)>& script)
{
    // Loads the demo tables so ids turn into names: exchange 2 shows as "Amsterdam" and security
    // type 4 as "Indices".
    LoadDemoReferenceTables();
    CListHostDlg host;
    host.m_Records = records;
    // Every call opens a new host, so no sort state or typed text carries over from one case to
    // the next.
    winlib::RunModalScript(host, [&](winlib::DialogDriver& d) {
        // The row count is set once the window exists. Cells are then asked for through
        // LVN_GETDISPINFO.
        host.m_List.SetCount(static_cast<int>(host.m_Records.size()));
        script(host, d);
        d.End(IDCANCEL);
    });
}

TEST(ResultList, SortsByEachColumnThroughItsIndex)
{
    const std::vector<WATCH> records = {
        Record("beta", "B2", 2, 1, "USD", "NL2"),
        Record("Alpha", "a1", 33, 4, "EUR", "CH1"),
        Record("gamma", "G3", 1, 2, "CHF", "DE3"),
        Record("Delta", "d4", 3, 3, "GBP", "US4"),
    };
    // Each case gives the header clicks in order, column 0 afterwards, and the expected direction.
    // A first click with no sort gives 1 and a second click on the same column gives 0. A click on
    // another column keeps the current direction, so the clicks 0, 0, 1 sort the symbols G3, d4,
    // B2, a1 descending.
    const struct
    {
        std::vector<int> clicks;
        std::vector<std::string> names;
        int direction;
    } cases[] = {
        {{}, {"beta", "Alpha", "gamma", "Delta"}, 1},
        {{0}, {"Alpha", "beta", "Delta", "gamma"}, 1},
        {{0, 0}, {"gamma", "Delta", "beta", "Alpha"}, 0},
        {{0, 0, 0}, {"Alpha", "beta", "Delta", "gamma"}, 1},
        {{1}, {"Alpha", "beta", "Delta", "gamma"}, 1},
        {{0, 0, 1}, {"gamma", "Delta", "beta", "Alpha"}, 0},
        // Exchanges and security types by their ids, not by the names shown.
        {{2}, {"gamma", "beta", "Delta", "Alpha"}, 1},
        {{3}, {"beta", "gamma", "Delta", "Alpha"}, 1},
        {{4}, {"gamma", "Alpha", "Delta", "beta"}, 1},
        {{5}, {"Alpha", "gamma", "beta", "Delta"}, 1},
        {{5, 5}, {"Delta", "beta", "gamma", "Alpha"}, 0},
    };
    // The name lists the clicks, so a failure message shows which case failed.
    for (const auto& c : cases)
    {
        std::string name = "clicks";
        for (int click : c.clicks)
            name += " " + std::to_string(click);
        WithList(records, [&](CListHostDlg& host, winlib::DialogDriver&) {
            for (int click : c.clicks)
                ClickHeader(host.m_List, click);
            EXPECT_EQ(c.names, Column(host.m_List, 0)) << name;
            // With no clicks there is no sort column (-1), and the rows keep their stored order.
            int column = c.clicks.empty() ? -1 : c.clicks.back();
            EXPECT_EQ(column, host.m_List.m_sortColumn) << name;
            EXPECT_EQ(c.direction, host.m_List.m_sortDirection) << name;
            // The header's mark must agree with the list. Its direction is only checked when a
            // column is sorted.
            EXPECT_EQ(column, host.m_List.m_header.GetSortColumn()) << name;
            if (column >= 0) {
                EXPECT_EQ(c.direction, host.m_List.m_header.GetSortDirection()) << name;
            }
            // The records themselves never move.
            EXPECT_STREQ("beta", host.m_Records[0].sym.name) << name;
        });
    }
}

TEST(ResultList, CellsShowReferenceNamesAndNothingForUnknownIds)
{
    WithList({Record("Known", "K", 2, 4, "EUR", "NL1"), Record("Unknown", "U", 99, 77, "EUR", "XX1")},
             [](CListHostDlg& host, winlib::DialogDriver&) {
                 // The unknown ids 99 and 77 give empty cells. Currency and ISIN are stored text
                 // and show as they are.
                 EXPECT_EQ((std::vector<std::string>{"Amsterdam", ""}), Column(host.m_List, 2));
                 EXPECT_EQ((std::vector<std::string>{"Indices", ""}), Column(host.m_List, 3));
                 EXPECT_EQ((std::vector<std::string>{"EUR", "EUR"}), Column(host.m_List, 4));
                 EXPECT_EQ((std::vector<std::string>{"NL1", "XX1"}), Column(host.m_List, 5));
             });
}

TEST(ResultList, EmptyingKeepsTheSortStateAndARowBeyondTheRecordsShowsNothing)
{
    WithList({Record("b", "B", 1, 1, "EUR", "1"), Record("a", "A", 1, 1, "EUR", "2")},
             [](CListHostDlg& host, winlib::DialogDriver&) {
                 // Two clicks on column 1 leave column 1 sorted with direction 0.
                 ClickHeader(host.m_List, 1);
                 ClickHeader(host.m_List, 1);
                 host.m_Records.clear();
                 // Records and row count go to zero, but the sort column and direction are
                 // expected to stay.
                 host.m_List.SetCount(0);
                 EXPECT_EQ(0, host.m_List.GetItemCount());
                 EXPECT_EQ(1, host.m_List.m_sortColumn);
                 EXPECT_EQ(0, host.m_List.m_sortDirection);
                 EXPECT_EQ(1, host.m_List.m_header.GetSortColumn());
                 EXPECT_EQ(0, host.m_List.m_header.GetSortDirection());
                 // A display request for a row the index no longer has.
                 char text[32] = "untouched";
                 NMLVDISPINFOA info = {};
                 info.hdr.hwndFrom = host.m_List.m_hWnd;
                 info.hdr.code = LVN_GETDISPINFOA;
                 // Row 1 no longer exists. The handler must write an empty string instead of
                 // leaving "untouched" in the buffer.
                 info.item.iItem = 1;
                 info.item.mask = LVIF_TEXT;
                 info.item.pszText = text;
                 info.item.cchTextMax = sizeof text;
                 LRESULT result = 1;
                 host.m_List.OnGetDispInfo(&info.hdr, &result);
                 EXPECT_STREQ("", info.item.pszText);
             });
}

TEST(ResultList, SortsManyRecordsWithEqualKeys)
{
    std::vector<WATCH> records;
    // The fixed seed makes the 700 records the same on every run. Five first letters times three
    // second letters give 15 names, so most keys are shared.
    srand(7);
    for (int i = 0; i < 700; ++i)
    {
        std::string name = std::string(1, char('A' + rand() % 5)) + std::string(1, char('a' + rand() % 3));
        records.push_back(Record(name.c_str(), "S", int16_t(rand() % 4), 1, "EUR", "I"));
    }
    WithList(records, [](CListHostDlg& host, winlib::DialogDriver&) {
        // The first click on column 0 sorts ascending (1) and the second sorts descending (0).
        // Both orders are checked.
        for (int direction = 1; direction >= 0; --direction)
        {
            ClickHeader(host.m_List, 0);
            ASSERT_EQ(direction, host.m_List.m_sortDirection);
            std::vector<std::string> names = Column(host.m_List, 0);
            for (size_t i = 1; i < names.size(); ++i)
            {
                // Neighbours are compared ignoring case. Rows with equal names may appear in any
                // order.
                int order = _stricmp(names[i - 1].c_str(), names[i].c_str());
                ASSERT_TRUE(direction ? order <= 0 : order >= 0) << "row " << i;
            }
            // A sorted copy of the index must read 0 to 699, so no row is lost or repeated.
            std::vector<int32_t> index = host.m_List.m_index;
            std::sort(index.begin(), index.end());
            for (size_t i = 0; i < index.size(); ++i)
                ASSERT_EQ(int32_t(i), index[i]) << "the index holds every record once";
        }
    });
}

// Type-ahead in a list sorted by name: the clock is the test's, so pauses are exact.
TEST(ResultList, TypeAheadFindsTheFirstRowNotBeforeTheTypedText)
{
    const std::vector<WATCH> records = {
        Record("Gamma", "G", 1, 1, "EUR", "1"), Record("Beta", "B", 1, 1, "USD", "2"),
        Record("Alphabet", "AB", 1, 1, "CHF", "3"), Record("Delta", "D", 1, 1, "EUR", "4"),
        Record("Betamax", "BM", 1, 1, "EUR", "5"), Record("Alpha", "A", 1, 1, "EUR", "6"),
    };
    // Sorted ascending by name: Alpha, Alphabet, Beta, Betamax, Delta, Gamma.
    struct Key
    {
        char c;
        DWORD after;      // milliseconds since the key before
        int selected;     // the one selected row, -1 for none
    };
    // Traces in the ascending case: "b" finds Beta (row 2) and "betam" finds Betamax (3). A gap of
    // 1001 ms ends the burst, so "a" alone finds Alpha (0). Gaps of exactly 1000 ms keep it, so
    // "alphab" finds Alphabet (1). "c" lands on Delta (4), and "z" selects nothing.
    const struct
    {
        int column;       // clicks on this header (twice for a descending sort when negative)
        std::vector<Key> keys;
        const char* name;
    } cases[] = {
        {0, {{'b', 5000, 2}, {'e', 100, 2}, {'t', 100, 2}, {'a', 100, 2}, {'m', 100, 3}}, "a burst"},
        {0, {{'b', 5000, 2}, {'e', 100, 2}, {'a', 1001, 0}}, "a pause starts from the top"},
        {0, {{'a', 5000, 0}, {'l', 1000, 0}, {'p', 1000, 0}, {'h', 1000, 0}, {'a', 1000, 0}, {'b', 1000, 1}}, "pauses of one second"},
        {0, {{'c', 5000, 4}}, "no name starts with the text"},
        {0, {{'z', 5000, -1}}, "every name is before the text"},
        {-1, {{'b', 5000, 2}, {'z', 100, 2}, {'d', 2000, 1}}, "descending"},
        {4, {{'u', 5000, 0}, {'s', 100, 0}}, "a column without type-ahead"},
    };
    for (const auto& c : cases)
    {
        WithList(records, [&](CListHostDlg& host, winlib::DialogDriver&) {
            // The list reads this captured counter instead of the system clock, so each key's gap
            // is exact.
            DWORD now = 0;
            host.m_List.SetTickSource([&now] { return now; });
            // A negative column means two clicks on column 0, which gives a descending sort by
            // name.
            ClickHeader(host.m_List, c.column < 0 ? 0 : c.column);
            if (c.column < 0)
                ClickHeader(host.m_List, 0);
            for (const Key& key : c.keys)
            {
                now += key.after;
                // WM_CHAR returns 0 in every case, whether the type-ahead or the list handled the
                // key.
                EXPECT_EQ(0, host.m_List.SendMessage(WM_CHAR, key.c, 0)) << c.name;
                std::vector<int> expected;
                if (key.selected >= 0)
                    expected.push_back(key.selected);
                EXPECT_EQ(expected, SelectedRows(host.m_List)) << c.name << ", key " << key.c;
            }
        });
    }
}

// Thirty characters fill the typed text; the next one within the burst goes to the list's own
// handling, and a pause starts a new search again.
TEST(ResultList, TypeAheadAfterThirtyCharactersStartsAgainAfterAPause)
{
    // "x" matches no name, so the 30 typed characters only fill the text. After the pause of 2000
    // ms, "g" starts over and finds Gamma in row 1.
    WithList({Record("Alpha", "A", 1, 1, "EUR", "1"), Record("Gamma", "G", 1, 1, "EUR", "2")},
             [](CListHostDlg& host, winlib::DialogDriver&) {
                 DWORD now = 10000;
                 host.m_List.SetTickSource([&now] { return now; });
                 ClickHeader(host.m_List, 0);
                 for (int i = 0; i < 30; ++i)
                 {
                     now += 10;
                     host.m_List.SendMessage(WM_CHAR, 'x', 0);
                 }
                 EXPECT_EQ(30, host.m_List.m_typedLength);
                 now += 10;
                 host.m_List.SendMessage(WM_CHAR, 'x', 0);
                 EXPECT_EQ(30, host.m_List.m_typedLength) << "the 31st character is not typed";
                 now += 2000;
                 host.m_List.SendMessage(WM_CHAR, 'g', 0);
                 EXPECT_EQ(1, host.m_List.m_typedLength);
                 EXPECT_EQ((std::vector<int>{1}), SelectedRows(host.m_List));
             });
}

TEST(ResultList, WaitCursorOnlyWhileBusy)
{
    WithList({Record("Alpha", "A", 1, 1, "EUR", "1")}, [](CListHostDlg& host, winlib::DialogDriver&) {
        HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
        HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
        auto cursorAfterSetCursor = [&] {
            host.m_List.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(host.m_List.m_hWnd),
                                    MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            return GetCursor();
        };
        // The arrow is set first, so the second check shows whether the handler leaves the wait
        // cursor behind.
        SetCursor(arrow);
        // m_busy is set directly. WM_SETCURSOR with HTCLIENT is then sent as Windows would send it
        // during a mouse move.
        host.m_List.m_busy = 1;
        EXPECT_EQ(wait, cursorAfterSetCursor());
        host.m_List.m_busy = 0;
        EXPECT_EQ(arrow, cursorAfterSetCursor()) << "the wait cursor stays after the search";
    });
}

TEST(ResultList, WithoutASortColumnTypingGoesToTheList)
{
    WithList({Record("Alpha", "A", 1, 1, "EUR", "1"), Record("Beta", "B", 1, 1, "EUR", "2")},
             [](CListHostDlg& host, winlib::DialogDriver&) {
                 // No header was clicked, so there is no sort column. The key does not start a
                 // type-ahead, and the rows keep their stored order.
                 host.m_List.SendMessage(WM_CHAR, 'b', 0);
                 EXPECT_EQ(0, host.m_List.m_typedLength);
                 EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), Column(host.m_List, 0));
             });
}

}  // namespace
