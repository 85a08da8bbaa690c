#include "NVXZenbar/update/UpdateRun.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "NVXZenbar/net/ChartRequest.h"
#include "NVXZenbar/net/ClientInfo.h"
#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/net/NetTexts.h"
#include "NVXZenbar/net/SymbolLookup.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/update/BarSpool.h"
#include "NVXZenbar/update/CatalogSync.h"
#include "NVXZenbar/update/UpdateProgress.h"

namespace {

// The server's answer to a refused account, as a line of the outcome.
std::string AccountRefusal(int result)
{
    std::string answer = result == CHECKACCOUNT_NO_RESULT ? std::string("an answer without a session")
                                                          : "answer " + std::to_string(result);
    if (const int text = AccountRefusalTextId(result))
        answer += ": " + GetNetText(text);
    return "The data server refused the account (" + answer + "); no directory was updated.";
}

// What the entries without a server id left undone: they were not asked for.
std::string LeftWithoutIds(const CatalogSyncStats& stats)
{
    if (stats.withoutId == 0)
        return std::string();
    const bool one = stats.withoutId == 1;
    const std::string symbols = std::to_string(stats.withoutId) + (one ? " symbol" : " symbols");
    if (stats.queued == 0)
        return std::string("; the directory was left without its update (") + (one ? "its symbol has" : "its " + symbols + " have") +
               " no server id).";
    return "; " + symbols + " without a server id " + (one ? "was" : "were") + " left without " + (one ? "its" : "their") +
           " update.";
}

// What a master that could not be saved means for the data files already written: the master
// as it was does not record their new dates; a set left mixed records them in every file but
// those left old.
std::string UnwrittenMasterConsequence(const std::vector<std::string>& leftOld)
{
    if (leftOld.empty())
        return "the data files written hold their new bars, but the master does not record their dates.";
    std::string files;
    for (size_t i = 0; i < leftOld.size(); ++i)
        files += (i == 0 ? "" : i + 1 == leftOld.size() ? " and " : ", ") + leftOld[i];
    return "the data files written hold their new bars, and the master records their dates but for " + files +
           (leftOld.size() == 1 ? ", which was" : ", which were") + " left old.";
}

}  // namespace

CUpdateRun::CUpdateRun(UpdateRunData& data, const RunningFlag& running, IUpdateProgress& progress)
    : m_Data(data), m_Running(running), m_Progress(progress), m_nStartPause(1000),
      m_AccountCheck([](const char* a, const char* p, std::string* error) { return CheckAccount(a, p, error); })
{
}

UpdateRunResult CUpdateRun::Run()
{
    // The account check first; its session is the session of every request of the run.
    m_Progress.SetStatusText(kStatusInitializing);
    if (m_nStartPause)
        Sleep(m_nStartPause);
    m_Progress.SetStatusText(kStatusConnecting);
    const UpdateRunResult checked = CheckTheAccount();
    if (checked != UPDATE_RUN_FINISHED)
        return checked;

    // Catalogs and queues.
    SyncCatalogs();
    if (!m_Running.load())
    {
        CreateEmptyDataFiles(m_EmptyFiles);
        return UPDATE_RUN_STOPPED;
    }

    // The history.
    RunHistory();
    // The new symbols' files that no bars wrote start empty.
    CreateEmptyDataFiles(m_EmptyFiles);
    return UPDATE_RUN_FINISHED;
}

UpdateRunResult CUpdateRun::CheckTheAccount()
{
    std::string error;
    m_Report.session = m_AccountCheck(m_Data.account.c_str(), m_Data.password.c_str(), &error);
    if (m_Report.session > 0)
        return UPDATE_RUN_FINISHED;
    // A check that never reached the server says nothing about the account.
    if (m_Report.session == CHECKACCOUNT_TRANSPORT || m_Report.session == CHECKACCOUNT_NO_WINSOCK)
    {
        m_Progress.SetStatusText(kStatusConnectionError);
        ++m_Report.connectionErrors;
        m_Report.outcome.ConnectionFailed("The account check", error);
        return UPDATE_RUN_ACCOUNT_CHECK_FAILED;
    }
    m_Report.outcome.AccountRefused(AccountRefusal(m_Report.session));
    return UPDATE_RUN_ACCOUNT_FAILED;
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
        const NVXZenbaroutInfo& info = m_Data.directories[index];
        if (SyncAndQueueDirectory(index, link.second, info, m_Report.session,
                                  m_Running, m_Progress, m_Data.dailyQueue, m_Data.intradayQueue, stats))
            ++m_Report.directoriesOpened;
        else
            m_Report.outcome.SkipDirectory(index, info.path,
                                           "its master cannot be read" +
                                               (stats.openError.empty() ? std::string() : " (" + stats.openError + ")"));
        if (!stats.masterNote.empty())
            m_Report.outcome.MasterRepaired(info.path, stats.masterNote);
        if (stats.lookupResult == LOOKUP_CONNECTION_FAILED)
        {
            ++m_Report.connectionErrors;
            m_Report.outcome.ConnectionFailed(std::string("The symbol lookup of ") + info.path,
                                              stats.lookupError + LeftWithoutIds(stats));
        }
        else if (stats.lookupResult != LOOKUP_DONE)
            m_Report.outcome.ListFailed(std::string("The symbol lookup of ") + info.path + " failed: " +
                                        stats.lookupError +
                                        (stats.withoutId > 0 ? LeftWithoutIds(stats)
                                                             : std::string("; its symbols keep the server ids they had.")));
        else if (stats.withoutId > 0)
            m_Report.outcome.SkipSymbols(stats.withoutId, std::string("The export directory ") + info.path +
                                                              " lists symbols without a server id" + LeftWithoutIds(stats));
        if (stats.masterNotWritten)
            m_Report.outcome.MasterNotWritten(info.path, stats.masterError,
                                              "the directory was not synchronised with its catalog.");
        if (stats.connectionFailed)
        {
            ++m_Report.connectionErrors;
            m_Report.outcome.ConnectionFailed(std::string("The catalog request of ") + info.path, stats.connectionError);
        }
        if (stats.listFailed)
            m_Report.outcome.ListFailed(std::string("The catalog list of ") + info.path + " ended with " +
                                        ListStatusText(stats.listStatus) + "; the directory was not synchronised.");
        if (stats.applied)
            ++m_Report.catalogsApplied;
        m_Report.symbolsAdded += stats.added;
        // Moved, not copied: one path for each new symbol of a large catalog.
        m_EmptyFiles.insert(m_EmptyFiles.end(), std::make_move_iterator(stats.emptyFiles.begin()),
                            std::make_move_iterator(stats.emptyFiles.end()));
        m_Report.symbolsRemoved += stats.removed;
        for (const KeptDataFile& kept : stats.keptFiles)
            m_Report.outcome.DataFileKept("The symbol " + kept.symbol + " of " + info.path +
                                          " was removed, as its catalog no longer lists it; its data file " + kept.file +
                                          " was kept, as " + kept.holder + " still names it.");
        // Quoted: a text of blanks, or one that ends in them, is seen as it came.
        for (const RefusedRecord& refused : stats.refused)
            m_Report.outcome.SkipSymbol("\"" + refused.symbol + "\"", info.path, refused.why);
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

    // The daily history, written while it arrives.
    ReceiveAndWriteDaily(socket, request, progressCounter);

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
        NoteAnswerEnd(m_Report.intraday, "The intraday history");
    }
    catch (CIOException* e)
    {
        ConnectionFailed(e, "The intraday history request");
    }
    WriteReceived(m_Data.intradayQueue, charts, spool, progressCounter, m_Data.dataEditorFile, m_Report.intradayWrite);
}

