// PERIODE: one price bar in memory. Price files store their own layouts; arrays of bars are
// kept in ascending order of (day, time).
#pragma once

#include <cstdint>
#include <vector>

struct PERIODE {
    int32_t time;        // seconds since midnight; 0 for daily bars
    float open;
    float high;
    float low;
    float close;
    int32_t volume;
    int32_t day;         // day number
    int32_t lineOffset;  // ASCII file: byte offset of the line; MetaStock: record index after
                         // the header; -1 when the bar did not come from a file
    int32_t changed;     // 1 when received from the data server or altered by a split

    PERIODE() { Reset(); }
    void Reset()
    {
        time = 0;
        open = high = low = close = 0.0f;
        volume = 0;
        day = 0;
        lineOffset = -1;
        changed = 0;
    }
    // An empty bar (all prices 0.0 and volume 0) received from the server deletes the stored
    // bar of the same key.
    bool IsEmpty() const
    {
        return open == 0.0f && high == 0.0f && low == 0.0f && close == 0.0f && volume == 0;
    }
};

typedef std::vector<PERIODE> PeriodeArray;

// Orders bars by day number, then time of day.
inline int ComparePeriodeKey(const PERIODE& a, const PERIODE& b)
{
    if (a.day != b.day)
        return a.day < b.day ? -1 : 1;
    if (a.time != b.time)
        return a.time < b.time ? -1 : 1;
    return 0;
}
