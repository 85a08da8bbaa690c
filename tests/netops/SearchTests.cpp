// The symbol search and the code translation against the fake data server.
#include "NetOpsTestSupport.h"

#include "fakeserver/handlers/SearchHandlers.h"

#include "NVXZenbar/net/InstrumentRecord.h"
#include "NVXZenbar/net/KursSymbol.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/NetLists.h"
#include "NVXZenbar/net/SearchRequest.h"
#include "NVXZenbar/net/WinSocket.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

// A fixture that starts a fake server with a symbol search handler for each test. The handler
// shares `script` with the test: the test sets repeat and faults before the search, and reads back
// the fields the handler recorded (type, text, body) after it.
class SymbolSearchTest : public FakeServerTest
{
protected:
    void SetUp() override
    {
        FakeServerTest::SetUp();
        // Search writes g_SessionId into the request header; 4711 is the session the first test
        // expects the server to have seen.
        g_SessionId = 4711;
        // A new script for each test, so the settings and recordings of one test never reach the
        // next.
        script = std::make_shared<fake::SymbolSearchScript>();
        fake::RegisterSymbolSearchHandler(server, script);
    }

    // The search as the search page runs it; the status text and result go to the members.
    std::vector<WATCH> Search(int type, int16_t securityType, int16_t exchange, const char* text)
    {
        std::vector<WATCH> results;
        CWinSocket socket;
        CSearchRequest request;
        // Open keeps a pointer to `running`, so the member flag must outlive the request.
        request.Open(&socket, &running);
        request.writeHeader(Command::SymbolSearch, g_SessionId);
        request.SendSearch(type, securityType, exchange, text);
        // Each record is read into a freshly initialised WATCH, and only the records that
        // ReadInstrumentRecord accepts are kept.
        ReadList(request, [&results](CDataInputStream& in) {
            WATCH record;
            InitSymbol(&record.sym);
            InitWatch(&record);
            if (ReadInstrumentRecord(&record, &in))
                results.push_back(record);
        });
        // The status is read only after the whole list has been read. It is 1 with "Titles found:"
        // for a normal end, and 0 with an error text otherwise (see StatusTextOfEveryEnd).
        status = request.GetSearchStatusText(statusText);
        return results;
    }

    std::shared_ptr<fake::SymbolSearchScript> script;
    // The flag passed to Open; it stays 1 in this fixture.
    RunningFlag running{1};
    char statusText[200] = "";
    // Stays -1 until a Search has run.
    int status = -1;
};

}  // namespace

TEST_F(SymbolSearchTest, SendsItsBodyAndReadsTheRecords)
{
    std::vector<WATCH> results = Search(2, 1, 2, "NV");
    // The handler's recorded fields are read only once the server has reported one finished
    // request, within 5000.
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    EXPECT_EQ(script->searchType, 2);
    EXPECT_EQ(script->securityType, 1);
    EXPECT_EQ(script->exchange, 2);
    EXPECT_EQ(script->text, "NV");
    const fake::RequestHeader header = server.Headers()[0];
    // The header must carry request type 2, command 121 and the session 4711 set in SetUp.
    EXPECT_EQ(header.requestType, 2);
    EXPECT_EQ(header.command, 121);
    EXPECT_EQ(header.session, 4711);

    ASSERT_EQ(results.size(), 4u);
    // The first of the four records must be ZETA, with id 10006.
    EXPECT_STREQ(results[0].sym.symbol, "ZETA");
    EXPECT_EQ(results[0].sym.id, 10006);
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(statusText, "Titles found:");
}

TEST_F(SymbolSearchTest, ListOverSeveralBlocks)
{
    // The instrument list repeated 30 times; all 30 copies must come back, so the reading must go
    // on from one block to the next.
    script->repeat = 30;
    std::vector<WATCH> results = Search(1, 0, 0, "");
    EXPECT_EQ(results.size(), 30 * script->data.instruments.size());
    EXPECT_EQ(status, 1);
}

