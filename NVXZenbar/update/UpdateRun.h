// One whole update run without any window: account check, catalog synchronisation and
// queues, daily history, intraday history. The download dialog's worker fills an
// UpdateRunData from its members, runs it, takes the results back and then does its end
// step (the close command or "Update finished"); tests run it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "NVXZenbar/net/ClientRequest.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/update/ChartHistory.h"
#include "NVXZenbar/update/SymbolBarWriter.h"
#include "NVXZenbar/update/UpdateDirSymbolInfo.h"
#include "NVXZenbar/update/UpdateRunOutcome.h"

class CBarSpool;
class CChartRequest;
class CWinSocket;
class CExportDataFile;
class CIOException;
class IUpdateProgress;

struct UpdateRunData
{
    // Inputs.
    std::vector<NVXZenbaroutInfo> directories;
    std::vector<std::pair<int, int32_t>> catalogMap;   // directory index -> linked catalog id
    std::string account;
    std::string password;
    int replace = 0;
    UpdateKind kind = UPDATE_KIND_NORMAL;
    CExportDataFile* dataEditorFile = nullptr;
    // Inputs and results.
    std::vector<UpdateDirSymbolInfo> dailyQueue;
    std::vector<UpdateDirSymbolInfo> intradayQueue;
    int32_t startDay = 0;
    int32_t endDay = 0;
    int dailySymbols = 0;
    int intradaySymbols = 0;
};

enum UpdateRunResult
{
    UPDATE_RUN_FINISHED = 0,        // went through to its end (also after connection errors; see the outcome)
    UPDATE_RUN_ACCOUNT_FAILED = 1,  // the server refused the account: nothing was touched
    UPDATE_RUN_STOPPED = 2,         // stopped during the catalog synchronisation
    UPDATE_RUN_ACCOUNT_CHECK_FAILED = 3,  // the account check failed on its connection: nothing was touched
};

// What a run did, for the tests and the benchmark.
struct UpdateRunReport
{
    int32_t session = 0;
    int connectionErrors = 0;
    int directoriesOpened = 0;
    int catalogsApplied = 0;
    int symbolsAdded = 0;
    int symbolsRemoved = 0;
    ChartAnswerStats daily;
    ChartAnswerStats intraday;
    BarWriteStats dailyWrite;
    BarWriteStats intradayWrite;
    // Everything the run skipped or could not do, by name.
    UpdateRunOutcome outcome;
};

class CUpdateRun
{
public:
    CUpdateRun(UpdateRunData& data, const RunningFlag& running, IUpdateProgress& progress);

    // The pause between "initializing ..." and the account check, 1000 ms; tests shorten it.
    void SetStartPause(unsigned milliseconds) { m_nStartPause = milliseconds; }
    // The account check (account, password, what failed); tests may replace it. Defaults to
    // CheckAccount.
    using AccountCheck = std::function<int(const char*, const char*, std::string*)>;
    void SetAccountCheck(AccountCheck check) { m_AccountCheck = std::move(check); }

    UpdateRunResult Run();
    const UpdateRunReport& Report() const { return m_Report; }

private:
    // The account check's session, or the run's result when it gave none.
    UpdateRunResult CheckTheAccount();
    void SyncCatalogs();
    void RunHistory();
    // Request, answer and write step of the daily history; the files are written while the
    // answer arrives.
    void ReceiveAndWriteDaily(CWinSocket& socket, CChartRequest& request, int& progressCounter);
    // A history request failed on its connection: shown, counted, and the run goes on.
    void ConnectionFailed(CIOException* e, const char* request);
    // An answer that ended with an error status, and the symbols and directories the write
    // step left as they were, go into the outcome.
    void NoteAnswerEnd(const ChartAnswerStats& answer, const char* request);
    void NoteSkips(const BarWriteStats& stats);
    // The write step of a history request: the queue's received bars into the files, unless
    // the run was stopped.
    void WriteReceived(const std::vector<UpdateDirSymbolInfo>& queue, std::vector<JAHRESCHARTARRAY>& charts,
                       CBarSpool& spool, int& progressCounter, CExportDataFile* dataEditorFile,
                       BarWriteStats& stats);

    UpdateRunData& m_Data;
    const RunningFlag& m_Running;
    IUpdateProgress& m_Progress;
    unsigned m_nStartPause;
    AccountCheck m_AccountCheck;
    UpdateRunReport m_Report;
    std::vector<std::string> m_EmptyFiles;   // of the symbols the catalogs added
};
