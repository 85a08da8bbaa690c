/*
 * Helpers for the symbol data editor tests. SetUp builds a test folder, a fake update server and
 * fixed account settings, and routes every message box to a MessageBoxLog, which records each box
 * and answers it. MakeSymbol writes a one-symbol export directory and its price file to disk.
 * RunEditor and RunEditorOnFile run the editor modally under a script, which can arm the next
 * nested dialog through OnNextDialog. The barlist functions read and drive the editor's list view
 * only through list-view messages, and ExpectRowsShowTheBars combines them to check the texts, the
 * screen picture and what a double click opens. TearDown releases everything in reverse: the
 * answerer, the armed script, the server, then the folder.
 */
#include "data_editor/DataEditorFixture.h"

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/ui/SymbolDataDlg.h"
#include "NVXZenbar/update/SymbolBarWriter.h"
#include "NVXZenbar/resource.h"
#include "support/ClientStartEnvironment.h"
#include "support/ExportDirectoryFixture.h"
#include "support/NextDialogScript.h"
#include "support/WindowPixels.h"
#include "winlib/Dialog.h"

namespace {

// Common controls and Windows Sockets are started once for the whole program, as the client's
// start-up does.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ClientStartEnvironment);

}  // namespace

// Every request is logged. MB_TYPEMASK keeps only the button set. Yes/no and yes/no/cancel boxes
// take the queued answers in order; for example, with IDYES queued twice, three questions get
// IDYES, IDYES and then IDNO. Every other button set, OK/Cancel included, gets IDOK.
int MessageBoxLog::Answer(const winlib::MessageBoxRequest& request)
{
    shown.push_back(request);
    const UINT buttons = request.type & MB_TYPEMASK;
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
    {
        if (answers.empty())
            return IDNO;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return IDOK;
}

// Each shown box's text in square brackets, in the order shown; two boxes "a" and "b" give
// "[a][b]", and no boxes give an empty string.
std::string MessageBoxLog::Texts() const
{
    std::string texts;
    for (const auto& box : shown)
        texts += "[" + box.text + "]";
    return texts;
}

void OnNextDialog(std::function<void(winlib::DialogDriver&)> script)
{
    ArmNextDialogScript(CDialog::CurrentModal(), std::move(script), true);
}

bool NextDialogRan()
{
    return NextDialogScriptHasRun();
}

void ExpectNoDialog()
{
    // The script fails the test and then ends the unexpected dialog with IDCANCEL, so the modal
    // loop returns and the test cannot hang.
    OnNextDialog([](winlib::DialogDriver& d) {
        ADD_FAILURE() << "a dialog opened";
        d.End(IDCANCEL);
    });
}

void DisarmNextDialog()
{
    DisarmNextDialogScript();
}

std::string DottedDate(int day)
{
    DayMonthYear date;
    DayNumberToDate(date, day);
    char text[16];
    // Day and month take two digits and the year four; for example 5 March 2005 becomes
    // "05.03.2005", eleven bytes with the terminator.
    std::snprintf(text, sizeof(text), "%02d.%02d.%04d", date.day, date.month, date.year);
    return text;
}

void DataEditorTest::SetUp()
{
    m_folder.reset(new TestFolder("zelk-data-editor-"));
    m_server.reset(new UpdateServer());
    InitUserSettings(&m_settings);
    std::strcpy(m_settings.account, "1001");
    std::strcpy(m_settings.password, "secret");
    // The answerer's callback captures this and writes into m_boxes, which is why TearDown resets
    // the answerer before anything else.
    m_answerer.reset(new winlib::ScopedMessageBoxAnswerer(
        [this](const winlib::MessageBoxRequest& request) { return m_boxes.Answer(request); }));
}

void DataEditorTest::TearDown()
{
    // The answerer goes first, then any armed script, so neither can reach into the next test; the
    // server is then stopped before its folder is removed.
    m_answerer.reset();
    DisarmNextDialog();
    m_server.reset();
    m_folder.reset();
}

StoredSymbol DataEditorTest::MakeSymbol(const std::string& name, int format, int id, const PeriodeArray& bars,
                                        const std::string& symbolName)
{
    synth::Instrument instrument = synth::InstrumentFor(id);
    const std::string title = symbolName.empty() ? instrument.name : symbolName;
    StoredSymbol symbol;
    symbol.format = format;
    symbol.id = id;
    symbol.directory = MakeExportDirectory(m_folder->Sub(name), format, 38353.0 /* 1 January 2005 */,
                                           {{instrument.symbol, title, id}});
    // The interval of 10 matches the 10 that every Open in this file passes.
    symbol.directory.interval = 10;

    CExportDirectory directory;
    directory.Init(format);
    EXPECT_TRUE(directory.Open(symbol.directory.path, format, 10)) << directory.LastError();
    // With any count other than one, the test fails and the symbol comes back without a dataFile.
    if (directory.GetSymbolCount() != 1)
    {
        ADD_FAILURE() << "the directory holds " << directory.GetSymbolCount() << " symbols";
        return symbol;
    }
    ExportSymbolInfo& entry = directory.m_symbols[0];
    CExportDataFile file;
    // Loading first sets the file's name and layout for the entry; the bars are replaced after
    // that, and each one is flagged as changed before SaveBars.
    file.LoadBars(directory.m_directory, &entry, format);
    file.m_bars = bars;
    for (PERIODE& bar : file.m_bars)
        bar.changed = 1;
    EXPECT_TRUE(file.SaveBars(1)) << file.LastError();
    // The entry's dates are set from the new bars, and the directory is marked modified so that
    // Save writes them out.
    SetEntryDatesFromBars(entry, file.m_bars);
    directory.m_modified = 1;
    EXPECT_TRUE(directory.Save()) << directory.LastError();
    symbol.dataFile = file.m_fileName;
    return symbol;
}

INT_PTR DataEditorTest::RunEditor(const StoredSymbol& symbol, std::function<void(winlib::DialogDriver&)> script)
{
    CExportDirectory directory;
    directory.Init(symbol.format);
    // The directory is opened again from disk on each run, so the editor sees what earlier runs
    // saved; it edits entry 0 with the fixture's settings.
    EXPECT_TRUE(directory.Open(symbol.directory.path, symbol.format, 10)) << directory.LastError();
    CSymbolDataDlg editor(nullptr, directory, 0, &m_settings);
    winlib::ModalRun run = winlib::RunModalScript(editor, std::move(script));
    // A script error or an editor left open fails the test, but the result is still returned.
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_FALSE(run.leftOpen) << "the script left the editor open";
    return run.result;
}

INT_PTR DataEditorTest::RunEditorOnFile(CExportDataFile& file, std::function<void(winlib::DialogDriver&)> script)
{
    CSymbolDataDlg editor;
    // The editor works on the caller's file object through a pointer, so the file must outlive the
    // run.
    editor.m_pDataFile = &file;
    editor.m_pSettings = &m_settings;
    winlib::ModalRun run = winlib::RunModalScript(editor, std::move(script));
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_FALSE(run.leftOpen) << "the script left the editor open";
    return run.result;
}

PeriodeArray DataEditorTest::StoredBarsOf(const StoredSymbol& symbol)
{
    CExportDataFile file;
    LoadFile(symbol, file);
    return file.m_bars;
}

ExportSymbolInfo DataEditorTest::StoredEntryOf(const StoredSymbol& symbol)
{
    CExportDirectory directory;
    directory.Init(symbol.format);
    EXPECT_TRUE(directory.Open(symbol.directory.path, symbol.format, 10)) << directory.LastError();
    // An empty directory gives a default entry instead of indexing past the end.
    return directory.GetSymbolCount() > 0 ? directory.m_symbols[0] : ExportSymbolInfo();
}

void DataEditorTest::LoadFile(const StoredSymbol& symbol, CExportDataFile& file)
{
    ExportSymbolInfo entry = StoredEntryOf(symbol);
    // The load works on a copy of the stored entry, so the caller's symbol is left unchanged.
    EXPECT_TRUE(file.LoadBars(symbol.directory.path, &entry, symbol.format)) << file.LastError();
}

PeriodeArray DailyBars(int id, int firstDay, size_t count)
{
    // The span asked for, twice the count plus ten days, leaves room for days without bars. For
    // example, a count of 20 asks for firstDay up to firstDay+50 and keeps the first 20 bars;
    // fewer than count fails the test.
    PeriodeArray bars = ExpectedDaily(id, firstDay, firstDay + static_cast<int>(count) * 2 + 10);
    if (bars.size() > count)
        bars.resize(count);
    EXPECT_EQ(count, bars.size());
    return bars;
}

::testing::AssertionResult BarsWithin(const PeriodeArray& expected, const PeriodeArray& actual, double tolerance)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "bar count " << actual.size() << ", expected " << expected.size();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const PERIODE& e = expected[i];
        const PERIODE& a = actual[i];
        // Day, time and volume must match exactly, while each price may differ by up to the
        // tolerance; with a tolerance of 0.0005, 1.2344 against 1.2345 passes.
        const bool same = e.day == a.day && e.time == a.time && e.volume == a.volume &&
                          std::fabs(e.open - a.open) <= tolerance && std::fabs(e.high - a.high) <= tolerance &&
                          std::fabs(e.low - a.low) <= tolerance && std::fabs(e.close - a.close) <= tolerance;
        if (!same)
            return ::testing::AssertionFailure()
                   << "bar " << i << ": got day " << a.day << " o " << a.open << " h " << a.high << " l " << a.low
                   << " c " << a.close << " v " << a.volume << "; expected o " << e.open << " h " << e.high << " l "
                   << e.low << " c " << e.close << " v " << e.volume;
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> Records(const std::string& bytes, int format, int fieldCount)
{
    std::vector<std::string> records;
    if (IsMetaStockFormat(format))
    {
        // MetaStock records are 4 bytes per field. The loop starts at one record's size, which
        // skips the header, and it drops a trailing partial record. For example, with seven fields
        // and a 100-byte file the records are taken at 28 and 56, since 84 + 28 exceeds 100.
        const size_t size = 4 * static_cast<size_t>(fieldCount);
        for (size_t at = size; at + size <= bytes.size(); at += size)
            records.push_back(bytes.substr(at, size));
        return records;
    }
    size_t start = 0;
    while (start < bytes.size())
    {
        size_t end = bytes.find("\r\n", start);
        // Each line keeps its CR LF, a last line without one is taken as it is, and empty bytes
        // give no records.
        end = end == std::string::npos ? bytes.size() : end + 2;
        records.push_back(bytes.substr(start, end - start));
        start = end;
    }
    return records;
}

std::vector<int> DifferingRecords(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::vector<int> differing;
    EXPECT_EQ(before.size(), after.size());
    // After the count check, only the indexes both lists have are compared.
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            differing.push_back(static_cast<int>(i));
    return differing;
}

void ExpectRowsShowTheBars(winlib::DialogDriver& d, const PeriodeArray& bars, bool intraday)
{
    HWND list = barlist::List(d);
    // Assert rather than expect, because the row loop below indexes bars by row.
    ASSERT_EQ(static_cast<int>(bars.size()), barlist::RowCount(list));
    // Every row's texts as the list itself hands them out.
    for (int row = 0; row < barlist::RowCount(list); ++row)
        ASSERT_EQ(ExpectedRow(bars[row], intraday), barlist::Row(list, row)) << "row " << row;
    const struct
    {
        const char* name;
        UINT key;
    } moves[] = {{"as left", 0}, {"Home", VK_HOME}, {"End", VK_END}, {"Page Up", VK_PRIOR}};
    for (const auto& move : moves)
    {
        SCOPED_TRACE(move.name);
        // The first move presses nothing and checks the list as it was left.
        if (move.key)
            barlist::PressKey(list, move.key);
        EXPECT_TRUE(barlist::ScreenShowsWhatItPaints(list));
        // A double click on a row opens the bar the row shows: the top, middle and bottom row.
        const std::vector<int> visible = barlist::VisibleRows(list);
        ASSERT_FALSE(visible.empty());
        // The date's first ten characters are compared, which leaves out the time of an intraday
        // row. If only one row is visible, it is opened three times.
        for (int row : {visible.front(), visible[visible.size() / 2], visible.back()})
        {
            std::string opened;
            OnNextDialog([&](winlib::DialogDriver& edit) {
                opened = edit.Text(IDC_EDITPRICE_DATE);
                EXPECT_TRUE(edit.Click(IDCANCEL));
            });
            barlist::DoubleClick(list, row);
            ASSERT_TRUE(NextDialogRan()) << "row " << row;
            EXPECT_EQ(barlist::Cell(list, row, 0).substr(0, 10), opened) << "row " << row;
            EXPECT_EQ(ExpectedRow(bars[row], intraday)[0].substr(0, 10), opened) << "row " << row;
        }
    }
}

namespace barlist {

HWND List(winlib::DialogDriver& d)
{
    return d.Item(IDC_SYMDATA_LIST);
}

int RowCount(HWND list)
{
    return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

std::string Cell(HWND list, int row, int column)
{
    // The control cuts any text longer than the 512-character buffer.
    char text[512] = {0};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

std::vector<std::string> Row(HWND list, int row)
{
    std::vector<std::string> cells;
    // The column count is read from the header on each pass.
    for (int column = 0; column < ColumnCount(list); ++column)
        cells.push_back(Cell(list, row, column));
    return cells;
}

std::string Header(HWND list, int column)
{
    char text[64] = {0};
    LVCOLUMNA col = {};
    col.mask = LVCF_TEXT;
    col.pszText = text;
    col.cchTextMax = sizeof(text);
    SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col));
    return text;
}

int ColumnCount(HWND list)
{
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    // Without a header control, the list counts as having no columns.
    return header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

void Select(HWND list, const std::vector<int>& rows)
{
    LVITEMA state = {};
    state.stateMask = LVIS_SELECTED;
    state.state = 0;
    // An index of -1 applies the cleared state to every item, so rows selected before this call do
    // not stay selected.
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    for (int row : rows)
    {
        state.state = LVIS_SELECTED;
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
}

std::vector<int> SelectedRows(HWND list)
{
    std::vector<int> rows;
    // The search starts at -1 to find the first selected row and goes on from each row found,
    // until the list answers -1.
    for (int row = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
         row >= 0; row = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)))
        rows.push_back(row);
    return rows;
}

bool IsVisible(HWND list, int row)
{
    RECT item = {};
    // LVIR_BOUNDS goes in left because that is where LVM_GETITEMRECT reads which rectangle to
    // return.
    item.left = LVIR_BOUNDS;
    if (!SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)))
        return false;
    RECT client;
    GetClientRect(list, &client);
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT headerRect = {};
    if (header)
        GetClientRect(header, &headerRect);
    // Only a row lying wholly between the header's bottom and the client bottom counts as visible.
    return item.top >= headerRect.bottom && item.bottom <= client.bottom;
}

