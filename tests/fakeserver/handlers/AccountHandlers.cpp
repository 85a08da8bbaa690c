/*
 * Serves the account check and the client identification. Each handler sends the go-on status,
 * reads the client's one body block and records what it parsed in its script under the script's
 * mutex. It then sends either the failure the test scripted or one answer block. The scripts are
 * shared through shared_ptr with the test, which reads the recorded fields afterwards.
 */
#include "fakeserver/handlers/AccountHandlers.h"

namespace fake {

namespace {

// The failure a test scripted in place of the answer: the connection closed, or an
// end-of-list block. True when one was sent.
template <class Script>
bool SentScriptedFailure(FakeSession& s, const Script& script)
{
    // closeEarly is checked first, so it wins when both flags are set.
    if (script.closeEarly)
    {
        s.Close();
        return true;
    }
    if (script.endOfList)
    {
        s.SendEndOfList(0);
        return true;
    }
    return false;
}

void ServeAccount(FakeSession& s, AccountScript& script)
{
    // The client sends its body only after the status byte.
    WireReader body;
    if (!s.SendStatus(1) || !s.ReadBlock(body))
        return;
    // The fields come in body order: account, password, one string that is skipped, client text,
    // then a long. A shorter body makes WireReader throw.
    std::string account = body.String();
    std::string password = body.String();
    body.String();
    std::string clientText = body.String();
    int32_t trailing = body.Long();
    const DemoAccount* known = script.data.FindAccount(account, password);
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        ++script.requests;
        script.account = account;
        script.passwordMatched = known != nullptr;
        script.clientInfoText = clientText;
        script.trailingLong = trailing;
        script.body = body.Bytes();
    }
    if (SentScriptedFailure(s, script))
        return;
    // With kByAccount, a known account and password pair answers with its session, and any other
    // pair answers with -2.
    int32_t result = script.result != AccountScript::kByAccount ? script.result
                                                             : (known ? known->session : -2);
    // The answer is the result long followed by a 0 long.
    s.SendBlock(WireWriter().Long(result).Long(0));
}

void ServeClientInfo(FakeSession& s, ClientInfoScript& script)
{
    // The client sends its body only after the status byte.
    WireReader body;
    if (!s.SendStatus(1) || !s.ReadBlock(body))
        return;
    std::string clientText = body.String();
    int32_t trailing = body.Long();
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        ++script.requests;
        script.clientInfoText = clientText;
        script.trailingLong = trailing;
        script.body = body.Bytes();
    }
    if (SentScriptedFailure(s, script))
        return;
    WireWriter answer;
    // The message goes out without its 0 and nothing follows, so the client's read of the text
    // runs into the block's end.
    if (script.unterminatedMessage)
    {
        answer.Blob(script.message.data(), script.message.size());
        s.SendBlock(answer);
        return;
    }
    answer.String(script.message).Bool(script.updateAvailable).Bool(script.updateRequired);
    answer.String(script.text).String(script.infoLink).String(script.linkCaption).Long(script.value);
    s.SendBlock(answer);
}

}  // namespace

void RegisterAccountHandler(FakeServer& server, std::shared_ptr<AccountScript> script)
{
    // The lambda holds its own copy of the shared_ptr, so the script lives at least as long as the
    // handler.
    server.Handle(55, [script](FakeSession& s) { ServeAccount(s, *script); });
}

void RegisterClientInfoHandler(FakeServer& server, std::shared_ptr<ClientInfoScript> script)
{
    server.Handle(43, [script](FakeSession& s) { ServeClientInfo(s, *script); });
}

}  // namespace fake
