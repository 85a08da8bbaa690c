// Byte layouts of the MetaStock master files (MASTER, EMASTER, XMASTER). All little-endian.
// The record images are held raw in each symbol entry; these structures overlay them field by
// field (copied in and out with memcpy, never cast), so 32- and 64-bit builds agree on every byte.
#pragma once

#include <cstdint>

enum {
    METASTOCK_MASTER_SIZE = 53,
    METASTOCK_EMASTER_SIZE = 192,
    METASTOCK_XMASTER_SIZE = 150,
    // File numbers up to this one live in MASTER and EMASTER, higher ones in XMASTER.
    METASTOCK_MASTER_MAX_FILE_NUMBER = 255,
    METASTOCK_FIRST_XMASTER_FILE_NUMBER = 256,
};

#pragma pack(push, 1)

struct MSMASTERHEADER {
    uint16_t nRecords;           // 0
    uint16_t nRecords2;          // 2
    uint8_t rest[49];            // 4: kept as read
};
static_assert(sizeof(MSMASTERHEADER) == METASTOCK_MASTER_SIZE, "MASTER header is 53 bytes");

struct MSMASTERRECORD {
    uint8_t fileNumber;          // 0
    uint8_t tmpl1[2];            // 1: 0x65 0x00
    uint8_t recordLength;        // 3: bytes of a data record, 4 x the field count (0x1C for seven)
    uint8_t fieldCount;          // 4
    uint8_t tmpl5[2];            // 5
    char name[16];               // 7: blank padded
    uint8_t tmpl23[2];           // 23
    uint8_t firstDate[4];        // 25: MBF date value
    uint8_t lastDate[4];         // 29: MBF date value
    char period;                 // 33: 'D', 'W', 'M', 'I'
    uint8_t interval;            // 34
    uint8_t tmpl35;              // 35
    char symbol[8];              // 36: zero padded
    char tmpl44[8];              // 44: blanks
    uint8_t tmpl52;              // 52
};
static_assert(sizeof(MSMASTERRECORD) == METASTOCK_MASTER_SIZE, "MASTER record is 53 bytes");

struct MSEMASTERHEADER {
    uint16_t nRecords;           // 0
    uint16_t nRecords2;          // 2
    uint8_t rest[188];           // 4: kept as read
};
static_assert(sizeof(MSEMASTERHEADER) == METASTOCK_EMASTER_SIZE, "EMASTER header is 192 bytes");

struct MSEMASTERRECORD {
    char tmpl0[2];               // 0: "66"
    uint8_t fileNumber;          // 2
    uint8_t tmpl3[3];            // 3
    uint8_t fieldCount;          // 6
    uint8_t fieldMask;           // 7: one bit per field, 0x7F for seven
    uint8_t tmpl8;               // 8
    char tmpl9;                  // 9: blank
    uint8_t tmpl10;              // 10
    char symbol[8];              // 11: zero padded
    uint8_t tmpl19[13];          // 19
    char name[16];               // 32: zero padded
    uint8_t tmpl48[12];          // 48
    char period;                 // 60: 'D', 'W', 'M', 'I' as in MASTER
    uint8_t interval;            // 61: minutes of an intraday symbol, as in MASTER
    uint8_t tmpl62[2];           // 62
    float firstDate;             // 64: IEEE date value
    uint8_t tmpl68[4];           // 68
    float lastDate;              // 72: IEEE date value
    uint8_t tmpl76[50];          // 76
    int32_t firstDateYmd;        // 126: yyyymmdd
    uint8_t tmpl130[9];          // 130
    char longName[45];           // 139: zero padded
    uint8_t tmpl184[8];          // 184
};
static_assert(sizeof(MSEMASTERRECORD) == METASTOCK_EMASTER_SIZE, "EMASTER record is 192 bytes");

struct MSXMASTERHEADER {
    uint8_t signature[6];        // 0: 0x5D 0xFE 'X' 'M' 0x8B 0x02
    uint8_t keep6[4];            // 6
    uint16_t nRecords;           // 10
    uint8_t keep12[2];           // 12
    uint16_t nRecords2;          // 14
    uint8_t keep16[134];         // 16
};
static_assert(sizeof(MSXMASTERHEADER) == METASTOCK_XMASTER_SIZE, "XMASTER header is 150 bytes");

struct MSXMASTERRECORD {
    uint8_t tmpl0;               // 0: 0x01
    char symbol[8];              // 1: zero padded
    char tmpl9;                  // 9: blank
    uint8_t tmpl10[6];           // 10
    char name[45];               // 16: zero padded
    uint8_t tmpl61;              // 61
    char period;                 // 62
    uint8_t interval;            // 63
    uint8_t tmpl64;              // 64
    uint16_t fileNumber;         // 65
    uint8_t tmpl67[3];           // 67
    uint8_t fieldMask;           // 70: 0x1F, 0x3F, 0x7F, 0xFF for 5..8 fields
    uint8_t tmpl71[9];           // 71
    uint8_t tmpl80[8];           // 80: 0xA8 0x55 0x31 0x01 0xA8 0x55 0x41 0x00
    uint8_t tmpl88[16];          // 88
    int32_t firstDate;           // 104: yyyymmdd
    int32_t firstDate2;          // 108: yyyymmdd
    uint8_t tmpl112[4];          // 112
    int32_t lastDate;            // 116: yyyymmdd
    uint8_t tmpl120[30];         // 120
};
static_assert(sizeof(MSXMASTERRECORD) == METASTOCK_XMASTER_SIZE, "XMASTER record is 150 bytes");

// Header record of a MetaStock data file (the first 4 bytes; the rest of the record is zero).
struct MSDATAHEADER {
    uint16_t reserved;           // 0
    uint16_t nRecords;           // 2: records in the file, header included
};
static_assert(sizeof(MSDATAHEADER) == 4, "data file header fields are 4 bytes");

#pragma pack(pop)
