// The symbol list in a real window in owner-data mode: rows and cell texts, sorting with the
// selection kept, selecting by a text, type-ahead, and the drag onto the directory list.
#include "ListTestHost.h"

#include "NVXZenbar/store/FormatCodes.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>

namespace {

// An in-memory directory (nothing is written: it is never modified).
struct ShownDirectory
{
    explicit ShownDirectory(std::vector<ExportSymbolInfo> entries)
    {
        // The entries replace the symbol vector directly after Init, so the list shows them in
        // this order without a file.
        directory.Init(FORMAT_ASCII_COMMA);
        directory.m_symbols = std::move(entries);
    }
    CExportDirectory directory;
};

// Rows are read top to bottom, so the names come in the displayed sort order.
std::vector<std::string> SelectedNames(CExpSymbolListCtrl& list)
{
    std::vector<std::string> names;
    for (int row : RowsWithState(list, LVIS_SELECTED))
        names.push_back(list.GetItemText(row, 0));
    return names;
}

// Adds to the selection without clearing it; every row with that name gets selected.
void SelectRowNamed(CExpSymbolListCtrl& list, const char* name)
{
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemText(row, 0) == name)
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

} // namespace

TEST(SymbolList, NoRowsBeforeADirectoryIsShown)
{
    ListTestHost& host = ListTestHost::Fresh();
    EXPECT_EQ(0, host.symbolList.GetItemCount());
    // With no directory shown, Resort leaves the index empty and any row maps to symbol index -1.
    host.symbolList.Resort();
    EXPECT_TRUE(host.symbolList.m_sortIndex.empty());
    EXPECT_EQ(-1, host.symbolList.GetSymbolIndex(0));
    // The sort state Reset leaves: no sort column, ascending direction.
    EXPECT_EQ(-1, host.symbolList.m_sortColumn);
    EXPECT_EQ(1, host.symbolList.m_sortDirection);
    EXPECT_EQ(0x21u, host.symbolList.GetExtendedStyle() & 0x21u);
    // The m_header member is attached to the list's own header window, so arrows set through it
    // appear in the list.
    EXPECT_EQ(host.symbolList.GetHeaderCtrl(), host.symbolList.m_header.m_hWnd);
}

TEST(SymbolList, ColumnsTitlesAndWidths)
{
    ListTestHost& host = ListTestHost::Fresh();
    HWND header = host.symbolList.GetHeaderCtrl();
    // Asserted first so the loop never asks for an item past the fourth.
    ASSERT_EQ(4, static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)));
    const char* titles[] = {"Name", "Symbol", "From", "To"};
    const int widths[] = {200, 80, 80, 80};
    for (int i = 0; i < 4; ++i) {
        const HeaderItemInfo item = HeaderItemAt(header, i);
        EXPECT_STREQ(titles[i], item.title.c_str());
        EXPECT_EQ(HDF_LEFT, item.format & HDF_JUSTIFYMASK) << i;
        EXPECT_EQ(widths[i], host.symbolList.GetColumnWidth(i)) << i;
    }
}

TEST(SymbolList, CellTextsComeFromTheEntries)
{
    ListTestHost& host = ListTestHost::Fresh();
    ShownDirectory shown({Entry("Allianz", "ALV", 36526.0, 36891.0), Entry("Basf", "BAS", 0.0, 0.0)});
    host.symbolList.SetDirectory(&shown.directory);
    ASSERT_EQ(2, host.symbolList.GetItemCount());
    EXPECT_EQ((std::vector<std::string>{"Allianz", "Basf"}), ColumnTexts(host.symbolList, 0));
    EXPECT_EQ((std::vector<std::string>{"ALV", "BAS"}), ColumnTexts(host.symbolList, 1));
    // A date of 0.0 shows an empty cell; 36526.0 shows 01/01/2000 and 36891.0, 365 days later,
    // 31/12/2000, day before month.
    EXPECT_EQ((std::vector<std::string>{"01/01/2000", ""}), ColumnTexts(host.symbolList, 2));
    EXPECT_EQ((std::vector<std::string>{"31/12/2000", ""}), ColumnTexts(host.symbolList, 3));
}

