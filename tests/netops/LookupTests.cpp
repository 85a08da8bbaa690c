// The symbol lookup of an export directory against the fake data server.
#include "NetOpsTestSupport.h"

#include "fakeserver/handlers/SearchHandlers.h"

#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/SymbolLookup.h"
#include "NVXZenbar/store/ExportDirectory.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sets g_SessionId to 4711 as after a log-on and registers a lookup script. The directory is set
// up empty, so each test adds its own symbols.
class LookupTest : public FakeServerTest
{
protected:
    void SetUp() override
    {
        FakeServerTest::SetUp();
        // Must come after the base SetUp, whose state reset sets the session to 0.
        // EveryEntryGetsTheIdOfItsRecord expects this value in the request header.
        g_SessionId = 4711;
        script = std::make_shared<fake::SymbolLookupScript>();
        fake::RegisterSymbolLookupHandler(server, script);
        directory.Init(FORMAT_ASCII_COMMA);
    }

    // Every entry starts with id 77, so the tests can tell which ids a lookup replaced.
    void AddSymbols(const std::vector<std::string>& symbols)
    {
        for (const std::string& symbol : symbols)
        {
            ExportSymbolInfo entry;
            strncpy(entry.symbol, symbol.c_str(), sizeof entry.symbol - 1);
            entry.id = 77;   // an id from an earlier lookup
            directory.m_symbols.push_back(entry);
        }
    }

    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const ExportSymbolInfo& entry : directory.m_symbols)
            ids.push_back(entry.id);
        return ids;
    }

    std::shared_ptr<fake::SymbolLookupScript> script;
    CExportDirectory directory;
};

}  // namespace

// The ids land in directory order. NOSUCH has no record of its own and gets 0. The header carries
// request type 2, command 131 and the session set in SetUp.
TEST_F(LookupTest, EveryEntryGetsTheIdOfItsRecord)
{
    AddSymbols({"GAMMA", "ALPHA", "NOSUCH", "ETA"});
    EXPECT_EQ(LookupDirectorySymbols(directory), LOOKUP_DONE);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{10003, 10001, 0, 10007}));

    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    EXPECT_EQ(script->announced, 4);
    EXPECT_EQ(script->symbols, (std::vector<std::string>{"GAMMA", "ALPHA", "NOSUCH", "ETA"}));
    const fake::RequestHeader header = server.Headers()[0];
    EXPECT_EQ(header.requestType, 2);
    EXPECT_EQ(header.command, 131);
    EXPECT_EQ(header.session, 4711);
}

TEST_F(LookupTest, NoSymbolsMakesNoConnection)
{
    // An empty directory counts as done without any request.
    EXPECT_EQ(LookupDirectorySymbols(directory), LOOKUP_DONE);
    EXPECT_EQ(server.Connections(), 0);
}

// Each failure says why, for the callers that name it to the user.
TEST_F(LookupTest, AnswerThatIsNotOneRecordPerSymbolChangesNoId)
{
    // drop and extra alter the record count, end sets the answer's final status, and cut ends the
    // connection after that many blocks (-1 for no cut). With one record per block, a cut after
    // block 1 comes mid-answer. Example: 3 symbols with one record dropped gives "2 records for 3
    // symbols".
    struct Case { const char* what; int drop; int extra; int32_t end; int cut; int result; const char* why; };
    const Case cases[] = {
        {"one record fewer", 1, 0, 0, -1, LOOKUP_COUNT_MISMATCH, "its answer held 2 records for 3 symbols"},
        {"one record more", 0, 1, 0, -1, LOOKUP_COUNT_MISMATCH, "its answer held 4 records for 3 symbols"},
        {"database error", 0, 0, -1, -1, LOOKUP_FAILED,
         "its answer ended with status -1: The server reported a database error!"},
        {"search cancelled", 0, 0, -2, -1, LOOKUP_FAILED,
         "its answer ended with status -2: Search canceled! Please enter a more precise search term."},
        {"other error", 0, 0, -9, -1, LOOKUP_FAILED, "its answer ended with status -9: The server reported an error!"},
        {"connection dropped", 0, 0, 0, 1, LOOKUP_CONNECTION_FAILED, "readBlock Receive Size Grund: Socketfehler: "},
    };
    // Added once for all cases. A failed lookup changes no id and the session stays set, so every
    // case starts from the same directory.
    AddSymbols({"ALPHA", "BETA", "GAMMA"});
    for (const Case& c : cases)
    {
        script->dropRecords = c.drop;
        script->extraRecords = c.extra;
        script->faults.endStatus = c.end;
        script->faults.cutAfterBlocks = c.cut;
        script->faults.recordsPerBlock = 1;
        std::string why;
        EXPECT_EQ(LookupDirectorySymbols(directory, &why), c.result) << c.what;
        // Only the start of the text is compared, since a socket failure appends its own detail.
        EXPECT_EQ(why.find(c.why), 0u) << c.what << ": " << why;
        EXPECT_EQ(Ids(), (std::vector<int32_t>{77, 77, 77})) << c.what;
    }
}