TEST_F(SymbolSearchTest, StatusTextOfEveryEnd)
{
    struct Case { int32_t end; bool running; int result; const char* text; };
    // Each case pairs the end status the server sends with the state of the running flag when the
    // status is read. With the flag cleared, every end, even 0, gives result 0 and the generic
    // error text.
    const Case cases[] = {
        {0, true, 1, "Titles found:"},
        {-1, true, 0, "The server reported a database error!"},
        {-2, true, 0, "Search canceled! Please enter a more precise search term."},
        {-7, true, 0, "The server reported an error!"},
        {0, false, 0, "The server reported an error!"},
        {-2, false, 0, "The server reported an error!"},
    };
    for (const Case& c : cases)
    {
        script->faults.endStatus = c.end;
        // Each case gets a new socket, request and flag, so nothing carries over from one case to
        // the next.
        CWinSocket socket;
        CSearchRequest request;
        RunningFlag flag{1};
        request.Open(&socket, &flag);
        request.writeHeader(Command::SymbolSearch, g_SessionId);
        request.SendSearch(1, 0, 0, "A");
        // The records are read and thrown away, since only the end of the list is checked here.
        ReadList(request, [](CDataInputStream& in) {
            WATCH record;
            InitSymbol(&record.sym);
            InitWatch(&record);
            ReadInstrumentRecord(&record, &in);
        });
        // The flag is changed only after the list has been read. The reading always runs with the
        // flag at 1, and only the status query sees the case's state.
        flag = c.running ? 1 : 0;
        char text[200];
        EXPECT_EQ(request.GetSearchStatusText(text), c.result) << "end " << c.end;
        EXPECT_STREQ(text, c.text) << "end " << c.end;
    }
}

TEST_F(SymbolSearchTest, DamagedAnswersThrow)
{
    struct Case { const char* what; int cutAfterBlocks; bool unterminated; };
    const Case cases[] = {{"closed after the first block", 1, false},
                          {"name without its terminating 0", -1, true}};
    for (const Case& c : cases)
    {
        // Twenty copies of the list, so the answer can be cut after its first block.
        script->repeat = 20;
        script->faults.cutAfterBlocks = c.cutAfterBlocks;
        script->faults.unterminatedName = c.unterminated;
        bool thrown = false;
        try
        {
            Search(1, 0, 0, "");
        }
        catch (CIOException* e)
        {
            thrown = true;
            FreeIOException(e);
        }
        EXPECT_TRUE(thrown) << c.what;
    }
}

namespace {

// The same fixture pattern with the SinCode lookup handler. Translate sends the keys of a code map
// and writes each returned instrument id back into that map. It also keeps the full record for
// each code in `records`.
class SinCodeLookupTest : public FakeServerTest
{
protected:
    void SetUp() override
    {
        FakeServerTest::SetUp();
        script = std::make_shared<fake::SinCodeLookupScript>();
        fake::RegisterSinCodeLookupHandler(server, script);
    }

    // The translation as the import runs it: SInCode -> instrument id.
    void Translate(std::unordered_map<int32_t, int32_t>& codes)
    {
        CWinSocket socket;
        CSearchRequest request;
        request.Open(&socket, &running);
        // This request uses the fixed session 815 rather than g_SessionId, and
        // KnownCodesGetTheirIds checks that the server saw 815.
        request.writeHeader(Command::SinCodeLookup, 815);
        request.SendIdList(codes);
        // The first block is read before the loop and its result is not used. Records are taken
        // only from the blocks read inside the loop.
        request.readBlock();
        while (request.IsRunning() && request.readBlock())
        {
            KURSSYMBOL record;
            InitKursSymbol(&record);
            int32_t sinCode = 0;
            // IsRunning is checked before each record and each block, so clearing `running` stops
            // the translation at the next record.
            while (request.IsRunning() && request.ReadRecord(record, sinCode))
            {
                // A code the server does not return keeps its old value; 999999 stays 0 in
                // KnownCodesGetTheirIds.
                codes[sinCode] = record.sym.id;
                records[sinCode] = record;
            }
        }
    }

    std::shared_ptr<fake::SinCodeLookupScript> script;
    RunningFlag running{1};
    std::map<int32_t, KURSSYMBOL> records;
};

}  // namespace

TEST_F(SinCodeLookupTest, InitialValues)
{
    KURSSYMBOL record;
    // The record is filled with 0x77, so any byte that InitKursSymbol leaves unset would show.
    memset(&record, 0x77, sizeof record);
    InitKursSymbol(&record);
    EXPECT_EQ(record.sym.byteValue1, 255);
    EXPECT_EQ(record.sym.byteValue2, 2);
    EXPECT_EQ(record.tick1Volume, 0);
    EXPECT_EQ(record.tick3Integer, 0);
    const uint8_t* tail = reinterpret_cast<const uint8_t*>(&record) + sizeof(SYMBOL);
    // The 56 bytes that follow the SYMBOL part of the record must all be zero.
    EXPECT_TRUE(std::all_of(tail, tail + 56, [](uint8_t b) { return b == 0; }));
}