TEST(SymbolList, HeaderClicksSortAndKeepTheSelection)
{
    ListTestHost& host = ListTestHost::Fresh();
    ShownDirectory shown({Entry("b", "X2"), Entry("A", "X1"), Entry("c", "X3")});
    host.symbolList.SetDirectory(&shown.directory);
    // No sort column yet, so the rows keep the order of the entries.
    EXPECT_EQ((std::vector<std::string>{"b", "A", "c"}), ColumnTexts(host.symbolList, 0));
    SelectRowNamed(host.symbolList, "A");
    SelectRowNamed(host.symbolList, "c");

    // The first click on a column sorts it ascending, direction 1, and the selected names move
    // with their rows.
    ClickHeaderItem(host.symbolList, 0);
    EXPECT_EQ((std::vector<std::string>{"A", "b", "c"}), ColumnTexts(host.symbolList, 0));
    EXPECT_EQ((std::vector<std::string>{"A", "c"}), SelectedNames(host.symbolList));
    EXPECT_EQ(0, host.symbolList.m_header.GetSortColumn());
    EXPECT_EQ(1, host.symbolList.m_header.GetSortDirection());

    // A second click on the same column inverts the direction to 0.
    ClickHeaderItem(host.symbolList, 0);
    EXPECT_EQ((std::vector<std::string>{"c", "b", "A"}), ColumnTexts(host.symbolList, 0));
    EXPECT_EQ((std::vector<std::string>{"c", "A"}), SelectedNames(host.symbolList));
    EXPECT_EQ(0, host.symbolList.m_header.GetSortDirection());
    // The index maps each displayed row to its entry: row 0 shows entry 2 ("c"), row 1 entry 0
    // ("b"), row 2 entry 1 ("A").
    EXPECT_EQ((std::vector<int32_t>{2, 0, 1}), host.symbolList.m_sortIndex);
    // After the resort no row keeps the focus.
    EXPECT_TRUE(RowsWithState(host.symbolList, LVIS_FOCUSED).empty());
}

struct SymbolSortCase
{
    const char* name;
    int column;
    int direction;
    std::vector<std::string> expected;   // names from the top
};

class SymbolListSort : public ::testing::TestWithParam<SymbolSortCase> {};

TEST_P(SymbolListSort, ByEachColumn)
{
    ListTestHost& host = ListTestHost::Fresh();
    ShownDirectory shown({Entry("delta", "dd", 36530.0, 36600.0), Entry("Alpha", "cc", 36526.0, 36700.0),
                          Entry("charlie", "AA", 36540.0, 36650.0), Entry("Bravo", "bb", 36528.0, 36610.0)});
    host.symbolList.m_sortColumn = GetParam().column;
    host.symbolList.m_sortDirection = GetParam().direction;
    host.symbolList.SetDirectory(&shown.directory);
    EXPECT_EQ(GetParam().direction, host.symbolList.m_sortDirection);
    EXPECT_EQ(GetParam().expected, ColumnTexts(host.symbolList, 0));
}

INSTANTIATE_TEST_SUITE_P(Columns, SymbolListSort, ::testing::Values(
    SymbolSortCase{"NameUp", 0, 1, {"Alpha", "Bravo", "charlie", "delta"}},
    SymbolSortCase{"NameDown", 0, 0, {"delta", "charlie", "Bravo", "Alpha"}},
    SymbolSortCase{"SymbolUp", 1, 1, {"charlie", "Bravo", "Alpha", "delta"}},
    SymbolSortCase{"FromUp", 2, 1, {"Alpha", "Bravo", "delta", "charlie"}},
    SymbolSortCase{"ToDown", 3, 0, {"Alpha", "charlie", "Bravo", "delta"}},
    SymbolSortCase{"Unsorted", -1, 1, {"delta", "Alpha", "charlie", "Bravo"}}),
    [](const ::testing::TestParamInfo<SymbolSortCase>& info) { return std::string(info.param.name); });

TEST(SymbolList, DatesLessThanADayApartCompareEqual)
{
    ListTestHost& host = ListTestHost::Fresh();
    // Both first dates fall within day 36526, so for column 2 they count as equal.
    ShownDirectory shown({Entry("late", "L", 36526.9), Entry("early", "E", 36526.1)});
    host.symbolList.m_sortColumn = 2;
    host.symbolList.SetDirectory(&shown.directory);
    ASSERT_EQ(2, host.symbolList.GetItemCount());
    // Equal entries may end in either order; both rows are still there once.
    std::vector<std::string> names = ColumnTexts(host.symbolList, 0);
    // Sorting the names makes the check independent of the order in which the equal rows end up.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"early", "late"}), names);
}

