// The log-on against the fake data server: session, reference tables, refusals, damaged
// answers and the once-per-process rule.
#include "NetOpsTestSupport.h"

#include "fakeserver/handlers/LoginHandler.h"

#include "NVXZenbar/net/ClientVersion.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/NetTexts.h"
#include "NVXZenbar/net/ReferenceData.h"
#include "NVXZenbar/net/ServerConnection.h"

#include <cstring>
#include <memory>

namespace {

class LoginTest : public FakeServerTest
{
protected:
    // The base SetUp resets the process-wide session and tables and points the client at the fake
    // server. A new LoginScript is registered for each test, so a setting one test makes on the
    // script never carries into another.
    void SetUp() override
    {
        FakeServerTest::SetUp();
        script = std::make_shared<fake::LoginScript>();
        fake::RegisterLoginHandler(server, script);
    }

    // Fills errorText with 'Z' and ends it with a 0 before the call. An expected empty text
    // therefore proves that the log-on wrote it and did not just leave the buffer alone. The
    // default account and password are the ones the fake script accepts, as the wrong-password
    // test shows.
    int Login(const char* account = "1000", const char* password = "DEMO")
    {
        memset(errorText, 'Z', sizeof errorText);
        errorText[sizeof errorText - 1] = 0;
        return LoginAndLoadReferenceData(account, password, errorText);
    }

    std::shared_ptr<fake::LoginScript> script;
    char errorText[LOGIN_ERROR_TEXT_SIZE];
};

}  // namespace

TEST_F(LoginTest, StoresTheSessionAndFillsTheTables)
{
    // 4711 is the result the fake script answers with by default. The stored session comes
    // separately from the user information, as
    // SessionComesFromTheUserInformationAndTheResultIsReturned shows.
    ASSERT_EQ(Login(), 4711);
    EXPECT_STREQ(errorText, "");
    EXPECT_EQ(g_SessionId, 4711);
    EXPECT_EQ(g_HeaderVersion.load(), 5);

    // Exactly one request goes out. Its header carries request type 1, command 63 and session 0,
    // because no session exists before the log-on.
    ASSERT_EQ(server.Headers().size(), 1u);
    const fake::RequestHeader header = server.Headers()[0];
    EXPECT_EQ(header.raw[0], 0x56);
    EXPECT_EQ(header.requestType, 1);
    EXPECT_EQ(header.command, 63);
    EXPECT_EQ(header.session, 0);

    // The script's fields are written by the server's handler, so the test waits until that
    // connection has finished before reading them.
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    EXPECT_TRUE(script->account == "1000");   // no account data in the output
    EXPECT_TRUE(script->passwordMatched);
    EXPECT_TRUE(script->thirdFieldEmpty);
    EXPECT_EQ(script->clientInfoText, GetClientInfoText());
    // The 9 is the long that ends the log-on body; BodyIsSentByteForByte checks its four bytes.
    EXPECT_EQ(script->trailingLong, 9);
    EXPECT_TRUE(script->speedReportReceived);

    // Each table must hold exactly as many entries as the demo data sends. Exchange 33's mask has
    // bit 32 set, because ExchangeMaskForId maps id n to bit n-1. "OTC" and "XET  " stay as sent,
    // because a name with no text after its code is not stripped.
    const fake::DemoReference& d = script->data;
    ASSERT_EQ(g_SecurityTypeMap.size(), d.securityTypes.size());
    EXPECT_STREQ(g_SecurityTypeMap.at(2).name, "Bonds");
    ASSERT_EQ(g_CountryMap.size(), d.countries.size());
    EXPECT_STREQ(g_CountryMap.at(3).name, "United States");
    ASSERT_EQ(g_ExchangeMap.size(), d.exchanges.size());
    EXPECT_STREQ(g_ExchangeMap.at(1).name, "Frankfurt");
    EXPECT_EQ(g_ExchangeMap.at(1).flag, 1);
    EXPECT_EQ(g_ExchangeMap.at(3).flag, 0);
    EXPECT_EQ(g_ExchangeMap.at(33).mask, uint64_t(1) << 32);
    EXPECT_STREQ(g_ExchangeMap.at(40).name, "OTC");
    EXPECT_STREQ(g_ExchangeMap.at(41).name, "XET  ");
    // Search types are kept in an array in the order received, so index 2 holds the third record,
    // whose id is 3.
    ASSERT_EQ(g_SearchTypes.m_Array.size(), d.searchTypes.size());
    EXPECT_STREQ(g_SearchTypes.m_Array[2].name, "ISIN");
    EXPECT_EQ(g_SearchTypes.m_Array[2].id, 3);
}

