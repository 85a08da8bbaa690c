/*
 * Builds the fake data server that the update-run tests talk to, plus helpers that make export
 * directories and work out what their files must hold. The UpdateServer constructor registers the
 * history handlers and two more handlers, starts the server and points the client's host, port and
 * request timeout at it. Its destructor puts the timeout back and turns protocol errors into test
 * failures. ExpectedDaily and ExpectedIntraday derive bars from the synthetic history, StoredBars
 * reads bars back from a directory, and SameBars compares the two. IdOf maps directory entries
 * back to server ids for both lookups.
 */
#include "UpdateTestSupport.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fakeserver/Wire.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/ServerRequest.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"

bool RecordingProgress::Saw(const std::string& text) const
{
    for (const std::string& t : texts)
        if (t == text)
            return true;
    return false;
}

UpdateServer::UpdateServer() : script(std::make_shared<synth::HistoryScript>())
{
    InitWinSock(2, 2);
    synth::RegisterHistoryHandlers(server, script);
    // The account check sends status 1 and reads the request block. It then answers with an empty
    // list when session is 0, otherwise with one block holding session and a zero.
    server.Handle(55, [this](fake::FakeSession& s) {
        fake::WireReader body;
        if (!s.SendStatus(1) || !s.ReadBlock(body))
            return;
        if (session == 0)
            s.SendEndOfList(0);
        else
            s.SendBlock(fake::WireWriter().Long(session).Long(0));
    });
    // lookupRequests counts every request, failed ones included. With lookupFails the connection
    // closes before any status is sent.
    server.Handle(131, [this](fake::FakeSession& s) {
        ++lookupRequests;
        fake::WireReader first;
        if (lookupFails)
        {
            s.Close();
            return;
        }
        if (!s.SendStatus(1) || !s.ReadBlock(first))
            return;
        int32_t n = first.Long();
        std::vector<std::string> symbols;
        // The first block carries the count n. Further blocks, each possibly holding several
        // symbols, are read until at least n symbols have arrived.
        while (static_cast<int32_t>(symbols.size()) < n)
        {
            fake::WireReader block;
            if (!s.ReadBlock(block))
                return;
            while (!block.AtEnd())
                symbols.push_back(block.String());
        }
        s.SendBlock(fake::WireWriter().Long(0));
        if (lookupEndStatus != 0)
        {
            s.SendEndOfList(lookupEndStatus);
            return;
        }
        fake::WireWriter w;
        for (const std::string& sym : symbols)
        {
            // Only "Z" followed by text maps to an id: "Z17" gives 17, while "Z" alone or "AB"
            // gives 0. A record for id 0 is still written.
            int id = (sym.size() > 1 && sym[0] == 'Z') ? std::atoi(sym.c_str() + 1) : 0;
            synth::WriteInstrumentRecord(w, synth::InstrumentFor(id));
            // Records go out in blocks of just over 3000 bytes. The remainder is sent after the
            // loop, then the list ends with status 0.
            if (w.Size() > 3000)
            {
                s.SendBlock(w);
                w.Clear();
            }
        }
        if (w.Size())
            s.SendBlock(w);
        s.SendEndOfList(0);
    });
    server.Start();
    SetServerHost("127.0.0.1");
    // The port is read after Start, so it is the one the running server reports.
    g_ServerPort = server.Port();
    SetRequestTimeOut(10000);
}

UpdateServer::~UpdateServer()
{
    server.Stop();
    // Puts back the product's timeout, so the constructor's 10000 ms does not reach later tests.
    SetRequestTimeOut(kRequestTimeOutMs);
    // A request the handlers found against the protocol fails the test that sent it.
    for (const std::string& error : server.Errors())
        ADD_FAILURE() << "fake server: " << error;
}

std::vector<synth::Instrument> Instruments(int first, int count)
{
    std::vector<synth::Instrument> v;
    for (int i = 0; i < count; ++i)
        v.push_back(synth::InstrumentFor(first + i));
    return v;
}

CatalogInstrument CatalogRecord(int32_t id, const char* symbol)
{
    CatalogInstrument r;
    // Zeroing leaves every field not set below at zero.
    std::memset(&r, 0, sizeof(r));
    r.id = id;
    // With no symbol given, id 42 gets the symbol "Z42".
    std::strcpy(r.symbol, symbol ? symbol : ("Z" + std::to_string(id)).c_str());
    std::strcpy(r.name, "Synthetic");
    return r;
}

ScopedWaitByteLimit::ScopedWaitByteLimit(int milliseconds)
{
    SetWaitByteLimit(milliseconds);
}

ScopedWaitByteLimit::~ScopedWaitByteLimit()
{
    SetWaitByteLimit(kWaitByteLimitMs);
}

double OleOf(int dayNumber) { return static_cast<double>(dayNumber - OLE_DATE_DAY_OFFSET); }

