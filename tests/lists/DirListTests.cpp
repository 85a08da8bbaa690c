// The directory list in a real window: columns, rows and counts, sorting by a header click,
// check boxes, and the row lookups the main dialog uses.
#include "ListTestHost.h"
#include "support/ListColumns.h"

#include "NVXZenbar/store/FormatCodes.h"
#include "winlib/Exceptions.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>

namespace {

// strcpy requires the path and the catalog to fit their fields; the paths in these cases are
// short.
NVXZenbaroutInfo Record(const std::string& path, int format, int storedCount, const char* catalog = "")
{
    NVXZenbaroutInfo record;
    std::strcpy(record.path, path.c_str());
    record.format = format;
    record.symbolCount = storedCount;
    std::strcpy(record.catalogName, catalog);
    return record;
}

// An ASCII export directory on disk with `symbols` entries.
std::string MakeAsciiDirectory(const TempFolder& folder, const char* name, int symbols, int format = FORMAT_ASCII_COMMA)
{
    // Creates a subfolder holding a saved export directory of the given format, with one symbol
    // per index and ids from 1. Its master is what the list counts.
    const std::string path = folder.Sub(name);
    CExportDirectory directory;
    directory.Init(format);
    EXPECT_EQ(1, directory.Create(path.c_str(), 36526.0, format));
    for (int i = 0; i < symbols; ++i) {
        ExportSymbolInfo entry = Entry(("Name " + std::to_string(i)).c_str(), ("S" + std::to_string(i)).c_str());
        entry.id = i + 1;
        directory.AddSymbol(&entry);
    }
    EXPECT_EQ(1, directory.Save());
    return path;
}

} // namespace

TEST(DirList, ColumnsAndStyles)
{
    ListTestHost& host = ListTestHost::Fresh();
    HWND header = host.dirList.GetHeaderCtrl();
    ASSERT_EQ(4, static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)));
    const char* titles[] = {"Directory", "Format", "No. Symbols", "linked catalog"};
    for (int i = 0; i < 4; ++i) {
        const HeaderItemInfo item = HeaderItemAt(header, i);
        EXPECT_STREQ(titles[i], item.title.c_str());
        EXPECT_EQ(HDF_LEFT, item.format & HDF_JUSTIFYMASK);
    }
    // Sized to the list: whole titles, and no horizontal scroll.
    const HWND list = host.dirList.m_hWnd;
    EXPECT_TRUE(listcolumns::CutTitles(list).empty());
    EXPECT_LE(listcolumns::ColumnsWidth(list), listcolumns::ClientWidth(list));
    // m_nextColumn counts the columns inserted so far.
    EXPECT_EQ(4, host.dirList.m_nextColumn);
    EXPECT_EQ(0x21u, host.dirList.GetExtendedStyle() & 0x21u);
    EXPECT_EQ(header, host.dirList.m_header.m_hWnd);
    // No column is sorted before the first header click.
    EXPECT_EQ(-1, host.dirList.m_header.GetSortColumn());
}

TEST(DirList, FillShowsEveryDirectoryWithStoredCounts)
{
    TempFolder folder;
    ListTestHost& host = ListTestHost::Fresh();
    // Row b shows its stored 7 although its master holds 2. The missing folder with stored 0 shows
    // 0, and row a with stored 0 counts its master and shows 3.
    std::vector<NVXZenbaroutInfo> table = {
        Record(MakeAsciiDirectory(folder, "b", 2), FORMAT_ASCII_COMMA, 7),
        Record(folder.Sub("missing"), FORMAT_METASTOCK, 0, "DAX"),
        Record(MakeAsciiDirectory(folder, "a", 3, FORMAT_ASCII_TAB), FORMAT_ASCII_TAB, 0)};
    host.dirList.Fill(table, -1);
    ASSERT_EQ(3, host.dirList.GetItemCount());
    // Fill keeps a pointer to the caller's table, so the table must outlive its use by the list.
    EXPECT_EQ(&table, host.dirList.m_table);
    for (int row = 0; row < 3; ++row) {
        // The item data is the row's index in the table, so rows can be found whatever order they
        // take after insertion.
        const NVXZenbaroutInfo& record = table[host.dirList.GetItemData(row)];
        EXPECT_EQ(record.path, host.dirList.GetItemText(row, 0));
        EXPECT_EQ(GetFormatName(record.format), host.dirList.GetItemText(row, 1));
        EXPECT_EQ(record.catalogName, host.dirList.GetItemText(row, 3));
    }
    // Stored count when there is one, else counted from the master (0 when it is missing).
    std::vector<std::string> counts(3);
    for (int row = 0; row < 3; ++row)
        counts[host.dirList.GetItemData(row)] = host.dirList.GetItemText(row, 2);
    EXPECT_EQ((std::vector<std::string>{"7", "0", "3"}), counts);
    // Fill leaves the stored count in the table as it was.
    EXPECT_EQ(7, table[0].symbolCount);
}

