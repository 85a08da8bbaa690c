/*
 * Moves symbol entries to and from the raw MASTER, EMASTER and XMASTER record images they carry.
 * Decoding reads a record into a neutral set of values (MasterRecordValues), checks it with
 * MasterRecordFault and copies it into the entry, with dates turned into OLE dates. Saving runs
 * the other way: ChangedMasterFields decodes a copy of the stored images and compares it with the
 * entry, and BuildMasterRecords rewrites only the flagged fields through struct copies, so all
 * other bytes stay as they were read. PairEMasterRecords links each MASTER record to its EMASTER
 * record by file number and symbol before anything is decoded.
 */
#include "NVXZenbar/store/MetaStockEntryCodec.h"

#include <cstring>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/MbfFloat.h"
#include "NVXZenbar/store/MetaStockDataRecord.h"
#include "NVXZenbar/store/MetaStockMaster.h"
#include "NVXZenbar/store/MetaStockRecords.h"

namespace {

const uint8_t kXMasterTemplate80[8] = {0xA8, 0x55, 0x31, 0x01, 0xA8, 0x55, 0x41, 0x00};

// Copies up to n bytes of a fixed field into a NUL-terminated text, cutting trailing blanks
// when asked.
void CopyField(char* out, size_t outSize, const char* field, size_t n, bool trim)
{
    // Stops at the first NUL, after n bytes, or when one byte of out is left for the terminator.
    // This means outSize must be at least 1.
    size_t len = 0;
    while (len < n && len + 1 < outSize && field[len])
        ++len;
    std::memcpy(out, field, len);
    out[len] = 0;
    if (trim) {
        while (len > 0 && out[len - 1] == ' ')
            out[--len] = 0;
    }
}

std::string FieldText(const uint8_t* field, size_t n)
{
    // Example: a 16-byte field "IBM" followed by 13 blanks gives "IBM"; a field that starts with
    // NUL gives an empty text.
    size_t len = 0;
    while (len < n && field[len])
        ++len;
    while (len > 0 && field[len - 1] == ' ')
        --len;
    return std::string(reinterpret_cast<const char*>(field), len);
}

// yyyymmdd of a day number in 1900..2099, else 0.
int32_t DayToYmdValue(int32_t day)
{
    long value;
    if (!DayToMetaStockValue(day, value))
        return 0;
    // Example: the value 1240315 gives 20240315.
    return (int32_t)(value + 19000000L);
}

// yyyymmdd of a MetaStock date value (as the data files read it), 0 for none.
int32_t DateValueToYmd(long value)
{
    int32_t day;
    // Either form of the value comes back as a full yyyymmdd: 1240315 and 20240315 both give
    // 20240315.
    return MetaStockValueToDay(value, day) ? DayToYmdValue(day) : 0;
}

int32_t MbfDateToYmd(const uint8_t mbf[4])
{
    int32_t day;
    return MetaStockDateToDay(mbf, day) ? DayToYmdValue(day) : 0;
}

int32_t FloatDateToYmd(float value)
{
    // The negated compare also rejects NaN, and the upper bound keeps the cast to long in range.
    if (!(value > 0.0f) || value >= 100000000.0f)
        return 0;
    return DateValueToYmd((long)value);
}

// The MetaStock date value of a yyyymmdd (0 stays 0).
float YmdToDateValue(int32_t ymd)
{
    // Example: 20240315 gives 1240315.0.
    return ymd == 0 ? 0.0f : (float)(ymd - 19000000L);
}

void ApplyPeriod(ExportSymbolInfo& entry, char letter, uint8_t interval)
{
    // Unknown letters fall back to daily. The interval is set only for intraday, so other periods
    // keep whatever interval the entry held.
    switch (letter) {
    case 'W': entry.period = PERIOD_WEEKLY; break;
    case 'M': entry.period = PERIOD_MONTHLY; break;
    case 'I':
        entry.period = PERIOD_INTRADAY;
        entry.interval = interval;
        break;
    default: entry.period = PERIOD_DAILY; break;
    }
}

int FieldCountFromMask(uint8_t mask)
{
    // Only masks with 5 to 8 low bits set map to a count; any other mask gives 0.
    switch (mask) {
    case 0x1F: return 5;
    case 0x3F: return 6;
    case 0x7F: return 7;
    case 0xFF: return 8;
    default: return 0;
    }
}

// The field mask of 5 to 8 fields (one bit per field); `keep` for other counts.
uint8_t FieldMask(int fieldCount, uint8_t keep)
{
    // Example: 6 fields give (1 << 6) - 1 = 0x3F, the inverse of FieldCountFromMask.
    return fieldCount >= 5 && fieldCount <= 8 ? (uint8_t)((1u << fieldCount) - 1) : keep;
}

char PeriodLetter(int32_t period)
{
    switch (period) {
    case PERIOD_WEEKLY: return 'W';
    case PERIOD_MONTHLY: return 'M';
    case PERIOD_INTRADAY: return 'I';
    default: return 'D';
    }
}

// The symbol's first 8 characters, padded with zero bytes.
void Symbol8(const ExportSymbolInfo& entry, char out[8])
{
    std::memset(out, 0, 8);
    for (int i = 0; i < 8 && entry.symbol[i]; ++i)
        out[i] = entry.symbol[i];
}

// Copies the text into a fixed field of n bytes, padded with `pad`.
void PutText(char* field, size_t n, const char* text, size_t textMax, char pad)
{
    size_t i = 0;
    // textMax bounds how far the source is read, since it need not be NUL-terminated within the
    // field size.
    for (; i < n && i < textMax && text[i]; ++i)
        field[i] = text[i];
    for (; i < n; ++i)
        field[i] = pad;
}

// Takes a symbol text into the entry: the first 8 characters, and the kept-as-is mark when the
// text is longer.
void TakeSymbol(ExportSymbolInfo& entry, const std::string& symbol)
{
    // A longer symbol is cut to EXPORT_SYMBOL_LEN characters and marked kept-as-is.
    const size_t n = symbol.size() < EXPORT_SYMBOL_LEN ? symbol.size() : EXPORT_SYMBOL_LEN;
    std::memset(entry.symbol, 0, sizeof(entry.symbol));
    std::memcpy(entry.symbol, symbol.data(), n);
    entry.keptAsIs = symbol.size() > EXPORT_SYMBOL_LEN ? 1 : 0;
}

} // namespace