TEST_F(SinCodeLookupTest, KnownCodesGetTheirIds)
{
    std::unordered_map<int32_t, int32_t> codes = {{500001, 0}, {500006, 0}, {999999, 0}};
    Translate(codes);
    EXPECT_EQ(codes[500001], 10001);
    EXPECT_EQ(codes[500006], 10006);
    EXPECT_EQ(codes[999999], 0);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    EXPECT_EQ(script->announced, 3);
    // The handler may receive the codes in any order, since an unordered_map has no fixed order,
    // so they are sorted before the comparison.
    std::vector<int32_t> seen = script->codes;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int32_t>{500001, 500006, 999999}));
    EXPECT_EQ(server.Headers()[0].command, 130);
    EXPECT_EQ(server.Headers()[0].session, 815);

    // The quote fields of the last record read.
    const fake::Instrument* in = script->data.FindSinCode(500006);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(records.count(500006), 1u);
    const KURSSYMBOL& record = records[500006];
    EXPECT_STREQ(record.sym.symbol, "ZETA");
    EXPECT_EQ(record.tick1Volume, in->tick1Volume);
    EXPECT_EQ(record.quote[0], in->quote[0]);
    EXPECT_EQ(record.quote[2], in->quote[2]);
    EXPECT_EQ(record.quoteValue, int32_t(in->quoteValue));
    EXPECT_EQ(record.tick2Price, in->tick2Price);
    EXPECT_EQ(record.tick2Volume, in->tick2Volume);
    EXPECT_EQ(record.tick2Integer, in->tick2Integer);
    EXPECT_EQ(record.tick3Price, in->tick3Price);
    EXPECT_EQ(record.tick3Volume, in->tick3Volume);
    EXPECT_EQ(record.tick3Integer, in->tick3Integer);
}

TEST_F(SinCodeLookupTest, LongListIsSentInSeveralBlocks)
{
    std::unordered_map<int32_t, int32_t> codes;
    for (int32_t code = 1; code <= 2500; ++code)
        codes[code] = 0;
    // 2500 codes that are not known, plus one known code, make 2501 codes; the one known code must
    // still get its id, 10003.
    codes[500003] = 0;
    Translate(codes);
    EXPECT_EQ(codes[500003], 10003);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    EXPECT_EQ(script->announced, 2501);
    EXPECT_EQ(script->codes.size(), 2501u);
}

TEST_F(SinCodeLookupTest, ReadRecordOnAnExhaustedBlockLeavesTheOutputs)
{
    CSearchRequest request;
    // The block is loaded straight from an empty WireWriter, with no socket, so ReadRecord finds
    // nothing to read.
    LoadBlock(request.In(), fake::WireWriter());
    KURSSYMBOL record;
    InitKursSymbol(&record);
    record.sym.id = 42;
    int32_t sinCode = 17;
    // With no record left, ReadRecord returns 0 and changes neither `record` nor `sinCode`.
    EXPECT_EQ(request.ReadRecord(record, sinCode), 0);
    EXPECT_EQ(record.sym.id, 42);
    EXPECT_EQ(sinCode, 17);
}

TEST_F(SymbolSearchTest, BodyIsSentByteForByte)
{
    // Search type as a byte, security type and exchange as shorts, the text.
    Search(3, 0x0102, -1, "DE00");
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    // 3 goes out as one byte, 0x0102 as the two bytes 0x01 0x02, high byte first, and -1 as 0xFF
    // 0xFF. The text follows with its terminating 0.
    const std::vector<uint8_t> expected = {0x03, 0x01, 0x02, 0xFF, 0xFF, 'D', 'E', '0', '0', 0x00};
    EXPECT_TRUE(script->body == expected) << "search body differs";
}

TEST_F(SinCodeLookupTest, CodesAreSentByteForByte)
{
    // A block with the count, then the codes as longs: 500001 = 0x0007A121.
    std::unordered_map<int32_t, int32_t> codes = {{500001, 0}};
    Translate(codes);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    ASSERT_EQ(script->blocks.size(), 2u);
    // The count 1 is sent in a four-byte block of its own, high byte first, and the code follows
    // in the next block.
    EXPECT_TRUE(script->blocks[0] == (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x01}));
    EXPECT_TRUE(script->blocks[1] == (std::vector<uint8_t>{0x00, 0x07, 0xA1, 0x21}));
}

TEST_F(SinCodeLookupTest, LongListFillsEachBlockTo3996Bytes)
{
    // A block goes out once it holds 3996 payload bytes: 999 codes; 2501 codes make
    // 999 + 999 + 503.
    std::unordered_map<int32_t, int32_t> codes;
    for (int32_t code = 1; code <= 2501; ++code)
        codes[code] = 0;
    Translate(codes);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    std::vector<size_t> sizes;
    for (const std::vector<uint8_t>& block : script->blocks)
        sizes.push_back(block.size());
    // The count block has 4 bytes. 999 codes of 4 bytes make 3996, and the remaining 503 codes
    // make 2012.
    EXPECT_EQ(sizes, (std::vector<size_t>{4, 3996, 3996, 2012}));
}
