// Reloading a period in the symbol data editor: the download dialog in its data-editor mode
// runs the real update worker against the fake data server and merges the received bars into
// the editor's file object; OK writes them, Cancel leaves the file as it was.
#include "data_editor/DataEditorFixture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/update/DownloadProgressDlg.h"
#include "fakeserver/handlers/SyntheticHistory.h"
#include "support/MessageWatch.h"
#include "winlib/Dialog.h"

namespace {

using winlib::DialogDriver;

const int kDay = synth::DayNumber(2005, 2, 1);

// Stored bars that differ from the server's history in every volume, so that the bars a
// reload brings in can be told from the stored ones.
PeriodeArray Altered(PeriodeArray bars)
{
    for (PERIODE& bar : bars)
        bar.volume += 1;
    return bars;
}

// Plays the user in the download dialog: a date range update from `first` to `last`, waiting
// until the worker has closed the dialog.
std::function<void(DialogDriver&)> DateRangeReload(int first, int last)
{
    return [first, last](DialogDriver& download) {
        char caption[64] = {0};
        GetWindowTextA(download.Window(), caption, sizeof(caption));
        EXPECT_STREQ("Download", caption);
        EXPECT_EQ("Load Data for Symbol in Data Editor.", download.Text(IDC_DOWNLOAD_TITLE));
        EXPECT_EQ("1", download.Text(IDC_DOWNLOAD_SYMBOL_COUNT));
        EXPECT_TRUE(download.Click(IDC_DOWNLOAD_DATE_RANGE));
        download.SetText(IDC_DOWNLOAD_START_DATE, FormatDate(first).c_str());
        download.SetText(IDC_DOWNLOAD_END_DATE, FormatDate(last).c_str());
        EXPECT_TRUE(download.Click(IDOK));
        CDialog* dialog = CDialog::CurrentModal();
        EXPECT_TRUE(download.PumpUntil([dialog] { return dialog->IsModalEnded(); }, 30000))
            << "the worker did not close the download dialog";
    };
}

struct ReloadCase
{
    const char* name;
    int format;
    bool lookup;   // MetaStock masters keep no server id: it is looked up first
};

TEST_F(DataEditorTest, ReloadingAPeriodMergesTheServersBarsAndOkWritesThem)
{
    const ReloadCase cases[] = {
        {"ascii", FORMAT_ASCII_COMMA, false},
        {"metastock", FORMAT_METASTOCK, true},
    };
    for (const ReloadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int id = 1500;
        StoredSymbol symbol = MakeSymbol(c.name, c.format, id, Altered(DailyBars(id, kDay, 30)));
        const PeriodeArray stored = StoredBarsOf(symbol);
        const std::vector<std::string> before = Records(ReadFileBytes(symbol.dataFile), c.format);
        const int first = stored[10].day;
        const int last = stored[19].day;
        m_server->lookupRequests = 0;

        INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
            HWND list = barlist::List(d);
            OnNextDialog(DateRangeReload(first, last));
            EXPECT_TRUE(d.Click(IDC_SYMDATA_DOWNLOAD));
            EXPECT_TRUE(NextDialogRan());
            ASSERT_EQ(30, barlist::RowCount(list));
            EXPECT_EQ(std::to_string(stored[10].volume - 1), barlist::Cell(list, 10, 5)) << "the list shows the merge";
            EXPECT_EQ(std::to_string(stored[9].volume), barlist::Cell(list, 9, 5));
            EXPECT_EQ(std::vector<int>{29}, barlist::SelectedRows(list));
            EXPECT_TRUE(d.Click(IDOK));
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ("", m_boxes.Texts());

        ASSERT_EQ(1u, m_server->script->lastDaily.size());
        EXPECT_EQ(id, m_server->script->lastDaily[0].id);
        EXPECT_EQ(first, m_server->script->lastDaily[0].firstDay);
        EXPECT_EQ(last, m_server->script->lastDaily[0].lastDay);
        EXPECT_EQ(c.lookup ? 1 : 0, m_server->lookupRequests);

        PeriodeArray expected = stored;
        const PeriodeArray received = ExpectedDaily(id, first, last);
        ASSERT_EQ(10u, received.size());
        std::copy(received.begin(), received.end(), expected.begin() + 10);
        EXPECT_TRUE(SameBars(expected, StoredBarsOf(symbol)));
        EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
                  DifferingRecords(before, Records(ReadFileBytes(symbol.dataFile), c.format)));
    }
}

