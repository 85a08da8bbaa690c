#include "NVXZenbar/update/ChartHistory.h"

#include "NVXZenbar/net/ChartRequest.h"
#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/update/BarSpool.h"
#include "NVXZenbar/update/UpdateProgress.h"

namespace {

// Records are packed into a block until its write position reaches this.
const int32_t kFlushPosition = 4000;

// The window of a queued entry. Normal kinds: from five days before the last stored bar (or
// from the first date when nothing is stored) to yesterday or today. Date range: the dialog's
// days, a 0 start day first replaced by `defaultStart` and a 0 end day by today.
void ComputeWindow(UpdateKind kind, const ExportSymbolInfo& entry, int32_t today, int32_t defaultStart,
                   int32_t& startDay, int32_t& endDay, int32_t& firstDay, int32_t& lastDay)
{
    if (kind != UPDATE_KIND_DATE_RANGE)
    {
        if (entry.lastDate != 0.0)
            firstDay = OleDateToDayNumber(COleDateTime(entry.lastDate - 5.0));
        else
            firstDay = OleDateToDayNumber(COleDateTime(entry.firstDate));
        lastDay = kind == UPDATE_KIND_NORMAL_REALTIME ? today : today - 1;
        return;
    }
    if (startDay == 0)
        startDay = defaultStart;
    if (endDay == 0)
        endDay = today;
    firstDay = startDay;
    lastDay = endDay;
}

// One record per queue element, in queue order: cleared, the server id, then what `fill`
// adds for the entry (its window and, for intraday, the days back and interval).
template <typename Fill>
std::vector<JAHRESCHARTARRAY> BuildCharts(const std::vector<UpdateDirSymbolInfo>& queue, Fill fill)
{
    std::vector<JAHRESCHARTARRAY> charts(queue.size());
    for (size_t i = 0; i < queue.size(); ++i)
    {
        JAHRESCHARTARRAY& c = charts[i];
        c.Clear();
        c.serverId = queue[i].symbol.id;
        fill(c, queue[i].symbol);
    }
    return charts;
}

// The body of a chart request after its header: the count block, then the records packed
// into blocks (a block is sent once its position reaches kFlushPosition), then the rest.
template <typename WriteRecord>
void SendCharts(CChartRequest& request, const std::vector<JAHRESCHARTARRAY>& charts, WriteRecord writeRecord)
{
    CDataOutputStream& out = request.Out();
    out.writeLong(static_cast<int32_t>(charts.size()));
    request.writeData();
    for (const JAHRESCHARTARRAY& c : charts)
    {
        writeRecord(out, c);
        if (out.GetPosition() >= kFlushPosition)
            request.writeData();
    }
    request.writeBlock();
}

// The section being read: its bars stay in memory only until the next section begins.
class CSectionCollector
{
public:
    CSectionCollector(std::vector<JAHRESCHARTARRAY>& charts, const ChartSectionSink& sink, ChartAnswerStats& stats)
        : m_Charts(charts), m_Sink(sink), m_Stats(stats), m_nIndex(-1), m_bOpen(false) {}

    // The next section begins: the one before it (if any) is stored and the progress bar
    // moves to the counter, which then counts the new section.
    void Next(IUpdateProgress& progress, int& progressCounter)
    {
        if (m_nIndex >= 0)
        {
            Store();
            progress.SetProgressPos(progressCounter);
        }
        ++progressCounter;
        ++m_nIndex;
        m_bOpen = true;
        m_Bars.clear();
        ++m_Stats.sections;
    }
    // A bar for the current section; dropped when the section matches no requested symbol.
    void Add(const PERIODE& bar)
    {
        if (Matched())
            m_Bars.push_back(bar);
    }
    bool Matched() const
    {
        return m_bOpen && m_nIndex >= 0 && m_nIndex < static_cast<int>(m_Charts.size());
    }
    const JAHRESCHARTARRAY* Current() const { return Matched() ? &m_Charts[m_nIndex] : nullptr; }
    // The section is complete: its symbol is marked received and its bars go to the sink.
    void Store()
    {
        if (!m_bOpen)
            return;
        if (Matched())
        {
            JAHRESCHARTARRAY& chart = m_Charts[m_nIndex];
            chart.barCount = static_cast<int32_t>(m_Bars.size());
            chart.received = 1;
            ++m_Stats.storedSections;
            m_Stats.bars += static_cast<int64_t>(m_Bars.size());
            m_Sink(static_cast<size_t>(m_nIndex), m_Bars);
        }
        else
        {
            ++m_Stats.skippedSections;
        }
        m_bOpen = false;
        m_Bars.clear();
    }
    // The reading ended inside this section: its bars are discarded.
    void Discard()
    {
        m_bOpen = false;
        m_Bars.clear();
    }
    bool IsOpen() const { return m_bOpen; }

private:
    std::vector<JAHRESCHARTARRAY>& m_Charts;
    const ChartSectionSink& m_Sink;
    ChartAnswerStats& m_Stats;
    int m_nIndex;
    bool m_bOpen;
    PeriodeArray m_Bars;
};

// The prices of a delta-coded bar list: each bar's prices are changes to the previous bar's,
// and a block with another number of decimals starts again from 0.
struct CompressedPrices
{
    float open = 0, high = 0, low = 0, close = 0;
    int32_t volume = 0;
    int prevTag = -1;

