// The chart requests of an update run: the daily history (command 4) and the intraday
// history (command 7). Each is sent on an opened CChartRequest after its header; its answer
// is read section by section, and each completed section's bars go into the run's bar
// spool for the write step, or (daily) straight to a sink that writes them while the rest
// of the answer arrives. Window-free: used by the update run and by the tests.
//
// An answer section that cannot be matched to a requested symbol (more sections than
// symbols were asked for; an intraday header that opens no section) is skipped and counted,
// never stored for another symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/Periode.h"
#include "NVXZenbar/update/JahresChartArray.h"
#include "NVXZenbar/update/UpdateDirSymbolInfo.h"

class CChartRequest;
class CBarSpool;
class IUpdateProgress;

// The update kind chosen in the dialog.
enum UpdateKind
{
    UPDATE_KIND_NORMAL = 0,            // up to yesterday
    UPDATE_KIND_NORMAL_REALTIME = 1,   // up to today
    UPDATE_KIND_DATE_RANGE = 2,        // the dialog's start and end dates
};

// Daily window of a queued entry. Normal kinds: from five days before the last stored bar
// (or from the first date when nothing is stored) to yesterday or today. Date range:
// startDay and endDay, a 0 in them first replaced by today - 5 and today.
void ComputeDailyWindow(UpdateKind kind, const ExportSymbolInfo& entry, int32_t today,
                        int32_t& startDay, int32_t& endDay, int32_t& firstDay, int32_t& lastDay);

// Intraday window: the normal kinds as the daily one; date range with a 0 start or end day
// replaced by today.
void ComputeIntradayWindow(UpdateKind kind, const ExportSymbolInfo& entry, int32_t today,
                           int32_t& startDay, int32_t& endDay, int32_t& firstDay, int32_t& lastDay);

// Days back of an intraday request: today - firstDay, at least 1.
int32_t IntradayDaysBack(int32_t today, int32_t firstDay);

// Builds one record per queue element (server id, window; for intraday also the days back
// and the interval) in queue order.
std::vector<JAHRESCHARTARRAY> BuildDailyCharts(const std::vector<UpdateDirSymbolInfo>& queue,
                                               UpdateKind kind, int32_t today,
                                               int32_t& startDay, int32_t& endDay);
std::vector<JAHRESCHARTARRAY> BuildIntradayCharts(const std::vector<UpdateDirSymbolInfo>& queue,
                                                  UpdateKind kind, int32_t today,
                                                  int32_t& startDay, int32_t& endDay);

// Sends the body after the header: the count block, then the records packed into blocks
// (a block is sent once its position reaches 4000), then the rest. Throws CIOException*.
void SendDailyRequest(CChartRequest& request, const std::vector<JAHRESCHARTARRAY>& charts);
void SendIntradayRequest(CChartRequest& request, const std::vector<JAHRESCHARTARRAY>& charts);

// What an answer brought.
struct ChartAnswerStats
{
    int sections = 0;          // sections begun (daily: headers; intraday: distinct keys)
    int storedSections = 0;    // sections stored for a requested symbol
    int skippedSections = 0;   // sections or headers that matched no requested symbol
    int64_t bars = 0;          // bars stored
    bool complete = false;     // the answer's end-of-list block arrived
    int32_t endStatus = 0;     // that block's status
};

// Reads the answer. Each section is stored in the spool when the next one begins (or the
// answer ends); the section that is current when the reading fails or is stopped is
// discarded. Moves the progress bar to the running counter as each section completes.
// Throws CIOException* on a transport or stream failure; stats hold what was read until then.
void ReadDailyAnswer(CChartRequest& request, std::vector<JAHRESCHARTARRAY>& charts,
                     CBarSpool& spool, IUpdateProgress& progress, int& progressCounter,
                     ChartAnswerStats& stats);
// Where each completed section goes instead of a spool: its index in the charts (whose chart
// is already marked received) and its bars, which the sink may take. Called on the reading
// thread, in section order, only for whole sections.
using ChartSectionSink = std::function<void(size_t index, PeriodeArray& bars)>;
void ReadDailyAnswer(CChartRequest& request, std::vector<JAHRESCHARTARRAY>& charts,
                     const ChartSectionSink& sink, IUpdateProgress& progress, int& progressCounter,
                     ChartAnswerStats& stats);
void ReadIntradayAnswer(CChartRequest& request, std::vector<JAHRESCHARTARRAY>& charts,
                        CBarSpool& spool, IUpdateProgress& progress, int& progressCounter,
                        ChartAnswerStats& stats);
