// One requested symbol of a chart request, element i belonging to element i of the queue
// that was sent. Lives in memory only for one update run.
#pragma once

#include <cstdint>

struct JAHRESCHARTARRAY
{
    int32_t serverId;
    int32_t firstDay;       // day numbers of the window asked for
    int32_t lastDay;
    int32_t reserved[3];    // sent as 0 with the request
    int32_t received;       // 1 once the symbol's section of the answer was read whole
    int32_t negativeDays;   // intraday only: -(days back) as sent
    int32_t interval;       // intraday only: minutes per bar
    int32_t reserved4;      // intraday only: sent as 0
    // Where the symbol's received bars wait in the run's bar spool until they are written,
    // so that a run holds only one symbol's bars in memory at a time.
    int64_t spoolOffset;
    int32_t barCount;
    int32_t written;        // 1 once the bars went into the price file (or were dropped)

    JAHRESCHARTARRAY() { Clear(); }
    void Clear()
    {
        serverId = firstDay = lastDay = 0;
        reserved[0] = reserved[1] = reserved[2] = 0;
        received = negativeDays = interval = reserved4 = 0;
        spoolOffset = 0;
        barCount = 0;
        written = 0;
    }
};