int32_t OleToYmdValue(double date)
{
    int year, month, day, hour, minute, second;
    // An OLE date of 0.0 means no date. Any time of day is dropped, so only the calendar day
    // reaches the yyyymmdd value.
    if (date == 0.0 || !SplitOleDate(date, year, month, day, hour, minute, second))
        return 0;
    return DayToYmdValue(DateToDayNumber(DayMonthYear{(uint8_t)day, (uint8_t)month, (uint16_t)year}));
}

double YmdValueToOle(int32_t value)
{
    int32_t day;
    // Accepts both yyyymmdd and the shorter MetaStock value, through the same rule the data files
    // use.
    if (!MetaStockValueToDay(value, day))
        return 0.0;
    return (double)(day - OLE_DATE_DAY_OFFSET);
}

std::string MasterRecordSymbol(const uint8_t* record)
{
    return FieldText(record + 36, 16);
}

std::string EMasterRecordSymbol(const uint8_t* record)
{
    return FieldText(record + 11, 21);
}

std::string XMasterRecordSymbol(const uint8_t* record)
{
    return FieldText(record + 1, 15);
}

bool LivesInXMaster(const ExportSymbolInfo& entry)
{
    // A file number above the MASTER limit places the entry in XMASTER even when the flag is
    // clear.
    return entry.inXMaster != 0 || entry.fileNumber > METASTOCK_MASTER_MAX_FILE_NUMBER;
}

bool HasMasterRecord(const ExportSymbolInfo& entry)
{
    // An offset inside the first record-sized slot of the master means the entry has no record
    // there yet.
    return LivesInXMaster(entry) ? entry.xmasterOffset >= METASTOCK_XMASTER_SIZE
                                 : entry.masterOffset >= METASTOCK_MASTER_SIZE;
}

