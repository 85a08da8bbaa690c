/*
 * Tests for the store's calendar. Day numbers count from 1 for 1.1.0000, with the Gregorian leap
 * rule applied back to year 0. The tests cover conversion of dates and text to and from day
 * numbers, OLE dates at an offset of OLE_DATE_DAY_OFFSET days, and yyyymmdd values of the price
 * files with their MetaStock float and MBF forms. Several tests check the store's own conversions
 * against the platform's COleDateTime results across whole ranges of dates.
 */
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/MbfFloat.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

DayMonthYear Dmy(int day, int month, int year)
{
    DayMonthYear d;
    d.day = (uint8_t)day;
    d.month = (uint8_t)month;
    d.year = (uint16_t)year;
    return d;
}

int Day(int day, int month, int year)
{
    return DateToDayNumber(Dmy(day, month, year));
}

// OLE date of a calendar date, worked out from the day number alone.
double Ole(int day, int month, int year)
{
    return (double)(Day(day, month, year) - OLE_DATE_DAY_OFFSET);
}

} // namespace

TEST(DayNumbers, KnownDays)
{
    // Year 0 is a leap year, so 31.12.0000 is day 366 and 1.1.0001 is day 367. 693960 + 38354 is
    // 2.1.2005, because OLE 38354.0 is that date.
    struct Case { int number, day, month, year; } cases[] = {
        {1, 1, 1, 0},
        {60, 29, 2, 0},
        {366, 31, 12, 0},
        {367, 1, 1, 1},
        {693960, 30, 12, 1899},
        {693961, 31, 12, 1899},
        {693962, 1, 1, 1900},
        {693960 + 38354, 2, 1, 2005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.number, Day(c.day, c.month, c.year));
        DayMonthYear d;
        DayNumberToDate(d, c.number);
        EXPECT_EQ(c.day, d.day);
        EXPECT_EQ(c.month, d.month);
        EXPECT_EQ(c.year, d.year);
    }
}

