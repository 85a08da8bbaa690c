// The definition-file exchange against the fake data server.
#include "NetOpsTestSupport.h"

#include "fakeserver/handlers/DefinitionFileHandler.h"

#include "NVXZenbar/net/SearchRequest.h"
#include "NVXZenbar/net/WinSocket.h"

#include <windows.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// kRealLength makes the script announce the answer's true length; any other value is announced as
// given.
const int32_t kReal = fake::DefinitionFileScript::kRealLength;

class ExchangeFileTest : public FakeServerTest
{
protected:
    void SetUp() override
    {
        FakeServerTest::SetUp();
        script = std::make_shared<fake::DefinitionFileScript>();
        fake::RegisterDefinitionFileHandler(server, script);
        input = folder / "input.txt";
        output = folder / "output.txt";
    }

    // The exchange as the definition-file run makes it; a thrown failure counts as -1.
    int Exchange()
    {
        // The socket, request and flag live for one exchange only, so each call makes a new
        // connection.
        CWinSocket socket;
        CSearchRequest request;
        RunningFlag running{1};
        try
        {
            request.Open(&socket, &running);
            // 815 is sent as the header's session, which the test reads back from the first
            // header.
            request.writeHeader(Command::DefinitionFile, 815);
            // ExchangeFile returns 1 on success and 0 when a file cannot be opened; transfer
            // failures arrive as thrown CIOException pointers.
            int result = request.ExchangeFile(input.c_str(), output.c_str());
            request.Close();
            return result;
        }
        catch (CIOException* e)
        {
            // The thrown object is released through FreeIOException.
            FreeIOException(e);
            return -1;
        }
    }

    static std::string Pattern(size_t size)
    {
        // Each character steps 7 letters along the alphabet (A, H, O, ...), so a lost or misplaced
        // block changes the content.
        std::string text(size, '\0');
        for (size_t i = 0; i < size; ++i)
            text[i] = char('A' + (i * 7) % 26);
        return text;
    }

    // Names in the folder besides the input and the output: nothing may be left behind.
    std::vector<std::string> OtherFiles() const
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        // If FindFirstFileA fails, the list is empty.
        HANDLE find = FindFirstFileA((folder / "*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do
        {
            std::string name = data.cFileName;
            if (name != "." && name != ".." && name != "input.txt" && name != "output.txt")
                names.push_back(name);
        } while (FindNextFileA(find, &data));
        FindClose(find);
        return names;
    }

    std::shared_ptr<fake::DefinitionFileScript> script;
    TempFolder folder;
    std::string input;
    std::string output;
};

}  // namespace

TEST_F(ExchangeFileTest, SendsTheFileInBlocksAndStoresTheAnswer)
{
    struct Case { size_t size; std::vector<int32_t> blocks; };
    // Blocks hold up to 4092 bytes. 4093 bytes need a second block of 1, 10000 bytes are 4092 +
    // 4092 + 1816, and an empty file sends no block.
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {4092, {4092}},
        {4093, {4092, 1}},
        {10000, {4092, 4092, 1816}},
    };
    for (const Case& c : cases)
    {
        std::string content = Pattern(c.size);
        WriteFileBytes(input, content);
        // The number of sessions finished so far; this exchange should add one.
        int finished = server.Connections();
        EXPECT_EQ(Exchange(), 1) << c.size;
        ASSERT_TRUE(server.WaitForFinished(finished + 1, 5000));
        EXPECT_EQ(script->announcedInput, int32_t(c.size));
        // The length block carries L big-endian and nothing else.
        const uint32_t l = uint32_t(c.size);
        EXPECT_TRUE(script->lengthBlock == (std::vector<uint8_t>{uint8_t(l >> 24), uint8_t(l >> 16),
                                                                  uint8_t(l >> 8), uint8_t(l)}))
            << c.size;
        EXPECT_EQ(script->blockSizes, c.blocks) << c.size;
        EXPECT_TRUE(script->received == content) << c.size;
        // The output must hold the answer the fake server derives from the content.
        EXPECT_TRUE(ReadFileBytes(output) == fake::DemoDefinitionAnswer(content)) << c.size;
    }
    EXPECT_EQ(server.Headers()[0].command, 200);
    EXPECT_EQ(server.Headers()[0].session, 815);
    EXPECT_TRUE(OtherFiles().empty());
}

TEST_F(ExchangeFileTest, AnswerBlocksOfAnySizeContributeWhatTheyCarry)
{
    struct Case { size_t answerSize; size_t blockSize; int32_t announced; size_t stored; };
    // announced is the length the server sends before the answer, and stored is how much reaches
    // the output. A 100-byte block with 10 announced keeps the first 10 bytes.
    const Case cases[] = {
        {10000, 1000, kReal, 10000},   // blocks smaller than 4092
        {9000, 4092, kReal, 9000},
        {100, 100, 10, 10},            // a block carrying more than is missing
        {0, 4092, kReal, 0},           // M = 0: an empty output
    };
    for (const Case& c : cases)
    {
        WriteFileBytes(input, "definition");
        WriteFileBytes(output, "previous output");
        script->useAnswer = true;
        script->answer = Pattern(c.answerSize);
        script->blockSize = c.blockSize;
        script->announcedLength = c.announced;
        EXPECT_EQ(Exchange(), 1) << c.answerSize << "/" << c.blockSize;
        EXPECT_TRUE(ReadFileBytes(output) == script->answer.substr(0, c.stored))
            << c.answerSize << "/" << c.blockSize;
    }
}

TEST_F(ExchangeFileTest, FailedAnswerLeavesThePreviousOutput)
{
    struct Case { const char* what; bool endOfListForLength; long stopAfter; bool close; int32_t announced; };
    const Case cases[] = {
        {"end-of-list where the length should be", true, -1, false, kReal},
        {"answer ends before its length", false, 5000, false, kReal},
        {"connection closed in the answer", false, 4092, true, kReal},
        {"negative length", false, -1, false, -5},
    };
    for (const Case& c : cases)
    {
        WriteFileBytes(input, "definition");
        WriteFileBytes(output, "previous output");
        script->useAnswer = true;
        script->answer = Pattern(9000);
        script->endOfListForLength = c.endOfListForLength;
        script->stopAfterBytes = c.stopAfter;
        script->closeInsteadOfEnd = c.close;
        script->announcedLength = c.announced;
        // Each broken answer fails the exchange. The previous output stays as it was, with no
        // other file left in the folder.
        EXPECT_EQ(Exchange(), -1) << c.what;
        EXPECT_TRUE(ReadFileBytes(output) == "previous output") << c.what;
        EXPECT_TRUE(OtherFiles().empty()) << c.what;
    }
}

TEST_F(ExchangeFileTest, FilesThatCannotBeOpenedSendNothing)
{
    WriteFileBytes(output, "previous output");
    EXPECT_EQ(Exchange(), 0);   // no input file
    EXPECT_EQ(ReadFileBytes(output), "previous output");

    WriteFileBytes(input, "definition");
    // The output lies in a folder that does not exist, so it cannot be opened.
    output = folder / "missing\\output.txt";
    EXPECT_EQ(Exchange(), 0);   // the output's folder does not exist
    EXPECT_TRUE(OtherFiles().empty());

    ASSERT_TRUE(server.WaitForFinished(2, 5000));
    // Neither failed call sent a request body to the server.
    EXPECT_EQ(script->requests, 0) << "a body was sent";
}