TEST(DirList, FilterShowsOneFormatAndCountsFromTheMaster)
{
    TempFolder folder;
    ListTestHost& host = ListTestHost::Fresh();
    std::vector<NVXZenbaroutInfo> table = {
        Record(MakeAsciiDirectory(folder, "one", 2), FORMAT_ASCII_COMMA, 7),
        Record(folder.Sub("ms"), FORMAT_METASTOCK, 4),
        Record(MakeAsciiDirectory(folder, "two", 1), FORMAT_ASCII_COMMA, 0)};
    // Filtering on FORMAT_ASCII_COMMA hides the MetaStock row.
    host.dirList.Fill(table, FORMAT_ASCII_COMMA);
    ASSERT_EQ(2, host.dirList.GetItemCount());
    // ContainsDir takes a table index, not a row number.
    EXPECT_FALSE(host.dirList.ContainsDir(1));
    EXPECT_TRUE(host.dirList.ContainsDir(0));
    for (int row = 0; row < 2; ++row) {
        int index = static_cast<int>(host.dirList.GetItemData(row));
        // Under a filter even the stored 7 is not shown: both rows show their masters' counts, 2
        // and 1.
        EXPECT_EQ(index == 0 ? "2" : "1", host.dirList.GetItemText(row, 2));
    }
}

TEST(DirList, RecountReadsEveryMasterAgain)
{
    TempFolder folder;
    ListTestHost& host = ListTestHost::Fresh();
    std::vector<NVXZenbaroutInfo> table = {Record(MakeAsciiDirectory(folder, "d", 2), FORMAT_ASCII_COMMA, 9)};
    host.dirList.Fill(table, -1);
    EXPECT_EQ("9", host.dirList.GetItemText(0, 2));
    std::strcpy(table[0].catalogName, "Renamed");
    // Recount reads each master again and also takes the catalog names from the table as they are
    // now.
    host.dirList.Recount(table);
    EXPECT_EQ("2", host.dirList.GetItemText(0, 2));
    EXPECT_EQ("Renamed", host.dirList.GetItemText(0, 3));
    std::vector<NVXZenbaroutInfo> none;
    // A table with fewer records than the list has rows throws CInvalidArgException.
    EXPECT_THROW(host.dirList.Recount(none), CInvalidArgException);
}

TEST(DirList, SelectDirSelectsOnlyThatRow)
{
    ListTestHost& host = ListTestHost::Fresh();
    std::vector<NVXZenbaroutInfo> table = {Record("C:\\a\\", 5, 1), Record("C:\\b\\", 5, 1), Record("C:\\c\\", 5, 1)};
    host.dirList.Fill(table, -1);
    // Row 0 is selected and focused first, so the test shows that SelectDir clears both.
    host.dirList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(host.dirList.SelectDir(2));
    std::vector<int> selected = RowsWithState(host.dirList, LVIS_SELECTED);
    ASSERT_EQ(1u, selected.size());
    EXPECT_EQ(2u, host.dirList.GetItemData(selected[0]));
    EXPECT_TRUE(RowsWithState(host.dirList, LVIS_FOCUSED).empty());
    // A table index with no row returns false and leaves no row selected.
    EXPECT_FALSE(host.dirList.SelectDir(5));
    EXPECT_TRUE(RowsWithState(host.dirList, LVIS_SELECTED).empty());
}

struct SortCase
{
    const char* name;
    int column;
    std::vector<int> clicks;              // header clicks after the fill
    std::vector<std::string> expected;    // column texts from the top
};

class DirListSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(DirListSort, HeaderClickSortsAndKeepsItemData)
{
    ListTestHost& host = ListTestHost::Fresh();
    // The lowercase "c:" and the leading blank in " C:\\delta\\" check that letter case and blanks
    // at the ends are ignored when sorting.
    std::vector<NVXZenbaroutInfo> table = {Record("C:\\beta\\", 5, 12), Record("c:\\Alpha\\", 4, 3),
                                           Record("C:\\gamma\\", 9, 100), Record(" C:\\delta\\", 5, 3)};
    host.dirList.Fill(table, -1);
    for (int column : GetParam().clicks)
        ClickHeaderItem(host.dirList, column);
    EXPECT_EQ(GetParam().expected, ColumnTexts(host.dirList, GetParam().column));
    for (int row = 0; row < host.dirList.GetItemCount(); ++row)
        EXPECT_EQ(table[host.dirList.GetItemData(row)].path, host.dirList.GetItemText(row, 0));
    // The header's sort marks mirror the list's sort column and direction.
    EXPECT_EQ(host.dirList.m_sortColumn, host.dirList.m_header.GetSortColumn());
    EXPECT_EQ(host.dirList.m_sortDirection, host.dirList.m_header.GetSortDirection());
}

