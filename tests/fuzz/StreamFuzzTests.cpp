// The stream layer fed with damaged answers: the stream primitives on random blocks, instrument
// records with extreme float fields, catalog lists, chart answers and the client information
// read through the request layer from a socket that serves bytes. Whatever arrives, a read
// either succeeds within the block or throws CIOException without consuming anything, texts
// end inside their fields, and a list never yields more than its bytes can hold.
#include "fuzz/FuzzSupport.h"

#include "NVXZenbar/net/ClientInfo.h"
#include "NVXZenbar/net/ChartRequest.h"
#include "NVXZenbar/net/DataStream.h"
#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/net/InstrumentRecord.h"
#include "NVXZenbar/net/KatalogRequest.h"
#include "NVXZenbar/net/UserRequest.h"
#include "NVXZenbar/update/BarSpool.h"
#include "NVXZenbar/update/CatalogSync.h"
#include "NVXZenbar/update/ChartHistory.h"
#include "NVXZenbar/update/UpdateProgress.h"
#include "fakeserver/Wire.h"
#include "fakeserver/handlers/ChartAnswerEncoder.h"
#include "fakeserver/handlers/InstrumentEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A request of any class whose socket and running flag are set as Open would set them, without
// a connection.
template <class REQUEST>
class CAttachedRequest : public REQUEST
{
public:
    // Sets the protected socket and running-flag pointers directly, so every read of the request
    // goes to the given socket while nothing is opened or connected.
    CAttachedRequest(CWinSocket* socket, const RunningFlag* running)
    {
        this->m_pSocket = socket;
        this->m_pRunning = running;
    }
};

// Swallows every progress call; the chart readers need an IUpdateProgress, and this test checks
// only what they store.
class NoProgress : public IUpdateProgress
{
public:
    void SetStatusText(const char*) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
};

// True when a zero byte lies within the first size bytes, so the text ends inside its array.
// memchr stops at size, so the check itself never reads past the field.
bool Terminated(const char* field, size_t size)
{
    return std::memchr(field, 0, size) != nullptr;
}

// Draws evenly from edge values: small counts around the range 1 to 5, values just inside and just
// outside the short's bounds (32767.9, 32768, -32769), huge magnitudes, both infinities, NaN and
// the smallest denormal.
float PickFloat(FuzzRng& rng)
{
    static const float values[] = {
        0.0f, 1.0f, 3.0f, 5.0f, 6.0f, -2.0f, 2.5f, 32767.0f, 32767.9f, 32768.0f, -32768.0f, -32769.0f,
        1e9f, -1e9f, 3e38f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
    };
    // The sizeof ratio is the element count, 19 here, so Below picks any index from 0 to 18.
    return values[rng.Below(sizeof(values) / sizeof(values[0]))];
}

// What a record's two 16-bit fields must hold for the choice number and its five choices:
// truncated toward zero, clamped to the short's range, a NaN counting as 0.
int16_t Narrowed(float value)
{
    // NaN must be caught first: every comparison with NaN is false, so it would reach the cast.
    // Traced examples: 32767.9 and infinity give 32767, -32769 gives -32768, 2.5 gives 2, -2.0
    // gives -2 and denorm_min gives 0.
    if (std::isnan(value))
        return 0;
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(value);
}

// Builds one instrument for the fake encoder. The id stays below 2^30, so the cast to int32_t in
// the comparison keeps it positive. Texts are filler runs of 0 to 29, 0 to 50 and 0 to 29
// characters. lastPrice is passed through fabs, and optionalGroups runs from 0 to 3.
fake::Instrument RandomInstrument(FuzzRng& rng)
{
    fake::Instrument in;
    in.sinCode = static_cast<int64_t>(rng.Next());
    in.id = static_cast<uint32_t>(rng.Below(1u << 30));
    in.symbol = std::string(rng.Below(30), 'S');
    in.name = std::string(rng.Below(51), 'N');
    in.isin = std::string(rng.Below(30), 'I');
    in.lastPrice = std::fabs(PickFloat(rng));
    in.previousClose = PickFloat(rng);
    for (float& choice : in.choices)
        choice = PickFloat(rng);
    in.choiceIndex = PickFloat(rng);
    in.optionalGroups = static_cast<int>(rng.Below(4));
    return in;
}

