// The symbol data editor on a directory entry, as the main dialog runs it: what it shows, and
// what reaches the disk after OK (an edited bar, deleted bars) and after Cancel (nothing).
#include "data_editor/DataEditorFixture.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "fakeserver/handlers/SyntheticHistory.h"
#include "support/HeldFiles.h"
#include "winlib/Dialog.h"

namespace {

using winlib::DialogDriver;

// The first day of the generated bars in every test of this file.
const int kDay = synth::DayNumber(2005, 2, 1);

// Reads at most 511 characters of the window's text into a zeroed buffer, so a longer caption
// comes back cut.
std::string WindowTextOf(HWND window)
{
    char text[512] = {0};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// One shown format, with the server id its bars are generated from.
struct ShowCase
{
    const char* name;
    int format;
    int id;
};

TEST_F(DataEditorTest, ShowsEveryStoredBarWithTheLastRowSelected)
{
    const ShowCase cases[] = {
        {"ascii", FORMAT_ASCII_COMMA, 1203},
        {"metastock", FORMAT_METASTOCK, 1203},
        {"intraday", FORMAT_ASCII_COMMA_INTRADAY, 1204},
    };
    for (const ShowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool intraday = c.format == FORMAT_ASCII_COMMA_INTRADAY;
        // An intraday file gets ExpectedIntraday bars over two days with interval argument 10. The
        // other files get 30 daily bars from kDay.
        const PeriodeArray bars = intraday ? ExpectedIntraday(c.id, 10, kDay, kDay + 1) : DailyBars(c.id, kDay, 30);
        StoredSymbol symbol = MakeSymbol(c.name, c.format, c.id, bars);
        // The rows are compared with the bars as the store reads them back, not with the generated
        // ones.
        const PeriodeArray stored = StoredBarsOf(symbol);
        ASSERT_EQ(bars.size(), stored.size());
        // The raw bytes before the run, to show that Cancel writes nothing.
        const std::string before = ReadFileBytes(symbol.dataFile);

        INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
            // The caption is "Symboldata ", then the symbol, a comma and the name.
            EXPECT_EQ("Symboldata Z" + std::to_string(c.id) + ",Synthetic " + std::to_string(c.id),
                      WindowTextOf(d.Window()));
            HWND list = barlist::List(d);
            const char* headers[] = {"Time", "Open", "High", "Low", "Close", "Volume"};
            ASSERT_EQ(6, barlist::ColumnCount(list));
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(headers[i], barlist::Header(list, i));
            EXPECT_EQ(0x2021u, static_cast<DWORD>(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)));
            const LONG_PTR style = GetWindowLongPtrA(list, GWL_STYLE);
            EXPECT_EQ(LVS_REPORT, style & LVS_TYPEMASK);
            EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
            // Several rows can be selected, which Delete on a set of rows relies on.
            EXPECT_FALSE(style & LVS_SINGLESEL);

            ASSERT_EQ(static_cast<int>(stored.size()), barlist::RowCount(list));
            for (int row = 0; row < barlist::RowCount(list); ++row)
                ASSERT_EQ(ExpectedRow(stored[row], intraday), barlist::Row(list, row)) << "row " << row;
            const int last = barlist::RowCount(list) - 1;
            // Only the last row is selected. No row has the focus, since LVM_GETNEXTITEM with
            // LVNI_FOCUSED from -1 returns -1, and the last row is scrolled into view.
            EXPECT_EQ(std::vector<int>{last}, barlist::SelectedRows(list));
            EXPECT_EQ(-1, static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)));
            EXPECT_TRUE(barlist::IsVisible(list, last));
            // The time cell's length tells an intraday row (19 characters) from a daily one (10).
            if (intraday)
                EXPECT_EQ(19u, barlist::Cell(list, 0, 0).size()) << barlist::Cell(list, 0, 0);
            else
                EXPECT_EQ(10u, barlist::Cell(list, 0, 0).size()) << barlist::Cell(list, 0, 0);
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_EQ(IDCANCEL, result);
        // Cancel leaves the price file byte for byte as it was.
        EXPECT_EQ(before, ReadFileBytes(symbol.dataFile));
    }
    // No message box appears in any of the cases.
    EXPECT_EQ("", m_boxes.Texts());
}

