// Helpers of the data-server operation tests: a fake server on an ephemeral port with the
// client pointed at it, fresh reference tables, and blocks loaded into an input stream.
#pragma once

#include "fakeserver/FakeServer.h"
#include "fakeserver/Wire.h"
#include "support/TestFolder.h"

#include "NVXZenbar/net/DataStream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Puts payload into the stream as a received block (length in bytes 0..3) and makes it
// readable, as a receive would.
void LoadBlock(CDataInputStream& in, const fake::WireWriter& payload);

// Resets the process-wide state the operations keep (session, header version, tables).
void ResetNetOpsState();

// A fake server on 127.0.0.1 with the client's host and port set to it, and short request
// time-outs so that damaged answers fail quickly.
class FakeServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    fake::FakeServer server;
};

// A temporary folder under the system's temporary folder, removed with its content at the end.
class TempFolder : public TestFolder
{
public:
    TempFolder() : TestFolder("netops_") {}
    std::string operator/(const std::string& name) const { return File(name); }
};

// The bytes of a text as the wire carries it: its characters and a terminating 0.
std::vector<uint8_t> WireText(const std::string& text);
// Concatenates byte runs, for expected blocks written out by hand.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> runs);
