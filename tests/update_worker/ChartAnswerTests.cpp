// The chart requests' windows and the readers of their answers, against answers built by
// hand: decimals changing between blocks, incomplete daily bars, keyed intraday sections.
#include <gtest/gtest.h>

#include <algorithm>

#include "UpdateTestSupport.h"
#include "fakeserver/handlers/ChartAnswerEncoder.h"
#include "NVXZenbar/net/ChartRequest.h"
#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/update/BarSpool.h"
#include "NVXZenbar/update/ChartHistory.h"

namespace {

// The arguments come day, month, year and are reordered for synth::DayNumber, so Day(15, 3, 2024)
// is 15 March 2024.
int Day(int d, int m, int y) { return synth::DayNumber(y, m, d); }

// A zero day leaves the date at 0.0 instead of converting day 0; the "nothing stored" case depends
// on this for its empty last date.
ExportSymbolInfo EntryWithDates(int firstDay, int lastDay)
{
    ExportSymbolInfo e;
    e.firstDate = firstDay ? OleOf(firstDay) : 0.0;
    e.lastDate = lastDay ? OleOf(lastDay) : 0.0;
    return e;
}

// The test checks every byte of the symbol entry, not just its fields, so a default-constructed
// queue element carries no leftover bytes into a request.
TEST(ChartWindowTest, QueueElementStartsAllZero)
{
    UpdateDirSymbolInfo q;
    EXPECT_EQ(0, q.directoryIndex);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&q.symbol);
    EXPECT_TRUE(std::all_of(p, p + sizeof q.symbol, [](unsigned char b) { return b == 0; }));
}

