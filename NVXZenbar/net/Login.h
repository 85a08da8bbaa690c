// The log-on (command 63): once per process, it obtains the session that later catalog,
// search and lookup requests use, and fills the reference tables (ReferenceData.h).
#pragma once

#include <cstdint>

// 0 until a log-on has stored a session; never cleared.
extern int g_SessionId;

enum { LOGIN_ERROR_TEXT_SIZE = 260 };

// Logs on with account and password unless a session is already held (then 1 at once, the
// error text untouched). Returns the server's positive result on success and 0 on every
// failure, with errorText (LOGIN_ERROR_TEXT_SIZE bytes) set to the reason or empty.
int LoginAndLoadReferenceData(const char* account, const char* password, char* errorText);

// The receive rate sent at the end of the log-on, in units of 100 bytes per second: bytes * 10
// / ms, at most 32767, and 10000 when no time has passed.
uint16_t ComputeSpeedReport(uint32_t bytes, uint32_t ms);

// The log-on's user-information block. Only the session and the flags word are used; the
// other fields are read in wire order and dropped.
struct USERINFO
{
    uint8_t leadingBytes[3];
    uint8_t reserved1;
    int32_t sessionId;
    char texts[3][256];
    int32_t longAfterTexts;
    int32_t reserved2;
    int64_t wideLong;
    int32_t longBeforeFlags;
    int32_t flags;           // any bit of USERINFO_EXTRA_LISTS: two more lists and a block follow
    // The optional fields, read only while the block has data: two longs, two bools, a byte.
    int32_t optionalLongs[2];
    int32_t optionalBools[2];
    int32_t optionalByte;
    int32_t reserved3;
};
static_assert(sizeof(USERINFO) == 824, "USERINFO layout");

enum : int32_t { USERINFO_EXTRA_LISTS = 0x60000 };