void DoubleClick(HWND list, int row)
{
    POINT at = {};
    if (row >= 0)
    {
        // The row is scrolled into view first, so its label rectangle, and with it the click point
        // at its centre, lies inside the window.
        SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        RECT item = {};
        item.left = LVIR_LABEL;
        SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        at.x = (item.left + item.right) / 2;
        at.y = (item.top + item.bottom) / 2;
    }
    else
    {
        // Below the last row: the list must have room left under it.
        const int count = RowCount(list);
        RECT last = {};
        last.left = LVIR_BOUNDS;
        if (count > 0)
            SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last));
        at.x = 10;
        // The point is 20 pixels below the last row; with no rows, last stays zeroed and the point
        // is y 20.
        at.y = last.bottom + 20;
    }
    SetFocus(list);
    // The second press of a double click; the first would also change the selection.
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
}

std::vector<int> VisibleRows(HWND list)
{
    std::vector<int> rows;
    const int top = static_cast<int>(SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
    // Stops at the first row that is not wholly visible, so a partly shown bottom row is left out.
    for (int row = top; row >= 0 && row < RowCount(list) && IsVisible(list, row); ++row)
        rows.push_back(row);
    return rows;
}

void PressKey(HWND list, UINT key)
{
    SetFocus(list);
    SendMessageA(list, WM_KEYDOWN, key, 1);
    // The key-up lParam sets the previous-state and transition bits with a repeat count of 1.
    SendMessageA(list, WM_KEYUP, key, 0xC0000001);
    MSG msg;
    // Drains this thread's queue, so that whatever the key posted is handled before the caller
    // looks at the list.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

::testing::AssertionResult ScreenShowsWhatItPaints(HWND list)
{
    // Paints that are due come first: only what stays wrong after them is what the user sees.
    UpdateWindow(list);
    RECT client;
    GetClientRect(list, &client);
    const int width = client.right;
    // The header is a window of its own, which the list does not paint.
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT headerRect = {};
    if (header)
        GetClientRect(header, &headerRect);
    const std::vector<DWORD> shown = windowpixels::ClientPixels(list, headerRect.bottom, false);
    const std::vector<DWORD> painted = windowpixels::ClientPixels(list, headerRect.bottom, true);
    if (shown.empty() || shown.size() != painted.size())
        return ::testing::AssertionFailure() << "no picture of the list";
    for (size_t i = 0; i < shown.size(); ++i)
        if ((shown[i] & 0xFFFFFF) != (painted[i] & 0xFFFFFF))
        {
            // The pixel vectors start at the header's bottom, one row per width pixels; for
            // example, with a width of 300, index 905 lies at y header bottom + 3.
            const int y = headerRect.bottom + static_cast<int>(i) / width;
            LVHITTESTINFO hit = {};
            // A hit test near the left edge at that height names the row, so the failure can show
            // that row's first cell.
            hit.pt.x = 2;
            hit.pt.y = y;
            SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            return ::testing::AssertionFailure() << "the screen shows at y " << y << " (row " << hit.iItem
                                                 << ", '" << Cell(list, hit.iItem, 0)
                                                 << "') another picture than the list paints there";
        }
    return ::testing::AssertionSuccess();
}

}  // namespace barlist

std::vector<std::string> ExpectedRow(const PERIODE& bar, bool intraday)
{
    DayMonthYear date;
    DayNumberToDate(date, bar.day);
    char text[64];
    std::vector<std::string> row;
    if (intraday)
        std::snprintf(text, sizeof(text), "%02d/%02d/%04d %02d:%02d:%02d", date.day, date.month, date.year,
                      bar.time / 3600, bar.time / 60 % 60, bar.time % 60);
    else
        std::snprintf(text, sizeof(text), "%02d/%02d/%04d", date.day, date.month, date.year);
    row.push_back(text);
    for (float price : {bar.open, bar.high, bar.low, bar.close})
    {
        // Each price is printed with three decimals and the volume as a whole number, after the
        // date cell.
        std::snprintf(text, sizeof(text), "%.3f", price);
        row.push_back(text);
    }
    std::snprintf(text, sizeof(text), "%ld", static_cast<long>(bar.volume));
    row.push_back(text);
    return row;
}