    void StartBlock(unsigned char tag)
    {
        if (prevTag >= 0 && tag != prevTag)
            open = high = low = close = 0;
        prevTag = tag;
    }
    // Reads the next bar; `key` (the day or the time of day) is advanced by its delta.
    void Read(CDataInputStream& in, int32_t& key, unsigned char tag)
    {
        in.readCompress(key, close, open, low, high, volume, tag);
    }
    PERIODE Bar(int32_t day, int32_t time) const
    {
        PERIODE bar;
        bar.time = time;
        bar.open = open;
        bar.high = high;
        bar.low = low;
        bar.close = close;
        bar.volume = volume;
        bar.day = day;
        bar.lineOffset = -1;
        bar.changed = 1;
        return bar;
    }
};

// The frame both answers share: the count block before the sections and, after them, either
// the end-of-list status with the last section stored or, when stopped or failed, the section
// cut short discarded (a stopped run writes nothing).
template <typename ReadSections>
void ReadAnswer(CChartRequest& request, CSectionCollector& section, IUpdateProgress& progress,
                ChartAnswerStats& stats, ReadSections readSections)
{
    CDataInputStream& in = request.In();
    try
    {
        request.readBlock();
        progress.SetStatusText(kStatusLoadingData);
        if (in.HasData())
            in.readLong();

        readSections();

        if (request.IsRunning())
        {
            stats.complete = true;
            stats.endStatus = in.GetSize();
            section.Store();
        }
        else
        {
            section.Discard();
        }
    }
    catch (CIOException*)
    {
        section.Discard();
        throw;
    }
}

// The sink of the answers read into a spool: each section's bars are appended to it.
ChartSectionSink SpoolSink(std::vector<JAHRESCHARTARRAY>& charts, CBarSpool& spool)
{
    return [&charts, &spool](size_t index, PeriodeArray& bars) {
        charts[index].spoolOffset = spool.Append(bars.data(), bars.size());
    };
}

}  // namespace

void ComputeDailyWindow(UpdateKind kind, const ExportSymbolInfo& entry, int32_t today,
                        int32_t& startDay, int32_t& endDay, int32_t& firstDay, int32_t& lastDay)
{
    ComputeWindow(kind, entry, today, today - 5, startDay, endDay, firstDay, lastDay);
}

void ComputeIntradayWindow(UpdateKind kind, const ExportSymbolInfo& entry, int32_t today,
                           int32_t& startDay, int32_t& endDay, int32_t& firstDay, int32_t& lastDay)
{
    ComputeWindow(kind, entry, today, today, startDay, endDay, firstDay, lastDay);
}

int32_t IntradayDaysBack(int32_t today, int32_t firstDay)
{
    int32_t d = today - firstDay;
    if (d < 1)
        d += 1;
    // A window that starts in the future still asks for the last day.
    if (d < 1)
        d = 1;
    return d;
}

std::vector<JAHRESCHARTARRAY> BuildDailyCharts(const std::vector<UpdateDirSymbolInfo>& queue,
                                               UpdateKind kind, int32_t today,
                                               int32_t& startDay, int32_t& endDay)
{
    return BuildCharts(queue, [&](JAHRESCHARTARRAY& c, const ExportSymbolInfo& entry) {
        ComputeDailyWindow(kind, entry, today, startDay, endDay, c.firstDay, c.lastDay);
    });
}

std::vector<JAHRESCHARTARRAY> BuildIntradayCharts(const std::vector<UpdateDirSymbolInfo>& queue,
                                                  UpdateKind kind, int32_t today,
                                                  int32_t& startDay, int32_t& endDay)
{
    return BuildCharts(queue, [&](JAHRESCHARTARRAY& c, const ExportSymbolInfo& entry) {
        ComputeIntradayWindow(kind, entry, today, startDay, endDay, c.firstDay, c.lastDay);
        c.negativeDays = -IntradayDaysBack(today, c.firstDay);
        c.interval = entry.interval;   // 16 bits, sign-extended
    });
}