// Runs one primitive; on a failure the position must not have moved.
template <class F>
bool Guarded(CDataInputStream& in, F read, int& failures)
{
    // Taken before the call, so that after a throw the test can check that the position has not
    // moved.
    const int32_t before = in.GetPosition();
    try
    {
        read();
        return true;
    }
    catch (CIOException* e)
    {
        // A stream read that fails is expected to throw with code 0; the text is printed only when
        // the code differs.
        EXPECT_EQ(0, e->GetCode()) << e->GetText();
        // The exception is caught by pointer and must be released here, since nothing else frees
        // it.
        FreeIOException(e);
        EXPECT_EQ(before, in.GetPosition()) << "a failed read consumed bytes";
        ++failures;
        return false;
    }
}

}  // namespace

TEST(StreamFuzz, PrimitivesStayInsideTheirBlock)
{
    const int cases = FuzzCases(4000);
    int failures = 0;
    for (int c = 0; c < cases; ++c)
    {
        // Each case gets its own seed from the test name and the case index, and SCOPED_TRACE
        // prints it, so any failing case can be rerun alone.
        const uint64_t seed = CaseSeed("primitives", c);
        SCOPED_TRACE(seed);
        FuzzRng rng(seed);
        // The block holds 1 to 64 bytes, or up to 4092 in one case in eight. The added 1 keeps it
        // from ever being empty.
        Bytes payload(1 + rng.Below(rng.OneIn(8) ? 4092 : 64));
        for (uint8_t& b : payload)
            b = rng.OneIn(4) ? static_cast<uint8_t>(0x80 >> rng.Below(8)) : static_cast<uint8_t>(rng.Next());
        CDataInputStream in;
        // The block must be accepted. Every later position check counts from its start.
        ASSERT_EQ(1, in.SetBlock(payload.data(), static_cast<int>(payload.size())));
        // Positions count the header too, so the furthest any read may reach is the header size
        // plus the data size.
        const int32_t limit = CDataStream::kHeaderSize + in.GetSize();
        // At most 64 reads per block, and the loop stops as soon as no data is left.
        for (int step = 0; step < 64 && in.HasData(); ++step)
        {
            char text[300];
            // From 1 to 300 bytes, never more than the buffer. Even a size of 1 leaves room for
            // the terminator.
            const int textSize = 1 + static_cast<int>(rng.Below(sizeof(text)));
            int32_t a = 0, v = 0;
            float f1 = 0, f2 = 0, f3 = 0, f4 = 0;
            // Kinds 0 to 14 are drawn evenly, and kind 14 falls to the default, readSize.
            const int kind = static_cast<int>(rng.Below(15));
            bool ok = Guarded(in, [&] {
                switch (kind)
                {
                case 0: in.readBool(); break;
                case 1: in.readByte(); break;
                case 2: in.readShort(); break;
                case 3: in.readLong(); break;
                case 4: in.readLong64(); break;
                case 5: in.readLongCompress(); break;
                case 6: in.readLongSigned(); break;
                case 7: in.readFloat(); break;
                case 8: in.readDouble(); break;
                case 9: in.readString(text, textSize); break;
                case 10: in.readVolume(); break;
                case 11: in.readTick(a, f1, v); break;
                case 12: in.readCompress(a, f1, f2, f3, f4, v, static_cast<int>(rng.Below(9))); break;
                // The blob length is 0 to 39, so it always fits the 40-byte buffer.
                case 13: { uint8_t blob[40]; in.readBlob(blob, static_cast<int>(rng.Below(sizeof(blob)))); break; }
                default: in.readSize(); break;
                }
            }, failures);
            if (kind == 9)
            {
                // Whether the read succeeded or not, the text must end within the size it was
                // given. After a failure it must be left empty.
                ASSERT_TRUE(Terminated(text, static_cast<size_t>(textSize)));
                if (!ok)
                {
                    EXPECT_STREQ("", text);
                }
            }
            if (kind != 14)
            {
                ASSERT_LE(in.GetPosition(), limit);
            }
        }
    }
    // The random blocks reach the failures as well as the successes.
    EXPECT_GT(failures, cases / 4);
}

