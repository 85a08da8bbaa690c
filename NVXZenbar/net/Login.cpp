/*
 * Runs the log-on and loads the reference data. It sends the header and the account body, then
 * reads the result and two server bytes. A result below 1 becomes an error text; otherwise the
 * user information is read, which stores the session globally. Then come the security-type,
 * country and exchange tables, a fixed run of skipped lists and values, the search types, and
 * finally a receive-rate report. Every read follows the answer's wire order, so adding or removing
 * a read shifts everything after it.
 */
#include "NVXZenbar/net/Login.h"

#include "NVXZenbar/net/ClientVersion.h"
#include "NVXZenbar/net/NetLists.h"
#include "NVXZenbar/net/NetTexts.h"
#include "NVXZenbar/net/ReferenceData.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/UserRequest.h"
#include "NVXZenbar/net/WinSocket.h"

#include <cstring>
#include <string>

int g_SessionId = 0;

// The body of the log-on, and of the account check, which has the same form.
int CUserRequest::SendLogin(const char* account, const char* password,
                            const char* clientInfoText)
{
    CDataOutputStream& out = Out();
    // A null account, password or client text is sent as an empty string, so the body always has
    // its four strings.
    out.writeString(account ? account : "");
    out.writeString(password ? password : "");
    out.writeString("");
    out.writeString(clientInfoText ? clientInfoText : "");
    // A fixed value that ends the body; the account check sends the same form.
    out.writeLong(9);
    // Sends the buffered body as one block.
    return writeData();
}

int CUserRequest::ReadUserInfo(USERINFO& info)
{
    // The user information arrives as its own block; everything below reads from it.
    readData();
    CDataInputStream& in = In();
    for (uint8_t& value : info.leadingBytes)
        value = in.readByte();
    // Stored globally at once, so a read that throws later still leaves g_SessionId set and later
    // log-ons return 1 at once.
    info.sessionId = in.readLong();
    // The session is kept as soon as the block has arrived: later failures do not undo it.
    g_SessionId = info.sessionId;
    for (char* text : info.texts)
        in.readString(text, sizeof info.texts[0]);
    info.longAfterTexts = in.readLong();
    info.wideLong = in.readLong64();
    info.longBeforeFlags = in.readLong();
    info.flags = in.readLong();
    // The optional fields are read only while the block has data; any missing ones keep the zeros
    // the caller's memset left.
    for (int32_t& value : info.optionalLongs)
        if (in.HasData())
            value = in.readLong();
    for (int32_t& value : info.optionalBools)
        if (in.HasData())
            value = in.readBool() ? 1 : 0;
    if (in.HasData())
        info.optionalByte = in.readByte();
    return 1;
}

uint16_t ComputeSpeedReport(uint32_t bytes, uint32_t ms)
{
    // No measured time yields the fixed 10000 rather than a division by zero.
    if (ms == 0)
        return 10000;
    // Widened to 64 bits so bytes * 10 cannot overflow; e.g. 50000 bytes in 2000 ms gives 250,
    // while 5000000 bytes in 100 ms gives 500000, clamped to 32767.
    uint64_t value = uint64_t(bytes) * 10 / ms;
    return static_cast<uint16_t>(value > 32767 ? 32767 : value);
}

