/*
 * Plays the server side of the log-on. After a status byte it reads the client's account, password
 * and three more fields, and records them in the LoginScript under its mutex. It then answers with
 * a result, the user information and a fixed sequence of reference lists, filler lists and single
 * values, ending with the search types. Each list goes through SendList, which cuts the records
 * into blocks and closes with an end-of-list block. The script's Cut value and damage flags stop
 * or corrupt the answer at set points, and at the end the handler waits for the client's optional
 * speed report.
 */
#include "fakeserver/handlers/LoginHandler.h"

#include <functional>

namespace fake {

namespace {

// Sends a list of records, each appended by writeRecord, in blocks of at most 3996 bytes (or of
// recordsPerBlock records), then its end-of-list block.
bool SendList(FakeSession& s, size_t count, size_t recordsPerBlock,
              const std::function<void(WireWriter&, size_t)>& writeRecord, int32_t endStatus = 0)
{
    // With recordsPerBlock 2 and 5 records the blocks hold 2, 2 and 1 records. An empty list sends
    // only the end-of-list block. A failed send returns false, and no end-of-list block is sent.
    WireWriter block;
    size_t inBlock = 0;
    for (size_t i = 0; i < count; ++i)
    {
        writeRecord(block, i);
        ++inBlock;
        // The size test runs after the record is appended, so a block can pass 3996 bytes by part
        // of its last record.
        if (recordsPerBlock ? inBlock >= recordsPerBlock : block.Size() >= 3996)
        {
            if (!s.SendBlock(block))
                return false;
            block.Clear();
            inBlock = 0;
        }
    }
    if (block.Size() && !s.SendBlock(block))
        return false;
    return s.SendEndOfList(endStatus);
}

// Sends index % 3 records: index 20 sends 2000 and 2001, while index 30 sends no records, only the
// end-of-list block.
bool SendDropList(FakeSession& s, int index)
{
    // Lists the client reads and drops: a few filler records, some lists empty.
    return SendList(s, size_t(index % 3), 0,
                    [index](WireWriter& w, size_t i) { w.Long(index * 100 + int32_t(i)).String("x"); });
}

void Serve(FakeSession& s, LoginScript& script)
{
    // The client sends its body only after the status byte.
    WireReader body;
    // The client's body is read only after status 1 goes out; a failure in either step ends the
    // session with nothing recorded.
    if (!s.SendStatus(1) || !s.ReadBlock(body))
        return;
    std::string account = body.String();
    std::string password = body.String();
    std::string third = body.String();
    std::string clientText = body.String();
    int32_t trailing = body.Long();

    int32_t result = script.result;
    // The account is checked before the lock is taken, so the script fields written below change
    // only together.
    const DemoAccount* known = script.data.FindAccount(account, password);
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        ++script.requests;
        script.account = account;
        script.passwordMatched = known != nullptr;
        script.thirdFieldEmpty = third.empty();
        script.clientInfoText = clientText;
        script.trailingLong = trailing;
        script.body = body.Bytes();
    }
    if (result == LoginScript::kByAccount)
        result = known ? known->session : -2;

    if (!s.SendLong(result) || !s.SendByte(1) || !s.SendByte(0))
        return;
    // Any result below 1 is a refusal and ends the answer; only -20 also carries the script's
    // server text.
    if (result < 1)
    {
        if (result == -20)
            s.SendBlock(WireWriter().String(script.serverText));
        return;
    }
    if (script.cut == LoginScript::Cut::AfterResult)
        return s.Close();

