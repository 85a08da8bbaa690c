// Instrument records, the reference records' rules and the log-on's speed report.
#include "NetOpsTestSupport.h"

#include "fakeserver/handlers/InstrumentEncoder.h"

#include "NVXZenbar/net/InstrumentRecord.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/ReferenceData.h"
#include "support/FieldTable.h"

#include <cstring>

namespace {

// A record whose fields all hold distinct values, so a value read into the wrong field shows up.
// sinCode also carries 7 in its upper 32 bits, and the reader is expected to keep only the lower
// 32 bits, 123456.
fake::Instrument SampleInstrument()
{
    fake::Instrument in;
    in.sinCode = (int64_t(7) << 32) | 123456;
    in.id = 987654;
    in.securityType = 4;
    in.exchange = 33;
    in.symbol = "ALPHA";
    in.isin = "DE0000000011";
    in.name = "Alpha Industries AG";
    in.currency = "CHF";
    in.lastPrice = 110.0f;
    in.tick1Integer = 300000;
    in.tick1Volume = 250;
    in.previousClose = 100.0f;
    in.quote[0] = 1.5f;
    in.quote[1] = 2.5f;
    in.quote[2] = 3.5f;
    in.quoteValue = 4000;
    in.tick2Price = 9.0f;
    in.tick2Volume = 12;
    in.tick2Integer = 70000;
    in.tick3Price = 8.0f;
    in.tick3Volume = 13;
    in.tick3Integer = 14;
    // The five choices are 11, 22, 33, 44 and 55. choiceIndex 3 then selects the third, so
    // chosenValue is 33.
    for (int i = 0; i < 5; ++i)
        in.choices[i] = float(11 * (i + 1));
    in.choiceIndex = 3.0f;
    // Read back both as it is and as 3.0 in optionalDoubleMillions.
    in.optionalDouble = 3000000.0;
    return in;
}

// InitSymbol runs first and then InitWatch, the same order InitialValues checks.
WATCH FreshWatch()
{
    WATCH w;
    InitSymbol(&w.sym);
    InitWatch(&w);
    return w;
}

}  // namespace

TEST(InstrumentRecord, InitialValues)
{
    WATCH w;
    // The 0x5A pattern leaves nothing at zero, so every field checked below proves that one of the
    // two init calls wrote it.
    memset(&w, 0x5A, sizeof w);
    InitSymbol(&w.sym);
    InitWatch(&w);
    EXPECT_EQ(w.sym.id, 0);
    EXPECT_EQ(w.sym.byteValue1, 255);
    EXPECT_EQ(w.sym.byteValue2, 2);
    EXPECT_EQ(w.sym.unusedMinusOne, -1);
    EXPECT_STREQ(w.sym.symbol, "");
    EXPECT_EQ(w.sinCode, 0);
    EXPECT_EQ(w.unusedOnes[0], 1.0f);
    EXPECT_EQ(w.unusedOnes[1], 1.0f);
    EXPECT_EQ(w.change, 0.0f);
}