MasterRecordValues ReadMasterRecordValues(const uint8_t* masterRecord, const uint8_t* emasterPartner)
{
    MSMASTERRECORD m;
    // The record is copied into the struct so its fields can be read without any alignment demands
    // on the image.
    std::memcpy(&m, masterRecord, sizeof(m));
    MasterRecordValues v;
    // Symbols pass the table at most 8 characters long; the name may be longer.
    v.symbol = MasterRecordSymbol(masterRecord);
    const uint8_t* longName = emasterPartner ? emasterPartner + offsetof(MSEMASTERRECORD, longName) : nullptr;
    // An EMASTER long name that starts with NUL counts as absent, and the 16-byte MASTER name is
    // used instead.
    if (longName && longName[0] != 0)
        v.name = FieldText(longName, sizeof(MSEMASTERRECORD::longName));
    else
        v.name = FieldText(masterRecord + offsetof(MSMASTERRECORD, name), sizeof(m.name));
    v.period = m.period;
    v.interval = m.interval;
    v.fieldCount = m.fieldCount;
    v.fileNumber = m.fileNumber;
    v.firstYmd = MbfDateToYmd(m.firstDate);
    v.lastYmd = MbfDateToYmd(m.lastDate);
    // A zero date means none was stored and does not break the rule; a nonzero one must give a
    // yyyymmdd. Example: a last date of 0 with a first date that decodes still gives true.
    v.datesDecode = (MbfToIeee(m.firstDate) == 0.0f || v.firstYmd != 0) &&
                    (MbfToIeee(m.lastDate) == 0.0f || v.lastYmd != 0);
    return v;
}

MasterRecordValues ReadEMasterRecordValues(const uint8_t* emasterRecord)
{
    MSEMASTERRECORD e;
    std::memcpy(&e, emasterRecord, sizeof(e));
    MasterRecordValues v;
    v.symbol = EMasterRecordSymbol(emasterRecord);
    if (e.longName[0] != 0)
        v.name = FieldText(emasterRecord + offsetof(MSEMASTERRECORD, longName), sizeof(e.longName));
    else
        v.name = FieldText(emasterRecord + offsetof(MSEMASTERRECORD, name), sizeof(e.name));
    v.period = e.period;
    v.interval = e.interval;
    v.fieldCount = e.fieldCount;
    v.fileNumber = e.fileNumber;
    v.firstYmd = FloatDateToYmd(e.firstDate);
    v.lastYmd = FloatDateToYmd(e.lastDate);
    // The same rule as for MASTER, applied to the IEEE floats of EMASTER.
    v.datesDecode = (e.firstDate == 0.0f || v.firstYmd != 0) && (e.lastDate == 0.0f || v.lastYmd != 0);
    return v;
}

std::string MasterRecordFault(const MasterRecordValues& v)
{
    // The checks run in this order and only the first broken one is reported. An empty symbol is
    // reported as missing before printability is tested.
    if (v.fieldCount < 5 || v.fieldCount > 8)
        return "a field count of " + std::to_string(v.fieldCount);
    if (v.period != 'D' && v.period != 'W' && v.period != 'M' && v.period != 'I')
        return "an unknown period (byte " + std::to_string((unsigned)(uint8_t)v.period) + ")";
    if (v.fileNumber < 1 || v.fileNumber > METASTOCK_MASTER_MAX_FILE_NUMBER)
        return "the file number " + std::to_string(v.fileNumber);
    if (v.symbol.empty())
        return "no symbol";
    if (!IsPrintableSymbol(v.symbol))
        return "a symbol of unprintable characters";
    if (!v.datesDecode)
        return "a date that does not decode";
    return std::string();
}

bool IsPrintableSymbol(const std::string& symbol)
{
    for (char c : symbol) {
        // Only bytes 0x20..0x7E pass, so a blank inside the symbol is allowed.
        if ((uint8_t)c < 0x20 || (uint8_t)c > 0x7E)
            return false;
    }
    return !symbol.empty();
}

void TakeMasterRecordValues(ExportSymbolInfo& entry, const MasterRecordValues& v)
{
    TakeSymbol(entry, v.symbol);
    CopyField(entry.name, sizeof(entry.name), v.name.c_str(), v.name.size(), false);
    ApplyPeriod(entry, v.period, v.interval);
    entry.fieldCount = v.fieldCount;
    entry.fileNumber = v.fileNumber;
    // Dates with no value (0) become 0.0.
    entry.firstDate = YmdValueToOle(v.firstYmd);
    entry.lastDate = YmdValueToOle(v.lastYmd);
}