struct MatchCase
{
    const char* name;
    const char* text;
    std::vector<std::string> expected;
};

class SymbolListMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(SymbolListMatch, SelectsBySymbolOrPartOfTheName)
{
    ListTestHost& host = ListTestHost::Fresh();
    ShownDirectory shown({Entry("Deutsche Bank", "DBK"), Entry("Adidas", "ADS"), Entry("Index DE 30", "IDX"),
                          Entry("Other", "de"), Entry("Nothing", "NTH")});
    host.symbolList.SetDirectory(&shown.directory);
    // Row 4, "Nothing", is selected first to show what a match does to an existing selection.
    host.symbolList.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    host.symbolList.SelectMatching(GetParam().text);
    EXPECT_EQ(GetParam().expected, SelectedNames(host.symbolList));
}

// "DE" hits the symbol "de" and the names containing "De" or "DE", ignoring case; "ads" hits
// Adidas only through its symbol ADS; a text with no hit leaves nothing selected; an empty text
// keeps the earlier selection.
INSTANTIATE_TEST_SUITE_P(Texts, SymbolListMatch, ::testing::Values(
    MatchCase{"SymbolOrName", "DE", {"Deutsche Bank", "Index DE 30", "Other"}},
    MatchCase{"SymbolOnlyWhole", "ads", {"Adidas"}},
    MatchCase{"NoHit", "zz", {}},
    MatchCase{"EmptyChangesNothing", "", {"Nothing"}}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST(SymbolList, SingleMatchIsScrolledIntoView)
{
    ListTestHost& host = ListTestHost::Fresh();
    std::vector<ExportSymbolInfo> entries;
    // Names run from "Entry 100" to "Entry 159", so "entry 155" matches row 55 only, with case
    // ignored.
    for (int i = 0; i < 60; ++i)
        entries.push_back(Entry(("Entry " + std::to_string(100 + i)).c_str(), ("S" + std::to_string(i)).c_str()));
    ShownDirectory shown(entries);
    host.symbolList.SetDirectory(&shown.directory);
    EXPECT_EQ(0, host.symbolList.GetTopIndex());
    host.symbolList.SelectMatching("entry 155");
    EXPECT_EQ((std::vector<int>{55}), RowsWithState(host.symbolList, LVIS_SELECTED));
    // The list starts at row 0 with row 55 far down, so selecting that one match scrolls it and
    // moves the top row away from 0.
    EXPECT_GT(host.symbolList.GetTopIndex(), 0);
}

struct TypeStep
{
    char character;
    bool pauseBefore;
    const char* expected;   // the one selected and focused row's name; "" for none
};

struct TypeAheadCase
{
    const char* name;
    int column;
    int direction;
    std::vector<TypeStep> steps;
};

class SymbolListTypeAhead : public ::testing::TestWithParam<TypeAheadCase> {};

TEST_P(SymbolListTypeAhead, JumpsToTheFirstRowThatBeginsWithTheTypedText)
{
    ListTestHost& host = ListTestHost::Fresh();
    ShownDirectory shown({Entry("Allianz", "ALV"), Entry("Abb", "ABB"), Entry("Basf", "BAS"),
                          Entry("bayer", "BAY"), Entry("Commerzbank", "CBK"), Entry("Abc Corp", "ABC")});
    host.symbolList.m_sortColumn = GetParam().column;
    host.symbolList.m_sortDirection = GetParam().direction;
    host.symbolList.SetDirectory(&shown.directory);
    for (const TypeStep& step : GetParam().steps) {
        if (step.pauseBefore)
            host.symbolList.m_typedTime = GetTickCount() - 1500;
        // An lParam of 1 is a repeat count of one, as a single key press delivers.
        SendMessageA(host.symbolList.m_hWnd, WM_CHAR, static_cast<WPARAM>(step.character), 1);
        std::vector<int> selected = RowsWithState(host.symbolList, LVIS_SELECTED);
        std::vector<int> focused = RowsWithState(host.symbolList, LVIS_FOCUSED);
        if (*step.expected) {
            ASSERT_EQ(1u, selected.size()) << step.character;
            EXPECT_EQ(selected, focused);
            EXPECT_EQ(step.expected, host.symbolList.GetItemText(selected[0], 0)) << step.character;
        } else {
            EXPECT_TRUE(selected.empty()) << step.character;
        }
    }
}

// Sorted by name ascending, ignoring case, the rows run Abb, Abc Corp, Allianz, Basf, bayer,
// Commerzbank; "bc" is found nowhere, so the first row not below it, Commerzbank, is taken; "z"
// lies past the last row, so nothing is selected; descending, "b" meets bayer before Basf; by
// symbol, "bay" reaches BAY, bayer.
INSTANTIATE_TEST_SUITE_P(Bursts, SymbolListTypeAhead, ::testing::Values(
    TypeAheadCase{"NameUp", 0, 1, {{'a', true, "Abb"}, {'b', false, "Abb"}, {'c', false, "Abc Corp"}}},
    TypeAheadCase{"PauseStartsAgain", 0, 1, {{'c', true, "Commerzbank"}, {'b', true, "Basf"}, {'a', false, "Basf"},
                                             {'y', false, "bayer"}}},
    TypeAheadCase{"StopsAtTheFirstRowNotBelow", 0, 1, {{'b', true, "Basf"}, {'c', false, "Commerzbank"}}},
    TypeAheadCase{"NameDownFromTheTop", 0, 0, {{'b', true, "bayer"}, {'a', false, "bayer"}, {'s', false, "Basf"}}},
    TypeAheadCase{"BySymbol", 1, 1, {{'b', true, "Basf"}, {'a', false, "Basf"}, {'y', false, "bayer"}}},
    TypeAheadCase{"PastTheEnd", 0, 1, {{'z', true, ""}}}),
    [](const ::testing::TestParamInfo<TypeAheadCase>& info) { return std::string(info.param.name); });

TEST(SymbolList, TypeAheadLeavesSomeCharactersToTheControl)
{
    ListTestHost& host = ListTestHost::Fresh();
    ShownDirectory shown({Entry("Abb", "ABB"), Entry("Basf", "BAS")});
    host.symbolList.SetDirectory(&shown.directory);   // no sort column
    // With no sort column, typed characters are not collected.
    SendMessageA(host.symbolList.m_hWnd, WM_CHAR, 'b', 1);
    EXPECT_EQ(0, host.symbolList.m_typedLength);
    host.symbolList.m_sortColumn = 0;
    // Each of these characters, sent while a sort column is set, still leaves the typed text
    // empty.
    for (char c : {'\r', '\t', '#', '+', '-'})
        SendMessageA(host.symbolList.m_hWnd, WM_CHAR, static_cast<WPARAM>(c), 1);
    EXPECT_EQ(0, host.symbolList.m_typedLength);
    // Nor while the Ctrl key is down.
    BYTE keys[256];
    ASSERT_TRUE(GetKeyboardState(keys));
    const BYTE control = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageA(host.symbolList.m_hWnd, WM_CHAR, 'b', 1);
    keys[VK_CONTROL] = control;
    SetKeyboardState(keys);
    EXPECT_EQ(0, host.symbolList.m_typedLength);
    SendMessageA(host.symbolList.m_hWnd, WM_CHAR, 'b', 1);
    // Once Ctrl is up again, the same character is collected.
    EXPECT_EQ(1, host.symbolList.m_typedLength);
}

TEST(SymbolList, TypedTextStopsAtThirtyCharactersUntilAPause)
{
    ListTestHost& host = ListTestHost::Fresh();
    ShownDirectory shown({Entry("Abb", "ABB"), Entry("Basf", "BAS")});
    host.symbolList.m_sortColumn = 0;
    host.symbolList.SetDirectory(&shown.directory);
    host.symbolList.m_typedTime = GetTickCount() - 1500;
    for (int i = 0; i < 35; ++i) {
        // Stamping each keystroke with the current time keeps all 35 characters in one burst.
        host.symbolList.m_typedTime = GetTickCount();
        SendMessageA(host.symbolList.m_hWnd, WM_CHAR, 'x', 1);
    }
    // Of the 35 characters, only 30 are kept.
    EXPECT_EQ(30, host.symbolList.m_typedLength);
    host.symbolList.m_typedTime = GetTickCount() - 1500;
    // After a pause the text starts over with "b", which selects Basf.
    SendMessageA(host.symbolList.m_hWnd, WM_CHAR, 'b', 1);
    EXPECT_EQ(1, host.symbolList.m_typedLength);
    EXPECT_EQ((std::vector<std::string>{"Basf"}), SelectedNames(host.symbolList));
}

namespace {

// Drives a drag from the symbol list as the mouse would, with points given in the
// directory list's or the host's client coordinates.
class Drag
{
public:
    explicit Drag(ListTestHost& host) : m_host(host)
    {
        // Three directory rows, so that one row can refuse a drop while the others allow it.
        table = {DirRecord("C:\\one\\"), DirRecord("C:\\two\\"), DirRecord("C:\\three\\")};
        host.dirList.Fill(table, -1);
        shown.directory.Init(FORMAT_ASCII_COMMA);
        shown.directory.m_symbols = {Entry("Allianz", "ALV"), Entry("Basf", "BAS")};
        host.symbolList.SetDirectory(&shown.directory);
        // Row 0 is selected before the drag begins.
        host.symbolList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    }

    void Begin()
    {
        // The list view notification a drag start produces, sent to the host under the symbol
        // list's control id 1001; the tests check that it puts the symbol list into drag mode with
        // the capture.
        NMLISTVIEW nm = {};
        nm.hdr.hwndFrom = m_host.symbolList.m_hWnd;
        nm.hdr.idFrom = 1001;
        nm.hdr.code = LVN_BEGINDRAG;
        nm.iItem = 0;
        SendMessageA(m_host.m_hWnd, WM_NOTIFY, 1001, reinterpret_cast<LPARAM>(&nm));
    }
    POINT OverRow(int row) const
    {
        RECT r;
        m_host.dirList.GetItemRect(row, &r, LVIR_BOUNDS);
        POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        m_host.dirList.ClientToScreen(&p);
        return p;
    }
    POINT BelowTheRows() const
    {
        // The three rows end near the top of the 300-pixel list, so this point lies over the list
        // but below every row.
        POINT p = {150, 280};
        m_host.dirList.ClientToScreen(&p);
        return p;
    }
    POINT OverSymbols() const
    {
        POINT p = {100, 100};
        m_host.symbolList.ClientToScreen(&p);
        return p;
    }
    POINT OverHost() const
    {
        // Between the lists' bottom edge at 310 and the host's at 340, so the point is over the
        // host itself and over no list.
        POINT p = {300, 325};
        m_host.ClientToScreen(&p);
        return p;
    }
    void Send(UINT message, POINT screen)
    {
        // While the symbol list holds the capture, mouse messages reach it in its own client
        // coordinates, whatever window lies under the point.
        m_host.symbolList.ScreenToClient(&screen);
        // Only the move carries MK_LBUTTON, as a move with the button held down would.
        SendMessageA(m_host.symbolList.m_hWnd, message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                     MAKELPARAM(screen.x, screen.y));
        Pump();
    }
    void Move(POINT screen) { Send(WM_MOUSEMOVE, screen); }
    void Release(POINT screen) { Send(WM_LBUTTONUP, screen); }
    std::vector<int> Highlighted() { return RowsWithState(m_host.dirList, LVIS_DROPHILITED); }

    std::vector<NVXZenbaroutInfo> table;
    ShownDirectory shown{{}};

private:
    static NVXZenbaroutInfo DirRecord(const char* path)
    {
        NVXZenbaroutInfo record;
        std::strcpy(record.path, path);
        record.format = FORMAT_ASCII_COMMA;
        // Each directory record lists one symbol.
        record.symbolCount = 1;
        return record;
    }
    ListTestHost& m_host;
};

} // namespace

TEST(SymbolListDrag, HighlightsAllowedRowsAndPostsTheDrop)
{
    ListTestHost& host = ListTestHost::Fresh();
    Drag drag(host);
    // An answer of 1 refuses the drop, so row 1 stands for a refused row and rows 0 and 2 for
    // allowed ones.
    host.allowDrop = [](int row) -> LRESULT { return row == 1 ? 1 : 0; };   // row 1 is linked
    // Cursor resource 163 while a drop is allowed.
    const HCURSOR dragCursor = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(163));
    ASSERT_NE(nullptr, dragCursor);
    drag.Begin();
    EXPECT_EQ(1, host.symbolList.m_dragging);
    EXPECT_EQ(host.symbolList.m_hWnd, GetCapture());
    EXPECT_EQ(dragCursor, GetCursor());

    drag.Move(drag.OverRow(0));
    EXPECT_EQ((std::vector<int>{0}), host.checkedRows);
    EXPECT_EQ((std::vector<int>{0}), drag.Highlighted());
    EXPECT_EQ(dragCursor, GetCursor());
    // The host's check messages are recorded in checkedRows, so its size shows whether the list
    // asked again.
    drag.Move(drag.OverRow(0));                       // same row: no new question
    EXPECT_EQ(1u, host.checkedRows.size());

    drag.Move(drag.OverRow(1));
    EXPECT_EQ((std::vector<int>{0, 1}), host.checkedRows);
    EXPECT_TRUE(drag.Highlighted().empty());
    // Over a refused row the highlight goes and the cursor changes to the system's no-entry
    // cursor.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_NO), GetCursor());

    drag.Move(drag.BelowTheRows());
    // Off the rows the list asks with -1 and has no hover row.
    EXPECT_EQ(-1, host.checkedRows.back());
    EXPECT_EQ(-1, host.symbolList.m_hoverRow);

    drag.Move(drag.OverSymbols());                    // over itself: nothing changes
    EXPECT_EQ(-1, host.checkedRows.back());
    // Over the symbol list itself no check message is sent: the count stays at three.
    EXPECT_EQ(3u, host.checkedRows.size());

    drag.Move(drag.OverRow(2));
    EXPECT_EQ((std::vector<int>{2}), drag.Highlighted());
    drag.Release(drag.OverRow(2));
    // The release over row 2 asks once more, giving 2 twice, and only then is the drop for row 2
    // delivered, by the Pump in Send.
    EXPECT_EQ((std::vector<int>{0, 1, -1, 2, 2}), host.checkedRows);
    EXPECT_EQ((std::vector<int>{2}), host.droppedRows);
    EXPECT_TRUE(drag.Highlighted().empty());
    EXPECT_EQ(0, host.symbolList.m_dragging);
    EXPECT_EQ(nullptr, GetCapture());
}

TEST(SymbolListDrag, ReleaseOverARefusedRowPostsNothing)
{
    ListTestHost& host = ListTestHost::Fresh();
    Drag drag(host);
    host.allowDrop = [](int) -> LRESULT { return 1; };
    drag.Begin();
    drag.Move(drag.OverRow(1));
    drag.Release(drag.OverRow(1));
    // Both the move and the release ask about row 1; the refusal keeps any drop from being sent.
    EXPECT_EQ((std::vector<int>{1, 1}), host.checkedRows);
    EXPECT_TRUE(host.droppedRows.empty());
    EXPECT_EQ(0, host.symbolList.m_dragging);
}

TEST(SymbolListDrag, ReleaseBelowTheRowsPostsNothing)
{
    ListTestHost& host = ListTestHost::Fresh();
    Drag drag(host);
    drag.Begin();
    drag.Move(drag.OverRow(0));
    drag.Move(drag.BelowTheRows());
    drag.Release(drag.BelowTheRows());
    // The release at the same spot below the rows adds no second -1.
    EXPECT_EQ((std::vector<int>{0, -1}), host.checkedRows);
    EXPECT_TRUE(drag.Highlighted().empty());
    EXPECT_TRUE(host.droppedRows.empty());
}

struct EndCase
{
    const char* name;
    int where;   // 0: over the symbol list, 1: over a window that is no list, 2: right click
};

class SymbolListDragEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SymbolListDragEnd, EndsWithoutAnyMessage)
{
    ListTestHost& host = ListTestHost::Fresh();
    Drag drag(host);
    drag.Begin();
    drag.Move(drag.OverHost());
    // Over the host, which is no list, the cursor shows the drop is refused and no check message
    // is sent.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_NO), GetCursor());
    switch (GetParam().where) {
    case 0: drag.Release(drag.OverSymbols()); break;
    case 1: drag.Release(drag.OverHost()); break;
    default:
        // The control tracks a right click until the button comes up again.
        PostMessageA(host.symbolList.m_hWnd, WM_RBUTTONUP, 0, 0);
        drag.Send(WM_RBUTTONDOWN, drag.OverHost());
        break;
    }
    EXPECT_TRUE(host.checkedRows.empty());
    EXPECT_TRUE(host.droppedRows.empty());
    EXPECT_EQ(0, host.symbolList.m_dragging);
    // Whatever ends the drag, the list leaves drag mode and gives up the capture without sending a
    // check or drop message.
    EXPECT_NE(host.symbolList.m_hWnd, GetCapture());
}

INSTANTIATE_TEST_SUITE_P(Ends, SymbolListDragEnd, ::testing::Values(
    EndCase{"OverItself", 0}, EndCase{"OverNoList", 1}, EndCase{"RightClick", 2}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });
