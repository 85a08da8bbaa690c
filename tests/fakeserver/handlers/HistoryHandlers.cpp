/*
 * Registers the fake server's handlers for catalog content (command 11), daily history (4) and
 * intraday history (7), all sharing one HistoryScript. Each handler checks the header's request
 * type, sends status 1, reads and checks the request body, then under the script's mutex records
 * the request and copies the faults, hook and unknown ids before answering without the lock. Chart
 * answers go through a FrameWriter whose sink writes raw bytes to the session, and a broken write
 * closes the session. Check failures are reported with Fail, and any std::exception a handler
 * throws becomes a Fail with its message.
 */
#include "fakeserver/handlers/HistoryHandlers.h"

#include <windows.h>

#include <string>

#include "fakeserver/FakeServer.h"

namespace synth {

// One instrument record in the wire order the client's reader expects, fields numbered in that
// order; every record carries the optional groups so that records can follow each other in one
// block.
void WriteInstrumentRecord(fake::WireWriter& w, const Instrument& in)
{
    // The SInCode is derived from the id: id 7 gives 1000007.
    w.Long64(1000000 + in.id);            // 1 SInCode
    w.LongCompress(static_cast<uint32_t>(in.id));  // 2 id
    w.Short(1);                           // 3 security type
    w.Short(1);                           // 4 exchange
    w.String(in.symbol);                  // 5 symbol
    w.String("");                         // 6
    w.String("XS0000000000");             // 7 ISIN
    w.String("");                         // 8
    w.String("");                         // 9
    w.Byte(2);                            // 10
    w.String(in.name);                    // 11 name
    w.String("EUR");                      // 12 currency
    w.Byte(1);                            // 13
    w.Long(0);                            // 14
    // Fifteen zero bytes.
    for (int i = 0; i < 15; ++i)          // 15 nibbles
        w.Byte(0);
    w.NullTick();                         // 16..18 ticks
    w.NullTick();
    w.NullTick();
    w.Long(0);                            // 19
    w.FloatZero().FloatZero().FloatZero();  // 20
    w.FloatZero();                        // 21 previous close
    w.LongCompress(0);                    // 22
    w.LongCompress(0);                    // 23
    w.DoubleZero();                       // 24
    w.Long(0);                            // 25
    w.FloatZero().FloatZero().FloatZero();  // 26
    w.Byte(0);                            // 27
    w.Long(0);                            // 28
    w.String("");                         // 29
    w.Long(0);                            // 30
    w.FloatZero();                        // 31
    w.Short(0);                           // 32
    w.Long(0);                            // 33
    for (int i = 0; i < 5; ++i)           // 34
        w.FloatZero();
    w.FloatZero();                        // 35
    w.LongSigned(0);                      // 36
    for (int i = 0; i < 4; ++i)           // 37
        w.FloatZero();
    w.Long(0);                            // 38
    w.Byte(0).FloatZero().Byte(0).FloatZero();  // 39
    w.LongCompress(0);                    // 40
    w.DoubleZero();                       // 41
    w.Long(0).Long(0).Long(0);            // 42
    w.FloatZero().FloatZero().FloatZero();
    for (int i = 0; i < 6; ++i)
        w.Long(0);
    w.FloatZero();
}

namespace {

ByteSink SinkOf(fake::FakeSession& s)
{
    // Captures the session by reference, so the sink must not outlive the session; here it lives
    // in a FrameWriter local to the handler.
    return [&s](const uint8_t* data, size_t size) { return s.SendRaw(data, size); };
}

// Catalog requests go out as request type 3, chart requests as 9.
void CheckRequestType(fake::FakeSession& s, const char* what, int expected)
{
    // A mismatch is reported, but the handler still goes on serving the request.
    if (s.Header().requestType != expected)
        s.Fail(std::string(what) + ": request type " + std::to_string(s.Header().requestType) +
               ", expected " + std::to_string(expected));
}

void ServeCatalogContent(fake::FakeSession& s, const std::shared_ptr<HistoryScript>& script)
{
    CheckRequestType(s, "catalog content", 3);
    // The client sends its body only after the status byte: one block of the 16-bit catalog
    // id and a 16-bit 0.
    fake::WireReader body;
    if (!s.SendStatus(1) || !s.ReadBlock(body))
        return;
    if (body.Bytes().size() != 4)
        s.Fail("catalog content: body of " + std::to_string(body.Bytes().size()) + " bytes, expected 4");
    // Read as unsigned 16 bits, so the bytes FF FF give catalog 65535, not -1.
    int32_t catalogId = static_cast<uint16_t>(body.Short());
    if (body.Short() != 0)
        s.Fail("catalog content: the second short is not 0");
    std::vector<Instrument> list;
    int32_t syntheticFirst = 0;
    size_t count = 0;
    int32_t status;
    int dropAfter, perBlock;
    SectionHook hook;
    {
        std::lock_guard<std::mutex> lock(script->mutex);
        script->catalogRequests.push_back(catalogId);
        // An explicit list for the id wins; a synthetic entry (first id, count) is used only when
        // there is none, and with neither the count stays 0 and only the end-of-list goes out.
        auto it = script->catalogs.find(catalogId);
        if (it != script->catalogs.end())
            list = it->second;
        count = list.size();
        auto synthetic = script->syntheticCatalogs.find(catalogId);
        if (it == script->catalogs.end() && synthetic != script->syntheticCatalogs.end())
        {
            syntheticFirst = synthetic->second.first;
            count = static_cast<size_t>(synthetic->second.second);
        }
        status = script->catalogStatus;
        dropAfter = script->catalogDropAfterRecords;
        // A setting of 0 or below means one record per block.
        perBlock = script->catalogRecordsPerBlock > 0 ? script->catalogRecordsPerBlock : 1;
        hook = script->catalogHook;
    }
    fake::WireWriter w;
    int inBlock = 0, block = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // With dropAfter 3 records 0 to 2 are written, any partly filled block is flushed, and the
        // connection closes; with dropAfter 0 nothing but the close happens.
        if (dropAfter >= 0 && static_cast<int>(i) == dropAfter)
        {
            if (w.Size())
                s.SendBlock(w);
            s.Close();
            return;
        }
        // Synthetic records come from InstrumentFor on consecutive ids from the entry's first id.
        WriteInstrumentRecord(w, list.empty() ? InstrumentFor(syntheticFirst + static_cast<int32_t>(i)) : list[i]);
        // A block is flushed when it holds perBlock records or passes 3000 bytes; the hook gets
        // the block's index before each send.
        if (++inBlock == perBlock || w.Size() > 3000)
        {
            if (hook)
                hook(block++);
            if (!s.SendBlock(w))
                return;
            w.Clear();
            inBlock = 0;
        }
    }
    if (w.Size())
    {
        if (hook)
            hook(block++);
        if (!s.SendBlock(w))
            return;
    }
    // One more hook call with the number of blocks sent, just before the end-of-list status.
    if (hook)
        hook(block);
    s.SendEndOfList(status);
}

// Reads the request body of a chart command: the count block alone, then the records over
// blocks, each block sent once the client's write position (4 + payload) reached 4000.
template <class RECORD, class READ>
bool ReadChartRequest(fake::FakeSession& s, const char* what, std::vector<RECORD>& records,
                      std::vector<int>& perBlock, READ read)
{
    // Fails a test when the count block is not 4 bytes or a record block breaks the client's
    // 4000-position rule; returns false only when a block could not be read or an empty block
    // arrived.
    const std::string name(what);
    fake::WireReader first;
    if (!s.ReadBlock(first))
        return false;
    if (first.Bytes().size() != 4)
        s.Fail(name + ": count block of " + std::to_string(first.Bytes().size()) + " bytes, expected 4");
    int32_t n = first.Long();
    // Records never span blocks: each block is read to its end before the next one.
    while (static_cast<int32_t>(records.size()) < n)
    {
        fake::WireReader block;
        if (!s.ReadBlock(block))
            return false;
        if (block.AtEnd())
        {
            s.Fail(name + ": an empty block among the records");
            return false;
        }
        int count = 0;
        size_t beforeLast = 0;
        while (!block.AtEnd())
        {
            // The offset where the last record of the block starts; with 24-byte daily records,
            // 167 fit because the 167th starts at payload 3984 (position 3988, below 4000) and
            // ends the block at position 4012.
            beforeLast = block.Bytes().size() - block.Remaining();
            records.push_back(read(block));
            ++count;
        }
        perBlock.push_back(count);
        // The last record must start below position 4000, or the client should have sent the block
        // before writing it.
        if (4 + beforeLast >= 4000)
            s.Fail(name + ": a record block was not sent when its position reached 4000");
        // Every block but the final one must have reached position 4000.
        if (static_cast<int32_t>(records.size()) < n && 4 + block.Bytes().size() < 4000)
            s.Fail(name + ": a record block was sent before its position reached 4000");
    }
    // A final block that brings more records than the count also ends up here.
    if (static_cast<int32_t>(records.size()) != n)
        s.Fail(name + ": " + std::to_string(records.size()) + " records for the count " + std::to_string(n));
    return true;
}

void ServeDaily(fake::FakeSession& s, const std::shared_ptr<HistoryScript>& script)
{
    CheckRequestType(s, "daily history", 9);
    std::vector<DailyRequestRecord> records;
    std::vector<int> perBlock;
    if (!s.SendStatus(1))
        return;
    // 24 bytes: id, first day, last day, three reserved 0.
    bool ok = ReadChartRequest(s, "daily history", records, perBlock, [&s](fake::WireReader& b) {
        DailyRequestRecord r;
        r.id = b.Long();
        r.firstDay = b.Long();
        r.lastDay = b.Long();
        for (int i = 0; i < 3; ++i)
            if (b.Long() != 0)
                s.Fail("daily history: a reserved field is not 0");
        return r;
    });
    // The records are stored even when reading failed, so a test can inspect what arrived.
    ChartAnswerFaults faults;
    SectionHook hook;
    std::set<int32_t> unknown;
    {
        std::lock_guard<std::mutex> lock(script->mutex);
        ++script->dailyRequests;
        script->lastDaily = records;
        script->dailyBlockRecordCounts = perBlock;
        faults = script->dailyFaults;
        hook = script->dailyHook;
        unknown = script->unknownIds;
    }
    if (!ok)
        return;
    FrameWriter w(SinkOf(s));
    // Every id is known unless the script lists it as unknown; the lambda refers to the local
    // copy.
    auto known = [&unknown](int32_t id) { return unknown.find(id) == unknown.end(); };
    if (!WriteDailyAnswer(w, records, known, faults, hook))
        s.Close();
}

void ServeIntraday(fake::FakeSession& s, const std::shared_ptr<HistoryScript>& script)
{
    CheckRequestType(s, "intraday history", 9);
    std::vector<IntradayRequestRecord> records;
    std::vector<int> perBlock;
    if (!s.SendStatus(1))
        return;
    // id, the negative day count as a signed compact integer, interval, four reserved 0.
    bool ok = ReadChartRequest(s, "intraday history", records, perBlock, [&s](fake::WireReader& b) {
        IntradayRequestRecord r;
        r.id = b.Long();
        // A request for 5 days carries -5; a value of 0 or above is reported but still stored as
        // its negation.
        int32_t negative = b.LongSigned();
        if (negative >= 0)
            s.Fail("intraday history: a day count that is not negative");
        r.daysBack = -negative;
        r.interval = b.Long();
        for (int i = 0; i < 4; ++i)
            if (b.Long() != 0)
                s.Fail("intraday history: a reserved field is not 0");
        return r;
    });
    ChartAnswerFaults faults;
    SectionHook hook;
    std::set<int32_t> unknown;
    {
        std::lock_guard<std::mutex> lock(script->mutex);
        ++script->intradayRequests;
        script->lastIntraday = records;
        script->intradayBlockRecordCounts = perBlock;
        faults = script->intradayFaults;
        hook = script->intradayHook;
        unknown = script->unknownIds;
    }
    if (!ok)
        return;
    FrameWriter w(SinkOf(s));
    auto known = [&unknown](int32_t id) { return unknown.find(id) == unknown.end(); };
    // Day numbers of the answer are taken from the machine's local date.
    if (!WriteIntradayAnswer(w, records, LocalToday(), known, faults, hook))
        s.Close();
}

}  // namespace

// The local calendar date converted by DayNumber.
int32_t LocalToday()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return DayNumber(t.wYear, t.wMonth, t.wDay);
}

void RegisterHistoryHandlers(fake::FakeServer& server, std::shared_ptr<HistoryScript> script)
{
    // The try block turns a std::exception into a reported failure; it does not close the session
    // itself.
    server.Handle(11, [script](fake::FakeSession& s) {
        try { ServeCatalogContent(s, script); }
        catch (const std::exception& e) { s.Fail(e.what()); }
    });
    server.Handle(4, [script](fake::FakeSession& s) {
        try { ServeDaily(s, script); }
        catch (const std::exception& e) { s.Fail(e.what()); }
    });
    server.Handle(7, [script](fake::FakeSession& s) {
        try { ServeIntraday(s, script); }
        catch (const std::exception& e) { s.Fail(e.what()); }
    });
}

}  // namespace synth