TEST_F(DataEditorTest, ALongNameIsCutFromTheCaption)
{
    // The name fills the name buffer up to its terminator.
    const std::string name(EXPORT_NAME_SIZE - 1, 'N');
    StoredSymbol symbol = MakeSymbol("long", FORMAT_ASCII_COMMA, 1205, DailyBars(1205, kDay, 3), name);
    // The stored entry keeps the whole name, so only the caption is cut.
    ASSERT_EQ(name, std::string(StoredEntryOf(symbol).name));
    RunEditor(symbol, [&](DialogDriver& d) {
        const std::string caption = WindowTextOf(d.Window());
        // The caption text, the prefix and the name together, is cut to its first 259 characters.
        EXPECT_EQ(259u, caption.size());
        EXPECT_EQ(("Symboldata Z1205," + name).substr(0, 259), caption);
        d.End(IDCANCEL);
    });
}

struct FormatCase
{
    const char* name;
    int format;
};

// Shared by the edit test and the cancel test: one case per file format.
const FormatCase kFormats[] = {
    {"ascii", FORMAT_ASCII_COMMA},
    {"metastock", FORMAT_METASTOCK},
};

TEST_F(DataEditorTest, EditingOneBarChangesOnlyItsRecordOnDisk)
{
    for (const FormatCase& c : kFormats)
    {
        SCOPED_TRACE(c.name);
        StoredSymbol symbol = MakeSymbol(c.name, c.format, 1210, DailyBars(1210, kDay, 30));
        const PeriodeArray stored = StoredBarsOf(symbol);
        const std::string before = ReadFileBytes(symbol.dataFile);
        // Row 6 is edited. Row 7 is checked to show that the neighbouring row is untouched.
        const int row = 6;
        // A close inside the bar's range, which the store would otherwise put in order on reading.
        char close[32];
        // The close is the bar's midpoint written with two decimals. closeValue is that text read
        // back, the value the dialog should store. shown is the same value with three decimals, as
        // the list cell shows it. For low 10 and high 11 that gives "10.50", 10.5f and "10.500".
        std::snprintf(close, sizeof(close), "%.2f", (stored[row].low + stored[row].high) / 2.0f);
        const float closeValue = static_cast<float>(std::atof(close));
        char shown[32];
        std::snprintf(shown, sizeof(shown), "%.3f", closeValue);

        INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
            HWND list = barlist::List(d);
            OnNextDialog([&](DialogDriver& edit) {
                EXPECT_EQ("Edit Price", WindowTextOf(edit.Window()));
                std::string date = DottedDate(stored[row].day);
                // DottedDate gives dd.mm.yyyy, while the dialog writes the date with slashes.
                std::replace(date.begin(), date.end(), '.', '/');
                EXPECT_EQ(date, edit.Text(IDC_EDITPRICE_DATE));
                edit.SetText(IDC_EDITPRICE_CLOSE, close);
                edit.SetText(IDC_EDITPRICE_VOLUME, "777");
                EXPECT_TRUE(edit.Click(IDOK));
            });
            barlist::DoubleClick(list, row);
            ASSERT_TRUE(NextDialogRan());
            EXPECT_EQ(shown, barlist::Cell(list, row, 4));
            EXPECT_EQ("777", barlist::Cell(list, row, 5));
            EXPECT_EQ(ExpectedRow(stored[row + 1], false), barlist::Row(list, row + 1));
            EXPECT_TRUE(d.Click(IDOK));
        });
        EXPECT_EQ(IDOK, result);

        const std::string after = ReadFileBytes(symbol.dataFile);
        // Only record 6 differs on disk; every other record stays byte for byte.
        EXPECT_EQ(std::vector<int>{row}, DifferingRecords(Records(before, c.format), Records(after, c.format)));
        PeriodeArray expected = stored;
        expected[row].close = closeValue;
        expected[row].volume = 777;
        EXPECT_TRUE(SameBars(expected, StoredBarsOf(symbol)));
        const ExportSymbolInfo entry = StoredEntryOf(symbol);
        // An edit keeps the days, so the entry's first and last dates still match the stored bars.
        EXPECT_EQ(OleOf(stored.front().day), entry.firstDate);
        EXPECT_EQ(OleOf(stored.back().day), entry.lastDate);
    }
    EXPECT_EQ("", m_boxes.Texts());
}

struct DeleteCase
{
    const char* name;
    std::vector<int> rows;     // selected before Delete
    const char* question;      // nullptr: none is asked; "%s": the row's date (dd.mm.yyyy)
    int answer;
    bool removed;
};