TEST_F(LookupTest, NoServerChangesNoId)
{
    AddSymbols({"ALPHA"});
    server.Stop();
    std::string why;
    EXPECT_EQ(LookupDirectorySymbols(directory, &why), LOOKUP_CONNECTION_FAILED);
    // A failed open gives LOOKUP_CONNECTION_FAILED, with a reason that begins with the open
    // failure's prefix.
    EXPECT_EQ(why.find("Open Grund: Socketfehler: "), 0u) << why;
    EXPECT_EQ(Ids(), (std::vector<int32_t>{77}));
}

TEST_F(LookupTest, LongSymbolListIsSentInBlocksOfAtLeast3996Bytes)
{
    // Each symbol is "S" and seven digits, 9 bytes on the wire with its 0: 1500 x 9 = 13500 bytes.
    // Every block but the last is at least 3996 bytes, and less than one text more, so a block
    // goes out once it reaches 3996.
    std::vector<std::string> symbols;
    for (int i = 0; i < 1500; ++i)
        symbols.push_back("S" + std::to_string(1000000 + i));   // 8 characters and the NUL
    AddSymbols(symbols);
    EXPECT_EQ(LookupDirectorySymbols(directory), LOOKUP_DONE);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    EXPECT_EQ(script->symbols.size(), 1500u);
    const std::vector<int32_t>& sizes = script->blockSizes;
    ASSERT_EQ(sizes.size(), 4u);   // 13500 payload bytes
    for (size_t i = 0; i + 1 < sizes.size(); ++i)
    {
        EXPECT_GE(sizes[i], 3996);
        EXPECT_LT(sizes[i], 3996 + 9);
    }
    EXPECT_EQ(sizes[0] + sizes[1] + sizes[2] + sizes[3], 1500 * 9);
}

TEST_F(LookupTest, SymbolsAreSentByteForByte)
{
    AddSymbols({"ALPHA", "BETA", "GAMMA"});
    EXPECT_EQ(LookupDirectorySymbols(directory), LOOKUP_DONE);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    // The count goes first, in a block of its own as a big-endian long (3 is 00 00 00 03), and the
    // texts follow in a second block.
    ASSERT_EQ(script->blocks.size(), 2u);
    EXPECT_TRUE(script->blocks[0] == (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x03}));
    EXPECT_TRUE(script->blocks[1] == Concat({WireText("ALPHA"), WireText("BETA"), WireText("GAMMA")}));
}

TEST_F(LookupTest, LongSymbolListBlockSizesByHand)
{
    // Texts of 9 bytes: a block holds 444 of them (3996 bytes) when it goes out; 1500 texts
    // make 444 + 444 + 444 + 168.
    std::vector<std::string> symbols;
    for (int i = 0; i < 1500; ++i)
        symbols.push_back("S" + std::to_string(1000000 + i));
    AddSymbols(symbols);
    EXPECT_EQ(LookupDirectorySymbols(directory), LOOKUP_DONE);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    // 444 x 9 = 3996, and 3 x 3996 = 11988. That leaves 13500 - 11988 = 1512 = 168 x 9 for the
    // last block.
    EXPECT_EQ(script->blockSizes, (std::vector<int32_t>{3996, 3996, 3996, 1512}));
}