void DecodeMasterEntry(ExportSymbolInfo& entry)
{
    const uint8_t* partner = entry.emasterRead ? entry.emasterRecord : nullptr;
    TakeMasterRecordValues(entry, ReadMasterRecordValues(entry.masterRecord, partner));
}

void DecodeXMasterEntry(ExportSymbolInfo& entry)
{
    MSXMASTERRECORD x;
    std::memcpy(&x, entry.xmasterRecord, sizeof(x));
    const std::string symbol = XMasterRecordSymbol(entry.xmasterRecord);
    TakeSymbol(entry, symbol);
    if (symbol.size() <= EXPORT_SYMBOL_LEN)
        CopyField(entry.symbol, sizeof(entry.symbol), x.symbol, sizeof(x.symbol), false);
    CopyField(entry.name, sizeof(entry.name), x.name, sizeof(x.name), false);
    entry.fieldCount = FieldCountFromMask(x.fieldMask);
    ApplyPeriod(entry, x.period, x.interval);
    entry.fileNumber = x.fileNumber;
    // Other programs keep a placeholder in the first of the two first-date fields.
    entry.firstDate = x.firstDate == XMASTER_FIRST_DATE_PLACEHOLDER ? 0.0 : YmdValueToOle(x.firstDate);
    if (entry.firstDate == 0.0)
        entry.firstDate = YmdValueToOle(x.firstDate2);
    entry.lastDate = YmdValueToOle(x.lastDate);
    // The flag is set so LivesInXMaster keeps the entry in XMASTER whatever its file number.
    entry.inXMaster = 1;
}

unsigned ChangedMasterFields(const ExportSymbolInfo& entry)
{
    if (!HasMasterRecord(entry))
        return MASTERFIELD_ALL;
    // The entry is compared with a copy decoded from its own images, so both sides are read by the
    // same code.
    ExportSymbolInfo stored = entry;
    if (LivesInXMaster(entry))
        DecodeXMasterEntry(stored);
    else
        DecodeMasterEntry(stored);
    unsigned changed = 0;
    if (std::strncmp(entry.symbol, stored.symbol, sizeof(entry.symbol)) != 0)
        changed |= MASTERFIELD_SYMBOL;
    if (std::strncmp(entry.name, stored.name, sizeof(entry.name)) != 0)
        changed |= MASTERFIELD_NAME;
    if (entry.fieldCount != stored.fieldCount)
        changed |= MASTERFIELD_FIELD_COUNT;
    if (entry.fileNumber != stored.fileNumber)
        changed |= MASTERFIELD_FILE_NUMBER;
    // Dates are compared as yyyymmdd. Two OLE dates on the same day, or two outside 1900..2099
    // (both 0), count as unchanged.
    if (OleToYmdValue(entry.firstDate) != OleToYmdValue(stored.firstDate))
        changed |= MASTERFIELD_FIRST_DATE;
    if (OleToYmdValue(entry.lastDate) != OleToYmdValue(stored.lastDate))
        changed |= MASTERFIELD_LAST_DATE;
    // The interval counts only for intraday, as ApplyPeriod leaves it untouched for other periods.
    if (entry.period != stored.period || (entry.period == PERIOD_INTRADAY && entry.interval != stored.interval))
        changed |= MASTERFIELD_PERIOD;
    return changed;
}

unsigned StaleEMasterFields(const ExportSymbolInfo& entry)
{
    MSEMASTERRECORD e;
    std::memcpy(&e, entry.emasterRecord, sizeof(e));
    unsigned stale = 0;
    // Only the dates are checked, since these are the fields a save rewrites on every change of
    // the data.
    if (FloatDateToYmd(e.firstDate) != OleToYmdValue(entry.firstDate))
        stale |= MASTERFIELD_FIRST_DATE;
    if (FloatDateToYmd(e.lastDate) != OleToYmdValue(entry.lastDate))
        stale |= MASTERFIELD_LAST_DATE;
    return stale;
}

