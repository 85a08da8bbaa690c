#include "NVXZenbar/update/ChartHistory.h"

#include "NVXZenbar/net/ChartRequest.h"
#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/update/BarSpool.h"
#include "NVXZenbar/update/UpdateProgress.h"

namespace {

// Records are packed into a block until its write position reaches this.
const int32_t kFlushPosition = 4000;

void ComputeNormalWindow(UpdateKind kind, const ExportSymbolInfo& entry, int32_t today,
                         int32_t& firstDay, int32_t& lastDay)
{
    if (entry.lastDate != 0.0)
        firstDay = OleDateToDayNumber(COleDateTime(entry.lastDate - 5.0));
    else
        firstDay = OleDateToDayNumber(COleDateTime(entry.firstDate));
    lastDay = kind == UPDATE_KIND_NORMAL_REALTIME ? today : today - 1;
}

// The section being read: its bars stay in memory only until the next section begins.
class CSectionCollector
{
public:
    CSectionCollector(std::vector<JAHRESCHARTARRAY>& charts, CBarSpool& spool, ChartAnswerStats& stats)
        : m_Charts(charts), m_Spool(spool), m_Stats(stats), m_nIndex(-1), m_bOpen(false) {}

    void Begin(int index)
    {
        m_nIndex = index;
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
    // The section is complete: its bars go into the spool and its symbol is marked received.
    void Store()
    {
        if (!m_bOpen)
            return;
        if (Matched())
        {
            JAHRESCHARTARRAY& chart = m_Charts[m_nIndex];
            chart.spoolOffset = m_Spool.Append(m_Bars.data(), m_Bars.size());
            chart.barCount = static_cast<int32_t>(m_Bars.size());
            chart.received = 1;
            ++m_Stats.storedSections;
            m_Stats.bars += static_cast<int64_t>(m_Bars.size());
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
    CBarSpool& m_Spool;
    ChartAnswerStats& m_Stats;
    int m_nIndex;
    bool m_bOpen;
    PeriodeArray m_Bars;
};

}  // namespace

void ComputeDailyWindow(UpdateKind kind, const ExportSymbolInfo& entry, int32_t today,
                        int32_t& startDay, int32_t& endDay, int32_t& firstDay, int32_t& lastDay)
{
    if (kind != UPDATE_KIND_DATE_RANGE)
    {
        ComputeNormalWindow(kind, entry, today, firstDay, lastDay);
        return;
    }
    if (startDay == 0)
        startDay = today - 5;
    if (endDay == 0)
        endDay = today;
    firstDay = startDay;
    lastDay = endDay;
}

void ComputeIntradayWindow(UpdateKind kind, const ExportSymbolInfo& entry, int32_t today,
                           int32_t& startDay, int32_t& endDay, int32_t& firstDay, int32_t& lastDay)
{
    if (kind != UPDATE_KIND_DATE_RANGE)
    {
        ComputeNormalWindow(kind, entry, today, firstDay, lastDay);
        return;
    }
    if (startDay == 0)
        startDay = today;
    if (endDay == 0)
        endDay = today;
    firstDay = startDay;
    lastDay = endDay;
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
    std::vector<JAHRESCHARTARRAY> charts(queue.size());
    for (size_t i = 0; i < queue.size(); ++i)
    {
        JAHRESCHARTARRAY& c = charts[i];
        c.Clear();
        c.serverId = queue[i].symbol.id;
        ComputeDailyWindow(kind, queue[i].symbol, today, startDay, endDay, c.firstDay, c.lastDay);
    }
    return charts;
}

std::vector<JAHRESCHARTARRAY> BuildIntradayCharts(const std::vector<UpdateDirSymbolInfo>& queue,
                                                  UpdateKind kind, int32_t today,
                                                  int32_t& startDay, int32_t& endDay)
{
    std::vector<JAHRESCHARTARRAY> charts(queue.size());
    for (size_t i = 0; i < queue.size(); ++i)
    {
        JAHRESCHARTARRAY& c = charts[i];
        c.Clear();
        c.serverId = queue[i].symbol.id;
        ComputeIntradayWindow(kind, queue[i].symbol, today, startDay, endDay, c.firstDay, c.lastDay);
        c.negativeDays = -IntradayDaysBack(today, c.firstDay);
        c.interval = queue[i].symbol.interval;   // 16 bits, sign-extended
    }
    return charts;
}

void SendDailyRequest(CChartRequest& request, const std::vector<JAHRESCHARTARRAY>& charts)
{
    CDataOutputStream& out = request.Out();
    out.writeLong(static_cast<int32_t>(charts.size()));
    request.writeData();
    for (const JAHRESCHARTARRAY& c : charts)
    {
        out.writeLong(c.serverId);
        out.writeLong(c.firstDay);
        out.writeLong(c.lastDay);
        out.writeLong(0);
        out.writeLong(0);
        out.writeLong(0);
        if (out.GetPosition() >= kFlushPosition)
            request.writeData();
    }
    request.writeBlock();
}

void SendIntradayRequest(CChartRequest& request, const std::vector<JAHRESCHARTARRAY>& charts)
{
    CDataOutputStream& out = request.Out();
    out.writeLong(static_cast<int32_t>(charts.size()));
    request.writeData();
    for (const JAHRESCHARTARRAY& c : charts)
    {
        out.writeLong(c.serverId);
        out.writeLongSigned(c.negativeDays);
        out.writeLong(c.interval);
        out.writeLong(0);
        out.writeLong(0);
        out.writeLong(0);
        out.writeLong(0);
        if (out.GetPosition() >= kFlushPosition)
            request.writeData();
    }
    request.writeBlock();
}

void ReadDailyAnswer(CChartRequest& request, std::vector<JAHRESCHARTARRAY>& charts,
                     CBarSpool& spool, IUpdateProgress& progress, int& progressCounter,
                     ChartAnswerStats& stats)
{
    CDataInputStream& in = request.In();
    CSectionCollector section(charts, spool, stats);
    try
    {
        request.readBlock();
        progress.SetStatusText(kStatusLoadingData);
        if (in.HasData())
            in.readLong();

        int k = 0;
        int32_t h5 = 0;
        while (request.IsRunning() && request.readBlock())
        {
            if (in.HasData())
            {
                for (int i = 0; i < 4; ++i)
                    in.readLong();
                h5 = in.readLong();
            }
            if (k > 0)
            {
                section.Store();
                progress.SetProgressPos(progressCounter);
            }
            ++progressCounter;
            ++k;
            section.Begin(k - 1);
            if (h5 == 0)
                continue;

            request.readBlock();   // a block the answer carries before the bars; not used
            float open = 0, high = 0, low = 0, close = 0;
            int32_t day = 0, volume = 0;
            int prevTag = -1;
            unsigned char tag = 0;
            while (request.IsRunning() && request.readBlockNK(tag))
            {
                if (prevTag >= 0 && tag != prevTag)
                    open = high = low = close = 0;   // a new number of decimals starts from 0
                prevTag = tag;
                while (in.HasData())
                {
                    in.readCompress(day, close, open, low, high, volume, tag);
                    PERIODE bar;
                    bar.time = 0;
                    bar.open = open;
                    bar.high = high;
                    bar.low = low;
                    bar.close = close;
                    bar.volume = volume;
                    bar.day = day;
                    bar.lineOffset = -1;
                    bar.changed = 1;
                    // A daily bar without high, low or open takes the close for them.
                    if (bar.high == 0.0f)
                        bar.high = bar.close;
                    if (bar.low == 0.0f)
                        bar.low = bar.close;
                    if (bar.open == 0.0f)
                        bar.open = bar.close;
                    section.Add(bar);
                }
            }
            if (!request.IsRunning())
                break;
        }
        if (request.IsRunning())
        {
            stats.complete = true;
            stats.endStatus = in.GetSize();
            section.Store();
        }
        else
        {
            // Stopped: nothing is written by this run, and the section cut short is not kept.
            section.Discard();
        }
    }
    catch (CIOException*)
    {
        section.Discard();
        throw;
    }
}

void ReadIntradayAnswer(CChartRequest& request, std::vector<JAHRESCHARTARRAY>& charts,
                        CBarSpool& spool, IUpdateProgress& progress, int& progressCounter,
                        ChartAnswerStats& stats)
{
    CDataInputStream& in = request.In();
    CSectionCollector section(charts, spool, stats);
    try
    {
        request.readBlock();
        progress.SetStatusText(kStatusLoadingData);
        if (in.HasData())
            in.readLong();

        int32_t prevKey = 0;
        int sections = 0;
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
                if (sections > 0)
                {
                    section.Store();
                    progress.SetProgressPos(progressCounter);
                }
                ++progressCounter;
                ++sections;
                section.Begin(sections - 1);
                prevKey = key;
            }
            if (k3 == 0)
                continue;

            // Bars under a header that opened no section (a first key of 0) belong to nobody.
            if (!section.IsOpen())
                ++stats.skippedSections;
            const JAHRESCHARTARRAY* chart = section.Current();
            float open = 0, high = 0, low = 0, close = 0;
            int32_t volume = 0, day = 0, time = 0, prevDay = 0;
            int prevTag = -1;
            unsigned char tag = 0;
            while (request.IsRunning() && request.readBlockNK(tag))
            {
                if (prevTag >= 0 && tag != prevTag)
                    open = high = low = close = 0;
                prevTag = tag;
                if (in.HasData())
                {
                    day = in.readLong();
                    if (day != prevDay)
                        time = 0;
                    prevDay = day;
                }
                while (in.HasData())
                {
                    in.readCompress(time, close, open, low, high, volume, tag);
                    if (chart && chart->firstDay <= day && day <= chart->lastDay)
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
                        section.Add(bar);
                    }
                }
            }
            if (!request.IsRunning())
                break;
        }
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