// Walks the calendar day by day from 1.1.0000 to 31.12.9999: both conversions must agree with
// a plain count.
TEST(DayNumbers, InverseOverWholeRange)
{
    int day = 1, month = 1, year = 0;
    int number = 1;
    int failures = 0;
    for (;;) {
        const int forward = Day(day, month, year);
        DayMonthYear back;
        DayNumberToDate(back, number);
        if (forward != number || back.day != day || back.month != month || back.year != year) {
            ADD_FAILURE() << day << "." << month << "." << year << " number " << number << " forward " << forward;
            // Stops after six mismatches, so that one wrong rule does not flood the output.
            if (++failures > 5)
                return;
        }
        if (day == 31 && month == 12 && year == 9999)
            break;
        // DaysInMonth drives the rollover, so the walk passes 29.2 exactly in the leap years.
        if (++day > DaysInMonth(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        ++number;
    }
    EXPECT_EQ(number, Day(31, 12, 9999));
}

// Day numbers past the years of the calendar walk above (their year wraps in the 16-bit field):
// the dates a plain count of years and months gives.
TEST(DayNumbers, LargeDayNumbersGiveTheCountedDates)
{
    // Counted conversion: the year guess n / 365 is corrected by the leap days of the years 0 to
    // y-1. The +1 counts year 0. The guess then steps back while the day of the year is not
    // positive. For example, n = 367 gives y = 1 and r = 2 - 1 = 1, which is 1.1.0001.
    auto counted = [](int n) {
        int y = n / 365;
        int r = n % 365 - ((y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 + 1);
        while (r <= 0) {
            --y;
            r += IsLeapYear(y) ? 366 : 365;
        }
        int month = 1;
        while (month < 12 && r > DaysInMonth(y, month))
            r -= DaysInMonth(y, month++);
        return Dmy(r, month, y);
    };
    // Steps one day at a time up to day 4,000,000, then by 65537, reaching INT_MAX in about 32,700
    // further samples.
    for (long long n = Day(1, 1, 9990); n <= 2147483647LL; n += n < 4000000 ? 1 : 65537) {
        const DayMonthYear expected = counted((int)n);
        DayMonthYear got;
        DayNumberToDate(got, (int)n);
        ASSERT_EQ(std::memcmp(&expected, &got, sizeof(got)), 0) << n;
    }
}

TEST(DayNumbers, ValidDates)
{
    // 1900 divides by 100 but not by 400, so it has no 29 February. 2000 and year 0 divide by 400
    // and do.
    struct Case { int day, month, year; bool valid; } cases[] = {
        {29, 2, 1900, false}, {29, 2, 2000, true}, {29, 2, 0, true}, {29, 2, 2004, true},
        {29, 2, 2005, false}, {31, 4, 2005, false}, {30, 4, 2005, true}, {0, 1, 2005, false},
        {1, 0, 2005, false},  {1, 13, 2005, false}, {31, 12, 9999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << "." << c.month << "." << c.year);
        EXPECT_EQ(c.valid, IsValidDate(Dmy(c.day, c.month, c.year)));
        EXPECT_EQ(c.valid, DateToDayNumber(Dmy(c.day, c.month, c.year)) != INVALID_DAY_NUMBER);
    }
    EXPECT_EQ(29, DaysInMonth(2000, 2));
    EXPECT_EQ(28, DaysInMonth(1900, 2));
    // A month beyond 12 has 0 days rather than an error value.
    EXPECT_EQ(0, DaysInMonth(2000, 13));
}

TEST(DayNumbers, DayNumberBelowOneHasNoDate)
{
    DayMonthYear d = Dmy(5, 5, 5);
    DayNumberToDate(d, INVALID_DAY_NUMBER);
    EXPECT_EQ(0, d.day);
    EXPECT_EQ(0, d.month);
    EXPECT_EQ(0, d.year);
}

TEST(DayNumbers, Today)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    const int today = DayNumberToday();
    // Around midnight the clock may move on between the two reads.
    const int expected = Day(st.wDay, st.wMonth, st.wYear);
    EXPECT_TRUE(today == expected || today == expected + 1);
}

TEST(DateText, ParseDate)
{
    // One or two year digits count as 1950 to 2049: 5 gives 2005, 50 gives 1950, 99 gives 1999.
    // Three or more digits are taken as written, so 100 stays year 100.
    struct Case { const char* text; int result; int day, month, year; } cases[] = {
        {"1.2.5", 1, 1, 2, 2005},     {"1.2.50", 1, 1, 2, 1950},     {"1.2.99", 1, 1, 2, 1999},
        {"1.2.100", 1, 1, 2, 100},    {"01.02.2005", 1, 1, 2, 2005}, {"29.2.2000", 1, 29, 2, 2000},
        {"31.12.9999", 1, 31, 12, 9999},
        {".1.2005", 0, 0, 0, 0},      {"1.2", 0, 0, 0, 0},           {"31.4.2005", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},             {"x1.2.2005", 0, 0, 0, 0},     {"29.2.1900", 0, 0, 0, 0},
        // Parts beyond a byte must not wrap round into a real date.
        {"257.1.2005", 0, 0, 0, 0},   {"1.257.2005", 0, 0, 0, 0},    {"1.1.67537", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The output starts at 12345, so a failed parse must overwrite it with INVALID_DAY_NUMBER.
        int out = 12345;
        EXPECT_EQ(c.result, ParseDate(c.text, &out));
        if (c.result)
            EXPECT_EQ(Day(c.day, c.month, c.year), out);
        else
            EXPECT_EQ(INVALID_DAY_NUMBER, out);
    }
}

TEST(DateText, Format)
{
    EXPECT_EQ("", FormatDate(0));
    EXPECT_EQ("", FormatDate(INVALID_DAY_NUMBER));
    EXPECT_EQ("02.01.2005", FormatDate(Day(2, 1, 2005)));
    EXPECT_EQ("01.01.0000", FormatDate(1));
    EXPECT_EQ("31.12.9999", FormatDate(Day(31, 12, 9999)));

    const int d = Day(2, 1, 2005);
    // 90061 seconds is 25:01:01. The hour is printed as 01 and the date stays 02.01.2005.
    EXPECT_EQ("02.01.2005 01:01:01", FormatDateTime(d, 90061));
    EXPECT_EQ("02.01.2005 09:30:00", FormatDateTime(d, 34200));
    EXPECT_EQ("02.01.2005 00:00:00", FormatDateTime(d, 0));
    EXPECT_EQ("", FormatDateTime(0, 34200));
    EXPECT_EQ("", FormatDateTime(INVALID_DAY_NUMBER, 34200));
    EXPECT_EQ("", FormatDateTime(d, INVALID_DAY_NUMBER));
}

TEST(OleDates, FromDayNumber)
{
    const int d = Day(2, 1, 2005);
    COleDateTime t = DayNumberToOleDate(d, 34200);
    EXPECT_EQ(COleDateTime::valid, t.GetStatus());
    // 34200 seconds is 09:30, the fraction 34200 / 86400 = 0.395833 of a day.
    EXPECT_NEAR(Ole(2, 1, 2005) + 34200 / 86400.0, t.m_dt, 1e-9);

    t = DayNumberToOleDate(d, 0);
    EXPECT_DOUBLE_EQ(Ole(2, 1, 2005), t.m_dt);

    // No date: 30 December 1899 with the time.
    t = DayNumberToOleDate(0, 43200);
    EXPECT_EQ(COleDateTime::valid, t.GetStatus());
    EXPECT_NEAR(0.5, t.m_dt, 1e-9);
    t = DayNumberToOleDate(INVALID_DAY_NUMBER, 0);
    EXPECT_DOUBLE_EQ(0.0, t.m_dt);

    // 24 hours and more are no time of day.
    EXPECT_EQ(COleDateTime::invalid, DayNumberToOleDate(d, 86400).GetStatus());
    EXPECT_EQ(COleDateTime::valid, DayNumberToOleDate(d, 86399).GetStatus());

    // Before 1899 the OLE value is negative.
    t = DayNumberToOleDate(Day(1, 1, 1800), 0);
    EXPECT_DOUBLE_EQ(Ole(1, 1, 1800), t.m_dt);
    t = DayNumberToOleDate(Day(31, 12, 9999), 0);
    EXPECT_DOUBLE_EQ(Ole(31, 12, 9999), t.m_dt);
}

TEST(OleDates, ToDayNumber)
{
    struct Case { double ole; int day, month, year; } cases[] = {
        {0.0, 30, 12, 1899},  {1.0, 31, 12, 1899}, {38354.0, 2, 1, 2005},
        {38354.75, 2, 1, 2005}, {-1.0, 29, 12, 1899}, {2958465.0, 31, 12, 9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ole);
        // 38354.75 still gives 2.1.2005, so the fraction of the day is dropped. -1.0 gives
        // 29.12.1899.
        EXPECT_EQ(Day(c.day, c.month, c.year), OleDateToDayNumber(COleDateTime(c.ole)));
    }
    COleDateTime bad(38354.0);
    bad.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(INVALID_DAY_NUMBER, OleDateToDayNumber(bad));
    COleDateTime parts(2005, 1, 2, 12, 0, 0);
    EXPECT_EQ(Day(2, 1, 2005), OleDateToDayNumber(parts));
    EXPECT_EQ(2005, parts.GetYear());
    EXPECT_EQ(12, parts.GetHour());
    // An invalid date reports -1 as its year.
    EXPECT_EQ(-1, bad.GetYear());
}

TEST(OleDates, SplitGivesThePartsOfThePlatformConversion)
{
    // Every day of years 100 to 9999 at midnight, every seventh one also at times of day built
    // the way the store builds them, and values with fractions that are no whole second and
    // negative fractions (the time counts from the day toward zero).
    auto same = [](double ole) {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        int py = 0, pmo = 0, pd = 0, ph = 0, pmi = 0, ps = 0;
        // Both calls must agree on success and, on success, on all six parts.
        const bool split = SplitOleDate(ole, y, mo, d, h, mi, s);
        const bool platform = OleDateToParts(ole, py, pmo, pd, ph, pmi, ps);
        if (split != platform)
            return ::testing::AssertionFailure() << ole << ": " << split << " vs " << platform;
        if (split && (y != py || mo != pmo || d != pd || h != ph || mi != pmi || s != ps))
            return ::testing::AssertionFailure() << ole << ": " << y << "-" << mo << "-" << d << " " << h << ":"
                                                 << mi << ":" << s << " vs " << py << "-" << pmo << "-" << pd
                                                 << " " << ph << ":" << pmi << ":" << ps;
        return ::testing::AssertionSuccess();
    };
    const int first = Day(1, 1, 100), last = Day(31, 12, 9999);
    const int times[] = {1, 59, 3600, 34200, 43199, 86399};
    for (int day = first; day <= last; ++day) {
        ASSERT_TRUE(same(double(day - OLE_DATE_DAY_OFFSET)));
        if (day % 7 == 0) {
            for (int t : times) {
                ASSERT_TRUE(same(DayNumberToOleDate(day, t).GetValue())) << day << " " << t;
            }
        }
    }
    // These cover negative fractions, values at and just past the end of 31.12.9999 (OLE 2958465.0
    // per the ToDayNumber cases), fractions near a whole second, and values far outside any date.
    const double others[] = {-0.25, -1.5, -1.75, -657434.0, -657434.5, -657435.0, 2958465.999, 2958466.0,
                             38354.3, 38354.999999, 38354.0000001, 1e300, -1e300};
    for (double ole : others)
        EXPECT_TRUE(same(ole));
}

TEST(OleDates, DateClassRefusesWhatIsNoDate)
{
    COleDateTime t;
    // SetDateTime returns 1 when it refuses and leaves the status invalid. 29.2.2005, year 99 and
    // minute 60 are refused; year 100 is accepted with 0.
    EXPECT_EQ(1, t.SetDateTime(2005, 2, 29, 0, 0, 0));
    EXPECT_EQ(COleDateTime::invalid, t.GetStatus());
    EXPECT_EQ(1, t.SetDateTime(99, 1, 1, 0, 0, 0));  // would be read as 1999 by the platform
    EXPECT_EQ(1, t.SetDateTime(2005, 1, 1, 0, 60, 0));
    EXPECT_EQ(0, t.SetDateTime(100, 1, 1, 0, 0, 0));
    EXPECT_EQ(COleDateTime::valid, t.GetStatus());
    EXPECT_DOUBLE_EQ(Ole(1, 1, 100), t.m_dt);
}

TEST(YmdDates, YearRuleOfPriceFiles)
{
    // Set maps years 0 to 37 onto 2000 to 2037, 70 to 99 onto 1970 to 1999, and 100 to 137 by
    // adding 1900 (105 gives 2005). Full years are accepted from 1970 to 2037. Anything else, or
    // an impossible day, gives value 0.
    struct Case { int year, month, day, expected; } cases[] = {
        {69, 12, 31, 0},          {70, 1, 1, 19700101},    {99, 12, 31, 19991231}, {0, 1, 1, 20000101},
        {5, 1, 2, 20050102},      {37, 12, 31, 20371231},  {38, 1, 1, 0},          {49, 1, 1, 0},
        {105, 1, 2, 20050102},    {137, 12, 31, 20371231}, {150, 1, 1, 0},         {151, 1, 1, 0},
        {1969, 12, 31, 0},        {1970, 1, 1, 19700101},  {2037, 12, 31, 20371231}, {2038, 1, 1, 0},
        {2004, 2, 29, 20040229},  {2005, 2, 29, 0},        {2005, 0, 1, 0},        {2005, 13, 1, 0},
        {2005, 1, 0, 0},          {-1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        YmdDate d;
        EXPECT_EQ(c.expected, d.Set(c.year, c.month, c.day).value);
    }
}

TEST(YmdDates, MetaStockFloatForms)
{
    YmdDate d;
    d.Set(2005, 1, 2);
    uint8_t mbf[4];
    // The float form is yyyymmdd minus 19000000: 20050102 gives 1050102 and 19991231 gives 991231.
    DateToMbf(&d, mbf);
    const uint8_t expected[4] = {0xB0, 0x2F, 0x00, 0x95};  // MBF of 1050102.0
    EXPECT_EQ(0, std::memcmp(expected, mbf, 4));
    float f = 0;
    DateToFloat(&d, &f);
    EXPECT_EQ(1050102.0f, f);

    d.Set(1999, 12, 31);
    DateToMbf(&d, mbf);
    const uint8_t expected99[4] = {0xF0, 0xFF, 0x71, 0x94};  // MBF of 991231.0
    EXPECT_EQ(0, std::memcmp(expected99, mbf, 4));
    YmdDate back;
    MbfToDate(back, mbf);
    EXPECT_EQ(19991231, back.value);

    // No date.
    const uint8_t zero[4] = {0, 0, 0, 0};
    // A null date and a date of value 0 both give four zero bytes.
    DateToMbf(nullptr, mbf);
    EXPECT_EQ(0, std::memcmp(zero, mbf, 4));
    YmdDate none;
    none.value = 0;
    DateToMbf(&none, mbf);
    EXPECT_EQ(0, std::memcmp(zero, mbf, 4));
    DateToFloat(nullptr, &f);
    EXPECT_EQ(0.0f, f);
    back.value = 123;
    // Zero bytes read back as value 0, overwriting the earlier 123.
    MbfToDate(back, zero);
    EXPECT_EQ(0, back.value);
}

TEST(YmdDates, MbfValuesThatNameNoDate)
{
    struct Case { float value; int expected; } cases[] = {
        {1050102.0f, 20050102}, {700101.0f, 19700101}, {1371231.0f, 20371231},
        {691231.0f, 0},         // 1969
        {1380101.0f, 0},        // 2038
        {20050102.0f, 20050102}, // a plain yyyymmdd value is taken as it is
        {5000101.0f, 0},        // year 500: no year of the price files
        {-1050102.0f, 0},
        {0.5f, 0},
        {1050230.0f, 0},        // 30 February
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        uint8_t mbf[4];
        // Each MBF input is built from an ordinary float, so the cases state the value read rather
        // than raw bytes.
        IeeeToMbf(c.value, mbf);
        YmdDate d;
        MbfToDate(d, mbf);
        EXPECT_EQ(c.expected, d.value);
    }
}

TEST(YmdDates, FromOleDate)
{
    YmdDate d;
    // OLE 0.0 is 30.12.1899, outside 1970 to 2037, so it gives 0. The fraction .5 on 2.1.2005 is
    // ignored.
    OleDateToYmd(d, 0.0);
    EXPECT_EQ(0, d.value);
    OleDateToYmd(d, Ole(2, 1, 2005) + 0.5);
    EXPECT_EQ(20050102, d.value);
    OleDateToYmd(d, Ole(31, 12, 1969));
    EXPECT_EQ(0, d.value);
    OleDateToYmd(d, Ole(1, 1, 2038));
    EXPECT_EQ(0, d.value);
}

TEST(DateText, ParseDateByPattern)
{
    // With "?md", a leading run of 6 to 8 digits is read as yymmdd, as the float form with 100
    // added for 2000s, or as yyyymmdd. Text after the run, such as ",10.5", is ignored. D-M-Y
    // accepts any separator and two- or four-digit years.
    struct Case { const char* pattern; const char* text; int day, month, year; } cases[] = {
        {"?md", "991231", 31, 12, 1999},
        {"?md", "050102", 2, 1, 2005},
        {"?md", "1050102", 2, 1, 2005},
        {"?md", "20050102", 2, 1, 2005},
        {"?md", "19700101", 1, 1, 1970},
        {"?md", "20371231", 31, 12, 2037},
        {"?md", "050102,10.5", 2, 1, 2005},
        {"D-M-Y", "31/12/99", 31, 12, 1999},
        {"D-M-Y", "02-01-05", 2, 1, 2005},
        {"D-M-Y", "2.1.2005", 2, 1, 2005},
        {"ymd", "050102", 2, 1, 2005},
        {"ymd", " 5 1 2", 2, 1, 2005},
        {"Y-M-D", "2005-1-2", 2, 1, 2005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " " << c.text);
        EXPECT_DOUBLE_EQ(Ole(c.day, c.month, c.year), ParseDateByPattern(c.pattern, c.text));
    }
}

TEST(DateText, ParseDateByPatternGivesThePlatformsDates)
{
    // Every day and every impossible day of the years a two-digit year can mean, against the
    // platform's conversion.
    char text[16];
    for (int year = 1950; year <= 2049; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day) {
                std::snprintf(text, sizeof(text), "%02d%02d%02d", year % 100, month, day);
                COleDateTime platform;
                // SetDate returns 0 on success. Impossible days such as 31.2 must therefore give
                // 0.0 from the parser as well.
                const double expected = platform.SetDate(year, month, day) == 0 ? platform.m_dt : 0.0;
                ASSERT_DOUBLE_EQ(expected, ParseDateByPattern("ymd", text)) << text;
            }
}

TEST(DateText, ParseDateByPatternWithoutDate)
{
    // No valid date gives 0.0, which no text can mean by these rules.
    const char* cases[][2] = {
        {"?md", "31.12.99"},   // no leading run of 6..8 digits: year 2000, month 31, day -1
        {"?md", "051302"},     // month 13
        {"?md", "050230"},     // 30 February
        {"?md", "19690101"},   // 1969 is no year of the price files
        {"?md", ""},
        {"D-M-Y", "31/04/05"},
        {"D-M-Y", ""},
        {"D-M-Y", "x"},
        {"ymd", "05"},         // the text ends inside the pattern: never read past its end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1]);
        EXPECT_DOUBLE_EQ(0.0, ParseDateByPattern(c[0], c[1]));
    }
}

TEST(DateText, ParseTimeText)
{
    // Six digits read as hhmmss and five as hmmss; from seven digits, the first six count. Colons
    // or fewer than five digits give 0.0. An hour of 24 or more, or 60 minutes, gives -1.0:
    // "96000" is 9:60:00.
    struct Case { const char* text; double expected; } cases[] = {
        {"123456", (12 * 3600 + 34 * 60 + 56) / 86400.0},
        {"093000", 34200 / 86400.0},
        {"93000", 34200 / 86400.0},
        {"93000,10.5", 34200 / 86400.0},
        {"1234567", (12 * 3600 + 34 * 60 + 56) / 86400.0},
        {"235959", 86399 / 86400.0},
        {"12:34:56", 0.0},
        {"1234", 0.0},
        {"", 0.0},
        {"240000", -1.0},
        {"126000", -1.0},
        {"96000", -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The expected values are divisions by 86400, so they are compared within 1e-12 rather
        // than exactly.
        EXPECT_NEAR(c.expected, ParseTimeText(c.text), 1e-12);
    }
}
