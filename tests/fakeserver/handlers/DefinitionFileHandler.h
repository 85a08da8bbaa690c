// Handler of the definition-file exchange (command 200): receives the client's file and answers
// with a file of its own, with scripted damage.
#pragma once

#include "fakeserver/FakeServer.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fake {

struct DefinitionFileScript
{
    // The answer; by default the demo answer built from the received file.
    bool useAnswer = false;
    std::string answer;
    static constexpr int32_t kRealLength = INT32_MIN;
    int32_t announcedLength = kRealLength;  // the length M sent
    size_t blockSize = 4092;       // content bytes per answer block
    bool endOfListForLength = false;   // an end-of-list block where the length should be
    long stopAfterBytes = -1;      // end the content with an end-of-list block after this many
    bool closeInsteadOfEnd = false;    // with stopAfterBytes: close the connection instead

    std::mutex mutex;
    int requests = 0;
    int32_t announcedInput = 0;
    std::string received;
    std::vector<int32_t> blockSizes;   // payload sizes of the client's content blocks
    std::vector<uint8_t> lengthBlock;  // the client's first block (the length L), byte for byte
};

// The demo server's answer to a definition file: a header line and the file as it came.
std::string DemoDefinitionAnswer(const std::string& input);

void RegisterDefinitionFileHandler(FakeServer& server, std::shared_ptr<DefinitionFileScript> script);

}  // namespace fake