TEST(InstrumentRecord, ReadsEveryFieldInWireOrder)
{
    fake::WireWriter block;
    fake::EncodeInstrument(block, SampleInstrument());
    CDataInputStream in;
    LoadBlock(in, block);

    WATCH w = FreshWatch();
    ASSERT_EQ(ReadInstrumentRecord(&w, &in), 1);
    // Values the sample does not set, such as "T2", 19 or -36, are the encoder's own. The expected
    // nibbles 0, 15, 1 and 14 are also the encoder's.
    ExpectFields({
        RECORD_FIELD(w.sinCode, 123456),
        RECORD_FIELD(w.sym.id, 987654),
        RECORD_FIELD(w.sym.securityType, 4),
        RECORD_FIELD(w.sym.exchange, 33),
        RECORD_FIELD(w.sym.symbol, "ALPHA"),
        RECORD_FIELD(w.sym.text2, "T2"),
        RECORD_FIELD(w.sym.isin, "DE0000000011"),
        RECORD_FIELD(w.sym.text3, "T3"),
        RECORD_FIELD(w.sym.text6, "T6"),
        RECORD_FIELD(w.sym.byteValue2, 7),
        RECORD_FIELD(w.sym.name, "Alpha Industries AG"),
        RECORD_FIELD(w.sym.currency, "CHF"),
        RECORD_FIELD(w.sym.byteValue1, 1),
        RECORD_FIELD(w.sym.nibbles[0], 0),
        RECORD_FIELD(w.sym.nibbles[1], 15),
        RECORD_FIELD(w.sym.nibbles[2], 1),
        RECORD_FIELD(w.sym.nibbles[3], 14),
        RECORD_FIELD(w.sym.lastPrice, 110.0f),
        RECORD_FIELD(w.sym.tick1Integer, 300000),
        RECORD_FIELD(w.tick1Volume, 250),
        RECORD_FIELD(w.tick2Price, 9.0f),
        RECORD_FIELD(w.tick2Volume, 12),
        RECORD_FIELD(w.tick2Integer, 70000),
        RECORD_FIELD(w.tick3Price, 8.0f),
        RECORD_FIELD(w.tick3Volume, 13),
        RECORD_FIELD(w.tick3Integer, 14),
        RECORD_FIELD(w.sym.long1, 19),
        RECORD_FIELD(w.quote[0], 1.5f),
        RECORD_FIELD(w.quote[2], 3.5f),
        RECORD_FIELD(w.sym.previousClose, 100.0f),
        RECORD_FIELD(w.quoteValue, 4000),
        RECORD_FIELD(w.sym.middleText, "T29"),
        RECORD_FIELD(w.floatAfterText, 31.0f),
        RECORD_FIELD(w.sym.choiceNumber, 3),
        RECORD_FIELD(w.sym.chosenValue, 33),
        RECORD_FIELD(w.sym.signedCompact, -36),
        RECORD_FIELD(w.sym.longAfterFourFloats, 38),
        RECORD_FIELD(w.sym.optionalCompact, 40),
        RECORD_FIELD(w.optionalDouble, 3000000.0),
        RECORD_FIELD(w.optionalDoubleMillions, 3.0),
    });
    // The reader consumed the record to its last byte.
    EXPECT_FALSE(in.HasData());
}

TEST(InstrumentRecord, OneRecordPerCallUntilTheBlockIsExhausted)
{
    fake::WireWriter block;
    fake::Instrument a = SampleInstrument();
    fake::Instrument b = SampleInstrument();
    b.symbol = "BETA";
    // Leaves out every optional group of the second record.
    b.optionalGroups = 0;
    fake::EncodeInstrument(block, a);
    fake::EncodeInstrument(block, b);
    CDataInputStream in;
    LoadBlock(in, block);

    WATCH w = FreshWatch();
    // Each call reads one record and moves on. Once the block is exhausted, the call returns 0 and
    // leaves the watch exactly as it was, which memcmp checks against a copy.
    ASSERT_EQ(ReadInstrumentRecord(&w, &in), 1);
    EXPECT_STREQ(w.sym.symbol, "ALPHA");
    w = FreshWatch();
    ASSERT_EQ(ReadInstrumentRecord(&w, &in), 1);
    EXPECT_STREQ(w.sym.symbol, "BETA");
    EXPECT_EQ(w.sym.optionalCompact, 0) << "an absent optional group keeps the initial value";
    WATCH untouched = FreshWatch();
    w = untouched;
    EXPECT_EQ(ReadInstrumentRecord(&w, &in), 0);
    EXPECT_EQ(memcmp(&w, &untouched, sizeof w), 0);
}

TEST(InstrumentRecord, OptionalGroupsAreReadOneByOne)
{
    // The second optional group present, the third absent: the second is read and the reader
    // stops.
    fake::Instrument sample = SampleInstrument();
    // With optional groups set to 2, optionalCompact (40) and optionalDouble are read, and nothing
    // remains in the block.
    sample.optionalGroups = 2;
    fake::WireWriter block;
    fake::EncodeInstrument(block, sample);
    CDataInputStream in;
    LoadBlock(in, block);
    WATCH w = FreshWatch();
    ASSERT_EQ(ReadInstrumentRecord(&w, &in), 1);
    EXPECT_EQ(w.sym.optionalCompact, 40);
    EXPECT_EQ(w.optionalDouble, 3000000.0);
    EXPECT_FALSE(in.HasData());
}

