// The clock, the middle figure and the made-up price history that the benchmark programs share.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

#include "NVXZenbar/store/Periode.h"

namespace bench {

// Seconds on the performance counter, for differences.
inline double Seconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// The median of the figures (of an even count, the mean of the middle two); 0 for none.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// `count` bars on the weekdays from `firstDay` on, `perDay` of them a day (an hour apart from
// 09:30 when more than one), with a price that drifts by up to 1 % a bar from `price`; all
// marked changed, as received bars are.
inline PeriodeArray DriftingWeekdayBars(int firstDay, int count, unsigned seed, float price, int perDay = 1)
{
    PeriodeArray bars;
    bars.reserve((size_t)count);
    for (int day = firstDay; (int)bars.size() < count; ++day) {
        if ((day + 5) % 7 >= 5)
            continue;  // weekend
        for (int k = 0; k < perDay && (int)bars.size() < count; ++k) {
            seed = seed * 1103515245u + 12345u;
            price *= 1.0f + ((float)((seed >> 16) % 200) - 100.0f) / 10000.0f;
            PERIODE b;
            b.day = day;
            b.time = perDay > 1 ? 9 * 3600 + 1800 + k * 3600 : 0;
            b.open = price;
            b.high = price * 1.01f;
            b.low = price * 0.99f;
            b.close = price * 1.002f;
            b.volume = (int)((seed >> 8) % 100000);
            b.changed = 1;
            bars.push_back(b);
        }
    }
    return bars;
}

}  // namespace bench
