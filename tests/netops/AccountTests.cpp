// The account check and the client identification against the fake data server.
#include "NetOpsTestSupport.h"

#include "fakeserver/handlers/AccountHandlers.h"

#include "NVXZenbar/net/ClientInfo.h"
#include "NVXZenbar/net/ClientVersion.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/WinSocket.h"

#include <cstring>
#include <memory>

namespace {

// The script is shared with the registered handler. Tests set its fields to shape the answer, then
// read the fields the handler fills with what the request carried.
class AccountCheckTest : public FakeServerTest
{
protected:
    void SetUp() override
    {
        FakeServerTest::SetUp();
        script = std::make_shared<fake::AccountScript>();
        fake::RegisterAccountHandler(server, script);
    }
    std::shared_ptr<fake::AccountScript> script;
};

class ClientInfoTest : public FakeServerTest
{
protected:
    void SetUp() override
    {
        FakeServerTest::SetUp();
        script = std::make_shared<fake::ClientInfoScript>();
        fake::RegisterClientInfoHandler(server, script);
        // The record gets a known message and update flag, so ExpectUntouched can tell whether a
        // failed call wrote to it.
        memset(&info, 0, sizeof info);
        strcpy(info.message, "earlier message");
        info.updateAvailable = 1;
    }

    // The record stays as the caller left it.
    void ExpectUntouched() const
    {
        EXPECT_STREQ(info.message, "earlier message");
        EXPECT_EQ(info.updateAvailable, 1);
    }

    std::shared_ptr<fake::ClientInfoScript> script;
    // The socket belongs to the test: GetClientInfo connects it and leaves it open, so tests close
    // it themselves.
    CWinSocket socket;
    CLIENTINFO info;
};

}  // namespace

TEST_F(AccountCheckTest, AcceptedAccountGivesItsSession)
{
    // An accepted account makes CheckAccount return the session number from the answer, here 4711.
    EXPECT_EQ(CheckAccount("1000", "DEMO"), 4711);
    ASSERT_EQ(server.Headers().size(), 1u);
    const fake::RequestHeader header = server.Headers()[0];
    // The first raw byte is checked together with the decoded fields. The session is 0 because no
    // session exists before the check.
    EXPECT_EQ(header.raw[0], 0x56);
    EXPECT_EQ(header.requestType, 1);
    EXPECT_EQ(header.command, 55);
    EXPECT_EQ(header.session, 0);
    // The script's recorded fields are read only after the session has ended, so they are
    // complete.
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    // The handler compares the password itself and exposes only whether it matched.
    EXPECT_TRUE(script->account == "1000");   // no account data in the output
    EXPECT_TRUE(script->passwordMatched);
    // The client info text and the trailing long follow the credentials;
    // BodyIsTheLogOnBodyByteForByte checks the exact layout.
    EXPECT_EQ(script->clientInfoText, GetClientInfoText());
    EXPECT_EQ(script->trailingLong, 9);
}

TEST_F(AccountCheckTest, ResultCodes)
{
    // expected is what CheckAccount returns for each answer. A positive result comes back
    // unchanged as the session (7 gives 7), end-of-list gives 0, negative codes pass through, and
    // an early close gives CHECKACCOUNT_TRANSPORT.
    struct Case { const char* what; int32_t result; bool endOfList; bool closeEarly; int expected; };
    const Case cases[] = {
        {"longs 7 and 0", 7, false, false, 7},
        {"end-of-list answer", fake::AccountScript::kByAccount, true, false, 0},
        {"database error", -1, false, false, -1},
        {"invalid", -2, false, false, -2},
        {"blocked", -19, false, false, -19},
        {"no realtime connection", -21, false, false, -21},
        {"connection closed before the answer", 5, false, true, CHECKACCOUNT_TRANSPORT},
    };
    // The same script serves every case, so each case sets all three fields again.
    for (const Case& c : cases)
    {
        script->result = c.result;
        script->endOfList = c.endOfList;
        script->closeEarly = c.closeEarly;
        EXPECT_EQ(CheckAccount("1000", "DEMO"), c.expected) << c.what;
    }
}

TEST_F(AccountCheckTest, UnknownAccountIsRefused)
{
    // A wrong password returns -2, the same value as the "invalid" case in ResultCodes.
    EXPECT_EQ(CheckAccount("1000", "WRONG"), -2);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    EXPECT_FALSE(script->passwordMatched);
}