TEST(InstrumentRecord, ChosenValueOfTheFive)
{
    struct Case { float index; int16_t expected; };
    // An index from 1 to 5 picks choices[index - 1], which is 11 x index; 5 gives 55. An index of
    // 0 or below gives -1.
    const Case cases[] = {{3.0f, 33}, {1.0f, 11}, {5.0f, 55}, {0.0f, -1}, {-2.0f, -1}};
    for (const Case& c : cases)
    {
        fake::Instrument sample = SampleInstrument();
        sample.choiceIndex = c.index;
        fake::WireWriter block;
        fake::EncodeInstrument(block, sample);
        CDataInputStream in;
        LoadBlock(in, block);
        WATCH w = FreshWatch();
        ASSERT_EQ(ReadInstrumentRecord(&w, &in), 1);
        EXPECT_EQ(w.sym.chosenValue, c.expected) << "choice number " << c.index;
    }
}

TEST(InstrumentRecord, NullTicksLeaveZeros)
{
    // Price, integer and volume all 0 make a null tick, which leaves zeros. The second tick still
    // lands in its own fields, as tick2Price 9.0 shows.
    fake::Instrument sample = SampleInstrument();
    sample.lastPrice = 0;
    sample.tick1Integer = 0;
    sample.tick1Volume = 0;
    fake::WireWriter block;
    fake::EncodeInstrument(block, sample);
    CDataInputStream in;
    LoadBlock(in, block);
    WATCH w = FreshWatch();
    ASSERT_EQ(ReadInstrumentRecord(&w, &in), 1);
    EXPECT_EQ(w.sym.lastPrice, 0.0f);
    EXPECT_EQ(w.sym.tick1Integer, 0);
    EXPECT_EQ(w.tick1Volume, 0);
    EXPECT_EQ(w.tick2Price, 9.0f);
}

TEST(InstrumentRecord, TextsAreBoundedByTheirFields)
{
    struct Case { size_t symbolLength; const char* failure; };
    // The symbol field holds 29 characters and its NUL.
    const Case cases[] = {{29, nullptr}, {30, "readString(char) len"}};
    for (const Case& c : cases)
    {
        fake::Instrument sample = SampleInstrument();
        sample.symbol = std::string(c.symbolLength, 'S');
        fake::WireWriter block;
        fake::EncodeInstrument(block, sample);
        CDataInputStream in;
        LoadBlock(in, block);
        WATCH w = FreshWatch();
        if (!c.failure)
        {
            EXPECT_EQ(ReadInstrumentRecord(&w, &in), 1);
            EXPECT_EQ(strlen(w.sym.symbol), c.symbolLength);
            continue;
        }
        try
        {
            ReadInstrumentRecord(&w, &in);
            ADD_FAILURE() << "no exception for a symbol of " << c.symbolLength;
        }
        catch (CIOException* e)
        {
            EXPECT_STREQ(e->GetText(), c.failure);
            FreeIOException(e);
        }
    }
}

TEST(InstrumentRecord, RecordCutShortByItsBlockFails)
{
    fake::WireWriter whole;
    fake::EncodeInstrument(whole, SampleInstrument());
    // The block ends in the middle of the name, which then has no terminating 0.
    fake::WireWriter cut;
    // The first 60 bytes of the encoded record, loaded as a whole block. The read has to throw,
    // with code 0, rather than return a partial record.
    cut.Blob(whole.Bytes().data(), 60);
    CDataInputStream in;
    LoadBlock(in, cut);
    WATCH w = FreshWatch();
    try
    {
        ReadInstrumentRecord(&w, &in);
        ADD_FAILURE() << "a cut record was read";
    }
    catch (CIOException* e)
    {
        EXPECT_EQ(e->GetCode(), 0);
        FreeIOException(e);
    }
}

