// Handlers of the account check (command 55) and the client identification (command 43).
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

struct AccountScript
{
    DemoReference data = DemoReferenceData();
    // kByAccount: answer by the accounts (the session, or -2 for an unknown account); else this
    // value.
    static constexpr int32_t kByAccount = INT32_MIN;
    int32_t result = kByAccount;
    bool endOfList = false;     // answer with an end-of-list block instead of a result
    bool closeEarly = false;    // close the connection instead of answering

    std::mutex mutex;
    int requests = 0;
    std::string account;
    bool passwordMatched = false;   // the password itself is never kept
    std::string clientInfoText;
    int32_t trailingLong = 0;
    std::vector<uint8_t> body;      // the payload of the client's body block, byte for byte
};

struct ClientInfoScript
{
    std::string message;
    bool updateAvailable = false;
    bool updateRequired = false;
    std::string text = "build 2026";
    std::string infoLink = "http://updates.example.invalid/news.html";
    std::string linkCaption = "What is new";
    int32_t value = 77;
    bool endOfList = false;
    bool closeEarly = false;
    bool unterminatedMessage = false;   // the block ends inside the message

    std::mutex mutex;
    int requests = 0;
    std::string clientInfoText;
    int32_t trailingLong = 0;
    std::vector<uint8_t> body;      // the payload of the client's body block, byte for byte
};

void RegisterAccountHandler(FakeServer& server, std::shared_ptr<AccountScript> script);
void RegisterClientInfoHandler(FakeServer& server, std::shared_ptr<ClientInfoScript> script);

}  // namespace fake
