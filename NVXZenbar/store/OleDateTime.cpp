/*
 * Converts between calendar parts and OLE date values through the platform's variant-time calls,
 * checking the parts here first so that the conversion never sees a rolled-over or two-digit date.
 * SetDateTime clears the value and marks the object invalid before anything else, so any refusal
 * leaves it at 0.0 and invalid. GetParts, and every part getter built on it, converts only a valid
 * object and falls back to false or -1. Now feeds the local clock through the six-part
 * constructor, so it is validated like any other date.
 */
#include "NVXZenbar/store/OleDateTime.h"

#include <windows.h>
#include <oleauto.h>

namespace {

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthLength(int year, int month)
{
    static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // Only February depends on the year: MonthLength(2024, 2) gives 29, while MonthLength(1900, 2)
    // gives 28, as 1900 divides by 100 but not by 400.
    return month == 2 && IsLeap(year) ? 29 : kLengths[month - 1];
}

} // namespace

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // Reset first, so that every early return below leaves the object at 0.0 and invalid.
    m_dt = 0.0;
    m_status = invalid;
    // The platform conversion reads two-digit years as 19xx/20xx, so years below 100 are
    // refused here rather than silently moved; out-of-range parts are refused, not rolled over.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > MonthLength(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return 1;
    SYSTEMTIME st = {};
    st.wYear = (WORD)year;
    st.wMonth = (WORD)month;
    st.wDay = (WORD)day;
    st.wHour = (WORD)hour;
    st.wMinute = (WORD)minute;
    st.wSecond = (WORD)second;
    double dt = 0.0;
    if (!SystemTimeToVariantTime(&st, &dt))
        return 1;
    m_dt = dt;
    m_status = valid;
    return 0;
}

bool OleDateToParts(double dt, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    SYSTEMTIME st = {};
    if (!VariantTimeToSystemTime(dt, &st))
        return false;
    year = st.wYear;
    month = st.wMonth;
    day = st.wDay;
    hour = st.wHour;
    minute = st.wMinute;
    second = st.wSecond;
    return true;
}

bool COleDateTime::GetParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const
{
    if (m_status != valid)
        return false;
    return OleDateToParts(m_dt, year, month, day, hour, minute, second);
}

// Each getter converts the whole value again and keeps one part, so reading all six costs six
// conversions.
#define PART_GETTER(Name, part)                                   \
    int COleDateTime::Name() const                                \
    {                                                             \
        int y, mo, d, h, mi, s;                                   \
        if (!GetParts(y, mo, d, h, mi, s))                        \
            return -1;                                            \
        return part;                                              \
    }
PART_GETTER(GetYear, y)
PART_GETTER(GetMonth, mo)
PART_GETTER(GetDay, d)
PART_GETTER(GetHour, h)
PART_GETTER(GetMinute, mi)
PART_GETTER(GetSecond, s)
#undef PART_GETTER

COleDateTime COleDateTime::Now()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    // The clock's milliseconds are dropped here.
    return COleDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}