void SetMetaStockTemplates(ExportSymbolInfo& entry)
{
    // Each image is zeroed, then given fixed bytes, blank-filled text fields and the letter 'D';
    // building starts from these when no record was read.
    uint8_t* m = entry.masterRecord;
    std::memset(m, 0, METASTOCK_MASTER_SIZE);
    m[1] = 0x65;
    m[3] = 0x1C;
    m[4] = 7;
    std::memset(m + 7, ' ', 16);
    m[33] = 'D';
    std::memset(m + 36, ' ', 16);

    uint8_t* e = entry.emasterRecord;
    std::memset(e, 0, METASTOCK_EMASTER_SIZE);
    e[0] = '6';
    e[1] = '6';
    e[6] = 7;
    e[7] = 0x7F;
    e[9] = ' ';
    e[60] = 'D';
    e[126] = 0x87;
    e[127] = 0x7B;
    e[128] = 0x31;
    e[129] = 0x01;

    uint8_t* x = entry.xmasterRecord;
    std::memset(x, 0, METASTOCK_XMASTER_SIZE);
    x[0] = 0x01;
    x[9] = ' ';
    x[62] = 'D';
    x[70] = 0x7F;
    std::memcpy(x + 80, kXMasterTemplate80, sizeof(kXMasterTemplate80));
}

void BuildMasterRecords(ExportSymbolInfo& entry)
{
    BuildMasterRecords(entry, MASTERFIELD_ALL);
}

void BuildMasterRecords(ExportSymbolInfo& entry, unsigned fields)
{
    char symbol8[8];
    Symbol8(entry, symbol8);
    // With no name, the 8-character symbol fills the name fields: MASTER pads it with blanks,
    // EMASTER with zeros.
    const bool noName = entry.name[0] == 0;
    // An entry without a name shows its symbol in the name fields, so a new symbol text is a
    // new name too.
    const bool names = (fields & MASTERFIELD_NAME) || (noName && (fields & MASTERFIELD_SYMBOL));
    const int32_t firstYmd = OleToYmdValue(entry.firstDate);
    const int32_t lastYmd = OleToYmdValue(entry.lastDate);
    const char letter = PeriodLetter(entry.period);
    const bool intraday = entry.period == PERIOD_INTRADAY;

    if (!LivesInXMaster(entry)) {
        MSMASTERRECORD m;
        // Each image is copied out, changed only in the flagged fields and copied back, so every
        // other byte stays as read.
        std::memcpy(&m, entry.masterRecord, sizeof(m));
        if (fields & MASTERFIELD_FILE_NUMBER)
            m.fileNumber = (uint8_t)entry.fileNumber;
        if (fields & MASTERFIELD_SYMBOL)
            std::memcpy(m.symbol, symbol8, 8);
        if (names) {
            if (noName) {
                std::memcpy(m.name, symbol8, 8);
                std::memset(m.name + 8, ' ', 8);
            } else {
                PutText(m.name, sizeof(m.name), entry.name, sizeof(entry.name), ' ');
            }
        }
        if (fields & MASTERFIELD_FIELD_COUNT) {
            m.fieldCount = (uint8_t)entry.fieldCount;
            // Readers hold the record length to the field count.
            if (entry.fieldCount >= 5 && entry.fieldCount <= 8)
                m.recordLength = (uint8_t)(4 * entry.fieldCount);
        }
        if (fields & MASTERFIELD_FIRST_DATE)
            IeeeToMbf(YmdToDateValue(firstYmd), m.firstDate);
        if (fields & MASTERFIELD_LAST_DATE)
            IeeeToMbf(YmdToDateValue(lastYmd), m.lastDate);
        if (fields & MASTERFIELD_PERIOD) {
            // The interval is written only for intraday; other periods leave the stored byte as it
            // is.
            m.period = letter;
            if (intraday)
                m.interval = (uint8_t)entry.interval;
        }
        std::memcpy(entry.masterRecord, &m, sizeof(m));

        MSEMASTERRECORD e;
        std::memcpy(&e, entry.emasterRecord, sizeof(e));
        if (fields & MASTERFIELD_FILE_NUMBER)
            e.fileNumber = (uint8_t)entry.fileNumber;
        if (fields & MASTERFIELD_FIELD_COUNT) {
            e.fieldCount = (uint8_t)entry.fieldCount;
            // An out-of-range count keeps the stored mask, as FieldMask returns `keep`.
            e.fieldMask = FieldMask(entry.fieldCount, e.fieldMask);
        }
        if (fields & MASTERFIELD_SYMBOL)
            std::memcpy(e.symbol, symbol8, 8);
        if (names) {
            if (noName) {
                std::memset(e.name, 0, sizeof(e.name));
                std::memcpy(e.name, symbol8, 8);
                std::memset(e.longName, 0, sizeof(e.longName));
                std::memcpy(e.longName, symbol8, 8);
            } else {
                PutText(e.name, sizeof(e.name), entry.name, sizeof(entry.name), 0);
                PutText(e.longName, sizeof(e.longName), entry.name, sizeof(entry.name), 0);
            }
        }
        if (fields & MASTERFIELD_FIRST_DATE) {
            e.firstDate = YmdToDateValue(firstYmd);
            // EMASTER holds the first date twice: as the MetaStock float value and as a full
            // yyyymmdd integer.
            e.firstDateYmd = firstYmd;
        }
        if (fields & MASTERFIELD_LAST_DATE)
            e.lastDate = YmdToDateValue(lastYmd);
        if (fields & MASTERFIELD_PERIOD) {
            e.period = letter;
            if (intraday)
                e.interval = (uint8_t)entry.interval;
        }
        std::memcpy(entry.emasterRecord, &e, sizeof(e));
        return;
    }

    MSXMASTERRECORD x;
    std::memcpy(&x, entry.xmasterRecord, sizeof(x));
    // Only the XMASTER image is changed for an entry that lives there; MASTER and EMASTER stay as
    // they are.
    if (fields & MASTERFIELD_FILE_NUMBER)
        x.fileNumber = (uint16_t)entry.fileNumber;
    if (fields & MASTERFIELD_FIELD_COUNT)
        x.fieldMask = FieldMask(entry.fieldCount, x.fieldMask);
    if (fields & MASTERFIELD_PERIOD) {
        x.period = letter;
        if (intraday)
            x.interval = (uint8_t)entry.interval;
    }
    // The long name is taken over only with a new symbol text, as the stored name may hold
    // more than the entry's name field shows.
    if ((fields & MASTERFIELD_SYMBOL) && std::memcmp(x.symbol, symbol8, 8) != 0) {
        std::memcpy(x.symbol, symbol8, 8);
        PutText(x.name, sizeof(x.name), entry.name, sizeof(entry.name), 0);
    }
    if (fields & MASTERFIELD_FIRST_DATE) {
        // XMASTER holds full yyyymmdd integers and both first-date fields get the same value,
        // which also replaces a placeholder in the first one.
        x.firstDate = firstYmd;
        x.firstDate2 = firstYmd;
    }
    if (fields & MASTERFIELD_LAST_DATE)
        x.lastDate = lastYmd;
    std::memcpy(entry.xmasterRecord, &x, sizeof(x));
}

