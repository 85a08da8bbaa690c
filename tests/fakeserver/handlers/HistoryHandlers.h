// Fake-server handlers for the update run: catalog content (11), daily history (4) and
// intraday history (7), serving the synthetic history of SyntheticHistory.h. A test (or the
// demo server) keeps a HistoryScript, changes the catalogs or arms a fault between runs,
// and reads back what the client asked for.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "fakeserver/handlers/ChartAnswerEncoder.h"
#include "fakeserver/handlers/SyntheticHistory.h"

namespace fake {
class FakeServer;
class WireWriter;
}

namespace synth {

struct HistoryScript
{
    std::mutex mutex;   // the handlers take it while they read the script

    // Catalog id -> instruments it lists, in the order they are sent.
    std::map<int32_t, std::vector<Instrument>> catalogs;
    // Catalog id -> the first id and the count of a catalog of InstrumentFor(first) onwards,
    // each record made as it is sent: a catalog of thousands that the server does not hold
    // (a benchmark measures the memory of its process, the fake server's included).
    std::map<int32_t, std::pair<int32_t, int32_t>> syntheticCatalogs;
    int32_t catalogStatus = 0;          // status of the catalog list's end-of-list block
    int catalogDropAfterRecords = -1;   // close the connection after this many records
    int catalogRecordsPerBlock = 40;
    SectionHook catalogHook;            // called before each catalog block (index)

    // Ids the server has no history for (their sections carry no bars).
    std::set<int32_t> unknownIds;
    ChartAnswerFaults dailyFaults;
    ChartAnswerFaults intradayFaults;
    SectionHook dailyHook;              // called before each daily section (index)
    SectionHook intradayHook;

    // What the client asked for, most recent request of each kind.
    std::vector<DailyRequestRecord> lastDaily;
    std::vector<IntradayRequestRecord> lastIntraday;
    std::vector<int32_t> catalogRequests;  // catalog ids asked for, in order
    int dailyRequests = 0;
    int intradayRequests = 0;
    std::vector<int> dailyBlockRecordCounts;   // records per request block of the last daily request
    std::vector<int> intradayBlockRecordCounts;  // the same for the last intraday request
};

// Registers the handlers of commands 11, 4 and 7 on the server. A request whose header or
// body breaks the protocol (request type, a count block that is not 4 bytes, a reserved
// field that is not 0, a record block sent before or after its write position reached
// 4000) is recorded with FakeSession::Fail, so FakeServer::Errors() names it.
void RegisterHistoryHandlers(fake::FakeServer& server, std::shared_ptr<HistoryScript> script);

// Appends one instrument record (all rows, so records can follow each other in a block).
void WriteInstrumentRecord(fake::WireWriter& w, const Instrument& in);

// Today's day number by the local clock, as the server uses it for intraday windows.
int32_t LocalToday();

}  // namespace synth
