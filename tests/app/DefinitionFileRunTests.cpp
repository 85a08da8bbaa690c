// The definition-file run of the main dialog without its window, as the "-definitionfile"
// command line runs it: configuration loaded, account checked, the file exchanged.
#include "app/AppTestSupport.h"

#include "NVXZenbar/ui/DefinitionFileRun.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "fakeserver/handlers/ConnectionFaults.h"

#include <gtest/gtest.h>

namespace {

// Each run writes a client configuration that points at the fake server's port and then runs the
// definition file through a new main dialog that has no window.
class DefinitionFileRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config = folder.Sub("config");
        input = folder.Path() + "input.txt";
        output = folder.Path() + "output.txt";
        WriteFileBytes(input, "ALPHA\r\nBETA\r\n");
    }
    int Run(const std::string& account, const std::string& password)
    {
        // The configuration is written again on each Run, so a second Run in the same test uses
        // the new account and password.
        WriteClientConfig(config, server.server.Port(), account, password, {});
        CNVXZenbarDlg dialog;
        dialog.SetConfigFolder(config);
        // Returns 1 on success and 0 on failure, as the tests show; the reason for a failure is
        // read with LastDefinitionFileError.
        return dialog.RunDefinitionFile(input.c_str(), output.c_str());
    }

    TestFolder folder{"zelk-app-"};
    AppServer server;
    std::string config, input, output;
};

TEST_F(DefinitionFileRunTest, ChecksTheAccountAndWritesTheAnswer)
{
    EXPECT_EQ(1, Run("1000", "DEMO"));
    EXPECT_EQ(fake::DemoDefinitionAnswer("ALPHA\r\nBETA\r\n"), ReadFileBytes(output));
    // Only command 55 and then command 200 reached the server, in that order.
    EXPECT_EQ((std::vector<int>{55, 200}), server.Commands());
    // The exchange runs on the account check's session, not a log-on's.
    EXPECT_EQ(4711, server.server.Headers().back().session);
    EXPECT_TRUE(LastDefinitionFileError().empty());
}

TEST_F(DefinitionFileRunTest, WithoutAccountNothingIsSent)
{
    // An empty account or an empty password fails before any connection is made.
    EXPECT_EQ(0, Run("", ""));
    EXPECT_EQ(0, server.server.Connections());
    EXPECT_EQ(0, Run("1000", ""));
    EXPECT_EQ(0, server.server.Connections());
    EXPECT_NE(std::string::npos, LastDefinitionFileError().find("no account"));
}

TEST_F(DefinitionFileRunTest, RefusedAccountGetsNoExchange)
{
    EXPECT_EQ(0, Run("1000", "WRONG"));
    // After the refusal, nothing follows command 55.
    EXPECT_EQ(std::vector<int>{55}, server.Commands());
    EXPECT_NE(std::string::npos, LastDefinitionFileError().find("refused"));
}

TEST_F(DefinitionFileRunTest, AccountCheckWithoutAnAnswerIsAFailedConnectionNotARefusal)
{
    // The server closes the connection on command 55 instead of answering.
    fake::ArmConnectionFault(server.server, 55, fake::ConnectionFault::Close);
    EXPECT_EQ(0, Run("1000", "DEMO"));
    EXPECT_EQ(std::vector<int>{55}, server.Commands());
    const std::string error = LastDefinitionFileError();
    // The error names the read that failed, so a dropped connection is not reported as a refusal.
    EXPECT_NE(std::string::npos, error.find("the account check failed: readBlock")) << error;
    EXPECT_EQ(std::string::npos, error.find("refused")) << error;
}

TEST_F(DefinitionFileRunTest, MissingInputFileIsAFailure)
{
    DeleteFileA(input.c_str());
    // Shows that a failed run leaves an existing output file as it was.
    WriteFileBytes(output, "kept");
    EXPECT_EQ(0, Run("1000", "DEMO"));
    EXPECT_EQ("kept", ReadFileBytes(output));
    EXPECT_NE(std::string::npos, LastDefinitionFileError().find("input.txt"));
}

TEST_F(DefinitionFileRunTest, ConnectionLostDuringTheAnswerIsAFailure)
{
    // The answer comes in 4-byte blocks and stops after 8 bytes with a closed connection instead
    // of a proper end, so the client gets only part of it.
    server.definitionFile->blockSize = 4;
    server.definitionFile->stopAfterBytes = 8;
    server.definitionFile->closeInsteadOfEnd = true;
    EXPECT_EQ(0, Run("1000", "DEMO"));
    EXPECT_NE(std::string::npos, LastDefinitionFileError().find("failed"));
}

}  // namespace