TEST_F(DataEditorTest, CancelAfterAReloadLeavesTheFileOnDiskAsItWas)
{
    const int id = 1510;
    StoredSymbol symbol = MakeSymbol("cancel", FORMAT_ASCII_COMMA, id, Altered(DailyBars(id, kDay, 20)));
    const PeriodeArray stored = StoredBarsOf(symbol);
    const std::string before = ReadFileBytes(symbol.dataFile);

    INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
        OnNextDialog(DateRangeReload(stored[5].day, stored[15].day));
        EXPECT_TRUE(d.Click(IDC_SYMDATA_DOWNLOAD));
        EXPECT_TRUE(NextDialogRan());
        EXPECT_EQ(std::to_string(stored[5].volume - 1), barlist::Cell(barlist::List(d), 5, 5));
        EXPECT_TRUE(d.Click(IDCANCEL));
    });
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_EQ(1u, m_server->script->lastDaily.size());
    EXPECT_EQ(before, ReadFileBytes(symbol.dataFile));
}

TEST_F(DataEditorTest, AnIntradayFileIsReloadedWithIntradayBars)
{
    const int id = 1520;
    const int today = synth::LocalToday();
    StoredSymbol symbol = MakeSymbol("intraday", FORMAT_ASCII_COMMA_INTRADAY, id,
                                     Altered(ExpectedIntraday(id, 10, today - 12, today - 3)));
    const PeriodeArray stored = StoredBarsOf(symbol);
    ASSERT_FALSE(stored.empty());
    const int first = today - 6;

    INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
        OnNextDialog(DateRangeReload(first, today));
        EXPECT_TRUE(d.Click(IDC_SYMDATA_DOWNLOAD));
        EXPECT_TRUE(NextDialogRan());
        EXPECT_TRUE(d.Click(IDOK));
    });
    EXPECT_EQ(IDOK, result);

    EXPECT_TRUE(m_server->script->lastDaily.empty()) << "no daily bars for an intraday file";
    ASSERT_EQ(1u, m_server->script->lastIntraday.size());
    EXPECT_EQ(id, m_server->script->lastIntraday[0].id);
    EXPECT_EQ(10, m_server->script->lastIntraday[0].interval);

    // The stored bars before the period stay; from its first day on the file holds the server's
    // intraday bars, each day whole.
    PeriodeArray expected;
    for (const PERIODE& bar : stored)
        if (bar.day < first)
            expected.push_back(bar);
    for (const PERIODE& bar : ExpectedIntraday(id, 10, first, today))
        expected.push_back(bar);
    EXPECT_TRUE(SameBars(expected, StoredBarsOf(symbol)));
}

// A download stopped after the worker had merged already (the worker merges before it checks
// for the stop again): the editor takes the bars back as they were, so that its rows still
// show them.
TEST_F(DataEditorTest, AStoppedReloadLeavesTheBarsAsTheyWere)
{
    CExportDataFile file;
    file.m_format = FORMAT_ASCII_COMMA;
    file.m_symbolInfo.id = 1530;
    file.m_bars = DailyBars(1530, kDay, 10);
    const PeriodeArray original = file.m_bars;
    std::atomic<bool> merged{false};
    // The stop disables Cancel once it has cleared the running flag.
    std::atomic<HWND> cancel{nullptr};
    MessageWatch stopped([&cancel](const CWPRETSTRUCT& m) {
        return m.message == WM_ENABLE && !m.wParam && m.hwnd == cancel.load();
    });
    CDownloadProgressDlg::SetWorkerForTesting([&](CDownloadProgressDlg& dialog) {
        cancel = dialog.m_CancelButton.m_hWnd;
        PeriodeArray received = DailyBars(1530, kDay + 30, 5);
        dialog.m_pDataEditorFile->MergeBars(&received);
        merged = true;
        stopped.Wait();
        dialog.m_pWorkerThread = nullptr;
    });
    m_boxes.answers.push_back(IDYES);

    INT_PTR result = RunEditorOnFile(file, [&](DialogDriver& d) {
        OnNextDialog([&](DialogDriver& download) {
            EXPECT_TRUE(download.Click(IDOK));
            EXPECT_TRUE(download.PumpUntil([&] { return merged.load(); }));
            EXPECT_TRUE(download.Click(IDCANCEL));
        });
        EXPECT_TRUE(d.Click(IDC_SYMDATA_DOWNLOAD));
        EXPECT_TRUE(NextDialogRan());
        EXPECT_EQ(10, barlist::RowCount(barlist::List(d)));
        d.End(IDOK);
    });
    CDownloadProgressDlg::SetWorkerForTesting(nullptr);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ("[Stop update process?]", m_boxes.Texts());
    ASSERT_EQ(original.size(), file.m_bars.size());
    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&original[i], &file.m_bars[i], sizeof(PERIODE))) << "bar " << i;
}

