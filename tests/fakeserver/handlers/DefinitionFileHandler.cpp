/*
 * Serves command 200: reads the client's announced length and then content blocks until that many
 * bytes arrived, records the whole exchange under the script's mutex, and answers with a length
 * block followed by the content in blocks of blockSize. Script fields let a test change the
 * announced length, send an end-of-list where the length belongs, or cut the content after some
 * bytes by end-of-list or by closing.
 */
#include "fakeserver/handlers/DefinitionFileHandler.h"

namespace fake {

std::string DemoDefinitionAnswer(const std::string& input)
{
    // For an input of three bytes the answer is the line "ZELK DEMO ANSWER 3" with CR LF, then the
    // three bytes.
    return "ZELK DEMO ANSWER " + std::to_string(input.size()) + "\r\n" + input;
}

namespace {

void Serve(FakeSession& s, DefinitionFileScript& script)
{
    WireReader first;
    if (!s.SendStatus(1) || !s.ReadBlock(first))
        return;
    int32_t length = first.Long();
    std::string received;
    std::vector<int32_t> sizes;
    bool ok = true;
    // A block that overshoots the length is kept whole; a length of 0 or below reads no content
    // blocks.
    while (int32_t(received.size()) < length)
    {
        WireReader block;
        int32_t n = 0;
        if (!s.ReadBlock(block, &n))
        {
            ok = false;
            break;
        }
        sizes.push_back(n);
        std::vector<uint8_t> bytes = block.Blob(block.Remaining());
        received.append(bytes.begin(), bytes.end());
    }
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        ++script.requests;
        script.announcedInput = length;
        script.received = received;
        script.blockSizes = sizes;
        script.lengthBlock = first.Bytes();
    }
    // The record above is stored even after a broken read, so a test can inspect the partial
    // input; no answer follows then.
    if (!ok)
        return;

    std::string answer = script.useAnswer ? script.answer : DemoDefinitionAnswer(received);
    if (script.endOfListForLength)
    {
        s.SendEndOfList(0);
        return;
    }
    // INT32_MIN marks "send the real size".
    int32_t announced = script.announcedLength != DefinitionFileScript::kRealLength
                           ? script.announcedLength
                           : int32_t(answer.size());
    if (!s.SendBlock(WireWriter().Long(announced)))
        return;
    size_t sent = 0;
    while (sent < answer.size())
    {
        // Checked before each block: a 10000-byte answer with blockSize 4092 and stopAfterBytes
        // 5000 sends two blocks (8184 bytes) and then stops; a limit at or past the answer size
        // never fires.
        if (script.stopAfterBytes >= 0 && sent >= size_t(script.stopAfterBytes))
        {
            if (script.closeInsteadOfEnd)
                s.Close();
            else
                s.SendEndOfList(0);
            return;
        }
        size_t n = answer.size() - sent < script.blockSize ? answer.size() - sent : script.blockSize;
        WireWriter block;
        block.Blob(answer.data() + sent, n);
        if (!s.SendBlock(block))
            return;
        sent += n;
    }
}

}  // namespace

void RegisterDefinitionFileHandler(FakeServer& server, std::shared_ptr<DefinitionFileScript> script)
{
    server.Handle(200, [script](FakeSession& s) { Serve(s, *script); });
}

}  // namespace fake