TEST_F(DataEditorTest, DeleteRemovesExactlyTheSelectedBarsAfterTheQuestion)
{
    const DeleteCase cases[] = {
        {"three rows", {2, 5, 9}, "Are you sure you want to remove 3 quotes?", IDYES, true},
        {"one row", {4}, "Are you sure you want to remove '%s'?", IDYES, true},
        {"answered no", {2, 5, 9}, "Are you sure you want to remove 3 quotes?", IDNO, false},
        {"nothing selected", {}, nullptr, IDYES, false},
    };
    // Numbers each case's symbol name, so no case reuses the files of another.
    int n = 0;
    for (const DeleteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes = MessageBoxLog();
        // The answer to the delete question is queued up front. The nothing-selected case never
        // uses it.
        m_boxes.answers.push_back(c.answer);
        StoredSymbol symbol = MakeSymbol("delete" + std::to_string(++n), FORMAT_ASCII_COMMA, 1220, DailyBars(1220, kDay, 20));
        const PeriodeArray stored = StoredBarsOf(symbol);
        const std::vector<std::string> before = Records(ReadFileBytes(symbol.dataFile), FORMAT_ASCII_COMMA);

        INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
            HWND list = barlist::List(d);
            barlist::Select(list, c.rows);
            EXPECT_TRUE(d.Click(IDC_SYMDATA_DELETE));
            // Rows left after Delete: all of them when nothing is removed, otherwise the count
            // minus the selected rows.
            const int left = static_cast<int>(stored.size() - (c.removed ? c.rows.size() : 0));
            EXPECT_EQ(left, barlist::RowCount(list));
            EXPECT_TRUE(d.Click(IDOK));
        });
        EXPECT_EQ(IDOK, result);

        if (c.question)
        {
            std::string question = c.question;
            // The one-row question names the row's date as dd.mm.yyyy in place of %s.
            const size_t at = question.find("%s");
            if (at != std::string::npos)
                question.replace(at, 2, DottedDate(stored[c.rows[0]].day));
            ASSERT_EQ(1u, m_boxes.shown.size());
            EXPECT_EQ(question, m_boxes.shown[0].text);
            EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), m_boxes.shown[0].type);
        }
        else
        {
            EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts();
        }

        PeriodeArray expectedBars;
        std::vector<std::string> expectedRecords;
        for (size_t i = 0; i < stored.size(); ++i)
        {
            // The expected bars and file lines are the originals in order, without the removed
            // rows, so the remaining lines must be unchanged text.
            const bool gone = c.removed && std::find(c.rows.begin(), c.rows.end(), static_cast<int>(i)) != c.rows.end();
            if (gone)
                continue;
            expectedBars.push_back(stored[i]);
            expectedRecords.push_back(before[i]);
        }
        EXPECT_TRUE(SameBars(expectedBars, StoredBarsOf(symbol)));
        EXPECT_EQ(expectedRecords, Records(ReadFileBytes(symbol.dataFile), FORMAT_ASCII_COMMA));
    }
}

// A master that cannot be written when OK saves: the price file holds the change, the master
// stays as it was, and one message names the master file with the store's reason.
TEST_F(DataEditorTest, AMasterThatCannotBeWrittenIsNamedInOneMessage)
{
    // Each case names the master file that the format's save rewrites in the symbol's directory.
    const struct
    {
        const char* name;
        int format;
        const char* master;
    } cases[] = {
        {"metastock", FORMAT_METASTOCK, "EMASTER"},
        {"ascii", FORMAT_ASCII_COMMA, "nvxexp.mas"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes = MessageBoxLog();
        // Yes to the delete question, so that OK has a change to save.
        m_boxes.answers.push_back(IDYES);
        StoredSymbol symbol = MakeSymbol(std::string("ro") + c.name, c.format, 1230, DailyBars(1230, kDay, 20));
        const std::string master = std::string(symbol.directory.path) + c.master;
        const std::string before = ReadFileBytes(master);
        {
            // HeldFiles keeps the master open so the save cannot write it. The inner scope
            // releases it before the file is read again.
            HeldFiles held({master});
            ASSERT_TRUE(held.AllHeld());
            INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
                // The last bar: the entry's last date changes, so every master is rewritten.
                barlist::Select(barlist::List(d), {19});
                EXPECT_TRUE(d.Click(IDC_SYMDATA_DELETE));
                EXPECT_TRUE(d.Click(IDOK));
            });
            EXPECT_EQ(IDOK, result);
        }
        // Two boxes are shown: the delete question first, then the failure.
        ASSERT_EQ(2u, m_boxes.shown.size()) << m_boxes.Texts();   // the question, then the failure
        const std::string& text = m_boxes.shown[1].text;
        // The failure message starts with the directory's path and names the master in quotes.
        EXPECT_EQ(0u, text.find(std::string("The master of the directory ") + symbol.directory.path +
                                " could not be written: "))
            << text;
        EXPECT_NE(std::string::npos, text.find("\"" + master + "\"")) << text;
        EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), m_boxes.shown[1].type);
        // The master keeps its bytes while the price file was still written: 19 of the 20 bars
        // remain.
        EXPECT_EQ(before, ReadFileBytes(master));
        EXPECT_EQ(19u, StoredBarsOf(symbol).size());
    }
}

