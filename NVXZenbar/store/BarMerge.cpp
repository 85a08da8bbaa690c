#include "NVXZenbar/store/BarMerge.h"

#include <cmath>
#include <cstdio>

#include "NVXZenbar/store/AsciiFormat.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/store/MetaStockDataRecord.h"

namespace {

bool SameValues(const PERIODE& a, const PERIODE& b)
{
    return a.time == b.time && a.open == b.open && a.high == b.high && a.low == b.low && a.close == b.close &&
           a.volume == b.volume;
}

} // namespace

void MergePeriodes(PeriodeArray& stored, PeriodeArray* received)
{
    if (!received || received->empty() || received == &stored)
        return;
    if (stored.empty()) {
        stored = *received;
        return;
    }

    PeriodeArray& r = *received;
    const PeriodeArray& s = stored;
    // The stored bars before the first received key come out as they are, so only the rest is
    // merged and the history is not copied whole for the few bars an update brings.
    size_t kept = 0;
    while (kept < s.size() && ComparePeriodeKey(s[kept], r[0]) < 0)
        ++kept;
    PeriodeArray result;
    result.reserve(s.size() - kept + r.size());
    size_t i = 0, j = kept;
    // Day of the last bar that a received bar put into the result; stored bars later on that
    // day are superseded by the received day. Bars that only came from the stored side never
    // make stored bars of their own day disappear.
    bool merged = false;
    int32_t mergedDay = 0;
    while (i < r.size() || j < s.size()) {
        if (i < r.size() && j < s.size()) {
            const int order = ComparePeriodeKey(r[i], s[j]);
            if (order < 0) {
                if (!r[i].IsEmpty()) {
                    result.push_back(r[i]);
                    merged = true;
                    mergedDay = r[i].day;
                }
                ++i;
            } else if (order > 0) {
                result.push_back(s[j]);
                ++j;
            } else {
                if (!r[i].IsEmpty()) {
                    r[i].lineOffset = s[j].lineOffset;
                    result.push_back(SameValues(r[i], s[j]) ? s[j] : r[i]);
                    merged = true;
                    mergedDay = r[i].day;
                }
                ++i;
                ++j;
            }
        } else if (j < s.size()) {
            // Stored bars after the received ones survive from the next day on only: the
            // received bars replace the whole of their last day.
            if (!merged || s[j].day > mergedDay)
                result.push_back(s[j]);
            ++j;
        } else {
            if (!r[i].IsEmpty())
                result.push_back(r[i]);
            ++i;
        }
    }
    stored.erase(stored.begin() + (ptrdiff_t)kept, stored.end());
    stored.insert(stored.end(), result.begin(), result.end());
}

void ReceivedBarYears(int format, int& firstYear, int& lastYear)
{
    switch (format) {
    case FORMAT_METASTOCK:
    case FORMAT_METASTOCK_INTRADAY:
        firstYear = METASTOCK_FIRST_YEAR;
        lastYear = METASTOCK_LAST_YEAR;
        break;
    case FORMAT_ASCII_COMMA:
    case FORMAT_ASCII_TAB:
    case FORMAT_ASCII_EXCEL_DASH:
    case FORMAT_ASCII_EXCEL_SLASH:
        // Two-digit years read back as 1950..2049.
        firstYear = 1950;
        lastYear = 2049;
        break;
    default:
        firstYear = ASCII_FIRST_FOUR_DIGIT_YEAR;
        lastYear = 9999;
        break;
    }
}

std::string BarDateText(const PERIODE& bar)
{
    std::string text = bar.day >= 1 && bar.day != INVALID_DAY_NUMBER ? FormatDate(bar.day) : std::string("(no date)");
    if (bar.time != 0) {
        char time[32];
        std::snprintf(time, sizeof(time), " %02d:%02d:%02d", bar.time / 3600, bar.time / 60 % 60, bar.time % 60);
        text += time;
    }
    return text;
}

std::string BarOrderFault(const PeriodeArray& bars)
{
    for (size_t i = 1; i < bars.size(); ++i) {
        const int order = ComparePeriodeKey(bars[i - 1], bars[i]);
        if (order == 0)
            return "two bars of " + BarDateText(bars[i]);
        if (order > 0)
            return "bars out of order (" + BarDateText(bars[i]) + " after " + BarDateText(bars[i - 1]) + ")";
    }
    return std::string();
}

std::string ReceivedBarsFault(const PeriodeArray& received, int format)
{
    int firstYear, lastYear;
    ReceivedBarYears(format, firstYear, lastYear);
    const bool intraday = IsIntradayFormat(format);
    for (const PERIODE& bar : received) {
        bool storable = bar.day >= 1 && bar.day != INVALID_DAY_NUMBER;
        if (storable) {
            DayMonthYear date;
            DayNumberToDate(date, bar.day);
            storable = date.year >= firstYear && date.year <= lastYear;
        }
        if (!storable) {
            char years[48];
            std::snprintf(years, sizeof(years), "%d to %d", firstYear, lastYear);
            return "the data server sent a bar dated " + BarDateText(bar) + "; its file holds the years " + years;
        }
        if (intraday ? bar.time < 0 || bar.time >= 86400 : bar.time != 0)
            return "the data server sent a bar of " + BarDateText(bar) + " with a time of day its file cannot hold";
        if (!std::isfinite(bar.open) || !std::isfinite(bar.high) || !std::isfinite(bar.low) ||
            !std::isfinite(bar.close))
            return "the data server sent a bar of " + BarDateText(bar) + " with a price that is no number";
        if (bar.volume < 0)
            return "the data server sent a bar of " + BarDateText(bar) + " with the negative volume " +
                   std::to_string(bar.volume);
    }
    const std::string order = BarOrderFault(received);
    return order.empty() ? order : "the data server sent " + order;
}