NVXZenbaroutInfo MakeDirectory(const std::string& folder, int format, double startDate, int catalogId,
                               int interval)
{
    // An already existing folder is not treated as an error here. The inner scope destroys the
    // CExportDirectory before the entry is filled in.
    CreateDirectoryA(folder.c_str(), nullptr);
    {
        CExportDirectory dir;
        dir.Init(format);
        EXPECT_TRUE(dir.Create(folder.c_str(), startDate, format)) << folder;
    }
    NVXZenbaroutInfo info;
    info.Clear();
    // At most sizeof path - 1 bytes are copied, so the last byte keeps whatever Clear left there.
    std::strncpy(info.path, folder.c_str(), sizeof info.path - 1);
    info.format = format;
    info.startDate = startDate;
    info.catalogId = catalogId;
    info.interval = static_cast<int16_t>(interval);
    return info;
}

namespace {

PERIODE ToPeriode(const synth::Bar& b)
{
    PERIODE p;
    p.time = b.time;
    p.open = static_cast<float>(b.Open());
    p.high = static_cast<float>(b.High());
    p.low = static_cast<float>(b.Low());
    p.close = static_cast<float>(b.Close());
    p.volume = b.volume;
    p.day = b.day;
    return p;
}

}  // namespace

PeriodeArray ExpectedDaily(int id, int firstDay, int lastDay)
{
    PeriodeArray out;
    for (const synth::Bar& b : synth::DailyBars(id, firstDay, lastDay))
    {
        PERIODE p = ToPeriode(b);
        // A zero high, low or open takes the close before FixBarPrices runs, so a bar with only a
        // close of 10.5 starts out 10.5 in all four prices.
        if (p.high == 0.0f)
            p.high = p.close;
        if (p.low == 0.0f)
            p.low = p.close;
        if (p.open == 0.0f)
            p.open = p.close;
        FixBarPrices(p);
        out.push_back(p);
    }
    return out;
}

PeriodeArray ExpectedIntraday(int id, int interval, int firstDay, int lastDay)
{
    PeriodeArray out;
    for (const synth::Bar& b : synth::IntradayBars(id, interval, firstDay, lastDay))
    {
        PERIODE p = ToPeriode(b);
        FixBarPrices(p);   // applied when the file is read back
        out.push_back(p);
    }
    return out;
}

PeriodeArray StoredBars(const NVXZenbaroutInfo& info, int id)
{
    CExportDirectory dir;
    dir.Init(info.format);
    // Returns an empty array if the directory cannot be opened or has no entry with that id.
    if (!dir.Open(info.path, info.format, info.interval))
        return PeriodeArray();
    for (ExportSymbolInfo& e : dir.m_symbols)
    {
        if (IdOf(e) != id)
            continue;
        CExportDataFile file;
        file.LoadBars(dir.m_directory, &e, info.format);
        // The first entry whose id matches wins.
        return file.m_bars;
    }
    return PeriodeArray();
}

::testing::AssertionResult SameBars(const PeriodeArray& expected, const PeriodeArray& actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << "bar count " << actual.size() << ", expected " << expected.size();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const PERIODE& e = expected[i];
        const PERIODE& a = actual[i];
        // Day, time and volume must match exactly. Prices may differ by less than 0.0005: 10.1234
        // against 10.1238 passes. Only the first differing bar is reported.
        bool same = e.day == a.day && e.time == a.time && e.volume == a.volume &&
                    std::fabs(e.open - a.open) < 0.0005 && std::fabs(e.high - a.high) < 0.0005 &&
                    std::fabs(e.low - a.low) < 0.0005 && std::fabs(e.close - a.close) < 0.0005;
        if (!same)
            return ::testing::AssertionFailure()
                   << "bar " << i << ": got day " << a.day << " time " << a.time << " o " << a.open
                   << " h " << a.high << " l " << a.low << " c " << a.close << " v " << a.volume
                   << "; expected day " << e.day << " time " << e.time << " o " << e.open << " h "
                   << e.high << " l " << e.low << " c " << e.close << " v " << e.volume;
    }
    return ::testing::AssertionSuccess();
}

std::vector<int> DirectoryIds(const NVXZenbaroutInfo& info)
{
    std::vector<int> ids;
    CExportDirectory dir;
    dir.Init(info.format);
    if (dir.Open(info.path, info.format, info.interval))
        for (const ExportSymbolInfo& e : dir.m_symbols)
            ids.push_back(IdOf(e));
    return ids;
}

int IdOf(const ExportSymbolInfo& e)
{
    if (e.id != 0)
        return e.id;
    // Used when the entry has no stored id: "Z123" gives 123, any other symbol gives 0.
    return e.symbol[0] == 'Z' ? std::atoi(e.symbol + 1) : 0;
}