void SendDailyRequest(CChartRequest& request, const std::vector<JAHRESCHARTARRAY>& charts)
{
    SendCharts(request, charts, [](CDataOutputStream& out, const JAHRESCHARTARRAY& c) {
        out.writeLong(c.serverId);
        out.writeLong(c.firstDay);
        out.writeLong(c.lastDay);
        out.writeLong(0);
        out.writeLong(0);
        out.writeLong(0);
    });
}

void SendIntradayRequest(CChartRequest& request, const std::vector<JAHRESCHARTARRAY>& charts)
{
    SendCharts(request, charts, [](CDataOutputStream& out, const JAHRESCHARTARRAY& c) {
        out.writeLong(c.serverId);
        out.writeLongSigned(c.negativeDays);
        out.writeLong(c.interval);
        out.writeLong(0);
        out.writeLong(0);
        out.writeLong(0);
        out.writeLong(0);
    });
}

void ReadDailyAnswer(CChartRequest& request, std::vector<JAHRESCHARTARRAY>& charts,
                     CBarSpool& spool, IUpdateProgress& progress, int& progressCounter,
                     ChartAnswerStats& stats)
{
    ReadDailyAnswer(request, charts, SpoolSink(charts, spool), progress, progressCounter, stats);
}

void ReadDailyAnswer(CChartRequest& request, std::vector<JAHRESCHARTARRAY>& charts,
                     const ChartSectionSink& sink, IUpdateProgress& progress, int& progressCounter,
                     ChartAnswerStats& stats)
{
    CDataInputStream& in = request.In();
    CSectionCollector section(charts, sink, stats);
    ReadAnswer(request, section, progress, stats, [&]() {
        int32_t h5 = 0;
        while (request.IsRunning() && request.readBlock())
        {
            if (in.HasData())
            {
                for (int i = 0; i < 4; ++i)
                    in.readLong();
                h5 = in.readLong();
            }
            section.Next(progress, progressCounter);
            if (h5 == 0)
                continue;

            request.readBlock();   // a block the answer carries before the bars; not used
            CompressedPrices prices;
            int32_t day = 0;
            unsigned char tag = 0;
            while (request.IsRunning() && request.readBlockNK(tag))
            {
                prices.StartBlock(tag);
                while (in.HasData())
                {
                    prices.Read(in, day, tag);
                    PERIODE bar = prices.Bar(day, 0);
                    FillMissingPrices(bar);
                    section.Add(bar);
                }
            }
            if (!request.IsRunning())
                break;
        }
    });
}

void ReadIntradayAnswer(CChartRequest& request, std::vector<JAHRESCHARTARRAY>& charts,
                        CBarSpool& spool, IUpdateProgress& progress, int& progressCounter,
                        ChartAnswerStats& stats)
{
    CDataInputStream& in = request.In();
    const ChartSectionSink sink = SpoolSink(charts, spool);
    CSectionCollector section(charts, sink, stats);
    ReadAnswer(request, section, progress, stats, [&]() {
        int32_t prevKey = 0;
        int32_t k3 = 0;
        while (request.IsRunning() && request.readBlock())
        {
            int32_t key = 0;
            if (in.HasData())
            {
                key = in.readLong();
                in.readLong();
                k3 = in.readLong();
            }
            if (key != prevKey)
            {
                section.Next(progress, progressCounter);
                prevKey = key;
            }
            if (k3 == 0)
                continue;

            // Bars under a header that opened no section (a first key of 0) belong to nobody.
            if (!section.IsOpen())
                ++stats.skippedSections;
            const JAHRESCHARTARRAY* chart = section.Current();
            CompressedPrices prices;
            int32_t day = 0, time = 0, prevDay = 0;
            unsigned char tag = 0;
            while (request.IsRunning() && request.readBlockNK(tag))
            {
                prices.StartBlock(tag);
                if (in.HasData())
                {
                    day = in.readLong();
                    if (day != prevDay)
                        time = 0;
                    prevDay = day;
                }
                while (in.HasData())
                {
                    prices.Read(in, time, tag);
                    if (chart && chart->firstDay <= day && day <= chart->lastDay)
                        section.Add(prices.Bar(day, time));
                }
            }
            if (!request.IsRunning())
                break;
        }
    });
}
