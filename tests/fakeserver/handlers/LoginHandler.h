// Handler of the log-on (command 63): checks account and password against the demo accounts
// and answers with the user information and the reference lists, or with a refusal. The script
// lets a test choose the answer and damage it at a chosen point.
#pragma once

#include "fakeserver/FakeServer.h"
#include "fakeserver/handlers/DemoReferenceData.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fake {

struct LoginScript
{
    DemoReference data = DemoReferenceData();
    // kByAccount: answer by the accounts (the session, or -2 for an unknown account); else this
    // result.
    static constexpr int32_t kByAccount = INT32_MIN;
    int32_t result = kByAccount;
    std::string serverText = "Maintenance until 6 am";   // the text sent with result -20
    int32_t flags = 0;                // flags word of the user information (0x60000: extra lists)
    int32_t session = 0;              // session in the user information; 0: the result itself
    bool shortUserInfo = false;       // the user information ends after the flags word
    int32_t searchTypeEnd = 0;        // status of the search-type list's end-of-list block
    size_t recordsPerBlock = 0;       // 0: each list in as few blocks as fit
    // Damage: close the connection at a point of the answer.
    enum class Cut { None, AfterResult, InUserInfo, AfterSecurityTypes, BeforeSearchTypes };
    Cut cut = Cut::None;
    bool unterminatedSecurityType = false;   // the security-type block ends inside a name
    bool overlongExchangeName = false;       // an exchange name of 51 characters

    // What the server saw (under mutex).
    std::mutex mutex;
    int requests = 0;
    std::string account;
    bool passwordMatched = false;     // the password itself is never kept
    bool thirdFieldEmpty = false;
    std::string clientInfoText;
    int32_t trailingLong = 0;
    bool speedReportReceived = false;
    int16_t speedReport = 0;
    std::vector<uint8_t> body;        // the payload of the client's body block, byte for byte
    bool bytesAfterReport = false;    // the client sent something after its speed report
};

void RegisterLoginHandler(FakeServer& server, std::shared_ptr<LoginScript> script);

}  // namespace fake