TEST_F(DataEditorTest, CancelAfterChangesLeavesTheFilesOnDiskAsTheyWere)
{
    for (const FormatCase& c : kFormats)
    {
        SCOPED_TRACE(c.name);
        StoredSymbol symbol = MakeSymbol(c.name, c.format, 1230, DailyBars(1230, kDay, 20));
        const std::string data = ReadFileBytes(symbol.dataFile);
        // The master a save would rewrite depends on the format.
        const std::string masterPath = std::string(symbol.directory.path) +
                                       (c.format == FORMAT_METASTOCK ? "MASTER" : "nvxexp.mas");
        const std::string master = ReadFileBytes(masterPath);
        // A non-empty master, so that comparing its bytes shows something.
        ASSERT_FALSE(master.empty());
        // Yes to the delete question asked below.
        m_boxes.answers.push_back(IDYES);

        INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
            HWND list = barlist::List(d);
            OnNextDialog([](DialogDriver& edit) {
                edit.SetText(IDC_EDITPRICE_OPEN, "1.5");
                EXPECT_TRUE(edit.Click(IDOK));
            });
            // The file is changed by an edit of row 3, the deletion of rows 1 and 2, and a split
            // at row 10. Twenty bars minus two leave 18 rows.
            barlist::DoubleClick(list, 3);
            EXPECT_TRUE(NextDialogRan());
            barlist::Select(list, {1, 2});
            EXPECT_TRUE(d.Click(IDC_SYMDATA_DELETE));
            barlist::Select(list, {10});
            OnNextDialog([](DialogDriver& split) {
                split.SetText(IDC_SPLIT_FACTOR, "2");
                EXPECT_TRUE(split.Click(IDOK));
            });
            EXPECT_TRUE(d.Click(IDC_SYMDATA_SPLIT));
            EXPECT_TRUE(NextDialogRan());
            EXPECT_EQ(18, barlist::RowCount(list));
            EXPECT_TRUE(d.Click(IDCANCEL));
        });
        EXPECT_EQ(IDCANCEL, result);
        // After Cancel neither the price file nor the master has changed.
        EXPECT_EQ(data, ReadFileBytes(symbol.dataFile));
        EXPECT_EQ(master, ReadFileBytes(masterPath));
    }
}

TEST_F(DataEditorTest, AnUnreadablePriceFileIsNotOpenedAndStaysAsItIs)
{
    StoredSymbol symbol = MakeSymbol("damaged", FORMAT_ASCII_COMMA, 1240, DailyBars(1240, kDay, 5));
    // A trailing line that is no bar makes the whole file unreadable.
    const std::string damaged = ReadFileBytes(symbol.dataFile) + "this is no bar\r\n";
    WriteFileBytes(symbol.dataFile, damaged);
    bool shown = false;
    INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
        shown = true;
        d.End(IDOK);
    });
    // The editor is never shown and the run returns IDCANCEL. One message names the symbol and the
    // file keeps its bytes.
    EXPECT_FALSE(shown);
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_EQ(1u, m_boxes.shown.size());
    EXPECT_EQ(0u, m_boxes.shown[0].text.find("The price data of 'Z1240' cannot be edited: ")) << m_boxes.Texts();
    EXPECT_EQ(damaged, ReadFileBytes(symbol.dataFile));
}

