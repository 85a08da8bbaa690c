/*
 * Helpers for the network tests. LoadBlock writes a big-endian length into bytes 0..3 of a
 * CDataInputStream's buffer, then the payload, and lets the stream read that length as if it had
 * received the block. ResetNetOpsState clears the session, header version, reference tables and
 * symbol maps. FakeServerTest's SetUp resets that state, starts the server and points the client
 * at it with a 3000 time-out; TearDown stops it, turns its errors into failures and restores the
 * normal time-out.
 */
#include "NetOpsTestSupport.h"

#include "NVXZenbar/net/CatalogStructure.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/ReferenceData.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/ServerRequest.h"

#include <windows.h>

void LoadBlock(CDataInputStream& in, const fake::WireWriter& payload)
{
    in.Clear();
    unsigned char* buffer = in.GetBuffer();
    // Example: a 300-byte payload gets the length bytes 00 00 01 2C.
    uint32_t n = uint32_t(payload.Size());
    buffer[0] = uint8_t(n >> 24);
    buffer[1] = uint8_t(n >> 16);
    buffer[2] = uint8_t(n >> 8);
    buffer[3] = uint8_t(n);
    memcpy(buffer + 4, payload.Bytes().data(), payload.Size());
    in.readSize();
}

void ResetNetOpsState()
{
    g_SessionId = 0;
    g_HeaderVersion = 0;
    g_SecurityTypeMap.clear();
    g_CountryMap.clear();
    g_ExchangeMap.clear();
    g_SearchTypes.m_Array.clear();
    g_GroupStructure.clear();
    g_KatalogGroupMap.RemoveAll();
    g_SymbolMap.RemoveAll();
}

void FakeServerTest::SetUp()
{
    ResetNetOpsState();
    SetRequestTimeOut(3000);
    ASSERT_TRUE(server.Start());
    SetServerHost("127.0.0.1");
    g_ServerPort = server.Port();
}

void FakeServerTest::TearDown()
{
    // The server is stopped before its errors are read. Each recorded error fails the test that
    // ran.
    server.Stop();
    for (const std::string& error : server.Errors())
        ADD_FAILURE() << "fake server: " << error;
    // The time-out is process-wide, so it is put back for tests without a fake server.
    SetRequestTimeOut(kRequestTimeOutMs);
}

std::vector<uint8_t> WireText(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> runs)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& run : runs)
        all.insert(all.end(), run.begin(), run.end());
    return all;
}
