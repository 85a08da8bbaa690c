// One record of a MetaStock data file (f<n>.DAT / f<n>.MWD): 4-byte MBF fields whose meaning
// depends on the field count and on whether the entry is intraday.
//   daily, 5 fields:    date, high, low, close, volume
//   daily, 6..8 fields: date, open, high, low, close, volume [, open interest [, ...]]
//   intraday, 7 or 8:   date, time, open, high, low, close, volume [, open interest]
// Fields the bar does not carry (open interest and beyond) are never interpreted: a record
// written for a changed bar keeps them as the file held them.
#pragma once

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "NVXZenbar/store/MbfFloat.h"
#include "NVXZenbar/store/Periode.h"

struct MetaStockLayout {
    int fields = 0;     // fields per record
    int time = -1;      // field index of each value; -1 when the record has none
    int open = -1;
    int high = -1;
    int low = -1;
    int close = -1;
    int volume = -1;
};

// The layout of a field count (5..8 daily, 7..8 intraday); false for others, whose fields are
// not known.
bool GetMetaStockLayout(int fieldCount, bool intraday, MetaStockLayout& out);

// The years a MetaStock data file and its masters hold.
constexpr int METASTOCK_FIRST_YEAR = 1900;
constexpr int METASTOCK_LAST_YEAR = 2099;

// Day number of a MetaStock date value: yyyymmdd - 19000000 (also yyyymmdd as such) for the
// years 1900 to 2099. False when the value names no date of those years. The masters read
// their dates by the same rule (MetaStockValueToDay), so that both agree on every date.
bool MetaStockDateToDay(const uint8_t mbf[4], int32_t& day);
bool MetaStockValueToDay(long value, int32_t& day);

// The month of the date decoded last. A file's records follow each other day by day, so a load
// that keeps this needs the calendar once a month instead of once a record.
struct MetaStockMonthCache
{
    long key = -1;          // the date value without its day of the month
    int32_t firstDay = 0;   // day number of the month's first day
    int days = 0;           // days of the month
};
// Inline for a load, which decodes every record: a date of the month decoded last costs a
// compare; the calendar of a new month is worked out out of line.
bool MetaStockNewMonthToDay(long value, int32_t& day, MetaStockMonthCache& month);
inline bool MetaStockDateToDay(const uint8_t mbf[4], int32_t& day, MetaStockMonthCache& month)
{
    const float value = MbfToIeee(mbf);
    if (!(value > 0.0f) || value >= 100000000.0f)
        return false;
    const long v = (long)value;
    const long key = v / 100;
    const int dayOfMonth = (int)(v - key * 100);
    // The month and its form (two- or four-digit year) are those of a value that decoded.
    if (key == month.key && dayOfMonth >= 1 && dayOfMonth <= month.days) {
        day = month.firstDay + dayOfMonth - 1;
        return true;
    }
    return MetaStockNewMonthToDay(v, day, month);
}
// MBF date value (yyyymmdd - 19000000) of a day number; false outside 1900..2099.
bool DayToMetaStockDate(int32_t day, uint8_t out[4]);
// The same value as a number.
bool DayToMetaStockValue(int32_t day, long& value);

// Whether the record count in a data file's header (bytes 2..3, the header record included)
// fits a file of `records` whole records (the header included): equal, or one apart, as a
// writer that appends a record and then counts it (or counts first) leaves it when it is
// interrupted in between. Counts of 65536 records and more are compared in 16 bits.
bool MetaStockHeaderCountFits(const uint8_t* header, size_t records);
// Seconds since midnight of a time value HHMMSS; false when it is no time of day.
bool MetaStockTimeToSeconds(const uint8_t mbf[4], int32_t& seconds);

// Reads a record into the bar (day, time, prices, volume; no price fix-ups); false when its
// date or time does not decode.
bool DecodeMetaStockRecord(const uint8_t* record, const MetaStockLayout& layout, PERIODE& bar);
inline bool DecodeMetaStockRecord(const uint8_t* record, const MetaStockLayout& layout, PERIODE& bar,
                                  MetaStockMonthCache& month)
{
    bar.Reset();
    if (!MetaStockDateToDay(record, bar.day, month))
        return false;
    if (layout.time >= 0 && !MetaStockTimeToSeconds(record + 4 * layout.time, bar.time))
        return false;
    static_assert(offsetof(PERIODE, close) == offsetof(PERIODE, open) + 3 * sizeof(float) &&
                      std::is_trivially_copyable<PERIODE>::value,
                  "the four prices of a bar lie in a row and can be copied as bytes");
    if (layout.open >= 0 && layout.high == layout.open + 1 && layout.low == layout.open + 2 &&
        layout.close == layout.open + 3) {
        float prices[4];
        MbfToIeee4(record + 4 * layout.open, prices);
        std::memcpy(reinterpret_cast<unsigned char*>(&bar) + offsetof(PERIODE, open), prices, sizeof prices);
    } else {
        if (layout.open >= 0)
            bar.open = MbfToIeee(record + 4 * layout.open);
        bar.high = MbfToIeee(record + 4 * layout.high);
        bar.low = MbfToIeee(record + 4 * layout.low);
        bar.close = MbfToIeee(record + 4 * layout.close);
    }
    // No float lies between the largest below 2^31 and 2^31, so this is the clamp to INT_MAX.
    const float volume = std::fabs(MbfToIeee(record + 4 * layout.volume));
    bar.volume = volume >= 2147483648.0f ? INT_MAX : (int32_t)volume;
    return true;
}
// Writes date, time, prices and volume of the bar into the record; its other fields stay as
// they are. False, with the record unchanged, when the bar's date or time cannot be stored.
bool EncodeMetaStockRecord(const PERIODE& bar, const MetaStockLayout& layout, uint8_t* record);
