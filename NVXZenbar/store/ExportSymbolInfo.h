// ExportSymbolInfo: one symbol of an export directory. Stored raw, 728 bytes, in nvxexp.mas and
// held in CExportDirectory's symbol table; the MetaStock record images ride along in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

enum SymbolPeriod : int32_t {
    PERIOD_DAILY = 0,
    PERIOD_WEEKLY = 1,
    PERIOD_MONTHLY = 2,
    PERIOD_INTRADAY = 3,
};

constexpr int EXPORT_SYMBOL_LEN = 8;     // characters of a symbol text
constexpr int EXPORT_NAME_SIZE = 260;
constexpr int DEFAULT_FIELD_COUNT = 7;

#pragma pack(push, 1)
struct ExportSymbolInfo {
    char symbol[EXPORT_SYMBOL_LEN + 1];   // 0: NUL-terminated
    uint8_t reserved9[3];                 // 9
    int32_t id;                           // 12: instrument id of the data server; 0 = none yet
    char name[EXPORT_NAME_SIZE];          // 16: NUL-terminated
    uint8_t reserved276[4];               // 276
    double firstDate;                     // 280: OLE date of the first stored bar; 0.0 = none
    double lastDate;                      // 288: OLE date of the last stored bar; 0.0 = none
    int32_t period;                       // 296: SymbolPeriod
    int16_t interval;                     // 300: minutes of an intraday bar
    uint8_t reserved302[2];               // 302
    int32_t fieldCount;                   // 304: 4-byte fields per MetaStock data record
    int32_t fileNumber;                   // 308: MetaStock file number 1..5745; 0 = none
    int32_t emasterRead;                  // 312: 1 when loaded with its EMASTER record (the
                                          //      EMASTER record of its file number and symbol)
    int32_t inXMaster;                    // 316: 1 when the file number is above 255
    int32_t masterOffset;                 // 320: byte offset in MASTER as loaded; -1 new
    int32_t xmasterOffset;                // 324: byte offset in XMASTER as loaded; -1 new
    uint8_t masterRecord[53];             // 328: MASTER record image
    uint8_t emasterRecord[192];           // 381: EMASTER record image
    uint8_t xmasterRecord[150];           // 573: XMASTER record image
    uint8_t keptAsIs;                     // 723: nonzero for an entry that its master lists
                                          //      with a symbol longer than the table holds:
                                          //      see IsKeptAsIs
    int32_t importValue;                  // 724: taken over by the import; not interpreted

    ExportSymbolInfo() { Clear(); }
    // All zero with the field count of new entries.
    void Clear()
    {
        std::memset(this, 0, sizeof(*this));
        fieldCount = DEFAULT_FIELD_COUNT;
    }
};
#pragma pack(pop)

// An entry of a master written by another program whose symbol does not fit the table's 8
// characters (the table holds it cut short, where it would collide with other symbols). The
// store keeps its master records and data file byte for byte; it is never looked up, updated,
// matched by its symbol text or deleted. Lists show it with its name.
inline bool IsKeptAsIs(const ExportSymbolInfo& entry)
{
    return entry.keptAsIs != 0;
}

// The entry of a symbol new to a directory, made for an instrument of the data server: daily
// bars with the field count of new entries, and the two dates. Texts longer than their fields
// are cut, so a caller that must not cut a symbol checks its length first.
ExportSymbolInfo NewInstrumentEntry(int32_t id, const char* symbol, const char* name, double firstDate,
                                    double lastDate, int16_t interval);

static_assert(offsetof(ExportSymbolInfo, keptAsIs) == 723, "kept-as-is mark at 723");
static_assert(sizeof(ExportSymbolInfo) == 728, "ExportSymbolInfo is 728 bytes");
static_assert(offsetof(ExportSymbolInfo, id) == 12, "id at 12");
static_assert(offsetof(ExportSymbolInfo, name) == 16, "name at 16");
static_assert(offsetof(ExportSymbolInfo, firstDate) == 280, "first date at 280");
static_assert(offsetof(ExportSymbolInfo, period) == 296, "period at 296");
static_assert(offsetof(ExportSymbolInfo, fieldCount) == 304, "field count at 304");
static_assert(offsetof(ExportSymbolInfo, masterOffset) == 320, "MASTER offset at 320");
static_assert(offsetof(ExportSymbolInfo, masterRecord) == 328, "MASTER image at 328");
static_assert(offsetof(ExportSymbolInfo, emasterRecord) == 381, "EMASTER image at 381");
static_assert(offsetof(ExportSymbolInfo, xmasterRecord) == 573, "XMASTER image at 573");
static_assert(offsetof(ExportSymbolInfo, importValue) == 724, "import value at 724");
