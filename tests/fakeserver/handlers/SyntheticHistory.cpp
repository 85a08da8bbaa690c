/*
 * Builds every bar from integer arithmetic on the instrument id and day number alone. BaseMilli
 * gives a price level in thousandths, SplitFactor scales it, and ToUnits rounds it to the number
 * of decimals DecimalsFor picks, which Bar::Price turns back into a double. IsTradingDay decides
 * the gaps, and both DailyBar and IntradayBarsOfDay check it first. Opens come from BaseMilli of
 * the previous day, even when that day was a gap. Mix supplies every pseudo-random choice, and no
 * state is kept between calls, so repeating a call repeats its result.
 */
#include "fakeserver/handlers/SyntheticHistory.h"

#include <algorithm>
#include <cstdio>

namespace synth {

namespace {

// A small integer mixer: the same inputs give the same "random" values on every platform.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t c = 0) {
    // Unsigned arithmetic wraps modulo 2^32 by the language's rules, so these products never
    // overflow undefined and give the same hash on every compiler.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A zero or negative d gives 1, since the loop body never runs.
int64_t Pow10(int d) {
    int64_t p = 1;
    while (d-- > 0) p *= 10;
    return p;
}

// Price in thousandths, before the split factor and rounding to the day's decimals.
int64_t BaseMilli(int32_t id, int32_t day) {
    // The product is taken unsigned, so the modulo is never negative and base lies in 5000..94999.
    // Example: id 3 gives 23757 % 90000 = 23757, so base is 28757.
    int64_t base = 5000 + (static_cast<uint32_t>(id) * 7919u) % 90000u;  // 5.000 to 94.999
    // phase climbs 0..299, and tri folds it into a triangle that rises to 150 and falls back, with
    // a 300-day period.
    int32_t phase = (day + id * 17) % 300;
    int64_t tri = phase < 150 ? phase : 300 - phase;                     // 0..150
    // At the peak tri is 150, so wave is base / 5. For base 28757 that gives 5751.
    int64_t wave = base * tri / 750;                                     // up to +20 %
    int64_t noise = static_cast<int64_t>(Mix(id, day) % 1000u) * base / 50000;  // up to +2 %
    return base + wave + noise;
}

// Rounds half up from thousandths to units of 10^-decimals. With 2 decimals div is 10, so 28757
// becomes (28757 + 5) / 10 = 2876. With 1 decimal div is 100, and with 3 decimals div is 1 and the
// value is unchanged.
int64_t ToUnits(int64_t milli, int decimals) {
    int64_t div = Pow10(3 - decimals);
    return (milli + div / 2) / div;
}

}  // namespace

// Divides by 10^decimals, so 2876 units with 2 decimals read as 28.76.
double Bar::Price(int64_t units) const {
    return static_cast<double>(units) / static_cast<double>(Pow10(decimals));
}

int32_t DayNumber(int year, int month, int day) {
    static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Counts the leap years 1..year-1, plus one for year 0, which is divisible by 400. Year 0
    // itself has no earlier years. Trace for 30 December 1899: 1899 * 365 = 693135, leap days 474
    // - 18 + 4 + 1 = 461, January to November add 334, and the day adds 30, for 693960. That gives
    // 1 January of year 0 as day 1.
    int32_t leapDays = year == 0 ? 0 : (year - 1) / 4 - (year - 1) / 100 + (year - 1) / 400 + 1;
    int32_t n = year * 365 + leapDays;
    for (int m = 1; m < month; ++m) n += kMonth[m - 1];
    // February 29 counts only for dates after February of a leap year.
    if (month > 2 && IsLeap(year)) n += 1;
    return n + day;
}

int Weekday(int32_t day) {
    // Day 693960 (30 December 1899) was a Saturday.
    int w = (day - 693960 + 6) % 7;
    // In C++ the % of a negative difference is negative, so days before the reference need the +7
    // to land in 0..6.
    return w < 0 ? w + 7 : w;
}

// Example: id 12 gives symbol "Z12" and name "Synthetic 12". The 64-byte buffer holds any int32
// with room to spare.
Instrument InstrumentFor(int32_t id) {
    Instrument in;
    in.id = id;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Z%d", static_cast<int>(id));
    in.symbol = buf;
    std::snprintf(buf, sizeof buf, "Synthetic %d", static_cast<int>(id));
    in.name = buf;
    return in;
}

// Checks run in order: weekend, then a holiday hashed from the day alone, then a suspension. About
// one day in 41 is a holiday.
bool IsTradingDay(int32_t id, int32_t day) {
    int w = Weekday(day);
    if (w == 0 || w == 6) return false;
    if (Mix(day, 0x484F4C) % 41u == 0) return false;  // market holiday for every instrument
    if (id % 9 == 4) {
        // A suspension of three weeks every 400 days.
        int32_t phase = (day + id * 31) % 400;
        // 21 consecutive days always hold exactly 15 weekdays, and the suspension removes those.
        // It applies only to ids 4, 13, 22 and so on.
        if (phase < 21) return false;
    }
    return true;
}

// Ids 0, 3, 6 and so on have splits.
bool HasSplits(int32_t id) { return id % 3 == 0; }

// Example: id 3 on day 739252 gives (739252 + 39) / 500 = 1478, which is even, so the factor is 2.
int SplitFactor(int32_t id, int32_t day) {
    if (!HasSplits(id)) return 1;
    // Segments of 500 days alternate between the doubled and the plain price level.
    return ((day + id * 13) / 500) % 2 == 0 ? 2 : 1;
}

// The checks run in this order. A split instrument has 2 decimals while doubled and 3 otherwise,
// so its decimals change at each split. Id 17 meets id % 4 == 1 first and gets 3 decimals, not 1.
int DecimalsFor(int32_t id, int32_t day) {
    if (HasSplits(id)) return SplitFactor(id, day) == 2 ? 2 : 3;
    if (id % 4 == 1) return 3;
    if (id % 10 == 7) return 1;
    return 2;
}

bool DailyBar(int32_t id, int32_t day, Bar& out) {
    if (!IsTradingDay(id, day)) return false;
    int factor = SplitFactor(id, day);
    int64_t close = BaseMilli(id, day) * factor;
    int64_t open = BaseMilli(id, day - 1) * factor;
    // spread is 2.5 % of the close and at least 1, so the modulo below never divides by zero.
    // Doubled closes stay far below 2^32, so the cast keeps the value.
    int64_t spread = std::max<int64_t>(close / 40, 1);
    int64_t high = std::max(open, close) + static_cast<int64_t>(Mix(id, day, 1) % static_cast<uint32_t>(spread));
    int64_t low = std::min(open, close) - static_cast<int64_t>(Mix(id, day, 2) % static_cast<uint32_t>(spread));
    // The clamp keeps every price positive.
    if (low < 1) low = 1;
    // out is reset only on a trading day. On a gap the function has already returned false with
    // out untouched.
    out = Bar();
    out.day = day;
    out.time = 0;
    out.decimals = DecimalsFor(id, day);
    out.open = ToUnits(open, out.decimals);
    out.high = ToUnits(high, out.decimals);
    out.low = ToUnits(low, out.decimals);
    out.close = ToUnits(close, out.decimals);
    uint32_t v = Mix(id, day, 3);
    out.volume = v % 23u == 0 ? 0 : static_cast<int32_t>(v % 500000u);
    // This runs after rounding, so the zeros are exact units. It hits about one bar in 97.
    if (Mix(id, day, 4) % 97u == 0) {
        // An incomplete bar: only the close is known.
        out.open = out.high = out.low = 0;
    }
    return true;
}

std::vector<Bar> DailyBars(int32_t id, int32_t firstDay, int32_t lastDay) {
    std::vector<Bar> bars;
    // The reserve assumes about 5 trading days in 7, plus 2. A reversed range reserves nothing and
    // returns an empty vector. b is reused because DailyBar resets it whenever it pushes.
    if (lastDay >= firstDay) bars.reserve(static_cast<size_t>(lastDay - firstDay + 1) * 5 / 7 + 2);
    Bar b;
    for (int32_t d = firstDay; d <= lastDay; ++d)
        if (DailyBar(id, d, b)) bars.push_back(b);
    return bars;
}

std::vector<Bar> IntradayBarsOfDay(int32_t id, int intervalMinutes, int32_t day) {
    std::vector<Bar> bars;
    if (intervalMinutes <= 0 || !IsTradingDay(id, day)) return bars;
    int factor = SplitFactor(id, day);
    int decimals = DecimalsFor(id, day);
    int64_t level = BaseMilli(id, day) * factor;
    int64_t prev = BaseMilli(id, day - 1) * factor;
    int step = intervalMinutes * 60;
    int j = 0;
    // Slots run from 32400 s to 63000 s inclusive. A 30-minute interval gives 18 slots. A
    // 60-minute interval stops at 17:00, because 510 minutes do not divide by 60. j also counts
    // skipped slots, so a slot's hash inputs never depend on which earlier slots were skipped.
    for (int t = 9 * 3600; t <= 17 * 3600 + 30 * 60; t += step, ++j) {
        if (Mix(id, day, 100 + j) % 17u == 0) continue;  // no trade in this interval
        // mid moves linearly from the previous day's level at 09:00 to the day's level at 17:30,
        // over a span of 30600 s. Example: at 13:15, t - 32400 = 15300, half the span, so mid lies
        // halfway between the two levels.
        int64_t mid = prev + (level - prev) * (t - 9 * 3600) / (8 * 3600 + 30 * 60);
        // swing is 0.5 % of mid and at least 1, so no modulo divides by zero.
        int64_t swing = std::max<int64_t>(mid / 200, 1);
        int64_t open = mid + static_cast<int64_t>(Mix(id, day, 200 + j) % static_cast<uint32_t>(swing)) - swing / 2;
        int64_t close = mid + static_cast<int64_t>(Mix(id, day, 300 + j) % static_cast<uint32_t>(swing)) - swing / 2;
        int64_t high = std::max(open, close) + static_cast<int64_t>(Mix(id, day, 400 + j) % static_cast<uint32_t>(swing));
        int64_t low = std::min(open, close) - static_cast<int64_t>(Mix(id, day, 500 + j) % static_cast<uint32_t>(swing));
        if (low < 1) low = 1;
        // Open and close can fall below low only when the clamp above raised low to 1. Lifting
        // them keeps low at or below both.
        if (open < low) open = low;
        if (close < low) close = low;
        Bar b;
        b.day = day;
        b.time = t;
        b.decimals = decimals;
        b.open = ToUnits(open, decimals);
        b.high = ToUnits(high, decimals);
        b.low = ToUnits(low, decimals);
        b.close = ToUnits(close, decimals);
        b.volume = static_cast<int32_t>(Mix(id, day, 600 + j) % 20000u);
        if (Mix(id, day, 700 + j) % 101u == 0) b.open = 0;  // open not known for this bar
        bars.push_back(b);
    }
    return bars;
}

// Each day's vector is already in time order, so appending days in turn keeps the whole result
// ascending by (day, time). A non-positive interval gives no bars at all.
std::vector<Bar> IntradayBars(int32_t id, int intervalMinutes, int32_t firstDay, int32_t lastDay) {
    std::vector<Bar> bars;
    for (int32_t d = firstDay; d <= lastDay; ++d) {
        std::vector<Bar> day = IntradayBarsOfDay(id, intervalMinutes, d);
        bars.insert(bars.end(), day.begin(), day.end());
    }
    return bars;
}

}  // namespace synth