void CUpdateRun::ReceiveAndWriteDaily(CWinSocket& socket, CChartRequest& request, int& progressCounter)
{
    // The writer takes each whole section as it completes, so that the symbols' files are
    // written on its threads while the rest of the answer arrives. A stop hands out nothing
    // more; the symbols already handed out are finished and go into their master.
    const int32_t today = DayNumberToday();
    std::vector<JAHRESCHARTARRAY> charts =
        BuildDailyCharts(m_Data.dailyQueue, m_Data.kind, today, m_Data.startDay, m_Data.endDay);
    CSymbolBarWriter writer(m_Data.directories, m_Running, m_Progress, m_Data.replace, m_Data.dataEditorFile);
    writer.BeginQueue(m_Data.dailyQueue, charts, progressCounter);
    const ChartSectionSink sink = [&writer](size_t index, PeriodeArray& bars) { writer.WriteArrived(index, bars); };
    // Request and answer, guarded as one.
    try
    {
        request.Open(&socket, &m_Running);
        request.writeHeader(Command::ChartDaily, m_Report.session);
        SendDailyRequest(request, charts);
        ReadDailyAnswer(request, charts, sink, m_Progress, progressCounter, m_Report.daily);
        NoteAnswerEnd(m_Report.daily, "The daily history");
    }
    catch (CIOException* e)
    {
        ConnectionFailed(e, "The daily history request");
    }
    // The rest: the symbols whose sections never came, and the files still being written.
    if (m_Running.load())
        m_Progress.SetStatusText(kStatusUpdatingFiles);
    writer.EndQueue(nullptr);
    m_Report.dailyWrite = writer.Stats();
    // A stopped run leaves the rest on purpose; the stop is its outcome.
    if (m_Running.load())
        NoteSkips(m_Report.dailyWrite);
}

void CUpdateRun::ConnectionFailed(CIOException* e, const char* request)
{
    m_Progress.SetStatusText(kStatusConnectionError);
    ++m_Report.connectionErrors;
    m_Report.outcome.ConnectionFailed(request, e->GetText());
    FreeIOException(e);
}

void CUpdateRun::NoteAnswerEnd(const ChartAnswerStats& answer, const char* request)
{
    if (answer.complete && answer.endStatus != 0)
        m_Report.outcome.ListFailed(std::string(request) + " ended with " + ListStatusText(answer.endStatus) + ".");
}

void CUpdateRun::NoteSkips(const BarWriteStats& stats)
{
    for (const BarWriteSkip& skip : stats.skips)
    {
        const bool known = skip.directoryIndex >= 0 && skip.directoryIndex < static_cast<int>(m_Data.directories.size());
        const std::string folder = known ? m_Data.directories[skip.directoryIndex].path : "the data editor";
        if (skip.symbol.empty())
            m_Report.outcome.SkipDirectory(skip.directoryIndex, folder, skip.reason);
        else
            m_Report.outcome.SkipSymbol(skip.symbol, folder, skip.reason);
    }
    for (const BarWriteSkip& note : stats.masterNotes)
        m_Report.outcome.MasterRepaired(m_Data.directories[note.directoryIndex].path, note.reason);
    for (const BarWriteSkip& failed : stats.unwrittenMasters)
        m_Report.outcome.MasterNotWritten(m_Data.directories[failed.directoryIndex].path, failed.reason,
                                          UnwrittenMasterConsequence(failed.mastersLeftOld));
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
    // A stopped run leaves the rest on purpose; the stop is its outcome.
    if (m_Running.load())
        NoteSkips(stats);
}