namespace {

void SetLoginErrorText(int result, CUserRequest& request, char* errorText)
{
    // Any result not listed below leaves the text empty.
    errorText[0] = 0;
    switch (result)
    {
    case -1: CopyNetText(IDS_NET_DATABASE_ERROR, errorText, LOGIN_ERROR_TEXT_SIZE); break;
    case -2: CopyNetText(IDS_NET_INVALID_INPUT, errorText, LOGIN_ERROR_TEXT_SIZE); break;
    case -19: CopyNetText(IDS_NET_ACCESS_BLOCKED, errorText, LOGIN_ERROR_TEXT_SIZE); break;
    case -21: CopyNetText(IDS_NET_NO_CONNECTION, errorText, LOGIN_ERROR_TEXT_SIZE); break;
    case -20:
        // The server's own text.
        request.readData();
        request.In().readString(errorText, LOGIN_ERROR_TEXT_SIZE);
        break;
    default: break;
    }
}

// A reference list of records that hold only an id and a name, into the table by id.
template <class RECORD, class TABLE>
void ReadIdNameTable(CUserRequest& request, TABLE& table)
{
    // Cleared first so that ids from an earlier log-on do not survive.
    table.clear();
    ReadList(request, [&table](CDataInputStream& in) {
        RECORD record;
        // Zeroed so the reserved byte and the rest of the name are defined.
        memset(&record, 0, sizeof record);
        record.id = in.readShort();
        in.readString(record.name, sizeof record.name);
        // A repeated id replaces the earlier record.
        table[record.id] = record;
    });
}

void ReadReferenceTables(CUserRequest& request)
{
    // Security types, countries and exchanges come in this order on the wire.
    ReadIdNameTable<WPART>(request, g_SecurityTypeMap);
    ReadIdNameTable<LAND>(request, g_CountryMap);

    g_ExchangeMap.clear();
    ReadList(request, [](CDataInputStream& in) {
        BOERSE exchange;
        memset(&exchange, 0, sizeof exchange);
        exchange.id = in.readShort();
        in.readString(exchange.name, sizeof exchange.name);
        exchange.flag = in.readBool() ? 1 : 0;
        // The shown name is stored without its leading code.
        StripExchangeCode(exchange.name);
        // Ids outside 1 to 64 get mask 0.
        exchange.mask = ExchangeMaskForId(exchange.id);
        g_ExchangeMap[exchange.id] = exchange;
    });
}

// Everything the log-on answer holds after the user information; returns whether the speed
// report is to be sent (not after a search-type list that ended with -2).
bool ReadRestOfLogin(CUserRequest& request, const USERINFO& info)
{
    ReadReferenceTables(request);

    // Twelve lists, then three longs, that this client skips.
    for (int i = 0; i < 12; ++i)
        DropList(request);
    for (int i = 0; i < 3; ++i)
        request.readLong();
    // Any bit of USERINFO_EXTRA_LISTS in the flags means two more lists and a block are present
    // and must be consumed.
    if (info.flags & USERINFO_EXTRA_LISTS)
    {
        DropList(request);
        DropList(request);
        request.readBlock();
    }
    request.readLong();
    DropList(request);
    request.readLong();
    request.readBlock();

    ReadList(request, [](CDataInputStream& in) {
        NVXSUCHART type;
        memset(&type, 0, sizeof type);
        in.readString(type.name, sizeof type.name);
        type.id = in.readLong();
        AddSearchType(type);
    });
    // A last block length of -2 suppresses the speed report.
    return request.In().GetSize() != -2;
}

} // namespace

int LoginAndLoadReferenceData(const char* account, const char* password, char* errorText)
{
    // A held session returns 1 without touching errorText.
    if (g_SessionId != 0)
        return 1;
    errorText[0] = 0;
    if (!InitWinSock(1, 1))
        return 0;
    // Set before writeHeader, which puts it into header byte 0.
    g_HeaderVersion = 5;
    // A configured port of 0 switches to the default host and port before connecting.
    UseDefaultServerIfPortZero();

    CWinSocket socket;
    CUserRequest request;
    // A local flag that stays set, so ReadList runs each list to its end-of-list block.
    RunningFlag running{1};
    int result = 0;
    try
    {
        request.Open(&socket, &running);
        request.writeHeader(Command::Login, 0);
        request.SendLogin(account, password, GetClientInfoText().c_str());
        result = request.readLong();
        // The two server bytes are read before the result is examined, whether it succeeds or
        // fails.
        request.readServerDatum();
        request.readServerDatum();
        if (result < 1)
        {
            SetLoginErrorText(result, request, errorText);
            request.Close();
            return 0;
        }

        // The timing starts after the result, so the rate covers the user information and the
        // lists.
        DWORD startTicks = GetTickCount();
        uint32_t startBytes = socket.GetReceivedBytes();
        USERINFO info;
        memset(&info, 0, sizeof info);
        request.ReadUserInfo(info);
        if (ReadRestOfLogin(request, info))
        {
            uint32_t bytes = socket.GetReceivedBytes() - startBytes;
            uint32_t ms = GetTickCount() - startTicks;
            // E.g. 50000 bytes in 2000 ms are reported as 250, i.e. 25000 bytes per second.
            request.writeShort(ComputeSpeedReport(bytes, ms));
        }
        request.Close();
        return result;
    }
    catch (CIOException* e)
    {
        // The exception is a heap pointer and must be freed here.
        FreeIOException(e);
        // Cleared again because a -20 read may have written part of a text before throwing.
        errorText[0] = 0;
        request.Close();
        return 0;
    }
}
