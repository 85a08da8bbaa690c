// NVXZenbaroutInfo: the description of one export directory in the user's configuration,
// stored raw and back to back in NVXExpDir.cfg (544 bytes each).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct NVXZenbaroutInfo {
    char path[260];          // 0: folder, NUL-terminated (stored with a trailing backslash)
    int32_t format;          // 260: format code
    double startDate;        // 264: OLE date from which history of new symbols is requested
    int32_t symbolCount;     // 272: as last counted by the user interface
    int32_t catalogId;       // 276: linked securities catalog; 0 = not linked
    char catalogName[260];   // 280: NUL-terminated
    int16_t interval;        // 540: minutes of intraday bars (default 10)
    uint8_t reserved[2];     // 542

    NVXZenbaroutInfo() { Clear(); }
    void Clear()
    {
        std::memset(this, 0, sizeof(*this));
        interval = 10;
    }
};
#pragma pack(pop)

static_assert(sizeof(NVXZenbaroutInfo) == 544, "NVXZenbaroutInfo is 544 bytes");
static_assert(offsetof(NVXZenbaroutInfo, format) == 260, "format at 260");
static_assert(offsetof(NVXZenbaroutInfo, startDate) == 264, "start date at 264");
static_assert(offsetof(NVXZenbaroutInfo, catalogName) == 280, "catalog name at 280");
static_assert(offsetof(NVXZenbaroutInfo, interval) == 540, "interval at 540");
