#include "NVXZenbar/net/SymbolLookup.h"

#include "NVXZenbar/net/InstrumentRecord.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/NetLists.h"
#include "NVXZenbar/net/SearchRequest.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/store/ExportDirectory.h"

#include <cstring>
#include <vector>

namespace {

// Where a list block is sent: the writers fill a block up to this position (3996 payload bytes).
const int kListBlockFill = 4000;

int Failed(int result, std::string* why, const std::string& reason)
{
    if (why)
        *why = reason;
    return result;
}

}  // namespace

int LookupDirectorySymbols(CExportDirectory& directory, std::string* why)
{
    // An entry kept as it is has only a cut symbol text, which would name another instrument.
    std::vector<size_t> asked;
    for (size_t i = 0; i < directory.m_symbols.size(); ++i)
        if (!IsKeptAsIs(directory.m_symbols[i]))
            asked.push_back(i);
    const int count = int(asked.size());
    if (count == 0)
        return LOOKUP_DONE;

    CWinSocket socket;
    CSearchRequest request;
    RunningFlag running{1};
    std::vector<int32_t> ids;
    try
    {
        request.Open(&socket, &running);
        request.writeHeader(Command::SymbolLookup, g_SessionId);
        request.Out().writeLong(count);
        request.writeData();
        for (size_t index : asked)
        {
            const ExportSymbolInfo& entry = directory.m_symbols[index];
            // Bounded by its field, also for an entry read from a damaged master.
            char symbol[sizeof entry.symbol + 1] = {};
            memcpy(symbol, entry.symbol, sizeof entry.symbol);
            request.Out().writeString(symbol);
            if (request.Out().GetPosition() >= kListBlockFill)
                request.writeBlock();
        }
        request.writeBlock();

        request.readBlock();   // the answer's first block carries nothing the lookup uses
        ReadList(request, [&ids](CDataInputStream& in) {
            WATCH record;
            InitSymbol(&record.sym);
            InitWatch(&record);
            if (ReadInstrumentRecord(&record, &in))
                ids.push_back(record.sym.id);
        });

        char status[200];
        int ended = request.GetSearchStatusText(status);
        const int endStatus = request.In().GetSize();
        request.Close();
        if (!ended)
            return Failed(LOOKUP_FAILED, why,
                          "its answer ended with status " + std::to_string(endStatus) + ": " + status);
    }
    catch (CIOException* e)
    {
        const std::string step = e->GetText();
        FreeIOException(e);
        request.Close();
        return Failed(LOOKUP_CONNECTION_FAILED, why, step);
    }

    // The i-th record answers the i-th symbol; with another count the pairing is unknown.
    if (ids.size() != size_t(count))
        return Failed(LOOKUP_COUNT_MISMATCH, why,
                      "its answer held " + std::to_string(ids.size()) + " records for " + std::to_string(count) +
                          " symbols");
    for (int i = 0; i < count; ++i)
        directory.m_symbols[asked[size_t(i)]].id = ids[size_t(i)];
    return LOOKUP_DONE;
}
