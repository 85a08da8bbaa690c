// Shared fixture of the symbol data editor tests: export directories whose one symbol has a
// price file on disk, the fake data server of the update tests (account check, symbol lookup,
// daily and intraday history), answers for the message boxes, a way to drive the dialogs the
// editor opens inside its own loop, and helpers for the bar list and the files' records.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/store/Periode.h"
#include "NVXZenbar/config/UserSettings.h"
#include "support/TestFolder.h"
#include "update_worker/UpdateTestSupport.h"
#include "winlib/DialogDriver.h"
#include "winlib/DialogSeam.h"

class CExportDataFile;

// The message boxes shown; yes/no questions take the queued answers (no when none is queued),
// every other box is answered with OK.
struct MessageBoxLog
{
    std::vector<winlib::MessageBoxRequest> shown;
    std::deque<int> answers;
    int Answer(const winlib::MessageBoxRequest& request);
    std::string Texts() const;
};

// Runs `script` on the next modal dialog that opens above the one running now, from inside the
// new dialog's own loop; the driver addresses the new dialog. A dialog the script leaves open
// is ended with IDCANCEL.
void OnNextDialog(std::function<void(winlib::DialogDriver&)> script);
// Whether the script armed by OnNextDialog has run (and returned).
bool NextDialogRan();
// Arms a script that fails the test when any dialog opens above the current one.
void ExpectNoDialog();
// Takes back what OnNextDialog or ExpectNoDialog armed.
void DisarmNextDialog();

// A day as the editor shows it: dd.mm.yyyy.
std::string DottedDate(int day);

// One symbol "Z<id>" of an export directory, with its price file.
struct StoredSymbol
{
    NVXZenbaroutInfo directory;
    int format = 0;
    int id = 0;
    std::string dataFile;   // full path of the price file
};

class DataEditorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new directory `name` of `format` whose only symbol Z<id> has `bars` in its file, written
    // as an update writes them (the entry's dates follow the bars).
    StoredSymbol MakeSymbol(const std::string& name, int format, int id, const PeriodeArray& bars,
                            const std::string& symbolName = std::string());
    // Opens the symbol's directory and runs the editor on its entry as the main dialog does;
    // `script` plays the user inside the editor's loop. Returns the editor's result.
    INT_PTR RunEditor(const StoredSymbol& symbol, std::function<void(winlib::DialogDriver&)> script);
    // Runs the editor on a data file the test holds (the caller-loaded way).
    INT_PTR RunEditorOnFile(CExportDataFile& file, std::function<void(winlib::DialogDriver&)> script);

    // The bars of the symbol's file and its directory entry, read back from disk.
    PeriodeArray StoredBarsOf(const StoredSymbol& symbol);
    ExportSymbolInfo StoredEntryOf(const StoredSymbol& symbol);
    // A data file object loaded from the symbol's file (as the main dialog loads it).
    void LoadFile(const StoredSymbol& symbol, CExportDataFile& file);

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<UpdateServer> m_server;
    UserSettings m_settings;
    MessageBoxLog m_boxes;
    std::unique_ptr<winlib::ScopedMessageBoxAnswerer> m_answerer;
};

// Daily bars of the synthetic history from `firstDay` for `count` trading days.
PeriodeArray DailyBars(int id, int firstDay, size_t count);

// Compares bars with prices to `tolerance` (an ASCII file keeps three decimals, rounded).
::testing::AssertionResult BarsWithin(const PeriodeArray& expected, const PeriodeArray& actual, double tolerance);

// The records of a price file: the lines of an ASCII file (CR LF kept), the records after the
// header of a MetaStock file of `fieldCount` fields.
std::vector<std::string> Records(const std::string& bytes, int format, int fieldCount = 7);
// Indexes of the records that differ between two files of the same record count.
std::vector<int> DifferingRecords(const std::vector<std::string>& before, const std::vector<std::string>& after);

// The bar list of the editor.
namespace barlist {
HWND List(winlib::DialogDriver& d);
int RowCount(HWND list);
std::string Cell(HWND list, int row, int column);
std::vector<std::string> Row(HWND list, int row);
std::string Header(HWND list, int column);
int ColumnCount(HWND list);
// Selects exactly these rows.
void Select(HWND list, const std::vector<int>& rows);
std::vector<int> SelectedRows(HWND list);
bool IsVisible(HWND list, int row);
// A double click of the left mouse button on the row's first column (or, for -1, below the
// last row).
void DoubleClick(HWND list, int row);
// The rows wholly inside the list's window now, from the top.
std::vector<int> VisibleRows(HWND list);
// A key pressed in the list (VK_HOME, VK_END, VK_PRIOR...), its messages dispatched.
void PressKey(HWND list, UINT key);
// Whether the list's picture on the screen is the one it paints now: a row left drawn from
// before a change shows another bar than the row the mouse reaches there. Names the first
// row whose picture differs.
::testing::AssertionResult ScreenShowsWhatItPaints(HWND list);
}  // namespace barlist

// Checks that the editor's list shows exactly these bars: each row's texts as the list hands
// them out, its picture on the screen as it is left and after Home, End and Page Up, and
// that a double click on a row opens the bar that row shows.
void ExpectRowsShowTheBars(winlib::DialogDriver& d, const PeriodeArray& bars, bool intraday);

// The texts the editor shows for a bar (computed here in the C locale).
std::vector<std::string> ExpectedRow(const PERIODE& bar, bool intraday);
