#include "NVXZenbar/update/UpdateRun.h"

#include <windows.h>

#include <algorithm>
#include <set>

#include "NVXZenbar/net/ChartRequest.h"
#include "NVXZenbar/net/ClientInfo.h"
#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/update/BarSpool.h"
#include "NVXZenbar/update/CatalogSync.h"
#include "NVXZenbar/update/UpdateProgress.h"

CUpdateRun::CUpdateRun(UpdateRunData& data, const RunningFlag& running, IUpdateProgress& progress)
    : m_Data(data), m_Running(running), m_Progress(progress), m_nStartPause(1000),
      m_AccountCheck([](const char* a, const char* p) { return CheckAccount(a, p); })
{
}

UpdateRunResult CUpdateRun::Run()
{
    // The account check first; its session is the session of every request of the run.
    m_Progress.SetStatusText(kStatusInitializing);
    if (m_nStartPause)
        Sleep(m_nStartPause);
    m_Progress.SetStatusText(kStatusConnecting);
    m_Report.session = m_AccountCheck(m_Data.account.c_str(), m_Data.password.c_str());
    if (m_Report.session <= 0)
        return UPDATE_RUN_ACCOUNT_FAILED;

    // Catalogs and queues.
    SyncCatalogs();
    if (!m_Running.load())
        return UPDATE_RUN_STOPPED;

    // The history.
    RunHistory();
    return UPDATE_RUN_FINISHED;
}

void CUpdateRun::SyncCatalogs()
{
    m_Progress.SetStatusText(kStatusSyncKatalog);
    for (const std::pair<int, int32_t>& link : m_Data.catalogMap)
    {
        if (!m_Running.load())
            break;
        int index = link.first;
        if (index < 0 || index >= static_cast<int>(m_Data.directories.size()))
            continue;
        CatalogSyncStats stats;
        if (SyncAndQueueDirectory(index, link.second, m_Data.directories[index], m_Report.session,
                                  m_Running, m_Progress, m_Data.dailyQueue, m_Data.intradayQueue, stats))
            ++m_Report.directoriesOpened;
        if (stats.connectionFailed)
            ++m_Report.connectionErrors;
        if (stats.applied)
            ++m_Report.catalogsApplied;
        m_Report.symbolsAdded += stats.added;
        m_Report.symbolsRemoved += stats.removed;
    }
}

void CUpdateRun::RunHistory()
{
    m_Data.intradaySymbols = static_cast<int>(m_Data.intradayQueue.size());
    m_Data.dailySymbols = static_cast<int>(m_Data.dailyQueue.size());
    m_Progress.SetProgressRange(2 * (m_Data.dailySymbols + m_Data.intradaySymbols));
    m_Progress.SetProgressPos(0);
    m_Progress.SetStatusText(kStatusSendingRequest);

    int progressCounter = 0;
    CBarSpool spool;
    CWinSocket socket;
    CChartRequest request;
    std::vector<JAHRESCHARTARRAY> charts;

    // Request and answer of the daily history, guarded as one.
    try
    {
        request.Open(&socket, &m_Running);
        request.writeHeader(Command::ChartDaily, m_Report.session);
        const int32_t today = DayNumberToday();
        charts = BuildDailyCharts(m_Data.dailyQueue, m_Data.kind, today, m_Data.startDay, m_Data.endDay);
        SendDailyRequest(request, charts);
        ReadDailyAnswer(request, charts, spool, m_Progress, progressCounter, m_Report.daily);
    }
    catch (CIOException* e)
    {
        ConnectionFailed(e);
    }

    // The daily bars into the files.
    WriteReceived(m_Data.dailyQueue, charts, spool, progressCounter, m_Data.dataEditorFile, m_Report.dailyWrite);
    charts.clear();
    spool.Reset();

    // The intraday history on a second connection of the same request.
    if (m_Data.intradaySymbols <= 0)
        return;
    try
    {
        request.Close();
        request.Open(&socket, &m_Running);
        request.writeHeader(Command::ChartIntraday, m_Report.session);
        const int32_t today = DayNumberToday();
        charts = BuildIntradayCharts(m_Data.intradayQueue, m_Data.kind, today, m_Data.startDay, m_Data.endDay);
        SendIntradayRequest(request, charts);
        ReadIntradayAnswer(request, charts, spool, m_Progress, progressCounter, m_Report.intraday);
    }
    catch (CIOException* e)
    {
        ConnectionFailed(e);
    }
    WriteReceived(m_Data.intradayQueue, charts, spool, progressCounter, m_Data.dataEditorFile, m_Report.intradayWrite);
}

void CUpdateRun::ConnectionFailed(CIOException* e)
{
    m_Progress.SetStatusText(kStatusConnectionError);
    ++m_Report.connectionErrors;
    FreeIOException(e);
}

void CUpdateRun::WriteReceived(const std::vector<UpdateDirSymbolInfo>& queue, std::vector<JAHRESCHARTARRAY>& charts,
                               CBarSpool& spool, int& progressCounter, CExportDataFile* dataEditorFile,
                               BarWriteStats& stats)
{
    // The charts may not have been built when the connection failed; nothing was received then.
    charts.resize(queue.size());
    if (!m_Running.load())
        return;
    m_Progress.SetStatusText(kStatusUpdatingFiles);
    CSymbolBarWriter writer(m_Data.directories, m_Running, m_Progress, m_Data.replace, dataEditorFile);
    writer.WriteQueue(queue, charts, spool, progressCounter);
    stats = writer.Stats();
}