TEST_F(DataEditorTest, AMissingPriceFileOpensEmptyAndOkCreatesIt)
{
    StoredSymbol symbol = MakeSymbol("missing", FORMAT_ASCII_COMMA, 1241, DailyBars(1241, kDay, 5));
    // Without its price file the editor opens with no rows.
    ASSERT_TRUE(DeleteFileA(symbol.dataFile.c_str()));
    INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
        EXPECT_EQ(0, barlist::RowCount(barlist::List(d)));
        // Without bars, Split and Delete do nothing.
        ExpectNoDialog();
        EXPECT_TRUE(d.Click(IDC_SYMDATA_SPLIT));
        EXPECT_TRUE(d.Click(IDC_SYMDATA_DELETE));
        DisarmNextDialog();
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ("", m_boxes.Texts());
    // OK writes an empty price file and sets the entry's first and last dates to 0.0.
    EXPECT_TRUE(PathExists(symbol.dataFile));
    EXPECT_TRUE(StoredBarsOf(symbol).empty());
    const ExportSymbolInfo entry = StoredEntryOf(symbol);
    EXPECT_EQ(0.0, entry.firstDate);
    EXPECT_EQ(0.0, entry.lastDate);
}



// A click of the left mouse button on a row, as the user selects it.
void ClickRow(HWND list, int row)
{
    // With left set to LVIR_BOUNDS, LVM_GETITEMRECT returns the whole row's rectangle. The click
    // lands 20 pixels in, at the row's vertical middle, after the list is given the focus.
    RECT item = {};
    item.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM(20, (item.top + item.bottom) / 2);
    SetFocus(list);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
}

struct BarChange
{
    const char* name;
    // Rows counted from the end when negative; selected (the first one by a click) before
    // the change.
    std::vector<int> rows;
    int button;            // IDC_SYMDATA_DELETE or IDC_SYMDATA_SPLIT; 0: a double click edits the row
};

TEST_F(DataEditorTest, AfterEveryChangeOfTheBarsTheRowsShowExactlyTheBars)
{
    const BarChange changes[] = {
        {"the second-to-last row deleted", {-2}, IDC_SYMDATA_DELETE},
        {"the last row deleted", {-1}, IDC_SYMDATA_DELETE},
        {"the first row deleted", {0}, IDC_SYMDATA_DELETE},
        {"rows here and there deleted", {-3, 0, 7, -1}, IDC_SYMDATA_DELETE},
        {"a row edited", {-2}, 0},
        {"a split", {-2}, IDC_SYMDATA_SPLIT},
    };
    for (const BarChange& c : changes)
    {
        SCOPED_TRACE(c.name);
        m_boxes = MessageBoxLog();
        // More bars than the list shows at once, so that it is scrolled to its end.
        CExportDataFile file;
        file.m_format = FORMAT_ASCII_COMMA;
        // Sixty bars, more than fit in the list, as the ASSERT below confirms.
        file.m_bars = DailyBars(1250, kDay, 60);
        const size_t before = file.m_bars.size();
        RunEditorOnFile(file, [&](DialogDriver& d) {
            HWND list = barlist::List(d);
            ASSERT_GT(barlist::RowCount(list), static_cast<int>(barlist::VisibleRows(list).size()));
            std::vector<int> rows;
            for (int row : c.rows)
                rows.push_back(row < 0 ? barlist::RowCount(list) + row : row);
            // The click puts the focus on the first row as a user would. Select then sets the
            // whole selection.
            ClickRow(list, rows[0]);
            barlist::Select(list, rows);
            if (c.button == IDC_SYMDATA_DELETE)
            {
                m_boxes.answers.push_back(IDYES);
                EXPECT_TRUE(d.Click(IDC_SYMDATA_DELETE));
                // Delete removes the bars from the file object at once, one per selected row.
                EXPECT_EQ(before - rows.size(), file.m_bars.size());
            }
            else if (c.button == IDC_SYMDATA_SPLIT)
            {
                OnNextDialog([](DialogDriver& split) {
                    split.SetText(IDC_SPLIT_FACTOR, "2");
                    EXPECT_TRUE(split.Click(IDOK));
                });
                EXPECT_TRUE(d.Click(IDC_SYMDATA_SPLIT));
                EXPECT_TRUE(NextDialogRan());
                // The split marks the first bar, which lies before the split row, as changed.
                EXPECT_EQ(1, file.m_bars.front().changed);
            }
            else
            {
                OnNextDialog([](DialogDriver& edit) {
                    edit.SetText(IDC_EDITPRICE_VOLUME, "4242");
                    EXPECT_TRUE(edit.Click(IDOK));
                });
                barlist::DoubleClick(list, rows[0]);
                EXPECT_TRUE(NextDialogRan());
                // The edit writes the volume into the bar at the clicked row's index.
                EXPECT_EQ(4242, file.m_bars[rows[0]].volume);
            }
            // Pending messages are handled before the rows are compared with the bars.
            d.Pump();
            ExpectRowsShowTheBars(d, file.m_bars, false);
            d.End(IDOK);
        });
    }
}

}  // namespace