    WireWriter info;
    // A nonzero script.session overrides the session in the user information; otherwise the result
    // is used.
    info.Byte(1).Byte(2).Byte(3).Long(script.session ? script.session : result);
    if (script.cut == LoginScript::Cut::InUserInfo)
    {
        // Sends the partial user information through SendBlockAnnouncing with 200, then closes the
        // connection.
        s.SendBlockAnnouncing(200, info.Bytes().data(), info.Size());
        return s.Close();
    }
    info.String("Demo User").String("demo@example.invalid").String("Demo Street 1");
    info.Long(8).Long64(9).Long(10).Long(script.flags);
    // shortUserInfo leaves out the last five fields, so the user information ends after the flags
    // word.
    if (!script.shortUserInfo)
        info.Long(12).Long(13).Bool(true).Bool(false).Byte(16);
    if (!s.SendBlock(info))
        return;

    const DemoReference& d = script.data;
    if (script.unterminatedSecurityType)
    {
        WireWriter bad;
        bad.Short(1);
        const char name[] = {'S', 'h', 'a', 'r', 'e', 's'};
        // Blob writes the six characters without the form String gives them, so the block ends
        // inside the name. No further list follows.
        bad.Blob(name, sizeof name);
        s.SendBlock(bad);
        return;
    }
    if (!SendList(s, d.securityTypes.size(), script.recordsPerBlock, [&d](WireWriter& w, size_t i) {
            w.Short(d.securityTypes[i].id).String(d.securityTypes[i].name);
        }))
        return;
    if (script.cut == LoginScript::Cut::AfterSecurityTypes)
        return s.Close();
    if (!SendList(s, d.countries.size(), script.recordsPerBlock, [&d](WireWriter& w, size_t i) {
            w.Short(d.countries[i].id).String(d.countries[i].name);
        }))
        return;
    bool overlong = script.overlongExchangeName;
    if (!SendList(s, d.exchanges.size(), script.recordsPerBlock,
                  [&d, overlong](WireWriter& w, size_t i) {
                      std::string name = d.exchanges[i].name;
                      // Only the first exchange gets the 51-character name; the others keep their
                      // own names.
                      if (overlong && i == 0)
                          name = std::string(51, 'N');
                      w.Short(d.exchanges[i].id).String(name).Bool(d.exchanges[i].flag);
                  }))
        return;

    // Twelve filler lists with indices 0 to 11 follow, holding 0, 1 and 2 records in turn.
    for (int i = 0; i < 12; ++i)
        if (!SendDropList(s, i))
            return;
    if (!s.SendLong(1) || !s.SendLong(2) || !s.SendLong(3))
        return;
    // Either bit of 0x60000 adds two filler lists and a block holding 22.
    if (script.flags & 0x60000)
    {
        if (!SendDropList(s, 20) || !SendDropList(s, 21) || !s.SendBlock(WireWriter().Long(22)))
            return;
    }
    if (!s.SendLong(4) || !SendDropList(s, 30) || !s.SendLong(5)
        || !s.SendBlock(WireWriter().Long(6).String("extra")))
        return;
    if (script.cut == LoginScript::Cut::BeforeSearchTypes)
        return s.Close();
    if (!SendList(s, d.searchTypes.size(), script.recordsPerBlock,
                  [&d](WireWriter& w, size_t i) {
                      w.String(d.searchTypes[i].name).Long(d.searchTypes[i].id);
                  },
                  script.searchTypeEnd))
        return;

    // The speed report follows unless the client suppresses it; then it closes instead.
    int16_t report = 0;
    // If the client closes instead of reporting, ReadShort fails and nothing is recorded.
    if (s.ReadShort(report))
    {
        // The report is the client's last word: it closes the connection next.
        uint8_t extra = 0;
        // One more byte is read so that the test can see whether the client sent anything after
        // its report.
        bool more = s.ReadRaw(&extra, 1);
        std::lock_guard<std::mutex> lock(script.mutex);
        script.speedReportReceived = true;
        script.speedReport = report;
        script.bytesAfterReport = more;
    }
}

}  // namespace

void RegisterLoginHandler(FakeServer& server, std::shared_ptr<LoginScript> script)
{
    // The lambda holds the shared_ptr, so the script lives as long as the registered handler does.
    server.Handle(63, [script](FakeSession& s) { Serve(s, *script); });
}

}  // namespace fake