std::vector<int> PairEMasterRecords(const uint8_t* master, size_t masterCount, const uint8_t* emaster,
                                    size_t emasterCount)
{
    // Each MASTER record starts without a partner (-1); each EMASTER record can be taken only
    // once.
    std::vector<int> partner(masterCount, -1);
    std::vector<bool> taken(emasterCount, false);
    std::vector<std::string> emasterSymbols(emasterCount);
    // Symbols are read once up front, not once per comparison in the scan below.
    for (size_t k = 0; k < emasterCount; ++k)
        emasterSymbols[k] = EMasterRecordSymbol(emaster + k * METASTOCK_EMASTER_SIZE);
    auto matches = [&](size_t k, uint8_t fileNumber, const std::string& symbol) {
        const uint8_t* e = emaster + k * METASTOCK_EMASTER_SIZE;
        return !taken[k] && e[2] == fileNumber && emasterSymbols[k] == symbol;
    };
    for (size_t i = 0; i < masterCount; ++i) {
        const uint8_t* m = master + i * METASTOCK_MASTER_SIZE;
        const std::string symbol = MasterRecordSymbol(m);
        int found = -1;
        // The record at the same index is tried first. Otherwise the first untaken match in
        // EMASTER order is used, and matching proceeds greedily in MASTER order. Example: MASTER
        // A(1), B(2) and EMASTER B(2), A(1) give partners 1 and 0.
        if (i < emasterCount && matches(i, m[0], symbol)) {
            found = (int)i;
        } else {
            for (size_t k = 0; k < emasterCount && found < 0; ++k) {
                if (matches(k, m[0], symbol))
                    found = (int)k;
            }
        }
        if (found >= 0) {
            taken[(size_t)found] = true;
            partner[i] = found;
        }
    }
    return partner;
}