TEST_F(AccountCheckTest, NoServerIsATransportFailure)
{
    // The error text joins the Winsock number 10061 with its constant name.
    server.Stop();
    std::string error;
    EXPECT_EQ(CheckAccount("1000", "DEMO", &error), CHECKACCOUNT_TRANSPORT);
    // What failed, so that the caller does not take it for a refused account.
    EXPECT_EQ(error, "Open Grund: Socketfehler: 10061 WSAECONNREFUSED");
}

TEST_F(AccountCheckTest, PortZeroUsesTheBuiltInDefaultServerForTheRestOfTheProcess)
{
    // Port zero makes CheckAccount switch the globals to g_DefaultServerHost and
    // kDefaultServerPort before it connects. The switch stays for later calls, and the fake server
    // sees no connection.
    g_ServerPort = 0;
    CheckAccount("1000", "DEMO");
    EXPECT_STREQ(g_ServerHost, g_DefaultServerHost);
    EXPECT_EQ(g_ServerPort.load(), int(kDefaultServerPort));
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(ClientInfoTest, AnswerIsCopiedIntoTheCallersRecord)
{
    script->message = "Please update";
    script->updateAvailable = true;
    script->updateRequired = true;
    // A result of 1 means every field of the answer was copied into info.
    ASSERT_EQ(GetClientInfo(&socket, &info), 1);
    EXPECT_STREQ(info.message, "Please update");
    EXPECT_EQ(info.updateAvailable, 1);
    EXPECT_EQ(info.updateRequired, 1);
    EXPECT_STREQ(info.text, "build 2026");
    EXPECT_STREQ(info.infoLink, "http://updates.example.invalid/news.html");
    EXPECT_STREQ(info.linkCaption, "What is new");
    EXPECT_EQ(info.value, 77);
    // The socket belongs to the caller and stays connected.
    EXPECT_TRUE(socket.IsOpen());
    socket.Close();

    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    EXPECT_EQ(script->clientInfoText, GetClientInfoText());
    EXPECT_EQ(script->trailingLong, 9);
    const fake::RequestHeader header = server.Headers()[0];
    // The identification goes out with command 43 and request type 1.
    EXPECT_EQ(header.command, 43);
    EXPECT_EQ(header.requestType, 1);
}

// The first header byte differs before and after a successful CheckAccount: 0x06 in the first
// request, 0x56 in the third. The second request is the account check itself.
TEST_F(ClientInfoTest, HeaderVersionBeforeAndAfterAnAccountCheck)
{
    auto account = std::make_shared<fake::AccountScript>();
    fake::RegisterAccountHandler(server, account);
    ASSERT_EQ(GetClientInfo(&socket, &info), 1);
    socket.Close();
    // Any positive result is a session, so the check succeeded.
    ASSERT_GT(CheckAccount("1000", "DEMO"), 0);
    ASSERT_EQ(GetClientInfo(&socket, &info), 1);
    std::vector<fake::RequestHeader> headers = server.Headers();
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0].raw[0], 0x06);
    EXPECT_EQ(headers[2].raw[0], 0x56);
}

TEST_F(ClientInfoTest, UpdateFlagsInTheirOrder)
{
    struct Case { bool available, required; };
    // The cases cover each flag on its own and both off. A new CWinSocket per case gives each call
    // its own connection.
    const Case cases[] = {{true, false}, {false, true}, {false, false}};
    for (const Case& c : cases)
    {
        script->updateAvailable = c.available;
        script->updateRequired = c.required;
        CWinSocket own;
        ASSERT_EQ(GetClientInfo(&own, &info), 1);
        EXPECT_EQ(info.updateAvailable, c.available ? 1 : 0);
        EXPECT_EQ(info.updateRequired, c.required ? 1 : 0);
    }
}

TEST_F(ClientInfoTest, EndOfListLeavesTheRecordAlone)
{
    // An end-of-list answer returns 0 and copies nothing.
    script->endOfList = true;
    EXPECT_EQ(GetClientInfo(&socket, &info), 0);
    ExpectUntouched();
}

