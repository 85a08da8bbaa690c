/*
 * Maps a record's field count to the field index of each value, and converts MetaStock dates,
 * times and records between their 4-byte MBF form and a bar's day number, seconds and floats.
 * Every date value goes through MetaStockValueToDay. The inline decoder with a month cache calls
 * MetaStockNewMonthToDay only for a month it has not seen, and that function refills the cache.
 * Encoding checks the date and the time before it writes any byte.
 */
#include "NVXZenbar/store/MetaStockDataRecord.h"

#include <cstring>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/MbfFloat.h"

bool GetMetaStockLayout(int fieldCount, bool intraday, MetaStockLayout& out)
{
    // The reset comes first, so each value the layout lacks reads -1 even when false is returned;
    // fields holds the count either way.
    out = MetaStockLayout();
    out.fields = fieldCount;
    if (intraday) {
        if (fieldCount < 7 || fieldCount > 8)
            return false;
        out.time = 1;
        out.open = 2;
        out.high = 3;
        out.low = 4;
        out.close = 5;
        out.volume = 6;
        return true;
    }
    if (fieldCount < 5 || fieldCount > 8)
        return false;
    if (fieldCount == 5) {
        out.high = 1;
        out.low = 2;
        out.close = 3;
        out.volume = 4;
    } else {
        out.open = 1;
        out.high = 2;
        out.low = 3;
        out.close = 4;
        out.volume = 5;
    }
    return true;
}

bool MetaStockDateToDay(const uint8_t mbf[4], int32_t& day)
{
    // A fresh cache on each call, so every date here takes the full calendar path.
    MetaStockMonthCache month;
    return MetaStockDateToDay(mbf, day, month);
}

bool MetaStockNewMonthToDay(long v, int32_t& day, MetaStockMonthCache& month)
{
    if (!MetaStockValueToDay(v, day))
        return false;
    // The value named a date: its month and year are its digits, the year of the two-digit
    // form counted from 1900 (no full year lies below that).
    const long key = v / 100;
    // Example: v 1240315 gives key 12403 and year 124, raised to 2024 with month 3; firstDay is
    // the decoded day number minus 14.
    long year = key / 100;
    if (year < METASTOCK_FIRST_YEAR)
        year += 1900;
    month.key = key;
    month.firstDay = day - (int)(v % 100) + 1;
    month.days = DaysInMonth((int)year, (int)(key % 100));
    return true;
}

bool MetaStockValueToDay(long v, int32_t& day)
{
    if (v <= 0 || v >= 100000000L)
        return false;
    long year = v / 10000;
    // 20240315 gives year 2024 as it stands; 1240315 gives 124, read as 2024; 3000101 gives 300,
    // which fits neither form and fails.
    if (year >= METASTOCK_FIRST_YEAR && year <= METASTOCK_LAST_YEAR) {
        // A full yyyymmdd, as some programs write it.
    } else if (year >= 0 && year <= METASTOCK_LAST_YEAR - 1900) {
        year += 1900;
    } else {
        return false;
    }
    const DayMonthYear date = {(uint8_t)(v % 100), (uint8_t)(v / 100 % 100), (uint16_t)year};
    const int n = DateToDayNumber(date);
    if (n == INVALID_DAY_NUMBER)
        return false;
    day = n;
    return true;
}

bool DayToMetaStockDate(int32_t day, uint8_t out[4])
{
    long value;
    if (!DayToMetaStockValue(day, value))
        return false;
    IeeeToMbf((float)value, out);
    return true;
}

bool DayToMetaStockValue(int32_t day, long& value)
{
    if (day < 1 || day == INVALID_DAY_NUMBER)
        return false;
    DayMonthYear date;
    DayNumberToDate(date, day);
    if (date.year < METASTOCK_FIRST_YEAR || date.year > METASTOCK_LAST_YEAR)
        return false;
    // Example: 15 March 2024 gives 124*10000 + 300 + 15 = 1240315. The largest value, 1991231, is
    // below 2^24, so the float cast in DayToMetaStockDate is exact.
    value = (long)(date.year - 1900) * 10000 + date.month * 100 + date.day;
    return true;
}

bool MetaStockHeaderCountFits(const uint8_t* header, size_t records)
{
    const unsigned counted = (unsigned)header[2] | ((unsigned)header[3] << 8);
    const unsigned held = (unsigned)(records & 0xFFFF);
    // The difference is taken in 16 bits. A header count of 5 with 4 records gives 1, and 3 with 4
    // gives 0xFFFF; both fit. A count of 7 with 4 records gives 3 and does not.
    const unsigned apart = (counted - held) & 0xFFFF;
    return apart <= 1 || apart == 0xFFFF;
}

bool MetaStockTimeToSeconds(const uint8_t mbf[4], int32_t& seconds)
{
    const float value = MbfToIeee(mbf);
    // Written as a negated compare, so NaN fails too.
    if (!(value >= 0.0f) || value >= 240000.0f)
        return false;
    // Whole seconds only: below 2^24 the value is exact, and cut off it is its floor.
    const long v = (long)value;
    if ((float)v != value)
        return false;
    // Example: 93015 gives 9 h, 30 min and 15 s, which is 34215 seconds. The bound below 240000
    // keeps the hour at 23 or less.
    const long h = v / 10000, m = v / 100 % 100, s = v % 100;
    if (m > 59 || s > 59)
        return false;
    seconds = (int32_t)(h * 3600 + m * 60 + s);
    return true;
}

bool DecodeMetaStockRecord(const uint8_t* record, const MetaStockLayout& layout, PERIODE& bar)
{
    MetaStockMonthCache month;
    return DecodeMetaStockRecord(record, layout, bar, month);
}

bool EncodeMetaStockRecord(const PERIODE& bar, const MetaStockLayout& layout, uint8_t* record)
{
    uint8_t date[4];
    if (!DayToMetaStockDate(bar.day, date))
        return false;
    uint8_t time[4] = {0, 0, 0, 0};
    if (layout.time >= 0) {
        if (bar.time < 0 || bar.time >= 86400)
            return false;
        // Example: 34215 seconds gives 9, 30 and 15, so the value 93015.
        const long hhmmss = (long)(bar.time / 3600) * 10000 + (bar.time / 60 % 60) * 100 + bar.time % 60;
        IeeeToMbf((float)hhmmss, time);
    } else if (bar.time != 0) {
        return false;  // a daily record has no room for the time of day
    }
    std::memcpy(record, date, 4);
    if (layout.time >= 0)
        std::memcpy(record + 4 * layout.time, time, 4);
    if (layout.open >= 0)
        IeeeToMbf(bar.open, record + 4 * layout.open);
    IeeeToMbf(bar.high, record + 4 * layout.high);
    IeeeToMbf(bar.low, record + 4 * layout.low);
    IeeeToMbf(bar.close, record + 4 * layout.close);
    // Volume is stored as a float, which holds whole numbers exactly only up to 2^24.
    IeeeToMbf((float)bar.volume, record + 4 * layout.volume);
    return true;
}