TEST(InstrumentRecord, CopyWatchWithChange)
{
    struct Case { float last, previous, change, percent; };
    // change is last minus previous, and percent is change / previous x 100. 110 against 100 gives
    // 10 and 10; 90 against 100 gives -10 and -10. A zero in either price gives 0 and 0. The 123
    // and 456 set on the source show both values are computed, not copied.
    const Case cases[] = {{110, 100, 10, 10}, {110, 0, 0, 0}, {0, 100, 0, 0}, {90, 100, -10, -10}};
    for (const Case& c : cases)
    {
        WATCH source = FreshWatch();
        strcpy(source.sym.symbol, "X");
        source.sym.lastPrice = c.last;
        source.sym.previousClose = c.previous;
        source.change = 123;
        source.changePercent = 456;
        WATCH destination;
        CopyWatchWithChange(&destination, &source);
        EXPECT_STREQ(destination.sym.symbol, "X");
        EXPECT_FLOAT_EQ(destination.change, c.change) << c.last << " / " << c.previous;
        EXPECT_FLOAT_EQ(destination.changePercent, c.percent) << c.last << " / " << c.previous;
    }
}

TEST(ReferenceRecords, ExchangeMaskFromId)
{
    struct Case { int id; uint64_t mask; };
    // Ids 1 to 64 map to bit id - 1: 33 gives bit 32, 64 gives bit 63. Any other id gives 0.
    const Case cases[] = {{1, 1}, {2, 2}, {33, uint64_t(1) << 32}, {64, uint64_t(1) << 63},
                          {0, 0}, {65, 0}, {-1, 0}, {-64, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ExchangeMaskForId(c.id), c.mask) << "id " << c.id;
}

TEST(ReferenceRecords, ExchangeNameLosesItsCode)
{
    struct Case { const char* read; const char* stored; };
    // A leading code and the spaces after it are dropped: "XFR  Frankfurt" becomes "Frankfurt". A
    // name with nothing after its code ("OTC", "XET  ") is kept unchanged. A leading space alone
    // is dropped, as " Leading" shows.
    const Case cases[] = {
        {"XFR  Frankfurt", "Frankfurt"},
        {"NYS New York", "New York"},
        {"OTC", "OTC"},
        {"XET  ", "XET  "},
        {"", ""},
        {" Leading", "Leading"},
    };
    for (const Case& c : cases)
    {
        // 51 bytes, the 50 characters an exchange name may hold plus its 0.
        char name[51];
        strcpy(name, c.read);
        StripExchangeCode(name);
        EXPECT_STREQ(name, c.stored) << "read as '" << c.read << "'";
    }
}

TEST(SpeedReport, RateInHundredBytesPerSecond)
{
    struct Case { uint32_t bytes, ms; uint16_t report; };
    // The result is bytes per second in hundreds: 5000 bytes in 1000 ms is 5000 per second, giving
    // 50. A time of 0 gives 10000 whatever the byte count. Results are capped at 32767: 3276700
    // bytes in 1000 ms reaches it exactly, and 4000000000 bytes in 1 ms stays at it.
    const Case cases[] = {{5000, 1000, 50}, {1234, 0, 10000}, {0, 0, 10000},
                          {10 * 1024 * 1024, 1, 32767}, {0, 500, 0}, {3276700, 1000, 32767},
                          {4000000000u, 1, 32767}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSpeedReport(c.bytes, c.ms), c.report) << c.bytes << " bytes in " << c.ms;
}

TEST(InstrumentRecord, RecordWrittenOutByHand)
{
    // One record byte by byte, each field (numbered in wire order) in the encoding the reader
    // expects of it.
    const std::vector<uint8_t> bytes = Concat({
        {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x30, 0x39},   // 1 SInCode: low 32 bits 12345
        {0x41, 0x00},                                       // 2 id: compact 256
        {0x00, 0x04},                                       // 3 security type
        {0x00, 0x21},                                       // 4 exchange 33
        WireText("AB"),                                     // 5 symbol
        WireText("C"),                                      // 6 text 2
        WireText("DE1"),                                    // 7 ISIN
        WireText("F"),                                      // 8 text 3
        WireText("G"),                                      // 9 text 6
        {0x09},                                             // 10 byte value 2
        WireText("Nm"),                                     // 11 name
        WireText("EUR"),                                    // 12 currency
        {0x7F},                                             // 13 byte value 1
        {0x00, 0x00, 0x00, 0x0E},                           // 14
        {0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB},   // 15 nibbles
        // 16 tick: volume 0x41 = 1 x 100; price 10.0 with flag F; 23-bit integer 65538
        {0x41, 0xC1, 0x20, 0x00, 0x00, 0x81, 0x00, 0x02},
        {0x40},                                             // 17 null tick
        // 18 tick: volume 5; price 1.0; 16-bit integer 7
        {0x05, 0x3F, 0x80, 0x00, 0x00, 0x00, 0x07},
        {0x00, 0x00, 0x00, 0x13},                           // 19 long 1
        {0x80, 0x3F, 0xC0, 0x00, 0x00, 0x80},               // 20 quotes 0.0, 1.5, 0.0
        {0x42, 0xC8, 0x00, 0x00},                           // 21 previous close 100.0
        {0x05},                                             // 22 quote value 5
        {0xC0, 0x01, 0x00, 0x00},                           // 23 compact 65536
        {0x80},                                             // 24 double 0.0
        {0x00, 0x00, 0x00, 0x19},                           // 25
        {0x80, 0x80, 0x80},                                 // 26
        {0x1B},                                             // 27
        {0x00, 0x00, 0x00, 0x1C},                           // 28
        WireText("X"),                                      // 29
        {0x00, 0x00, 0x00, 0x1E},                           // 30
        {0x41, 0xF8, 0x00, 0x00},                           // 31 float 31.0
        {0x00, 0x20},                                       // 32
        {0x00, 0x00, 0x00, 0x21},                           // 33
        {0x41, 0x20, 0x00, 0x00, 0x41, 0xA0, 0x00, 0x00, 0x41, 0xF0, 0x00, 0x00,
         0x42, 0x20, 0x00, 0x00, 0x42, 0x48, 0x00, 0x00},   // 34 10, 20, 30, 40, 50
        {0x40, 0x40, 0x00, 0x00},                           // 35 3.0: the third value
        {0x21},                                             // 36 signed compact -1
        {0x80, 0x80, 0x80, 0x80},                           // 37
        {0x00, 0x00, 0x00, 0x26},                           // 38
        {0x00, 0x80, 0x01, 0x80},                           // 39
        {0x28},                                             // 40 compact 40
        {0x41, 0x46, 0xE3, 0x60, 0x00, 0x00, 0x00, 0x00},   // 41 double 3000000.0
        // 42: three longs, three floats, six longs, a float
        {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0x80, 0x80, 0x80,
         0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0x80},
    });
    fake::WireWriter block;
    block.Blob(bytes.data(), bytes.size());
    CDataInputStream in;
    LoadBlock(in, block);

    WATCH w = FreshWatch();
    ASSERT_EQ(ReadInstrumentRecord(&w, &in), 1);
    // The reader stops exactly after field 42, so any field read at the wrong width would leave
    // bytes over or run short.
    EXPECT_FALSE(in.HasData()) << "the record ends where its bytes end";
    ExpectFields({
        RECORD_FIELD(w.sinCode, 12345),
        RECORD_FIELD(w.sym.id, 256),
        RECORD_FIELD(w.sym.securityType, 4),
        RECORD_FIELD(w.sym.exchange, 33),
        RECORD_FIELD(w.sym.symbol, "AB"),
        RECORD_FIELD(w.sym.text2, "C"),
        RECORD_FIELD(w.sym.isin, "DE1"),
        RECORD_FIELD(w.sym.text3, "F"),
        RECORD_FIELD(w.sym.text6, "G"),
        RECORD_FIELD(w.sym.byteValue2, 9),
        RECORD_FIELD(w.sym.name, "Nm"),
        RECORD_FIELD(w.sym.currency, "EUR"),
        RECORD_FIELD(w.sym.byteValue1, 127),
        RECORD_FIELD(w.sym.nibbles[0], 1),
        RECORD_FIELD(w.sym.nibbles[1], 2),
        RECORD_FIELD(w.sym.nibbles[2], 3),
        RECORD_FIELD(w.sym.nibbles[3], 4),
        RECORD_FIELD(w.sym.nibbles[28], 0x0A),
        RECORD_FIELD(w.sym.nibbles[29], 0x0B),
        RECORD_FIELD(w.sym.tick1Integer, 65538),
        RECORD_FIELD(w.sym.lastPrice, 10.0f),
        RECORD_FIELD(w.tick1Volume, 100),
        RECORD_FIELD(w.tick2Integer, 0),
        RECORD_FIELD(w.tick2Price, 0.0f),
        RECORD_FIELD(w.tick2Volume, 0),
        RECORD_FIELD(w.tick3Integer, 7),
        RECORD_FIELD(w.tick3Price, 1.0f),
        RECORD_FIELD(w.tick3Volume, 5),
        RECORD_FIELD(w.sym.long1, 19),
        RECORD_FIELD(w.quote[0], 0.0f),
        RECORD_FIELD(w.quote[1], 1.5f),
        RECORD_FIELD(w.quote[2], 0.0f),
        RECORD_FIELD(w.sym.previousClose, 100.0f),
        RECORD_FIELD(w.quoteValue, 5),
        RECORD_FIELD(w.sym.compactAfterQuoteValue, 65536),
        RECORD_FIELD(w.sym.middleText, "X"),
        RECORD_FIELD(w.floatAfterText, 31.0f),
        RECORD_FIELD(w.sym.choiceNumber, 3),
        RECORD_FIELD(w.sym.chosenValue, 30),
        RECORD_FIELD(w.sym.signedCompact, -1),
        RECORD_FIELD(w.sym.optionalCompact, 40),
        RECORD_FIELD(w.optionalDouble, 3000000.0),
        RECORD_FIELD(w.optionalDoubleMillions, 3.0),
    });
}

TEST(InstrumentRecord, EveryTextIsBoundedByItsField)
{
    // The longest text each field takes; one character more fails the read.
    struct Case { const char* what; std::string fake::Instrument::*field; size_t longest; };
    const Case cases[] = {
        {"symbol", &fake::Instrument::symbol, 29},   {"text 2", &fake::Instrument::text2, 11},
        {"ISIN", &fake::Instrument::isin, 29},       {"text 3", &fake::Instrument::text3, 29},
        {"text 6", &fake::Instrument::text6, 5},     {"name", &fake::Instrument::name, 50},
        {"currency", &fake::Instrument::currency, 7}, {"middle text", &fake::Instrument::middleText, 11},
    };
    for (const Case& c : cases)
    {
        for (size_t length : {c.longest, c.longest + 1})
        {
            fake::Instrument sample = SampleInstrument();
            sample.*c.field = std::string(length, 'x');
            fake::WireWriter block;
            fake::EncodeInstrument(block, sample);
            CDataInputStream in;
            LoadBlock(in, block);
            WATCH w = FreshWatch();
            std::string failure;
            try
            {
                ReadInstrumentRecord(&w, &in);
            }
            catch (CIOException* e)
            {
                // failure stays empty when the read throws nothing. Otherwise it holds the
                // exception's text, and the exception is freed.
                failure = e->GetText();
                FreeIOException(e);
            }
            // The longest text must read without error; one character more must fail with
            // "readString(char) len". Examples: name 50, currency 7, text 6 5.
            if (length == c.longest)
                EXPECT_EQ(failure, "") << c.what << " of " << length;
            else
                EXPECT_EQ(failure, "readString(char) len") << c.what << " of " << length;
        }
    }
}