TEST(StreamFuzz, InstrumentRecordsNarrowTheirCountsAndKeepTheirTexts)
{
    // Each case sends 1 to 3 encoded records. Two cases in three are damaged before reading.
    const int cases = FuzzCases(3000);
    for (int c = 0; c < cases; ++c)
    {
        const uint64_t seed = CaseSeed("instrument", c);
        SCOPED_TRACE(seed);
        FuzzRng rng(seed);
        std::vector<fake::Instrument> sent(1 + rng.Below(3));
        fake::WireWriter w;
        for (fake::Instrument& in : sent)
        {
            in = RandomInstrument(rng);
            // Records follow each other only when they carry every optional group.
            if (&in != &sent.back())
                in.optionalGroups = 3;
            fake::EncodeInstrument(w, in);
        }
        Bytes payload = w.Bytes();
        const bool damaged = !rng.OneIn(3);
        if (damaged)
            Mutate(payload, rng);
        // Mutate may grow the payload, so it is clipped to the largest block the stream holds.
        if (payload.size() > CDataStream::kMaxPayload)
            payload.resize(CDataStream::kMaxPayload);
        CDataInputStream in;
        in.SetBlock(payload.data(), static_cast<int>(payload.size()));
        size_t read = 0;
        try
        {
            for (;;)
            {
                // A fresh record is initialised for each read, so that fields a read leaves alone
                // still hold their initial values, which the chosenValue check relies on.
                WATCH record;
                InitSymbol(&record.sym);
                InitWatch(&record);
                if (!ReadInstrumentRecord(&record, &in))
                    break;
                // Caps the count at the records sent plus one per 20 payload bytes. A damaged
                // block therefore cannot produce records without end.
                ASSERT_LE(read, sent.size() + payload.size() / 20);
                const SYMBOL& s = record.sym;
                ASSERT_TRUE(Terminated(s.symbol, sizeof s.symbol) && Terminated(s.name, sizeof s.name) &&
                            Terminated(s.isin, sizeof s.isin) && Terminated(s.currency, sizeof s.currency) &&
                            Terminated(s.text2, sizeof s.text2) && Terminated(s.text3, sizeof s.text3) &&
                            Terminated(s.text6, sizeof s.text6) && Terminated(s.middleText, sizeof s.middleText));
                for (uint8_t nibble : s.nibbles)
                    ASSERT_LT(nibble, 16);
                // Only an undamaged block is compared field by field, and only for the records
                // actually sent.
                if (!damaged && read < sent.size())
                {
                    const fake::Instrument& expected = sent[read];
                    EXPECT_EQ(static_cast<int32_t>(expected.id), s.id);
                    EXPECT_EQ(expected.symbol, s.symbol);
                    // Example: a choiceIndex of 3.0 narrows to 3, so chosenValue must be
                    // choices[2] narrowed. NaN narrows to 0 and expects -1. 32767.9 narrows to
                    // 32767 and expects 0.
                    EXPECT_EQ(Narrowed(expected.choiceIndex), s.choiceNumber);
                    const int16_t count = Narrowed(expected.choiceIndex);
                    if (count >= 1 && count <= 5)
                    {
                        EXPECT_EQ(Narrowed(expected.choices[count - 1]), s.chosenValue);
                    }
                    else
                    {
                        EXPECT_EQ(count <= 0 ? -1 : 0, s.chosenValue);   // above 5: left as initialised
                    }
                }
                ++read;
            }
            if (!damaged)
            {
                // An undamaged block must yield exactly the records encoded, no fewer.
                EXPECT_EQ(sent.size(), read);
            }
        }
        catch (CIOException* e)
        {
            // Only a damaged block may make a read throw.
            EXPECT_TRUE(damaged) << e->GetText();
            FreeIOException(e);
        }
    }
}

