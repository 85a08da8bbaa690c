// Entries, dates and byte views shared by the price-file tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/MbfFloat.h"
#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/Periode.h"

// Goes through the day number, so the OLE value matches the store's own date conversion; seconds
// is passed on to that conversion.
inline double Ole(int year, int month, int day, int seconds = 0)
{
    return DayNumberToOleDate(DateToDayNumber(DayMonthYear{(uint8_t)day, (uint8_t)month, (uint16_t)year}), seconds)
        .GetValue();
}

inline int Day(int year, int month, int day)
{
    return DateToDayNumber(DayMonthYear{(uint8_t)day, (uint8_t)month, (uint16_t)year});
}

// A bar marked changed unless `changed` says otherwise.
inline PERIODE Bar(int day, float open, float high, float low, float close, int volume, int time = 0, int changed = 1)
{
    PERIODE b;
    b.day = day;
    b.time = time;
    b.open = open;
    b.high = high;
    b.low = low;
    b.close = close;
    b.volume = volume;
    b.changed = changed;
    return b;
}

// Name defaults to empty and both dates to 0.0, so a test sets only what it checks.
inline ExportSymbolInfo Entry(const char* symbol, int id, const char* name = "", double first = 0.0,
                              double last = 0.0)
{
    ExportSymbolInfo e;
    // Cut to the fields, which stay terminated (the entry starts zeroed).
    std::memcpy(e.symbol, symbol, strnlen(symbol, sizeof(e.symbol) - 1));
    std::memcpy(e.name, name, strnlen(name, sizeof(e.name) - 1));
    e.id = id;
    e.firstDate = first;
    e.lastDate = last;
    return e;
}

// Little-endian: bytes 34 12 give 0x1234.
inline uint16_t U16(const std::string& b, size_t at)
{
    return (uint16_t)((uint8_t)b[at] | ((uint8_t)b[at + 1] << 8));
}

// Builds the value from the byte at at+3 down to the byte at at, so it is little-endian. Bytes ff
// ff ff ff come out as -1.
inline int32_t I32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | (uint8_t)b[at + i];
    return (int32_t)v;
}

// The IEEE single and the MBF single at an offset.
inline float IeeeAt(const std::string& b, size_t at)
{
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Reads the four bytes at the offset as an MBF single and converts them to an IEEE float.
inline float MbfAt(const std::string& b, size_t at)
{
    return MbfToIeee(reinterpret_cast<const uint8_t*>(b.data()) + at);
}

// Two lowercase hex digits per byte, with no separators: bytes 0a ff give "0aff". The text buffer
// holds two digits plus the terminator.
inline std::string HexBytes(const std::string& b, size_t at, size_t n)
{
    std::string out;
    char text[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(text, sizeof(text), "%02x", (uint8_t)b[at + i]);
        out += text;
    }
    return out;
}
