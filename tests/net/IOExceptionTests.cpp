// Texts and codes of the transport's exception and its table of Windows Sockets names.
#include <winsock2.h>

#include <cstring>
#include <string>

#include "NVXZenbar/net/IOException.h"
#include "NetTestSupport.h"

namespace {

// One row of the text table: the step given to the two-argument constructor, the socket code, and
// the complete text that constructor must produce.
struct TextCase
{
    const char* step;
    int code;
    const char* expected;
};

// Codes from 10004 to 10112 get a name after the number. 10005 is inside that range but unnamed,
// so its entry repeats its own digits. 0, -1 and the neighbours 10003 and 10113 fall outside the
// table, and their text ends right after the number.
const TextCase kTextCases[] = {
    {"readBlock Receive Size", 10060, "readBlock Receive Size Grund: Socketfehler: 10060 WSAETIMEDOUT"},
    {"Open", 10061, "Open Grund: Socketfehler: 10061 WSAECONNREFUSED"},
    {"writeHeader", 0, "writeHeader Grund: Socketfehler: 0"},
    {"x", 10004, "x Grund: Socketfehler: 10004 WSAEINTR"},
    {"x", 10112, "x Grund: Socketfehler: 10112 WSAEREFUSED"},
    {"x", 10003, "x Grund: Socketfehler: 10003"},
    {"x", 10113, "x Grund: Socketfehler: 10113"},
    {"x", 10005, "x Grund: Socketfehler: 10005 10005"},
    {"x", 10053, "x Grund: Socketfehler: 10053 WSAECONNABORTED"},
    {"x", 10071, "x Grund: Socketfehler: 10071 WSAEREMOTE"},
    {"x", 10093, "x Grund: Socketfehler: 10093 WSANOTINITIALISED"},
    {"x", -1, "x Grund: Socketfehler: -1"},
};

TEST(IOException, SocketFailureTextNamesStepAndError)
{
    for (const TextCase& c : kTextCases)
    {
        CIOException e(c.step, c.code);
        EXPECT_STREQ(e.GetText(), c.expected);
        // GetCode returns the constructor's code unchanged, including 0 and negative values.
        EXPECT_EQ(e.GetCode(), c.code);
    }
}

TEST(IOException, StreamFailureCarriesBareStepAndCodeZero)
{
    // The one-argument constructor uses the step as the whole text, appends no reason, and leaves
    // the code at 0.
    CIOException e("readString(char) len");
    EXPECT_STREQ(e.GetText(), "readString(char) len");
    EXPECT_EQ(e.GetCode(), 0);
}

TEST(IOException, LongStepIsCutAt516Characters)
{
    for (size_t len : {516u, 600u})
    {
        std::string step(len, 's');
        CIOException e(step.c_str(), 10060);
        // A step of exactly 516 characters and one of 600 both keep only their first 516
        // characters, so none of the reason that would follow survives.
        EXPECT_EQ(std::strlen(e.GetText()), 516u);
        EXPECT_EQ(std::string(e.GetText()), std::string(516, 's'));
    }
    // A shorter step keeps as much of the reason as fits.
    std::string step(510, 's');
    CIOException e(step.c_str(), 10060);
    // A 510-character step leaves six characters under the 516 cap. They hold the space and the
    // five letters of the next word: 510 + 6 = 516.
    EXPECT_EQ(std::string(e.GetText()), step + " Grund");
}

TEST(IOException, NameTableCoversTheRange)
{
    // The table returns null just outside the range 10004 to 10112.
    EXPECT_EQ(GetSocketErrorName(10003), nullptr);
    EXPECT_EQ(GetSocketErrorName(10113), nullptr);
    int named = 0;
    // Every code in the range has an entry. An entry that does not begin with WSA holds the code's
    // own decimal digits, which is what the text for 10005 shows.
    for (int code = 10004; code <= 10112; ++code)
    {
        const char* name = GetSocketErrorName(code);
        ASSERT_NE(name, nullptr) << code;
        if (std::strncmp(name, "WSA", 3) == 0)
            ++named;
        else
            EXPECT_EQ(std::string(name), std::to_string(code));
    }
    // 58 named entries, the same as the row count of kHeaderNames checked below.
    EXPECT_EQ(named, 58);
    EXPECT_STREQ(GetSocketErrorName(10035), "WSAEWOULDBLOCK");
    EXPECT_STREQ(GetSocketErrorName(10022), "WSAEINVAL");
    EXPECT_STREQ(GetSocketErrorName(10108), "WSASERVICE_NOT_FOUND");
    EXPECT_STREQ(GetSocketErrorName(10110), "WSA_E_NO_MORE");
}

// Every named code against the name the Windows Sockets header itself gives it, so that a
// name shifted by one inside a run of the table shows.
#define HEADER_NAME(code) {code, #code}
// HEADER_NAME pairs each constant's value from winsock2.h with its own spelling, through the
// preprocessor's stringizing operator.
const struct
{
    int code;
    const char* name;
} kHeaderNames[] = {
    HEADER_NAME(WSAEINTR), HEADER_NAME(WSAEBADF), HEADER_NAME(WSAEACCES), HEADER_NAME(WSAEFAULT),
    HEADER_NAME(WSAEINVAL), HEADER_NAME(WSAEMFILE), HEADER_NAME(WSAEWOULDBLOCK),
    HEADER_NAME(WSAEINPROGRESS), HEADER_NAME(WSAEALREADY), HEADER_NAME(WSAENOTSOCK),
    HEADER_NAME(WSAEDESTADDRREQ), HEADER_NAME(WSAEMSGSIZE), HEADER_NAME(WSAEPROTOTYPE),
    HEADER_NAME(WSAENOPROTOOPT), HEADER_NAME(WSAEPROTONOSUPPORT), HEADER_NAME(WSAESOCKTNOSUPPORT),
    HEADER_NAME(WSAEOPNOTSUPP), HEADER_NAME(WSAEPFNOSUPPORT), HEADER_NAME(WSAEAFNOSUPPORT),
    HEADER_NAME(WSAEADDRINUSE), HEADER_NAME(WSAEADDRNOTAVAIL), HEADER_NAME(WSAENETDOWN),
    HEADER_NAME(WSAENETUNREACH), HEADER_NAME(WSAENETRESET), HEADER_NAME(WSAECONNABORTED),
    HEADER_NAME(WSAECONNRESET), HEADER_NAME(WSAENOBUFS), HEADER_NAME(WSAEISCONN),
    HEADER_NAME(WSAENOTCONN), HEADER_NAME(WSAESHUTDOWN), HEADER_NAME(WSAETOOMANYREFS),
    HEADER_NAME(WSAETIMEDOUT), HEADER_NAME(WSAECONNREFUSED), HEADER_NAME(WSAELOOP),
    HEADER_NAME(WSAENAMETOOLONG), HEADER_NAME(WSAEHOSTDOWN), HEADER_NAME(WSAEHOSTUNREACH),
    HEADER_NAME(WSAENOTEMPTY), HEADER_NAME(WSAEPROCLIM), HEADER_NAME(WSAEUSERS),
    HEADER_NAME(WSAEDQUOT), HEADER_NAME(WSAESTALE), HEADER_NAME(WSAEREMOTE),
    HEADER_NAME(WSASYSNOTREADY), HEADER_NAME(WSAVERNOTSUPPORTED), HEADER_NAME(WSANOTINITIALISED),
    HEADER_NAME(WSAEDISCON), HEADER_NAME(WSAENOMORE), HEADER_NAME(WSAECANCELLED),
    HEADER_NAME(WSAEINVALIDPROCTABLE), HEADER_NAME(WSAEINVALIDPROVIDER),
    HEADER_NAME(WSAEPROVIDERFAILEDINIT), HEADER_NAME(WSASYSCALLFAILURE),
    HEADER_NAME(WSASERVICE_NOT_FOUND), HEADER_NAME(WSATYPE_NOT_FOUND), HEADER_NAME(WSA_E_NO_MORE),
    HEADER_NAME(WSA_E_CANCELLED), HEADER_NAME(WSAEREFUSED),
};
#undef HEADER_NAME

TEST(IOException, NamesAreTheOnesOfTheWindowsSocketsHeader)
{
    // The row count equals the table's named count, so every named entry is checked against the
    // header.
    EXPECT_EQ(sizeof(kHeaderNames) / sizeof(kHeaderNames[0]), 58u);
    for (const auto& row : kHeaderNames)
    {
        ASSERT_GE(row.code, 10004) << row.name;
        ASSERT_LE(row.code, 10112) << row.name;
        EXPECT_STREQ(GetSocketErrorName(row.code), row.name) << row.code;
        CIOException e("Open", row.code);
        EXPECT_EQ(std::string(e.GetText()),
                  "Open Grund: Socketfehler: " + std::to_string(row.code) + " " + row.name);
    }
}

TEST(IOException, ThrownByPointerAndFreed)
{
    // The exception is thrown as a pointer to a heap object. CatchIO copies its text and code and
    // then releases it through FreeIOException.
    CaughtIOException c = CatchIO([] { throw new CIOException("readLong", 10054); });
    EXPECT_TRUE(c.thrown);
    EXPECT_EQ(c.text, "readLong Grund: Socketfehler: 10054 WSAECONNRESET");
    EXPECT_EQ(c.code, 10054);
}

}  // namespace