// After a success the call returns 1 at once. The text set beforehand survives, and the connection
// count stays at 1.
TEST_F(LoginTest, SecondCallAfterSuccessMakesNoConnection)
{
    ASSERT_EQ(Login(), 4711);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    strcpy(errorText, "kept");
    EXPECT_EQ(LoginAndLoadReferenceData("1000", "DEMO", errorText), 1);
    EXPECT_STREQ(errorText, "kept");
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(LoginTest, ListsOverSeveralBlocksAndTheExtraLists)
{
    // Two records per block spreads every list over several blocks. 0x20000 makes the handler also
    // send the extra lists, which the client has to read past to reach the search types.
    script->recordsPerBlock = 2;
    script->flags = 0x20000;
    ASSERT_EQ(Login(), 4711);
    EXPECT_EQ(g_SecurityTypeMap.size(), script->data.securityTypes.size());
    EXPECT_EQ(g_ExchangeMap.size(), script->data.exchanges.size());
    EXPECT_EQ(g_SearchTypes.m_Array.size(), script->data.searchTypes.size());
}

TEST_F(LoginTest, ShortUserInformationIsAccepted)
{
    // The user information is sent in its short form; the log-on must still complete, with the
    // full search type list.
    script->shortUserInfo = true;
    EXPECT_EQ(Login(), 4711);
    EXPECT_EQ(g_SearchTypes.m_Array.size(), script->data.searchTypes.size());
}

TEST_F(LoginTest, SpeedReportDependsOnTheLastListsEnd)
{
    // Each end value is tried on a fresh log-on. The speed report follows an end of 0 or -1, but
    // not one of -2.
    struct Case { int32_t end; bool report; };
    const Case cases[] = {{0, true}, {-2, false}, {-1, true}};
    for (const Case& c : cases)
    {
        // Clears the session left by the previous case; without this the next Login would return 1
        // without connecting at all.
        ResetNetOpsState();
        script->searchTypeEnd = c.end;
        script->speedReportReceived = false;
        // The number of connections so far; the wait below is for one more finished connection,
        // the one made by this case.
        int finishedBefore = server.Connections();
        ASSERT_EQ(Login(), 4711) << "end " << c.end;
        ASSERT_TRUE(server.WaitForFinished(finishedBefore + 1, 5000));
        EXPECT_EQ(script->speedReportReceived, c.report) << "end " << c.end;
    }
}

TEST_F(LoginTest, RefusalsGiveTheirTexts)
{
    // Each refusal returns 0 and leaves no session, with a fixed text for -1, -2, -19, -20 and
    // -21, and an empty text for other codes such as -5 and 0. State is not reset between cases,
    // because a refusal stores nothing.
    struct Case { int32_t result; std::string text; };
    const Case cases[] = {
        {-1, "The server reported a database error!"},
        {-2, "The specifications are invalid!"},
        {-19, std::string("Your access has been blocked!\r\nPlease contact the sales department (")
                  + g_SalesPhoneNumber + ")."},
        {-20, "Maintenance until 6 am"},
        {-21, "No connection to the Korvane Realtime server could be established."},
        {-5, ""},
        {0, ""},
    };
    for (const Case& c : cases)
    {
        script->result = c.result;
        EXPECT_EQ(Login(), 0) << "result " << c.result;
        EXPECT_EQ(errorText, c.text) << "result " << c.result;
        EXPECT_EQ(g_SessionId, 0);
    }
}

TEST_F(LoginTest, WrongPasswordIsRefusedAndTheNextCallTriesAgain)
{
    // The fake answers a wrong password with -2. No session is kept, so the second call connects
    // again: 2 connections.
    EXPECT_EQ(Login("1000", "WRONG"), 0);
    EXPECT_STREQ(errorText, "The specifications are invalid!");
    EXPECT_FALSE(script->passwordMatched);
    EXPECT_EQ(Login("1000", "DEMO"), 4711);
    EXPECT_EQ(server.Connections(), 2);
}

TEST_F(LoginTest, DamagedAnswersFailWithAnEmptyText)
{
    using Cut = fake::LoginScript::Cut;
    // Each case damages one part of the answer. Login returns 0 with an empty text in every case,
    // and the session survives only when the user information arrived whole.
    struct Case { const char* what; Cut cut; bool unterminated; bool overlong; bool keepsSession; };
    const Case cases[] = {
        {"closed after the result", Cut::AfterResult, false, false, false},
        {"user information cut short", Cut::InUserInfo, false, false, false},
        {"closed after the security types", Cut::AfterSecurityTypes, false, false, true},
        {"closed before the search types", Cut::BeforeSearchTypes, false, false, true},
        {"name without its terminating 0", Cut::None, true, false, true},
        {"over-long exchange name", Cut::None, false, true, true},
    };
    for (const Case& c : cases)
    {
        // Resets the session each time, since a session kept by one case would make the next Login
        // skip the connection.
        ResetNetOpsState();
        script->cut = c.cut;
        script->unterminatedSecurityType = c.unterminated;
        script->overlongExchangeName = c.overlong;
        EXPECT_EQ(Login(), 0) << c.what;
        EXPECT_STREQ(errorText, "") << c.what;
        // The session is kept once the user information has arrived, with the tables as far
        // as they were read; the next call then succeeds at once.
        EXPECT_EQ(g_SessionId, c.keepsSession ? 4711 : 0) << c.what;
    }
}

TEST_F(LoginTest, NoServerFailsWithAnEmptyText)
{
    // With nothing listening, the connection fails: 0, an empty text and no session.
    server.Stop();
    EXPECT_EQ(Login(), 0);
    EXPECT_STREQ(errorText, "");
    EXPECT_EQ(g_SessionId, 0);
}

TEST_F(LoginTest, PortZeroUsesTheBuiltInDefaultServer)
{
    // Login replaces host and port with the defaults, so the fake server receives no connection.
    g_ServerPort = 0;
    Login();   // whatever the default server answers, if anything listens there
    EXPECT_STREQ(g_ServerHost, g_DefaultServerHost);
    EXPECT_EQ(g_ServerPort.load(), int(kDefaultServerPort));
    EXPECT_EQ(server.Connections(), 0);
}

TEST(DefaultServerHost, IsASettingUsedForAPortOfZero)
{
    EXPECT_STREQ(g_DefaultServerHost, "127.0.0.1");
    SetDefaultServerHost("localhost");
    g_ServerPort = 0;
    UseDefaultServerIfPortZero();
    EXPECT_STREQ(g_ServerHost, "localhost");
    EXPECT_EQ(g_ServerPort.load(), int(kDefaultServerPort));
    std::string longHost(300, 'h');
    SetDefaultServerHost(longHost.c_str());
    EXPECT_EQ(strlen(g_DefaultServerHost), 199u);
    SetDefaultServerHost("127.0.0.1");
}

TEST_F(LoginTest, BodyIsSentByteForByte)
{
    // account, password, an empty text, the identification text, long 9.
    ASSERT_EQ(Login("1000", "DEMO"), 4711);
    ASSERT_TRUE(server.WaitForFinished(1, 5000));
    // Every text is followed by its 0, so the empty third text is a single 0 byte, and the long 9
    // is written big-endian as 00 00 00 09.
    const std::vector<uint8_t> expected = Concat({
        {'1', '0', '0', '0', 0},
        {'D', 'E', 'M', 'O', 0},
        {0},
        WireText("3.14.15.9265;6;NULL;"),
        {0x00, 0x00, 0x00, 0x09},
    });
    EXPECT_TRUE(script->body == expected) << "log-on body differs";
    // The speed report is two bytes and the last thing the client sends.
    EXPECT_TRUE(script->speedReportReceived);
    // Nothing may follow the two-byte speed report.
    EXPECT_FALSE(script->bytesAfterReport);
}

TEST_F(LoginTest, TextsOfTheReferenceListsAreBoundedByTheirFields)
{
    // Each case puts one over-long or fitting name in the first entry of one list. A name one
    // character too long makes the whole log-on return 0.
    struct Case { const char* what; int list; size_t length; bool accepted; };
    // Security types, countries and exchanges hold 50 characters, search types 49.
    const Case cases[] = {
        {"security type of 50", 0, 50, true},  {"security type of 51", 0, 51, false},
        {"country of 50", 1, 50, true},        {"country of 51", 1, 51, false},
        {"exchange of 50", 2, 50, true},       {"exchange of 51", 2, 51, false},
        {"search type of 49", 3, 49, true},    {"search type of 50", 3, 50, false},
    };
    for (const Case& c : cases)
    {
        ResetNetOpsState();
        // Reloads the demo data, because the previous case changed one of its names.
        script->data = fake::DemoReferenceData();
        std::string name(c.length, 'n');
        switch (c.list)
        {
        case 0: script->data.securityTypes[0].name = name; break;
        case 1: script->data.countries[0].name = name; break;
        case 2: script->data.exchanges[0].name = name; break;
        default: script->data.searchTypes[0].name = name; break;
        }
        EXPECT_EQ(Login(), c.accepted ? 4711 : 0) << c.what;
        if (!c.accepted)
            continue;
        // The three maps are looked up by the entry's id; the search types by position 0, where
        // the first record lands.
        const char* stored = c.list == 0   ? g_SecurityTypeMap.at(script->data.securityTypes[0].id).name
                             : c.list == 1 ? g_CountryMap.at(script->data.countries[0].id).name
                             : c.list == 2 ? g_ExchangeMap.at(script->data.exchanges[0].id).name
                                           : g_SearchTypes.m_Array.at(0).name;
        EXPECT_EQ(std::string(stored), name) << c.what;
    }
}

TEST_F(LoginTest, SessionComesFromTheUserInformationAndTheResultIsReturned)
{
    // Result and session are sent separately: Login returns the result, while g_SessionId takes
    // the session from the user information.
    script->result = 4711;
    script->session = 9999;
    EXPECT_EQ(Login(), 4711);
    EXPECT_EQ(g_SessionId, 9999);
}

TEST_F(LoginTest, FlagsWordDecidesTheExtraLists)
{
    // The handler sends two more lists and a block exactly when a bit of 0x60000 is set; a
    // client that decided otherwise would read the rest of the answer out of step.
    const int32_t flags[] = {0x20000, 0x40000, 0x60000, 0x10000, int32_t(0x80000 | 0x1), 0};
    // Values with 0x20000, 0x40000 or both set, and values with neither. The search types come
    // after the extra part, so a complete search-type list in every case shows the client read the
    // extra part exactly when it was sent.
    for (int32_t f : flags)
    {
        ResetNetOpsState();
        script->flags = f;
        EXPECT_EQ(Login(), 4711) << "flags " << f;
        EXPECT_EQ(g_SearchTypes.m_Array.size(), script->data.searchTypes.size()) << "flags " << f;
    }
}