TEST(StreamFuzz, CatalogListsEndCompleteOnlyWithStatusZero)
{
    const int cases = FuzzCases(3000);
    int completes = 0;
    for (int c = 0; c < cases; ++c)
    {
        const uint64_t seed = CaseSeed("catalog", c);
        SCOPED_TRACE(seed);
        FuzzRng rng(seed);
        // The answer starts with the byte 1. In one case in eight it starts instead with a 0
        // followed by a 1.
        Bytes answer = {static_cast<uint8_t>(rng.OneIn(8) ? 0 : 1)};
        if (answer[0] == 0)
            answer.push_back(1);
        // From 0 to 3 blocks of 1 to 4 records each. Every record carries all its optional groups,
        // so records can follow one another in a block.
        const size_t blocks = rng.Below(4);
        for (size_t b = 0; b < blocks; ++b)
        {
            fake::WireWriter w;
            for (size_t r = 1 + rng.Below(4); r > 0; --r)
            {
                fake::Instrument in = RandomInstrument(rng);
                in.optionalGroups = 3;
                fake::EncodeInstrument(w, in);
            }
            AppendBlock(answer, w.Bytes());
        }
        // Status 0 fills three of the six slots, so half the lists end with it. The other slots
        // are nonzero statuses.
        static const int32_t statuses[] = {0, 0, 0, -1, -2, 7};
        AppendEnd(answer, statuses[rng.Below(6)]);
        if (!rng.OneIn(4))
            Mutate(answer, rng);

        CMemorySocket socket(answer);
        RunningFlag running{1};
        CAttachedRequest<CKatalogRequest> request(&socket, &running);
        CatalogListResult list;
        try
        {
            // The request header goes out on the memory socket before the answer is read, in the
            // order a real request runs.
            request.writeHeader(Command::KatalogContent, 1);
            ReadCatalogList(request, list);
        }
        catch (CIOException* e)
        {
            FreeIOException(e);
            // A thrown read counts as incomplete, whatever ReadCatalogList had set before the
            // throw.
            list.complete = false;
        }
        if (list.complete)
        {
            ++completes;
            EXPECT_EQ(0, list.status);
        }
        // Whatever the damage, the list holds at most one record per 20 bytes of the whole answer.
        EXPECT_LE(list.records.size(), answer.size() / 20);
        for (const CatalogInstrument& r : list.records)
            ASSERT_TRUE(Terminated(r.symbol, sizeof r.symbol) && Terminated(r.name, sizeof r.name));
    }
    // Undamaged answers ending with status 0 must complete at least once over all cases, so the
    // complete path is really reached.
    EXPECT_GT(completes, 0);
}

TEST(StreamFuzz, ChartAnswersStoreOnlyWholeSectionsOfRequestedSymbols)
{
    const int cases = FuzzCases(300);
    for (int c = 0; c < cases; ++c)
    {
        const uint64_t seed = CaseSeed("chart", c);
        SCOPED_TRACE(seed);
        FuzzRng rng(seed);
        const bool intraday = rng.OneIn(3);
        // A fixed day number keeps every seed reproducible on any run day.
        const int32_t today = synth::DayNumber(2025, 3, 14);
        std::vector<JAHRESCHARTARRAY> charts(1 + rng.Below(3));
        std::vector<synth::DailyRequestRecord> daily;
        std::vector<synth::IntradayRequestRecord> minutes;
        for (JAHRESCHARTARRAY& chart : charts)
        {
            // Server ids are drawn from 10001 to 10040, so two charts in one request may share an
            // id.
            chart.serverId = 10001 + static_cast<int32_t>(rng.Below(40));
            chart.lastDay = today - static_cast<int32_t>(rng.Below(3));
            // An intraday chart spans up to 4 days and a daily one up to 40, ending today or up to
            // 2 days before.
            chart.firstDay = chart.lastDay - static_cast<int32_t>(rng.Below(intraday ? 4 : 40));
            chart.interval = 60;
            daily.push_back({chart.serverId, chart.firstDay, chart.lastDay});
            // The intraday record asks for the days from firstDay through today, both included.
            // Example: a firstDay of today - 2 gives 3.
            minutes.push_back({chart.serverId, today - chart.firstDay + 1, 60});
        }
        synth::ChartAnswerFaults faults;
        // One answer in five carries an extra section. Each intraday header covers 1 to 3 days.
        faults.extraSections = rng.OneIn(5) ? 1 : 0;
        faults.intradayDaysPerHeader = 1 + static_cast<int>(rng.Below(3));
        Bytes answer = {1};
        // Every frame the writer produces is appended to the answer, and the callback always
        // reports success.
        synth::FrameWriter frames([&answer](const uint8_t* data, size_t size) {
            answer.insert(answer.end(), data, data + size);
            return true;
        });
        // Every symbol id counts as known to the writer.
        auto known = [](int32_t) { return true; };
        if (intraday)
            synth::WriteIntradayAnswer(frames, minutes, today, known, faults, nullptr);
        else
            synth::WriteDailyAnswer(frames, daily, known, faults, nullptr);
        if (!rng.OneIn(5))
            Mutate(answer, rng);

        CMemorySocket socket(answer);
        RunningFlag running{1};
        CAttachedRequest<CChartRequest> request(&socket, &running);
        CBarSpool spool;
        NoProgress progress;
        ChartAnswerStats stats;
        int counter = 0;
        try
        {
            request.writeHeader(intraday ? Command::ChartIntraday : Command::ChartDaily, 1);
            if (intraday)
                ReadIntradayAnswer(request, charts, spool, progress, counter, stats);
            else
                ReadDailyAnswer(request, charts, spool, progress, counter, stats);
        }
        catch (CIOException* e)
        {
            FreeIOException(e);
        }
        // No more sections may be stored than there are charts requested.
        ASSERT_LE(stats.storedSections, static_cast<int>(charts.size()));
        int64_t bars = 0;
        for (const JAHRESCHARTARRAY& chart : charts)
        {
            if (!chart.received)
                continue;
            PeriodeArray stored;
            // A received chart's bars must be readable from the spool at its offset, exactly
            // barCount of them.
            ASSERT_TRUE(spool.Read(chart.spoolOffset, static_cast<size_t>(chart.barCount), stored));
            ASSERT_EQ(static_cast<size_t>(chart.barCount), stored.size());
            bars += chart.barCount;
            for (const PERIODE& bar : stored)
            {
                if (intraday)
                {
                    // Each intraday bar must fall on a day inside its chart's requested range.
                    ASSERT_TRUE(chart.firstDay <= bar.day && bar.day <= chart.lastDay) << bar.day;
                }
            }
        }
        // The bar count in the stats must equal the sum over the received charts.
        EXPECT_EQ(stats.bars, bars);
    }
}