TEST_F(ClientInfoTest, FailuresLeaveTheRecordAlone)
{
    // error names the start of the expected error text. find(...) == 0 checks it as a prefix, and
    // the empty text of the successful case is a prefix of any error.
    struct Case { const char* what; bool closeEarly; bool unterminated; size_t messageLength; int expected;
                  const char* error; };
    // A message of 2000 characters is the longest accepted; 2001 fails with the length error.
    const Case cases[] = {
        {"message of 2000 characters", false, false, 2000, 1, ""},
        {"message of 2001 characters", false, false, 2001, -1, "readString(char) len"},
        {"message without its terminating 0", false, true, 20, -1, "readString"},
        {"connection closed before the answer", true, false, 0, -1, "readBlock Receive Size"},
    };
    for (const Case& c : cases)
    {
        script->closeEarly = c.closeEarly;
        script->unterminatedMessage = c.unterminated;
        script->message = std::string(c.messageLength, 'm');
        // The record is reset for each case because a successful case overwrites it.
        memset(&info, 0, sizeof info);
        strcpy(info.message, "earlier message");
        info.updateAvailable = 1;
        CWinSocket own;
        std::string error;
        EXPECT_EQ(GetClientInfo(&own, &info, &error), c.expected) << c.what;
        EXPECT_EQ(error.find(c.error), 0u) << c.what << ": " << error;
        if (c.expected == 1)
            EXPECT_EQ(strlen(info.message), c.messageLength) << c.what;
        else
            ExpectUntouched();
    }
}

TEST_F(ClientInfoTest, NoServerLeavesTheSocketUnconnected)
{
    server.Stop();
    std::string error;
    // A refused connect returns -1 and leaves the caller's socket closed.
    EXPECT_EQ(GetClientInfo(&socket, &info, &error), -1);
    EXPECT_EQ(error, "Open Grund: Socketfehler: 10061 WSAECONNREFUSED");
    EXPECT_FALSE(socket.IsOpen());
    ExpectUntouched();
}

TEST_F(ClientInfoTest, PortZeroUsesTheSameDefaultServerAsTheLogOn)
{
    g_ServerPort = 0;
    // The call switches to the same defaults that CheckAccount uses, so the fake server gets no
    // connection.
    GetClientInfo(&socket, &info);
    EXPECT_STREQ(g_ServerHost, g_DefaultServerHost);
    EXPECT_EQ(g_ServerPort.load(), int(kDefaultServerPort));
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(AccountCheckTest, BodyIsTheLogOnBodyByteForByte)
{
    EXPECT_EQ(CheckAccount("2000", "SECRET"), 815);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    // The body is the account, the password, a zero byte, the client info text, and four bytes
    // holding the big-endian long 9 that trailingLong reports.
    const std::vector<uint8_t> expected = Concat({
        WireText("2000"),
        WireText("SECRET"),
        {0},
        WireText("3.14.15.9265;6;NULL;"),
        {0x00, 0x00, 0x00, 0x09},
    });
    EXPECT_TRUE(script->body == expected) << "account check body differs";
}

TEST_F(ClientInfoTest, BodyIsSentByteForByte)
{
    ASSERT_EQ(GetClientInfo(&socket, &info), 1);
    socket.Close();
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    // The identification body has no credentials: only the client info text and the long 9.
    const std::vector<uint8_t> expected =
        Concat({WireText("3.14.15.9265;6;NULL;"), {0x00, 0x00, 0x00, 0x09}});
    EXPECT_TRUE(script->body == expected) << "client identification body differs";
    // No session is sent with the identification either.
    EXPECT_EQ(server.Headers()[0].session, 0);
}

TEST_F(ClientInfoTest, TextsOfTheAnswerAreBoundedByTheirFields)
{
    // The text, the link and its caption hold 256 characters each.
    struct Case { const char* what; int field; size_t length; int expected; };
    // For each of the three fields, 256 characters are accepted and 257 rejected. A rejected
    // answer must leave the record untouched.
    const Case cases[] = {
        {"text of 256", 0, 256, 1},    {"text of 257", 0, 257, -1},
        {"link of 256", 1, 256, 1},    {"link of 257", 1, 257, -1},
        {"caption of 256", 2, 256, 1}, {"caption of 257", 2, 257, -1},
    };
    for (const Case& c : cases)
    {
        // All three texts are set to their normal values first, so only the field under test is
        // too long.
        script->text = "build 2026";
        script->infoLink = "http://updates.example.invalid/news.html";
        script->linkCaption = "What is new";
        // The conditional picks a reference to one of the script's fields and assigns the long
        // value to it.
        std::string value(c.length, 't');
        (c.field == 0 ? script->text : c.field == 1 ? script->infoLink : script->linkCaption) = value;
        memset(&info, 0, sizeof info);
        strcpy(info.message, "earlier message");
        info.updateAvailable = 1;
        CWinSocket own;
        EXPECT_EQ(GetClientInfo(&own, &info), c.expected) << c.what;
        if (c.expected != 1)
        {
            ExpectUntouched();
            continue;
        }
        const char* stored = c.field == 0 ? info.text : c.field == 1 ? info.infoLink : info.linkCaption;
        EXPECT_EQ(std::string(stored), value) << c.what;
    }
}