// The expected values are traced from today = 15 March. In a normal run the window starts five
// days before the last stored day (10 March gives 5 March) and ends yesterday. A realtime run ends
// today. With no last date, the first stored day is kept. A symbol whose first and last days are
// equal also goes five days back, to 27 January. Start and end stay 0 for these kinds.
TEST(ChartWindowTest, DailyWindowsByKind)
{
    const int today = Day(15, 3, 2024);
    struct Case
    {
        const char* name;
        UpdateKind kind;
        int firstDate, lastDate;
        int expectFirst, expectLast;
    } cases[] = {
        {"normal", UPDATE_KIND_NORMAL, Day(1, 1, 2024), Day(10, 3, 2024), Day(5, 3, 2024), Day(14, 3, 2024)},
        {"realtime", UPDATE_KIND_NORMAL_REALTIME, Day(1, 1, 2024), Day(10, 3, 2024), Day(5, 3, 2024), today},
        {"nothing stored", UPDATE_KIND_NORMAL, Day(1, 2, 2024), 0, Day(1, 2, 2024), Day(14, 3, 2024)},
        {"just added", UPDATE_KIND_NORMAL, Day(1, 2, 2024), Day(1, 2, 2024), Day(27, 1, 2024), Day(14, 3, 2024)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int32_t start = 0, end = 0, first = 0, last = 0;
        ComputeDailyWindow(c.kind, EntryWithDates(c.firstDate, c.lastDate), today, start, end, first, last);
        EXPECT_EQ(c.expectFirst, first);
        EXPECT_EQ(c.expectLast, last);
        EXPECT_EQ(0, start);
        EXPECT_EQ(0, end);
    }
}

// Both queue entries have a first date and no last date. A date range whose start and end arrive
// as 0 gets today - 5 and today. Those values are written back through the references and into
// every daily chart, including the second one.
TEST(ChartWindowTest, DateRangeDefaultsAreWrittenBack)
{
    const int today = Day(15, 3, 2024);
    std::vector<UpdateDirSymbolInfo> queue(2, UpdateDirSymbolInfo(0, EntryWithDates(Day(1, 1, 2024), 0)));
    int32_t start = 0, end = 0;
    std::vector<JAHRESCHARTARRAY> daily = BuildDailyCharts(queue, UPDATE_KIND_DATE_RANGE, today, start, end);
    EXPECT_EQ(today - 5, start);
    EXPECT_EQ(today, end);
    EXPECT_EQ(today - 5, daily[1].firstDay);
    EXPECT_EQ(today, daily[1].lastDay);

    // The intraday request of the same run takes them over: five days back.
    std::vector<JAHRESCHARTARRAY> intra = BuildIntradayCharts(queue, UPDATE_KIND_DATE_RANGE, today, start, end);
    // The span from today - 5 to today gives -5.
    EXPECT_EQ(-5, intra[0].negativeDays);

    // Without daily symbols both days are today: one day back.
    int32_t s2 = 0, e2 = 0;
    // Start and end arrive as 0 here, are both set to today, and the request still reaches one day
    // back.
    intra = BuildIntradayCharts(queue, UPDATE_KIND_DATE_RANGE, today, s2, e2);
    EXPECT_EQ(today, s2);
    EXPECT_EQ(today, e2);
    EXPECT_EQ(-1, intra[0].negativeDays);
}

// The last stored day is 14 March, so the window opens five days before it, on 9 March. From 9
// March to today, 15 March, is six days, which gives -6. The entry's interval is copied into the
// chart.
TEST(ChartWindowTest, IntradayDaysBack)
{
    const int today = Day(15, 3, 2024);
    ExportSymbolInfo e = EntryWithDates(Day(1, 3, 2024), Day(14, 3, 2024));
    e.interval = 15;
    std::vector<UpdateDirSymbolInfo> queue(1, UpdateDirSymbolInfo(0, e));
    int32_t start = 0, end = 0;
    std::vector<JAHRESCHARTARRAY> c = BuildIntradayCharts(queue, UPDATE_KIND_NORMAL, today, start, end);
    EXPECT_EQ(Day(9, 3, 2024), c[0].firstDay);
    EXPECT_EQ(Day(14, 3, 2024), c[0].lastDay);
    EXPECT_EQ(-6, c[0].negativeDays);
    EXPECT_EQ(15, c[0].interval);
    // One day back is the least the function gives, both for the same day and for days one apart.
    EXPECT_EQ(1, IntradayDaysBack(today, today));
    EXPECT_EQ(1, IntradayDaysBack(today, today - 1));
}

// A fake server whose chart answer the test writes frame by frame.
class ChartAnswerTest : public ::testing::Test
{
protected:
    // The handler sends status 1 and then reads the whole request before writing the answer. The
    // request's first block holds the record count. Further blocks are read until that many
    // records have arrived or a read fails.
    void Serve(int command, std::function<void(synth::FrameWriter&)> answer)
    {
        srv.server.Handle(command, [answer, command](fake::FakeSession& s) {
            if (!s.SendStatus(1))
                return;
            fake::WireReader block;
            s.ReadBlock(block);
            int32_t n = block.Long();
            int32_t got = 0;
            while (got < n && s.ReadBlock(block))
                got += static_cast<int32_t>(block.Remaining() / (command == 4 ? 24 : 25));   // one-byte day counts
            synth::FrameWriter w([&s](const uint8_t* d, size_t size) { return s.SendRaw(d, size); });
            answer(w);
        });
    }

    // Sends a request for the windows and reads the answer; the bars of each symbol.
    std::vector<PeriodeArray> Exchange(int command, std::vector<JAHRESCHARTARRAY> charts)
    {
        // The charts are taken by value. The test therefore sees the outcome only through the
        // returned bars and the per-chart received flags. A chart that was not received yields an
        // empty bar array instead of a spool read.
        CWinSocket socket;
        CChartRequest request;
        RunningFlag running{1};
        CBarSpool spool;
        int counter = 0;
        request.Open(&socket, &running);
        request.writeHeader(command == 4 ? Command::ChartDaily : Command::ChartIntraday, 1);
        if (command == 4)
        {
            SendDailyRequest(request, charts);
            ReadDailyAnswer(request, charts, spool, progress, counter, stats);
        }
        else
        {
            SendIntradayRequest(request, charts);
            ReadIntradayAnswer(request, charts, spool, progress, counter, stats);
        }
        std::vector<PeriodeArray> out;
        for (const JAHRESCHARTARRAY& c : charts)
        {
            PeriodeArray bars;
            if (c.received)
                spool.Read(c.spoolOffset, c.barCount, bars);
            out.push_back(bars);
        }
        // The flags are replaced on every call. If the reader throws, this point is never reached,
        // and they keep their earlier contents.
        received.clear();
        for (const JAHRESCHARTARRAY& c : charts)
            received.push_back(c.received);
        return out;
    }

    static PERIODE Bar(int day, int time, float o, float h, float l, float c, int v)
    {
        PERIODE p;
        p.day = day;
        p.time = time;
        p.open = o;
        p.high = h;
        p.low = l;
        p.close = c;
        p.volume = v;
        return p;
    }

    // The stats live in the fixture rather than inside Exchange, so a test can still read them
    // after Exchange throws.
    UpdateServer srv;
    RecordingProgress progress;
    ChartAnswerStats stats;
    std::vector<int> received;
};

// The values are written as plain longs in the order given.
synth::Payload Longs(std::initializer_list<int32_t> values)
{
    synth::Payload p;
    for (int32_t v : values)
        p.Long(v);
    return p;
}

// One delta-coded bar: date delta, close, open, low, high deltas, volume.
void AddBar(synth::Payload& p, uint32_t date, int32_t c, int32_t o, int32_t l, int32_t h, int32_t v)
{
    p.LongCompress(date);
    p.LongSigned(c);
    p.LongSigned(o);
    p.LongSigned(l);
    p.LongSigned(h);
    p.Long(v);
}

TEST_F(ChartAnswerTest, DailyDecimalsChangeAndIncompleteBars)
{
    const int d0 = Day(4, 3, 2024);
    Serve(4, [d0](synth::FrameWriter& w) {
        w.Block(Longs({2}));
        // The count block above announces two symbols. This block and the {0} block after it open
        // the first symbol's section.
        w.Block(Longs({101, 0, 0, 3, 1}));
        w.Block(Longs({0}));
        synth::Payload p;
        // With two decimals, the first bar's values are absolute: 1000 becomes 10.00, 990 becomes
        // 9.9, 980 becomes 9.8 and 1010 becomes 10.1.
        AddBar(p, d0, 1000, 990, 980, 1010, 5);
        w.NkBlock(2, p);
        p.Clear();
        AddBar(p, 1, 5, 0, 0, 0, 6);           // same decimals: deltas on the previous bar
        w.NkBlock(2, p);
        p.Clear();
        AddBar(p, 1, 101234, 0, 0, 0, 7);      // four decimals: prices start from 0 again
        w.NkBlock(4, p);
        w.NkEnd();
        w.Block(Longs({102, 0, 0, 0, 0}));     // no bars for the second symbol
        w.EndOfList(0);
    });
    std::vector<JAHRESCHARTARRAY> charts(2);
    std::vector<PeriodeArray> bars = Exchange(4, charts);
    // Trace of the expected bars. The second bar's date delta of 1 gives d0 + 1, and its close is
    // 1000 + 5 = 1005, or 10.05; its other prices are unchanged. The third bar's close is 101234
    // at four decimals, or 10.1234, and its expected open, high and low equal that close.
    EXPECT_TRUE(SameBars((PeriodeArray{Bar(d0, 0, 9.9f, 10.1f, 9.8f, 10.0f, 5),
                                       Bar(d0 + 1, 0, 9.9f, 10.1f, 9.8f, 10.05f, 6),
                                       Bar(d0 + 2, 0, 10.1234f, 10.1234f, 10.1234f, 10.1234f, 7)}),
                         bars[0]));
    // The second symbol counts as received even though it brought no bars. Reaching the end of the
    // list marks the answer complete.
    EXPECT_EQ((std::vector<int>{1, 1}), received);
    EXPECT_TRUE(bars[1].empty());
    EXPECT_TRUE(stats.complete);
    for (const PERIODE& b : bars[0])
    {
        EXPECT_EQ(1, b.changed);
        EXPECT_EQ(-1, b.lineOffset);
    }
}

// Every chart asks for days D to D + 1 at interval 10. The first bar, dated D - 1, falls outside
// that window.
TEST_F(ChartAnswerTest, IntradaySectionsFollowTheirKeys)
{
    const int D = Day(14, 3, 2024);
    Serve(7, [D](synth::FrameWriter& w) {
        w.Block(Longs({2}));
        w.Block(Longs({731, 0, 1}));
        synth::Payload p;
        p.Long(D - 1);
        AddBar(p, 30000, 1200, 1190, 1180, 1210, 1);   // before the window: dropped
        w.NkBlock(2, p);
        p.Clear();
        p.Long(D);
        AddBar(p, 34200, 50, -1190, 60, 50, 2);        // counts from the dropped bar; open 0
        w.NkBlock(2, p);
        p.Clear();
        p.Long(D);
        AddBar(p, 600, 1, 1251, 0, 0, 3);              // the same day: the time runs on
        w.NkBlock(2, p);
        p.Clear();
        p.Long(D + 1);
        AddBar(p, 36000, 1, 0, 0, 0, 4);               // a new day: the time starts again
        w.NkBlock(2, p);
        w.NkEnd();
        w.Block(Longs({731, 0, 1}));                   // the same key: the same symbol
        p.Clear();
        p.Long(D + 1);
        AddBar(p, 40000, 1300, 1300, 1300, 1300, 5);
        w.NkBlock(2, p);
        w.NkEnd();
        w.Block(Longs({912, 0, 1}));                   // the next symbol
        p.Clear();
        p.Long(D);
        AddBar(p, 36000, 2000, 2000, 2000, 2000, 6);
        w.NkBlock(2, p);
        w.NkEnd();
        w.Block(Longs({555, 0, 1}));                   // nobody asked for a third
        p.Clear();
        p.Long(D);
        AddBar(p, 36000, 3000, 3000, 3000, 3000, 7);
        w.NkBlock(2, p);
        w.NkEnd();
        w.EndOfList(0);
    });
    std::vector<JAHRESCHARTARRAY> charts(2);
    for (JAHRESCHARTARRAY& c : charts)
    {
        c.firstDay = D;
        c.lastDay = D + 1;
        c.negativeDays = -2;
        c.interval = 10;
    }
    std::vector<PeriodeArray> bars = Exchange(7, charts);
    // Trace of the expected bars. Against the dropped bar, the close is 1200 + 50 = 1250, or 12.5;
    // the open is 1190 - 1190 = 0; the low is 1240; and the high is 1260. The next bar's time is
    // 34200 + 600 = 34800, with close and open both 1251. The repeated key's section starts from 0
    // again, so 1300 reads as 13.0.
    EXPECT_TRUE(SameBars((PeriodeArray{Bar(D, 34200, 0.0f, 12.6f, 12.4f, 12.5f, 2),
                                       Bar(D, 34800, 12.51f, 12.6f, 12.4f, 12.51f, 3),
                                       Bar(D + 1, 36000, 12.51f, 12.6f, 12.4f, 12.52f, 4),
                                       Bar(D + 1, 40000, 13.0f, 13.0f, 13.0f, 13.0f, 5)}),
                         bars[0]));
    EXPECT_TRUE(SameBars((PeriodeArray{Bar(D, 36000, 20.0f, 20.0f, 20.0f, 20.0f, 6)}), bars[1]));
    // Key 555 matches no chart, so it is skipped. The other three sections are counted.
    EXPECT_EQ(3, stats.sections);
    EXPECT_EQ(1, stats.skippedSections);
}

// A failure inside a section discards that section; the sections before it are kept.
TEST_F(ChartAnswerTest, CutAnswerKeepsTheCompletedSections)
{
    // Two complete sections are sent, then a third whose declared block never fully arrives
    // because the handler returns.
    Serve(4, [](synth::FrameWriter& w) {
        w.Block(Longs({3}));
        w.Block(Longs({1, 0, 0, 0, 1}));
        w.Block(Longs({0}));
        synth::Payload p;
        AddBar(p, Day(4, 3, 2024), 100, 100, 100, 100, 1);
        w.NkBlock(2, p);
        w.NkEnd();
        w.Block(Longs({2, 0, 0, 0, 1}));
        w.Block(Longs({0}));
        w.NkBlock(2, p);
        w.NkEnd();
        w.Block(Longs({3, 0, 0, 0, 1}));
        w.Block(Longs({0}));
        const uint8_t bad[4] = {2, 0x00, 0x13, 0x88};   // an NK block of 5000 bytes
        w.RawBytes(bad, 4);
    });
    bool threw = false;
    // The reader throws a CIOException pointer, which the test must release with FreeIOException.
    try
    {
        Exchange(4, std::vector<JAHRESCHARTARRAY>(3));
    }
    catch (CIOException* e)
    {
        threw = true;
        FreeIOException(e);
    }
    EXPECT_TRUE(threw);
    // The sections finished before the cut stay stored, and the answer is not marked complete.
    EXPECT_EQ(2, stats.storedSections);
    EXPECT_FALSE(stats.complete);
}

}  // namespace