TEST(StreamFuzz, ClientInformationKeepsItsTextsInsideTheirFields)
{
    const int cases = FuzzCases(3000);
    for (int c = 0; c < cases; ++c)
    {
        const uint64_t seed = CaseSeed("clientinfo", c);
        SCOPED_TRACE(seed);
        FuzzRng rng(seed);
        fake::WireWriter w;
        // The message is 0 to 79 characters long, or up to 2099 in one case in four. The three
        // texts after it are 0 to 39, or up to 299.
        w.String(std::string(rng.Below(rng.OneIn(4) ? 2100 : 80), 'm'));
        w.Bool(rng.OneIn(2)).Bool(rng.OneIn(2));
        for (int i = 0; i < 3; ++i)
            w.String(std::string(rng.Below(rng.OneIn(4) ? 300 : 40), 't'));
        w.Long(static_cast<int32_t>(rng.Next()));
        Bytes payload = w.Bytes();
        if (!rng.OneIn(4))
            Mutate(payload, rng);
        Bytes answer = {1};
        // An oversized payload is clipped in three cases in four. In the rest it goes into the
        // block unclipped.
        if (payload.size() > CDataStream::kMaxPayload && !rng.OneIn(4))
            payload.resize(CDataStream::kMaxPayload);
        AppendBlock(answer, payload);

        CMemorySocket socket(answer);
        RunningFlag running{1};
        CAttachedRequest<CUserRequest> request(&socket, &running);
        CLIENTINFO info;
        // Filling with 0x55 means a field the read leaves unwritten has no zero byte inside it.
        // Such a field then fails the Terminated and 0/1 checks instead of passing by chance.
        std::memset(&info, 0x55, sizeof info);
        bool read = false;
        try
        {
            request.writeHeader(Command::ClientInfo, 0);
            // Only a return value of 1 counts as a read whose fields are checked.
            read = request.ReadClientInfo(info) == 1;
        }
        catch (CIOException* e)
        {
            FreeIOException(e);
        }
        if (read)
        {
            ASSERT_TRUE(Terminated(info.message, sizeof info.message) && Terminated(info.text, sizeof info.text) &&
                        Terminated(info.infoLink, sizeof info.infoLink) &&
                        Terminated(info.linkCaption, sizeof info.linkCaption));
            EXPECT_TRUE(info.updateAvailable == 0 || info.updateAvailable == 1);
            EXPECT_TRUE(info.updateRequired == 0 || info.updateRequired == 1);
        }
    }
}