// Numbers and texts run in opposite orders under one flag; blanks at the ends do not count.
INSTANTIATE_TEST_SUITE_P(Columns, DirListSort, ::testing::Values(
    SortCase{"FilledTextsAscend", 0, {}, {"c:\\Alpha\\", "C:\\beta\\", " C:\\delta\\", "C:\\gamma\\"}},
    SortCase{"SecondClickTextsDescend", 0, {0}, {"C:\\gamma\\", " C:\\delta\\", "C:\\beta\\", "c:\\Alpha\\"}},
    SortCase{"CountsDescendUnderFlagZero", 2, {2}, {"100", "12", "3", "3"}},
    SortCase{"CountsAscendUnderFlagOne", 2, {2, 2}, {"3", "3", "12", "100"}},
    SortCase{"FormatNamesAscend", 1, {1},
             {"Ascii: Comma Delimited", "Ascii: Comma Delimited", "Ascii: Tab Delimited", "MetaStock"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

struct CompareCase
{
    const char* a;
    const char* b;
    int direction;
    int expected;   // sign of the result
};

class DirListCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(DirListCompare, NumbersAndTexts)
{
    ListTestHost& host = ListTestHost::Fresh();
    host.dirList.InsertItem(0, GetParam().a);
    host.dirList.InsertItem(1, GetParam().b);
    // Ascending insertion keeps the rows by text; find them again.
    int rowA = host.dirList.GetItemText(0, 0) == GetParam().a ? 0 : 1;
    host.dirList.m_sortColumn = 0;
    host.dirList.m_sortDirection = GetParam().direction;
    // CompareItems takes row numbers; only the sign of its result is checked.
    int result = host.dirList.CompareItems(rowA, 1 - rowA);
    EXPECT_EQ(GetParam().expected, (result > 0) - (result < 0));
}

INSTANTIATE_TEST_SUITE_P(Table, DirListCompare, ::testing::Values(
    CompareCase{"10", "9", 1, 1},          // numbers ascending: 10 follows 9
    CompareCase{"9", "10", 1, 0},          // a number comparison is 1 or 0, never negative
    CompareCase{"10", "10", 1, 1},
    CompareCase{"10", "9", 0, 0},          // descending: 10 does not follow 9
    CompareCase{"9", "10", 0, 1},          // but 9 follows 10
    CompareCase{"10", "10", 0, 0},
    CompareCase{"0", "abc", 0, 0},         // "0" counts as a number; "abc" then as 0
    CompareCase{"abc", "0", 0, 0},
    CompareCase{"abc", "0", 1, 1},
    CompareCase{"abc", "abd", 0, -1},      // texts ascending under flag 0
    CompareCase{"abc", "abd", 1, 1},       // and descending under flag 1
    CompareCase{"ABC", "abc", 0, 0},       // letter case does not count
    CompareCase{" x ", "x", 0, 0},         // nor blanks at the ends
    CompareCase{"", "5", 0, -1}));         // an empty text compares as text

TEST(DirList, CheckBoxesReportTheirState)
{
    ListTestHost& host = ListTestHost::Fresh();
    std::vector<NVXZenbaroutInfo> table = {Record("C:\\a\\", 5, 1), Record("C:\\b\\", 5, 1)};
    host.dirList.Fill(table, -1);
    // Check boxes are turned on for this test only and turned off again at its end.
    host.dirList.SetExtendedStyle(host.dirList.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    EXPECT_FALSE(host.dirList.GetCheck(0));
    host.dirList.SetCheck(1, TRUE);
    EXPECT_TRUE(host.dirList.GetCheck(1));
    EXPECT_FALSE(host.dirList.GetCheck(0));
    host.dirList.SetCheck(1, FALSE);
    EXPECT_FALSE(host.dirList.GetCheck(1));
    // A click on the box toggles it, as the user does.
    RECT bounds;
    ASSERT_TRUE(host.dirList.GetItemRect(0, &bounds, LVIR_BOUNDS));
    LVHITTESTINFO hit = {};
    // A point 8 pixels in from the row's left edge, at its vertical middle, falls on the check
    // box, as the hit test then asserts.
    hit.pt = POINT{bounds.left + 8, (bounds.top + bounds.bottom) / 2};
    ASSERT_EQ(0, host.dirList.HitTest(&hit));
    ASSERT_NE(0u, hit.flags & LVHT_ONITEMSTATEICON);
    LPARAM at = MAKELPARAM(hit.pt.x, hit.pt.y);
    // Mouse down and up are sent straight to the list, and Pump lets the resulting toggle run
    // before the state is read.
    SendMessageA(host.dirList.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(host.dirList.m_hWnd, WM_LBUTTONUP, 0, at);
    Pump();
    EXPECT_TRUE(host.dirList.GetCheck(0));
    host.dirList.SetExtendedStyle(host.dirList.GetExtendedStyle() & ~LVS_EX_CHECKBOXES);
    EXPECT_EQ(0u, host.dirList.GetExtendedStyle() & LVS_EX_CHECKBOXES);
}
