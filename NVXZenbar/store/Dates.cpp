/*
 * Converts dates between several forms: calendar parts (DayMonthYear), a plain day count in which
 * 1 January of year 0 is day 1, OLE dates (day count minus OLE_DATE_DAY_OFFSET), packed yyyymmdd
 * values (YmdDate) and MetaStock's MBF floats. It also reads dates and times from text.
 * Conversions signal failure with INVALID_DAY_NUMBER, 0.0 or a zero packed value rather than
 * throwing. Short years are mapped to full ones by a window: 0..49 become 2000..2049, 50..150
 * become 1950..2050, and 1970..2037 stay as they are.
 */
#include "NVXZenbar/store/Dates.h"

#include "NVXZenbar/store/MbfFloat.h"

#include <windows.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Leap days of the years before year y, year 0 included.
int LeapDaysBefore(int y)
{
    if (y <= 0)
        return 0;
    // Counts the leap years 0..y-1; the +1 is year 0 itself. Example: y = 2000 gives 499 - 19 + 4
    // + 1 = 485.
    return (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 + 1;
}

const int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days of the months before each month of a year that is no leap year.
const int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int PriceFileYear(int year)
{
    // Years outside 0..150 and 1970..2037 give 0, so 151..1969 and 2038 on name no year. 120 gives
    // 2020 as a year counted from 1900.
    if (year >= 0 && year <= 49)
        return year + 2000;
    if (year >= 50 && year <= 150)
        return year + 1900;
    if (year >= 1970 && year <= 2037)
        return year;
    return 0;
}

bool IsLeapYear(int year)
{
    // Year 0 is divisible by 400 and so counts as a leap year, which matches the +1 in
    // LeapDaysBefore.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    // Returns 0 for a bad month, so every day >= 1 check against it fails.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kMonthLengths[month - 1];
}

// Checks the parts as plain ints, before they are narrowed into a DayMonthYear.
static bool IsValidParts(int day, int month, int year)
{
    // The 0xFFFF limit keeps the year within the uint16_t of DayMonthYear.
    return year >= 0 && year <= 0xFFFF && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidDate(const DayMonthYear& date)
{
    return IsValidParts(date.day, date.month, date.year);
}

int DateToDayNumber(const DayMonthYear& date)
{
    if (!IsValidDate(date))
        return INVALID_DAY_NUMBER;
    const int y = date.year;
    // Example 1 March 2000: 730000 + 485 + 59 + 1 (leap year, month past February) + 1 = 730546.
    int n = y * 365 + LeapDaysBefore(y) + kDaysBeforeMonth[date.month - 1];
    if (date.month > 2 && IsLeapYear(y))
        n += 1;
    return n + date.day;
}

void DayNumberToDate(DayMonthYear& out, int n)
{
    out.day = 0;
    out.month = 0;
    out.year = 0;
    if (n < 1)
        return;
    // Counted in years that begin on 1 March, so that the leap day is the last day of a year
    // and the month lengths March..February follow one straight rule: every writer converts
    // each bar, and this takes no loop. Day 61 is 1 March of year 0 (a leap year).
    const int fromMarch = n - 61;
    // Floors toward minus infinity for the days before 1 March of year 0 (n from 1 to 60). n = 1
    // gives era -1 and yearOfEra 399, so year -400 + 399 + 1 = 0, 1 January.
    const int era = (fromMarch >= 0 ? fromMarch : fromMarch - 146096) / 146097;  // 400-year cycles
    const int dayOfEra = fromMarch - era * 146097;                                 // 0..146096
    // Removes the leap days counted so far so that dividing by 365 yields the year within the
    // 400-year cycle (0..399). Example: n = 730546 gives fromMarch 730485 = 5 * 146097, so era 5
    // and day 0, which is 1 March 2000.
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // 0..365
    // Months from March repeat 31/30 lengths over 153 days per five months. Day of year 0 maps to
    // March and day 306 to January.
    const int monthFromMarch = (5 * dayOfYear + 2) / 153;                                    // 0..11
    const int month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    out.day = (uint8_t)(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    out.month = (uint8_t)month;
    // January and February close the March-based year, so they belong to the next calendar year.
    out.year = (uint16_t)(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

int DayNumberToday()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    DayMonthYear date;
    date.day = (uint8_t)st.wDay;
    date.month = (uint8_t)st.wMonth;
    date.year = st.wYear;
    return DateToDayNumber(date);
}

int ParseDate(const char* text, int* out)
{
    *out = INVALID_DAY_NUMBER;
    // Reads "d.m.y" by atoi, which stops at each dot. The text must start with a digit and contain
    // two dots.
    if (!text || !IsDigit(text[0]))
        return 0;
    const int day = std::atoi(text);
    const char* p = std::strchr(text, '.');
    if (!p)
        return 0;
    const int month = std::atoi(p + 1);
    p = std::strchr(p + 1, '.');
    if (!p)
        return 0;
    int year = std::atoi(p + 1);
    // Two-digit years 0..49 become 2000..2049 and 50..99 become 1950..1999. Example: "5.3.07"
    // gives 5 March 2007. Four-digit years pass through unchanged.
    if (year < 50)
        year += 2000;
    if (year < 100)
        year += 1900;
    if (!IsValidParts(day, month, year))
        return 0;
    DayMonthYear date;
    date.day = (uint8_t)day;
    date.month = (uint8_t)month;
    date.year = (uint16_t)year;
    *out = DateToDayNumber(date);
    return 1;
}

std::string FormatDate(int dayNumber)
{
    // Gives empty text for day 0, negative days and INVALID_DAY_NUMBER.
    if (dayNumber == 0 || dayNumber == INVALID_DAY_NUMBER || dayNumber < 0)
        return std::string();
    DayMonthYear date;
    DayNumberToDate(date, dayNumber);
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%02u.%02u.%04u", (unsigned)date.day, (unsigned)date.month, (unsigned)date.year);
    return buf;
}

std::string FormatDateTime(int dayNumber, int seconds)
{
    if (dayNumber == 0 || dayNumber == INVALID_DAY_NUMBER || dayNumber < 0 || seconds == INVALID_DAY_NUMBER)
        return std::string();
    DayMonthYear date;
    DayNumberToDate(date, dayNumber);
    char buf[48];
    // Hours wrap modulo 24, so 90000 seconds print as 01:00:00.
    std::snprintf(buf, sizeof(buf), "%02u.%02u.%04u %02u:%02u:%02u", (unsigned)date.day, (unsigned)date.month,
                  (unsigned)date.year, (unsigned)((seconds / 3600) % 24), (unsigned)((seconds % 3600) / 60),
                  (unsigned)(seconds % 60));
    return buf;
}

COleDateTime DayNumberToOleDate(int dayNumber, int seconds)
{
    const int hour = seconds / 3600;
    const int minute = (seconds / 60) % 60;
    const int second = seconds % 60;
    COleDateTime result;
    // Day 0 and INVALID_DAY_NUMBER become 30 December 1899, day zero of OLE dates, and still carry
    // the time of day.
    if (dayNumber == 0 || dayNumber == INVALID_DAY_NUMBER) {
        result.SetDateTime(1899, 12, 30, hour, minute, second);
        return result;
    }
    DayMonthYear date;
    DayNumberToDate(date, dayNumber);
    result.SetDateTime(date.year, date.month, date.day, hour, minute, second);
    return result;
}

int OleDateToDayNumber(const COleDateTime& date)
{
    int y = -1, mo = -1, d = -1, h, mi, s;
    if (!date.GetParts(y, mo, d, h, mi, s))
        return INVALID_DAY_NUMBER;
    if (!IsValidParts(d, mo, y))
        return INVALID_DAY_NUMBER;
    DayMonthYear dmy;
    dmy.day = (uint8_t)d;
    dmy.month = (uint8_t)mo;
    dmy.year = (uint16_t)y;
    return DateToDayNumber(dmy);
}

YmdDate& YmdDate::Set(int year, int month, int day)
{
    value = 0;
    const int y = PriceFileYear(year);
    // The year goes through PriceFileYear first. Example: Set(0, 2, 29) stores 20000229, while
    // Set(99, 2, 29) stores 0 because 1999 is no leap year.
    if (y < 1970 || y > 2037 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(y, month))
        return *this;
    value = y * 10000 + month * 100 + day;
    return *this;
}

// MetaStock date value (yyyymmdd - 19000000) of a packed date; 0 when it names no year of the
// price files, so that a stray value is never written as a date before 1900.
static float MetaStockDateValue(const YmdDate* date)
{
    if (!date || date->value == 0)
        return 0.0f;
    const int year = PriceFileYear(date->value / 10000);
    if (year == 0)
        return 0.0f;
    const int month = (date->value / 100) % 100;
    const int day = date->value % 100;
    // Example: 20240315 gives 1240315. Every value up to 1371231 is below 2^24, so the float holds
    // it exactly.
    return (float)((year - 1900) * 10000 + month * 100 + day);
}

void DateToMbf(const YmdDate* date, uint8_t out[4])
{
    const float value = MetaStockDateValue(date);
    // A missing date is written as four zero bytes, which MbfToDate reads back as no date.
    if (value == 0.0f) {
        std::memset(out, 0, 4);
        return;
    }
    IeeeToMbf(value, out);
}

void DateToFloat(const YmdDate* date, float* out)
{
    *out = MetaStockDateValue(date);
}

void MbfToDate(YmdDate& out, const uint8_t in[4])
{
    out.value = 0;
    if (in[0] == 0 && in[1] == 0 && in[2] == 0 && in[3] == 0)
        return;
    // The cast truncates any fraction the float carries.
    const int v = (int)MbfToIeee(in);
    if (v <= 0)
        return;
    int year = v / 10000;
    // 124 becomes 2024 and 70 becomes 1970. Years such as 5 become 1905, which Set then rejects
    // (value 0) because it is outside 1970..2037.
    if (year <= 150)
        year += 1900;
    else if (year < 1970 || year > 2037)
        return;  // names no year: never moved into another century
    out.Set(year, (v / 100) % 100, v % 100);
}

bool SplitOleDate(double oleDate, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    // 1 January 100 and 31 December 9999, the range of OLE dates.
    if (!(oleDate > -657435.0 && oleDate < 2958466.0))
        return false;
    // The whole days toward zero; in this range they fit an int.
    const int days = (int)oleDate;
    const double whole = (double)days;
    int dayNumber = days + OLE_DATE_DAY_OFFSET;
    const double seconds = std::fabs(oleDate - whole) * 86400.0;
    int s = (int)seconds;
    // Rounds to the nearest second, with an exact half rounding down. 0.9999999 becomes 86400
    // seconds, which carries to 00:00:00 of the next day.
    if (seconds - s > 0.5)
        ++s;
    if (s >= 86400) {
        s -= 86400;
        ++dayNumber;
    }
    DayMonthYear date;
    DayNumberToDate(date, dayNumber);
    // Catches a carry that pushes 31 December 9999 into year 10000.
    if (date.year < 100 || date.year > 9999)
        return false;
    year = date.year;
    month = date.month;
    day = date.day;
    hour = s / 3600;
    minute = s / 60 % 60;
    second = s % 60;
    return true;
}

void OleDateToYmd(YmdDate& out, double oleDate)
{
    out.value = 0;
    // An OLE date of 0.0 is taken as no date, not as 30 December 1899.
    if (oleDate == 0.0)
        return;
    int y = -1, mo = -1, d = -1, h, mi, s;
    if (!OleDateToParts(oleDate, y, mo, d, h, mi, s))
        y = mo = d = -1;
    out.Set(y, mo, d);
}

namespace {

// Year rule of the pattern parser.
int PatternYear(long year)
{
    if (year >= 0 && year <= 49)
        return (int)year + 2000;
    if (year >= 50 && year <= 150)
        return (int)year + 1900;
    if (year >= 1970 && year <= 2037)
        return (int)year;
    return 0;
}

// Reads `width` characters at text[p]: up to `maxSpaces` leading blanks, then digits only.
// false for any other character (the end of the text included). Never reads past the NUL.
bool ReadFixedNumber(const char* text, size_t p, int width, int maxSpaces, long& value)
{
    value = 0;
    int i = 0;
    int spaces = 0;
    // Allows up to maxSpaces blanks before the digits. Example: " 5" with width 2 and one blank
    // reads 5. A NUL is neither blank nor digit, so both loops stop at it.
    while (i < width && spaces < maxSpaces && text[p + i] == ' ') {
        ++i;
        ++spaces;
    }
    // A field made only of blanks fails.
    if (i >= width)
        return false;
    for (; i < width; ++i) {
        const char c = text[p + i];
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Moves p on by n characters, but not beyond the end of the text.
size_t Advance(const char* text, size_t p, size_t n)
{
    while (n-- > 0 && text[p] != 0)
        ++p;
    return p;
}

} // namespace

double ParseDateByPattern(const char* pattern, const char* text)
{
    if (!pattern || !text)
        return 0.0;
    size_t p = 0;
    long year = 0, month = 0, day = 0;
    for (const char* c = pattern; *c; ++c) {
        long value = 0;
        switch (*c) {
        case '?': {
            size_t run = 0;
            // The digit run is counted from the start of the whole text. A run of 6, 7 or 8 digits
            // gives a year width of 2, 3 or 4. Example: "1240315" reads 124, which becomes 2024.
            while (IsDigit(text[run]))
                ++run;
            const int width = run == 6 ? 2 : run == 7 ? 3 : run == 8 ? 4 : 0;
            if (width == 0) {
                year = PatternYear(0);
                break;
            }
            year = ReadFixedNumber(text, p, width, width - 1, value) ? PatternYear(value) : 0;
            p = Advance(text, p, width);
            break;
        }
        case 'y':
            // A failed field leaves year 0 or month/day -1, which the final check rejects.
            year = ReadFixedNumber(text, p, 2, 1, value) ? PatternYear(value) : 0;
            p = Advance(text, p, 2);
            break;
        case 'm':
            month = ReadFixedNumber(text, p, 2, 1, value) ? value : -1;
            p = Advance(text, p, 2);
            break;
        case 'd':
            day = ReadFixedNumber(text, p, 2, 1, value) ? value : -1;
            p = Advance(text, p, 2);
            break;
        case 'Y':
        case 'M':
        case 'D': {
            char* end = nullptr;
            // Variable-length field. strtol skips leading blanks and takes a sign. A full year
            // outside 1970..2037 maps to 0 and is rejected.
            value = std::strtol(text + p, &end, 10);
            p = (size_t)(end - text);
            if (*c == 'Y')
                year = PatternYear(value);
            else if (*c == 'M')
                month = value;
            else
                day = value;
            break;
        }
        default:
            // Any other pattern character skips one character of the text, whatever that character
            // is.
            p = Advance(text, p, 1);
            break;
        }
    }
    // The date class's rules (years 100..9999, real calendar days) by the store's own day
    // arithmetic: every line of a price file passes here.
    if (month < 1 || month > 12 || day < 1 || year < 100 || year > 9999 || day > DaysInMonth((int)year, (int)month))
        return 0.0;
    DayMonthYear date;
    date.day = (uint8_t)day;
    date.month = (uint8_t)month;
    date.year = (uint16_t)year;
    // Converts the day count to an OLE date. Example: 1 March 2000 gives 730546 -
    // OLE_DATE_DAY_OFFSET.
    return (double)(DateToDayNumber(date) - OLE_DATE_DAY_OFFSET);
}

double ParseTimeText(const char* text)
{
    if (!text)
        return 0.0;
    size_t run = 0;
    // The run is capped at six, so digits after the sixth are ignored.
    while (run < 6 && IsDigit(text[run]))
        ++run;
    int hour, minute, second;
    auto two = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    if (run >= 6) {
        hour = two(0);
        minute = two(2);
        second = two(4);
    } else if (run == 5) {
        // Five digits are read as hmmss. Example: "93000" gives 9:30:00, which is 34200 / 86400 =
        // 0.395833.
        hour = text[0] - '0';
        minute = two(1);
        second = two(3);
    } else {
        // Fewer than five digits give 0.0, which cannot be told apart from midnight. A value out
        // of range instead gives -1.0.
        return 0.0;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return -1.0;
    return (hour * 3600 + minute * 60 + second) / 86400.0;
}
