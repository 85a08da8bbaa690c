/*
 * Builds CIOException texts in the fixed buffer by appending the step, a separator and a formatted
 * socket error, never going past kMaxText characters. It also maps Windows Sockets codes to names
 * through a table indexed by code minus 10004. Both constructors share the bounded append; only
 * the socket one adds the separator and the error part.
 */
#include "NVXZenbar/net/IOException.h"

#include <cstdio>
#include <cstring>

namespace {

// One entry per code from 10004 to 10112; codes without a Windows Sockets name keep their
// digits so that every message of the range reads alike.
const char* const kSocketErrorNames[] = {
    "WSAEINTR",                 // 10004
    "10005", "10006", "10007", "10008",
    "WSAEBADF",                 // 10009
    "10010", "10011", "10012",
    "WSAEACCES",                // 10013
    "WSAEFAULT",                // 10014
    "10015", "10016", "10017", "10018", "10019", "10020", "10021",
    "WSAEINVAL",                // 10022
    "10023",
    "WSAEMFILE",                // 10024
    "10025", "10026", "10027", "10028", "10029", "10030", "10031", "10032", "10033", "10034",
    "WSAEWOULDBLOCK",           // 10035
    "WSAEINPROGRESS",
    "WSAEALREADY",
    "WSAENOTSOCK",
    "WSAEDESTADDRREQ",
    "WSAEMSGSIZE",              // 10040
    "WSAEPROTOTYPE",
    "WSAENOPROTOOPT",
    "WSAEPROTONOSUPPORT",
    "WSAESOCKTNOSUPPORT",
    "WSAEOPNOTSUPP",            // 10045
    "WSAEPFNOSUPPORT",
    "WSAEAFNOSUPPORT",
    "WSAEADDRINUSE",
    "WSAEADDRNOTAVAIL",
    "WSAENETDOWN",              // 10050
    "WSAENETUNREACH",
    "WSAENETRESET",
    "WSAECONNABORTED",
    "WSAECONNRESET",
    "WSAENOBUFS",               // 10055
    "WSAEISCONN",
    "WSAENOTCONN",
    "WSAESHUTDOWN",
    "WSAETOOMANYREFS",
    "WSAETIMEDOUT",             // 10060
    "WSAECONNREFUSED",
    "WSAELOOP",
    "WSAENAMETOOLONG",
    "WSAEHOSTDOWN",
    "WSAEHOSTUNREACH",          // 10065
    "WSAENOTEMPTY",
    "WSAEPROCLIM",
    "WSAEUSERS",
    "WSAEDQUOT",
    "WSAESTALE",                // 10070
    "WSAEREMOTE",
    "10072", "10073", "10074", "10075", "10076", "10077", "10078", "10079", "10080",
    "10081", "10082", "10083", "10084", "10085", "10086", "10087", "10088", "10089", "10090",
    "WSASYSNOTREADY",           // 10091
    "WSAVERNOTSUPPORTED",
    "WSANOTINITIALISED",
    "10094", "10095", "10096", "10097", "10098", "10099", "10100",
    "WSAEDISCON",               // 10101
    "WSAENOMORE",
    "WSAECANCELLED",
    "WSAEINVALIDPROCTABLE",
    "WSAEINVALIDPROVIDER",      // 10105
    "WSAEPROVIDERFAILEDINIT",
    "WSASYSCALLFAILURE",
    "WSASERVICE_NOT_FOUND",
    "WSATYPE_NOT_FOUND",
    "WSA_E_NO_MORE",            // 10110
    "WSA_E_CANCELLED",
    "WSAEREFUSED",              // 10112
};

enum { kFirstCode = 10004, kLastCode = 10112 };
// Keeps the table exactly as long as the range, so the index in GetSocketErrorName stays in
// bounds; adding or dropping an entry without changing the range fails to compile.
static_assert(sizeof(kSocketErrorNames) / sizeof(kSocketErrorNames[0]) == kLastCode - kFirstCode + 1,
              "one name per code from 10004 to 10112");

// Appends src to dst (holding len characters) without going past max characters.
size_t AppendBounded(char* dst, size_t len, size_t max, const char* src)
{
    while (len < max && *src)
        dst[len++] = *src++;
    // len may equal max here, so dst needs max+1 characters; m_szText has kMaxText+1.
    dst[len] = 0;
    return len;
}

}  // namespace

const char* GetSocketErrorName(int code)
{
    if (code < kFirstCode || code > kLastCode)
        return nullptr;
    // For 10060 the index is 56, the entry WSAETIMEDOUT.
    return kSocketErrorNames[code - kFirstCode];
}

CIOException::CIOException(const char* step, int code) : m_nCode(code)
{
    // Each append continues at the returned length, so a step of kMaxText characters fills the
    // buffer and the later parts are dropped.
    size_t len = AppendBounded(m_szText, 0, kMaxText, step ? step : "");
    len = AppendBounded(m_szText, len, kMaxText, " Grund: ");
    char reason[64];
    const char* name = GetSocketErrorName(code);
    // Codes outside the table, such as 0 or a negative value, get only the number.
    if (name)
        std::snprintf(reason, sizeof(reason), "Socketfehler: %d %s", code, name);
    else
        std::snprintf(reason, sizeof(reason), "Socketfehler: %d", code);
    AppendBounded(m_szText, len, kMaxText, reason);
}

CIOException::CIOException(const char* step) : m_nCode(0)
{
    AppendBounded(m_szText, 0, kMaxText, step ? step : "");
}

void FreeIOException(CIOException* e)
{
    // Pairs with the new on the throwing side; the pointer must not be used afterwards.
    delete e;
}