TEST_F(DataEditorTest, AfterAReloadThatAddsBarsTheRowsShowExactlyTheBars)
{
    const int id = 1540;
    StoredSymbol symbol = MakeSymbol("rows", FORMAT_ASCII_COMMA, id, Altered(DailyBars(id, kDay, 50)));
    CExportDataFile file;
    LoadFile(symbol, file);
    const PeriodeArray stored = file.m_bars;
    // From inside the stored bars to beyond the last one: the list gains rows at its end.
    const PeriodeArray further = DailyBars(id, stored[45].day, 15);

    RunEditorOnFile(file, [&](DialogDriver& d) {
        HWND list = barlist::List(d);
        barlist::Select(list, {48});
        OnNextDialog(DateRangeReload(further.front().day, further.back().day));
        EXPECT_TRUE(d.Click(IDC_SYMDATA_DOWNLOAD));
        EXPECT_TRUE(NextDialogRan());
        EXPECT_EQ(60u, file.m_bars.size());
        d.Pump();
        ExpectRowsShowTheBars(d, file.m_bars, false);
        d.End(IDCANCEL);
    });
    EXPECT_EQ("", m_boxes.Texts());
}

struct RefusedRange
{
    const char* name;
    const char* start;
    const char* end;
    const char* message;
    int focused;
};

TEST_F(DataEditorTest, ADateRangeWithoutADateOrEndingBeforeItStartsIsRefusedWithAMessage)
{
    const RefusedRange cases[] = {
        {"both empty", "", "", "Please enter the start date of the date range.", IDC_DOWNLOAD_START_DATE},
        {"no start", "", "20.02.2005", "Please enter the start date of the date range.", IDC_DOWNLOAD_START_DATE},
        {"no end", "10.02.2005", "", "Please enter the end date of the date range.", IDC_DOWNLOAD_END_DATE},
        {"blank end", "10.02.2005", "  ", "The end date '  ' is no date; please enter it as dd.mm.yyyy.",
         IDC_DOWNLOAD_END_DATE},
        {"start no date", "31.02.2005", "20.03.2005",
         "The start date '31.02.2005' is no date; please enter it as dd.mm.yyyy.", IDC_DOWNLOAD_START_DATE},
        {"end before start", "20.02.2005", "10.02.2005",
         "The end date 10.02.2005 lies before the start date 20.02.2005; please enter a date range that ends on "
         "or after its start.",
         IDC_DOWNLOAD_END_DATE},
    };
    for (const RefusedRange& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes = MessageBoxLog();
        CExportDataFile file;
        file.m_format = FORMAT_ASCII_COMMA;
        file.m_symbolInfo.id = 1550;
        file.m_bars = DailyBars(1550, kDay, 10);
        const PeriodeArray original = file.m_bars;
        const int requests = m_server->script->dailyRequests;

        RunEditorOnFile(file, [&](DialogDriver& d) {
            OnNextDialog([&](DialogDriver& download) {
                EXPECT_TRUE(download.Click(IDC_DOWNLOAD_DATE_RANGE));
                download.SetText(IDC_DOWNLOAD_START_DATE, c.start);
                download.SetText(IDC_DOWNLOAD_END_DATE, c.end);
                // The focus a refusal gives a date goes where the user types only while the
                // dialog is the active window: it is made so, and the focus is looked at before
                // any message is dispatched, since another program taking the activation would
                // take the focus from every window of this one.
                const HWND window = download.Window();
                MessageWatch activated([window](const CWPRETSTRUCT& message) {
                    return message.hwnd == window && message.message == WM_ACTIVATE &&
                           LOWORD(message.wParam) != WA_INACTIVE;
                });
                SetForegroundWindow(window);
                EXPECT_TRUE(GetActiveWindow() == window || activated.Wait(10000));
                EXPECT_TRUE(download.Click(IDOK));
                EXPECT_TRUE(download.HasFocus(c.focused));
                download.Pump();
                // Nothing started: the user can put the dates right.
                EXPECT_FALSE(CDialog::CurrentModal()->IsModalEnded());
                EXPECT_TRUE(download.Enabled(IDOK));
                EXPECT_TRUE(download.Enabled(IDC_DOWNLOAD_START_DATE));
                EXPECT_TRUE(download.Enabled(IDC_DOWNLOAD_END_DATE));
                EXPECT_TRUE(download.Click(IDCANCEL));
            });
            EXPECT_TRUE(d.Click(IDC_SYMDATA_DOWNLOAD));
            EXPECT_TRUE(NextDialogRan());
            d.End(IDOK);
        });
        ASSERT_EQ(1u, m_boxes.shown.size()) << m_boxes.Texts();
        EXPECT_EQ(c.message, m_boxes.shown[0].text);
        EXPECT_EQ(requests, m_server->script->dailyRequests) << "nothing was requested";
        ASSERT_EQ(original.size(), file.m_bars.size());
        for (size_t i = 0; i < original.size(); ++i)
            EXPECT_EQ(0, std::memcmp(&original[i], &file.m_bars[i], sizeof(PERIODE))) << "bar " << i;
    }
}

}  // namespace
