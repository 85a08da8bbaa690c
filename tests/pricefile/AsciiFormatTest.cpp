/*
 * Tests ASCIIFORMAT, the description of a text price line (its column list and its separators),
 * against fixed expectations and against the C library. Presets and hand-built column lists write
 * lines with FormatLine and read them with ParseLine. FormatPrice and ParseDecimalFast must agree
 * with printf and strtod. The second half checks the quick paths, FormatLineAt, ParseLine,
 * ParseLineInPlace and FormatBarLine, against FormatLineGeneral and ParseLineGeneral. These checks
 * run over every day a preset can hold, every six-digit date and time field, and lines made at
 * random. The helpers in the anonymous namespaces build presets and records and compare the two
 * writers or readers byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "NVXZenbar/store/AsciiFormat.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/FormatCodes.h"

namespace {

// Goes from calendar date to day number to OLE date, with seconds added as the time of day. For
// example, Ole(2005, 1, 2, 34200) is 2 Jan 2005 at 9:30:00, since 34200 / 3600 = 9.5.
double Ole(int year, int month, int day, int seconds = 0)
{
    return DayNumberToOleDate(DateToDayNumber(DayMonthYear{(uint8_t)day, (uint8_t)month, (uint16_t)year}), seconds)
        .GetValue();
}

ASCIIRECORD SampleRecord(double date)
{
    // The record is zeroed first, so fields not set here (text, and whatever else the struct
    // holds) are zero. The prices are exact in binary and print as 10.500, 11.000, 10.250 and
    // 10.750 at three decimals.
    ASCIIRECORD r;
    std::memset(&r, 0, sizeof(r));
    r.date = date;
    r.open = 10.5f;
    r.high = 11.0f;
    r.low = 10.25f;
    r.close = 10.75f;
    r.volume = 1200;
    return r;
}

std::string Format(int code, const ASCIIRECORD& r)
{
    ASCIIFORMAT f;
    // Reset runs before ApplyPreset, so each call starts from the default values whatever the
    // preset sets.
    f.Reset();
    f.ApplyPreset(code);
    char line[260];
    const int n = f.FormatLine(line, &r);
    // The count FormatLine returns must equal the string length of the line it wrote.
    EXPECT_EQ(n, (int)std::strlen(line));
    return line;
}

bool Parse(int code, const char* text, ASCIIRECORD& out)
{
    ASCIIFORMAT f;
    f.Reset();
    f.ApplyPreset(code);
    char line[260];
    // ParseLine is given a writable copy of the text in a 260-character buffer, not the string
    // literal itself.
    std::strcpy(line, text);
    return f.ParseLine(line, &out);
}

struct LineCase {
    int code;
    const char* line;
};

// The expected line of each preset for SampleRecord on 2 Jan 2005. The comma and tab presets write
// yymmdd (050102). The Excel dash preset writes dd-mm-yy with decimal commas, the slash preset
// writes dd/mm/yy with points, and FORMAT_ASCII_13 and FORMAT_ASCII_14 write no date at all.
const LineCase kPresetLines[] = {
    {FORMAT_ASCII_COMMA, "050102,10.500,11.000,10.250,10.750,1200\r\n"},
    {FORMAT_ASCII_TAB, "050102\t10.500\t11.000\t10.250\t10.750\t1200\r\n"},
    {FORMAT_ASCII_EXCEL_DASH, "02-01-05\t10,500\t11,000\t10,250\t10,750\t1200\r\n"},
    {FORMAT_ASCII_EXCEL_SLASH, "02/01/05\t10.500\t11.000\t10.250\t10.750\t1200\r\n"},
    {FORMAT_ASCII_COMMA_YYYYMMDD, "20050102,10.500,11.000,10.250,10.750,1200\r\n"},
    {FORMAT_HERMES, "20050102,10.500,11.000,10.250,10.750,1200\r\n"},
    {FORMAT_ASCII_13, "10.500,11.000,10.250,10.750,1200\r\n"},
    {FORMAT_ASCII_14, "10.500,11.000,10.250,10.750,1200\r\n"},
};

} // namespace

TEST(AsciiFormat, ResetValues)
{
    ASCIIFORMAT f;
    f.ApplyPreset(FORMAT_ASCII_COMMA_INTRADAY);
    // Reset after an intraday preset must clear every setting the preset changed, down to an empty
    // column list and FORMAT_NONE.
    f.Reset();
    EXPECT_EQ(f.decimalSeparator, '.');
    EXPECT_EQ(f.dateSeparator, 0);
    EXPECT_EQ(f.timeSeparator, 0);
    EXPECT_EQ(f.columnSeparator, ',');
    EXPECT_EQ(f.decimals, 4);
    EXPECT_TRUE(f.columns.empty());
    EXPECT_STREQ(f.name, "default");
    EXPECT_EQ(f.format, FORMAT_NONE);
}

TEST(AsciiFormat, PresetLinesAndReadBack)
{
    for (const LineCase& c : kPresetLines) {
        const ASCIIRECORD r = SampleRecord(Ole(2005, 1, 2));
        EXPECT_EQ(Format(c.code, r), c.line) << "format " << c.code;
        // The lines of these two presets have no date, so a read-back could not give the date of
        // r.
        if (c.code == FORMAT_ASCII_13 || c.code == FORMAT_ASCII_14)
            continue;  // no date column to read back
        ASCIIRECORD back;
        ASSERT_TRUE(Parse(c.code, c.line, back)) << c.line;
        EXPECT_EQ(back.date, r.date) << c.line;
        EXPECT_EQ(back.open, 10.5f);
        EXPECT_EQ(back.high, 11.0f);
        EXPECT_EQ(back.low, 10.25f);
        EXPECT_EQ(back.close, 10.75f);
        EXPECT_EQ(back.volume, 1200);
    }
}

TEST(AsciiFormat, IntradayLineCarriesTheTime)
{
    // 34200 seconds is written as 093000. The read-back also accepts the five-digit "93000", with
    // the hour's leading zero left out.
    const ASCIIRECORD r = SampleRecord(Ole(2005, 1, 2, 34200));
    EXPECT_EQ(Format(FORMAT_ASCII_COMMA_INTRADAY, r), "20050102,093000,10.500,11.000,10.250,10.750,1200\r\n");
    ASCIIRECORD back;
    ASSERT_TRUE(Parse(FORMAT_ASCII_COMMA_INTRADAY, "20050102,093000,10.500,11.000,10.250,10.750,1200\r\n", back));
    EXPECT_NEAR(back.date, Ole(2005, 1, 2, 34200), 1e-9);
    ASSERT_TRUE(Parse(FORMAT_ASCII_COMMA_INTRADAY, "20050102,93000,1,2,3,4,5", back));
    EXPECT_NEAR(back.date, Ole(2005, 1, 2, 34200), 1e-9);
}

TEST(AsciiFormat, AddColumnAndOtherColumnFormats)
{
    ASCIIFORMAT f;
    f.Reset();
    // With no preset, the hand-set separators apply. The unknown kind 99 writes an empty field
    // between two semicolons, and the close column uses the default 4 decimals (10.7500). 34200 +
    // 60 seconds is 09:31.
    f.dateSeparator = '.';
    f.timeSeparator = ':';
    f.columnSeparator = ';';
    f.AddColumn(ASCIICOL_TEXT, ASCIIFMT_STRING);
    f.AddColumn(ASCIICOL_DATE, ASCIIFMT_DDMMYYYY);
    f.AddColumn(ASCIICOL_DATE, ASCIIFMT_MMDDYYYY);
    f.AddColumn(ASCIICOL_TIME, ASCIIFMT_HHMM);
    f.AddColumn(99, ASCIIFMT_PRICE);  // an unknown kind stays empty
    f.AddColumn(ASCIICOL_CLOSE, ASCIIFMT_PRICE);
    EXPECT_EQ(f.format, FORMAT_NONE);
    ASCIIRECORD r = SampleRecord(Ole(2005, 1, 2, 34200 + 60));
    std::strcpy(r.text, "ABC");
    char line[260];
    f.FormatLine(line, &r);
    EXPECT_STREQ(line, "ABC;02.01.2005;01.02.2005;09:31;;10.7500\r\n");
}

TEST(AsciiFormat, EmptyColumnsVanish)
{
    ASCIIRECORD r;
    // The empty low column is dropped, and the values after it move one column left. Low gets
    // 10.75, close gets 5, and volume, with nothing left to read, becomes 0.
    ASSERT_TRUE(Parse(FORMAT_ASCII_COMMA, "050102,10,11,,10.75,5\r\n", r));
    EXPECT_EQ(r.open, 10.0f);
    EXPECT_EQ(r.high, 11.0f);
    EXPECT_EQ(r.low, 10.75f);
    EXPECT_EQ(r.close, 5.0f);
    EXPECT_EQ(r.volume, 0);
}

TEST(AsciiFormat, ThreeDigitYearsAndNoVolume)
{
    ASCIIRECORD r;
    // The seven-digit date 1050102 reads as 2 Jan 2005, and a line with no volume field is still
    // accepted with volume 0.
    ASSERT_TRUE(Parse(FORMAT_ASCII_COMMA, "1050102,1,2,3,4", r));
    EXPECT_EQ(r.date, Ole(2005, 1, 2));
    EXPECT_EQ(r.volume, 0);
}

TEST(AsciiFormat, LinesThatDoNotParseAreRefused)
{
    // Each line here must be refused. Among them, 1e39 and -4e38 are finite doubles outside the
    // float range.
    const LineCase bad[] = {
        {FORMAT_ASCII_COMMA, "Date,Open,High,Low,Close,Volume\r\n"},
        {FORMAT_ASCII_COMMA, "\r\n"},
        {FORMAT_ASCII_COMMA, "050102,10,11,10.5\r\n"},            // three prices
        {FORMAT_ASCII_COMMA, "050102,10,11,x,10.5,100\r\n"},     // not a number
        {FORMAT_ASCII_COMMA, "050102,10,11,10,10.5,many\r\n"},   // volume not a number
        {FORMAT_ASCII_COMMA, "051302,10,11,10,10.5,100\r\n"},    // month 13
        {FORMAT_ASCII_COMMA, "31.12.99,10,11,10,10.5,100\r\n"},  // no leading digit run
        {FORMAT_ASCII_COMMA_YYYYMMDD, "18991231,1,2,3,4,5\r\n"}, // a year the files never hold
        {FORMAT_ASCII_COMMA_YYYYMMDD, "19650230,1,2,3,4,5\r\n"}, // 30 February
        {FORMAT_ASCII_COMMA, "050102,10,1e39,10,10.5,100\r\n"},  // finite, but no single float
        {FORMAT_ASCII_COMMA, "050102,10,11,-4e38,10.5,100\r\n"},
        {FORMAT_ASCII_COMMA_INTRADAY, "20050102,10.5,11,10,10.5,100\r\n"},  // no time field
        {FORMAT_ASCII_COMMA_INTRADAY, "20050102,256100,1,2,3,4,5\r\n"},     // hour 25
        {FORMAT_ASCII_EXCEL_DASH, "31-04-05\t1\t2\t3\t4\t5\r\n"},           // 31 April
    };
    for (const LineCase& c : bad) {
        ASCIIRECORD r;
        EXPECT_FALSE(Parse(c.code, c.line, r)) << c.line;
        // A refused line must leave the date at 0.0 even though r was never initialised, so the
        // parser has to clear the record when it fails.
        EXPECT_EQ(r.date, 0.0);
    }
}

// Histories of other programs reach back before 1970; eight-digit dates say which year they mean.
TEST(AsciiFormat, FourDigitYearsBefore1970)
{
    // Eight-digit dates from 1900 to 1969 must be read, including an intraday time at noon (43200
    // s). Writing them again must give the same first eight characters.
    const LineCase lines[] = {
        {FORMAT_ASCII_COMMA_YYYYMMDD, "19280103,1.5,2,1,1.75,300\r\n"},
        {FORMAT_HERMES, "19000101,1,1,1,1,1\r\n"},
        {FORMAT_ASCII_COMMA_INTRADAY, "19691231,120000,1,2,1,2,3\r\n"},
    };
    const double dates[] = {Ole(1928, 1, 3), Ole(1900, 1, 1), Ole(1969, 12, 31, 43200)};
    for (size_t i = 0; i < 3; ++i) {
        ASCIIRECORD r;
        ASSERT_TRUE(Parse(lines[i].code, lines[i].line, r)) << lines[i].line;
        EXPECT_NEAR(r.date, dates[i], 1e-9) << lines[i].line;
        // Only the first eight characters, the date, are compared, because the prices of the
        // record that was read back are written with the preset's decimals.
        EXPECT_EQ(Format(lines[i].code, r).substr(0, 8), std::string(lines[i].line).substr(0, 8));
    }
    ASCIIRECORD r = SampleRecord(Ole(1928, 1, 3));
    EXPECT_EQ(Format(FORMAT_ASCII_COMMA_YYYYMMDD, r), "19280103,10.500,11.000,10.250,10.750,1200\r\n");
}

TEST(AsciiFormat, DecimalCommaIsReadBack)
{
    ASCIIRECORD r;
    // The Excel dash preset reads both "10,5" and "11" as prices, and the two-digit year 99 as
    // 1999.
    ASSERT_TRUE(Parse(FORMAT_ASCII_EXCEL_DASH, "31-12-99\t10,5\t11\t10,25\t10,75\t7\r\n", r));
    EXPECT_EQ(r.date, Ole(1999, 12, 31));
    EXPECT_EQ(r.open, 10.5f);
    EXPECT_EQ(r.low, 10.25f);
    EXPECT_EQ(r.volume, 7);
}

TEST(AsciiFormat, LongValuesStayInsideTheLine)
{
    ASCIIRECORD r = SampleRecord(Ole(2005, 1, 2));
    r.open = r.high = r.low = r.close = 3.0e38f;
    ASCIIFORMAT f;
    f.Reset();
    f.ApplyPreset(FORMAT_ASCII_COMMA);
    // 60 decimals on prices of 3e38 would overflow the 260-character buffer. The line is cut to
    // 259 characters and still ends with CR LF.
    f.decimals = 60;
    char line[260];
    const int n = f.FormatLine(line, &r);
    EXPECT_EQ(n, 259);
    EXPECT_EQ(std::string(line + n - 2), "\r\n");
}

TEST(AsciiFormat, FastPriceDigitsAreThoseOfPrintf)
{
    // Exact ties round half to even in printf; the fast path must agree on them and on the rest.
    const float ties[] = {0.0625f, 0.1875f, 2.5f, 0.125f, -0.0625f, 1.0005f, 0.0f, -0.0f, 123456.789f, 999999999.0f};
    // A linear congruential generator with a fixed seed makes the run the same each time. The
    // first ten values are the ties, and the rest are (seed % 10000000) divided by 2 to the power
    // 0..15 (seed >> 28), with the low bit choosing the sign.
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        float value = i < 10 ? ties[i] : (float)(seed % 10000000) / (float)(1u << (seed >> 28));
        if (seed & 1)
            value = -value;
        for (int decimals : {0, 1, 2, 3, 4, 8, 9}) {
            char fast[64], slow[64];
            // FormatPrice must match "%.*f" of the value taken as a double, both in its digits and
            // in the length it returns.
            const int n = FormatPrice(value, decimals, fast, sizeof(fast));
            std::snprintf(slow, sizeof(slow), "%.*f", decimals, (double)value);
            ASSERT_STREQ(fast, slow) << value << " with " << decimals;
            ASSERT_EQ(n, (int)std::strlen(slow));
        }
    }
}

TEST(AsciiFormat, DateTimeAndIntegerColumnsAreThoseOfPrintf)
{
    // Every date and time column form, with and without separators, and the integer column,
    // against the printf patterns the line formats are defined by; the dates span the years
    // the files can hold and the volumes their sign and size.
    struct Form {
        // `kind` and `format` select the column. The two printf patterns describe the line with a
        // separator and without one, and `order` says which date or time part fills each slot. 'Y'
        // means the year modulo 100, and 0 means the slot is unused.
        int kind, format;
        const char* withSeparator;
        const char* without;
        char order[3];   // y, m, d / h, i, s in the pattern's order
    };
    const Form forms[] = {
        {ASCIICOL_DATE, ASCIIFMT_YYYYMMDD, "%4d%c%02d%c%02d", "%4d%02d%02d", {'y', 'm', 'd'}},
        {ASCIICOL_DATE, ASCIIFMT_DDMMYYYY, "%02d%c%02d%c%4d", "%02d%02d%4d", {'d', 'm', 'y'}},
        {ASCIICOL_DATE, ASCIIFMT_MMDDYYYY, "%02d%c%02d%c%4d", "%02d%02d%4d", {'m', 'd', 'y'}},
        {ASCIICOL_DATE, ASCIIFMT_YYMMDD, "%02d%c%02d%c%02d", "%02d%02d%02d", {'Y', 'm', 'd'}},
        {ASCIICOL_DATE, ASCIIFMT_DDMMYY, "%02d%c%02d%c%02d", "%02d%02d%02d", {'d', 'm', 'Y'}},
        {ASCIICOL_TIME, ASCIIFMT_HHMMSS, "%02d%c%02d%c%02d", "%02d%02d%02d", {'h', 'i', 's'}},
        {ASCIICOL_TIME, ASCIIFMT_HHMM, "%02d%c%02d", "%02d%02d", {'h', 'i', 0}},
        {ASCIICOL_TIME, ASCIIFMT_HHMM2, "%02d%c%02d", "%02d%02d", {'h', 'i', 0}},
    };
    uint32_t seed = 4242;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The OLE date of 1 Jan 1950, cut to whole days, plus 0..36499 days spans about 1950 to
        // 2049. Adding OLE_DATE_DAY_OFFSET turns that OLE day back into a day number for
        // DayNumberToOleDate.
        const int day = Ole(1950, 1, 1) + (int)(seed % 36500);
        const int seconds = (int)((seed >> 8) % 86400);
        ASCIIRECORD r = SampleRecord(DayNumberToOleDate(day + OLE_DATE_DAY_OFFSET, seconds).GetValue());
        const int volumes[] = {0, 7, -7, 1200, -2147483647 - 1, 2147483647, (int)seed};
        // The volume cycles through zero, small values, negative values and both int extremes,
        // plus one value taken from the seed.
        r.volume = volumes[i % 7];
        int y, mo, d, h, mi, s;
        ASSERT_TRUE(OleDateToParts(r.date, y, mo, d, h, mi, s));
        for (const Form& form : forms) {
            // A '\0' separator means no separator. A time separator of ':' is used only when there
            // is a date separator.
            for (char separator : {'\0', '/', '-'}) {
                ASCIIFORMAT f;
                f.Reset();
                f.dateSeparator = separator;
                f.timeSeparator = separator ? ':' : 0;
                f.AddColumn(form.kind, form.format);
                f.AddColumn(ASCIICOL_VOLUME, ASCIIFMT_INTEGER);
                int v[3] = {0, 0, 0};
                for (int k = 0; k < 3; ++k) {
                    switch (form.order[k]) {
                    case 'y': v[k] = y; break;
                    case 'Y': v[k] = y % 100; break;
                    case 'm': v[k] = mo; break;
                    case 'd': v[k] = d; break;
                    case 'h': v[k] = h; break;
                    case 'i': v[k] = mi; break;
                    case 's': v[k] = s; break;
                    default: break;
                    }
                }
                // Time columns use the time separator and date columns the date separator, so the
                // expected text is built with whichever one the form uses.
                const char sep = form.kind == ASCIICOL_TIME ? f.timeSeparator : f.dateSeparator;
                char expected[80];
                int n = sep ? std::snprintf(expected, sizeof(expected), form.withSeparator, v[0], sep, v[1], sep, v[2])
                            : std::snprintf(expected, sizeof(expected), form.without, v[0], v[1], v[2]);
                // The volume column follows after the default ',' column separator, and the line
                // ends with CR LF.
                std::snprintf(expected + n, sizeof(expected) - n, ",%d\r\n", r.volume);
                char line[260];
                f.FormatLine(line, &r);
                ASSERT_STREQ(expected, line) << "format " << form.format << " separator " << (int)separator;
            }
        }
    }
}

TEST(AsciiFormat, NumbersCutAtTheEndOfTheLineAsPrintfCutsThem)
{
    // Many integer columns overflow the 260-character line: the last one is cut exactly where
    // snprintf would cut it, and the line still ends with CR LF.
    ASCIIFORMAT f;
    f.Reset();
    for (int i = 0; i < 30; ++i)
        f.AddColumn(ASCIICOL_VOLUME, ASCIIFMT_INTEGER);
    ASCIIRECORD r = SampleRecord(Ole(2005, 1, 2));
    // Each value is 11 characters, so 30 values with 29 commas make 359 characters. Only the first
    // 257 fit before CR LF, giving 259 in total.
    r.volume = -2147483647;
    std::string full;
    for (int i = 0; i < 30; ++i)
        full += (i ? "," : "") + std::to_string(r.volume);
    char line[260];
    const int n = f.FormatLine(line, &r);
    EXPECT_EQ(259, n);
    EXPECT_EQ(full.substr(0, 257) + "\r\n", std::string(line));
}

TEST(AsciiFormat, FastDecimalReadingIsThatOfStrtod)
{
    // The accepted texts include a leading sign, a trailing or leading point, leading zeros, 15
    // digits, a long fraction and leading spaces. Each must equal strtod exactly, and `end` must
    // stop at the terminating 0.
    const char* texts[] = {"10.500", "0.1", "-3.25", "+7", "1.", ".5", "000123.4500", "999999999999999",
                           "0.000000000000000000001", "12345.678901234", "  42"};
    for (const char* text : texts) {
        double fast = 0.0;
        const char* end = nullptr;
        ASSERT_TRUE(ParseDecimalFast(text, fast, end)) << text;
        EXPECT_EQ(fast, std::strtod(text, nullptr)) << text;
        EXPECT_EQ(*end, 0);
    }
    uint32_t seed = 777;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        char text[32];
        // Random "integer.fraction" texts with 1 to 8 fraction digits, the width being (seed >>
        // 29) + 1. They are compared as doubles and again after rounding to float.
        std::snprintf(text, sizeof(text), "%u.%0*u", seed % 100000, (int)(seed >> 29) + 1, (seed >> 7) % 1000);
        double fast = 0.0;
        const char* end = nullptr;
        ASSERT_TRUE(ParseDecimalFast(text, fast, end)) << text;
        ASSERT_EQ(fast, std::strtod(text, nullptr)) << text;
        ASSERT_EQ((float)fast, (float)std::strtod(text, nullptr)) << text;
    }
    // Left to strtod: exponents, too many digits, no digits.
    const char* others[] = {"1e5", "1234567890123456", "abc", "", "-", "."};
    for (const char* text : others) {
        double v;
        const char* end;
        EXPECT_FALSE(ParseDecimalFast(text, v, end)) << text;
    }
}

// ---- The quick writer and reader against the general code they stand in for ----

namespace {

// kPresetCodes holds every preset, dated or not, that the quick-line tests run over.
const int kPresetCodes[] = {FORMAT_ASCII_COMMA,          FORMAT_ASCII_TAB,    FORMAT_ASCII_EXCEL_DASH,
                            FORMAT_ASCII_EXCEL_SLASH,    FORMAT_ASCII_13,     FORMAT_ASCII_14,
                            FORMAT_ASCII_COMMA_YYYYMMDD, FORMAT_HERMES,       FORMAT_ASCII_COMMA_INTRADAY};
// The presets whose lines carry a date.
const int kDatedPresetCodes[] = {FORMAT_ASCII_COMMA,          FORMAT_ASCII_TAB, FORMAT_ASCII_EXCEL_DASH,
                                 FORMAT_ASCII_EXCEL_SLASH,    FORMAT_ASCII_COMMA_YYYYMMDD,
                                 FORMAT_HERMES,               FORMAT_ASCII_COMMA_INTRADAY};

// Returns a format reset to the defaults and then set to one preset.
ASCIIFORMAT Preset(int code)
{
    ASCIIFORMAT f;
    f.Reset();
    f.ApplyPreset(code);
    return f;
}

// The years a preset's lines hold: two-digit years read as 1950..2049, four-digit from 1900 on.
void HeldYears(int code, int& first, int& last)
{
    // These four presets write two-digit years (yymmdd, dd-mm-yy, dd/mm/yy); every other dated
    // preset writes four-digit years.
    const bool twoDigits = code == FORMAT_ASCII_COMMA || code == FORMAT_ASCII_TAB ||
                           code == FORMAT_ASCII_EXCEL_DASH || code == FORMAT_ASCII_EXCEL_SLASH;
    first = twoDigits ? 1950 : 1900;
    last = twoDigits ? 2049 : 9999;
}

// Calls fn(day number) for every day of the years a preset's lines hold.
template <typename Fn>
void ForEachHeldDay(int code, Fn fn)
{
    int firstYear, lastYear;
    HeldYears(code, firstYear, lastYear);
    // The loop runs inclusively from 1 Jan of the first year to 31 Dec of the last. For the
    // four-digit presets that covers 1900 to 9999.
    const int first = DateToDayNumber(DayMonthYear{1, 1, (uint16_t)firstYear});
    const int last = DateToDayNumber(DayMonthYear{31, 12, (uint16_t)lastYear});
    for (int day = first; day <= last; ++day)
        fn(day);
}

// FormatLine and FormatLineAt against FormatLineGeneral, the whole buffer compared.
::testing::AssertionResult SameLine(const ASCIIFORMAT& f, const ASCIIRECORD& r, const AsciiDateTime& when)
{
    char quick[260], general[260];
    // Both buffers are pre-filled with 'q', so any difference in what the two writers write, down
    // to the terminating 0, shows up in the comparison.
    std::memset(quick, 'q', sizeof(quick));
    std::memset(general, 'q', sizeof(general));
    const int n = f.FormatLineAt(quick, when, &r);
    const int m = f.FormatLineGeneral(general, when, &r);
    // The comparison covers n + 1 bytes, so the terminator must sit at the same place in both
    // buffers and the lengths must agree.
    if (n != m || std::memcmp(quick, general, (size_t)n + 1) != 0)
        return ::testing::AssertionFailure() << "quick \"" << std::string(quick, (size_t)n) << "\" general \""
                                             << std::string(general, (size_t)m) << "\"";
    return ::testing::AssertionSuccess();
}

// ParseLineInPlace of the first line of a text, alone and with a line after it, against
// ParseLineGeneral of the copy CLineMemFile::ReadLine makes of that line (up to the LF, one CR
// before it dropped, an LF put back): when it takes the line it must read the same record and
// find the next line; when it does not, its record is all zero.
::testing::AssertionResult SameInPlaceReading(const ASCIIFORMAT& f, const std::string& text)
{
    // The text is checked alone and again followed by a second line. In the second case the
    // in-place reader must stop at the first LF rather than at the end of the buffer.
    for (const std::string& buffer : {text, text + "\n050102,9,9,9,9,9\r\n"}) {
        const size_t lf = buffer.find('\n');
        std::string copy = buffer.substr(0, lf);
        // This builds the line as the general reader would get it. The part before the first LF is
        // taken, one CR just before that LF is dropped, and a single LF is put back.
        if (lf != std::string::npos && !copy.empty() && copy.back() == '\r')
            copy.pop_back();
        // Lines longer than 258 characters plus LF are not checked here.
        if (copy.size() > 258)
            continue;  // such a line is never given to the reader whole
        copy += '\n';
        std::vector<char> line(copy.begin(), copy.end());
        line.push_back(0);
        ASCIIRECORD inPlace, general, zero;
        // The in-place record is pre-filled with 0x55, so a refusal that leaves any byte unwritten
        // is caught by the all-zero check below.
        std::memset(&inPlace, 0x55, sizeof(inPlace));
        std::memset(&zero, 0, sizeof(zero));
        const char* next = nullptr;
        const bool q = f.ParseLineInPlace(buffer.c_str(), buffer.c_str() + buffer.size(), &inPlace, next);
        const bool g = f.ParseLineGeneral(line.data(), &general);
        // `next` must point just past the first LF, or at the end of the buffer if the text has no
        // LF.
        const char* expectedNext = buffer.c_str() + (lf == std::string::npos ? buffer.size() : lf + 1);
        // When the in-place reader accepts a line, the general reader must accept it too and give
        // the same bytes. When the in-place reader refuses, only its record is checked, and it
        // must be all zero.
        if (q && (!g || std::memcmp(&inPlace, &general, sizeof(general)) != 0 || next != expectedNext))
            return ::testing::AssertionFailure() << "format " << f.format << " line \"" << text << "\" read in place as "
                                                 << inPlace.date << " " << inPlace.open << " " << inPlace.volume
                                                 << ", from the copy " << g << " " << general.date << " "
                                                 << general.open << " " << general.volume;
        if (!q && std::memcmp(&inPlace, &zero, sizeof(zero)) != 0)
            return ::testing::AssertionFailure() << "line \"" << text << "\" left with a record";
    }
    return ::testing::AssertionSuccess();
}

// ParseLine against ParseLineGeneral: the same answer and the very same record bytes; with
// `inPlaceToo` also ParseLineInPlace.
::testing::AssertionResult SameReading(const ASCIIFORMAT& f, const std::string& text, bool inPlaceToo = true)
{
    char a[260], b[260];
    // The text is cut to 259 characters and copied with its terminator into two separate buffers.
    // This keeps the embedded NUL bytes of the test lines, since the length comes from size() and
    // not from strlen.
    const size_t n = std::min(text.size(), sizeof(a) - 1);
    std::memcpy(a, text.data(), n);
    a[n] = 0;
    std::memcpy(b, a, n + 1);
    ASCIIRECORD quick, general;
    // The two records start from different fill bytes, 0x55 and 0xAA. The memcmp can only pass if
    // both readers write every byte of the record, and write the same value.
    std::memset(&quick, 0x55, sizeof(quick));
    std::memset(&general, 0xAA, sizeof(general));
    const bool q = f.ParseLine(a, &quick);
    const bool g = f.ParseLineGeneral(b, &general);
    if (q != g || std::memcmp(&quick, &general, sizeof(quick)) != 0)
        return ::testing::AssertionFailure() << "format " << f.format << " line \"" << text << "\": quick " << q
                                             << " " << quick.date << " " << quick.open << " " << quick.volume
                                             << ", general " << g << " " << general.date << " " << general.open
                                             << " " << general.volume;
    return inPlaceToo ? SameInPlaceReading(f, text) : ::testing::AssertionSuccess();
}

// A pseudo-random price of about the size and form real prices have.
float SomePrice(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    const float scale[] = {0.001f, 0.1f, 1.0f, 10.0f, 100.0f, 1000.0f, 100000.0f};
    // seed >> 12 keeps 20 bits, so dividing by 2^20 gives a value in [0, 1). The scale, chosen by
    // four other bits of the seed, then gives prices from below 0.001 up to almost 100000.
    return (float)(seed >> 12) / 1048576.0f * scale[(seed >> 4) % 7];
}

} // namespace

TEST(AsciiQuickLines, EveryDayOfEveryPresetIsWrittenAsTheGeneralWriterWritesIt)
{
    uint32_t seed = 99;
    for (int code : kDatedPresetCodes) {
        const ASCIIFORMAT f = Preset(code);
        int failures = 0;
        ForEachHeldDay(code, [&](int day) {
            // Only the intraday preset writes a time, so the other presets get midnight and their
            // lines depend on the day alone.
            const int seconds = code == FORMAT_ASCII_COMMA_INTRADAY ? (int)(seed % 86400) : 0;
            ASCIIRECORD r = SampleRecord((double)(day - OLE_DATE_DAY_OFFSET) + seconds / 86400.0);
            r.open = SomePrice(seed);
            // The close price is negated so that minus signs run through the quick writer as well.
            r.close = -SomePrice(seed);
            r.volume = (int)seed;
            const ::testing::AssertionResult same = SameLine(f, r, AsciiDateTimeOf(r.date));
            // Every day is still checked, but each preset reports at most its first five
            // differences; the rest only add to `failures`.
            if (!same && failures++ < 5)
                ADD_FAILURE() << same.message() << " (format " << code << ", day " << day << ")";
        });
    }
}

// The save writes a bar's line from its day and seconds: the line must be the one its OLE date
// and time give, for every time of day and every day the files hold.
TEST(AsciiQuickLines, BarLinesAreThoseOfTheBarsOleDate)
{
    const ASCIIFORMAT f = Preset(FORMAT_ASCII_COMMA_INTRADAY);
    auto check = [&](int day, int seconds) {
        const COleDateTime ole = DayNumberToOleDate(day, seconds);
        // A day the OLE date cannot represent is reported as a failure, not skipped.
        if (ole.GetStatus() != COleDateTime::valid)
            return ::testing::AssertionFailure() << "no OLE date for day " << day << " at " << seconds;
        const ASCIIRECORD r = SampleRecord(ole.GetValue());
        PERIODE bar;
        bar.day = day;
        bar.time = seconds;
        bar.open = r.open;
        bar.high = r.high;
        bar.low = r.low;
        bar.close = r.close;
        bar.volume = r.volume;
        DayMonthYear d;
        DayNumberToDate(d, day);
        char fromOle[260], fromBar[260];
        f.FormatLine(fromOle, &r);
        // FormatBarLine writes the bar from its day number, its seconds and the calendar date
        // worked out from the day. It must give exactly the line that FormatLine gives from the
        // OLE date.
        FormatBarLine(f, bar, d, fromBar);
        if (std::strcmp(fromOle, fromBar) != 0)
            return ::testing::AssertionFailure() << fromOle << " vs " << fromBar;
        return ::testing::AssertionSuccess();
    };
    // The first and last day the files hold, and one ordinary day, are each checked at all 86400
    // seconds.
    const int edgeDays[] = {DateToDayNumber(DayMonthYear{1, 1, 1900}), DateToDayNumber(DayMonthYear{2, 1, 2005}),
                            DateToDayNumber(DayMonthYear{31, 12, 9999})};
    for (int day : edgeDays)
        for (int seconds = 0; seconds < 86400; ++seconds)
            ASSERT_TRUE(check(day, seconds));
    const int times[] = {1, 59, 3600, 34200, 43199, 86399};
    int k = 0;
    // Every third day in between is checked at one time each, the time cycling through the six
    // values above.
    for (int day = edgeDays[0]; day <= edgeDays[2]; day += 3)
        ASSERT_TRUE(check(day, times[k++ % 6]));
}

TEST(AsciiQuickLines, PricesVolumesAndSeparatorsAreWrittenAsTheGeneralWriterWritesThem)
{
    // Special prices: ties that round half to even, negative zero, values at float precision,
    // 3e38, a tiny value, both infinities and NaN.
    const float special[] = {0.0f, -0.0f, 0.0625f, -0.0625f, 2.5f, 0.0005f, 999999936.0f, 1e9f, -1e9f, 3.0e38f,
                             1e-30f, 123456.789f, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    const int volumes[] = {0, 7, -7, 1200, -2147483647 - 1, 2147483647, 99, 100, 1000000000};
    uint32_t seed = 4711;
    for (int code : kPresetCodes) {
        // The decimals run from -1 to 10 and the decimal separator is '.', ',' or none, so the
        // quick writer is tested on settings outside the presets' own.
        for (int decimals = -1; decimals <= 10; ++decimals) {
            for (char point : {'.', ',', '\0'}) {
                ASCIIFORMAT f = Preset(code);
                f.decimals = decimals;
                f.decimalSeparator = point;
                for (int i = 0; i < 400; ++i) {
                    ASCIIRECORD r = SampleRecord(Ole(2005, 1, 2, 34200));
                    float* prices[] = {&r.open, &r.high, &r.low, &r.close};
                    for (float* p : prices) {
                        *p = SomePrice(seed);
                        if (seed & 1)
                            *p = -*p;
                    }
                    // Each of the first 15 rows puts one special value into one price, the price
                    // chosen by i % 4. The first 9 rows also take their volume from the fixed
                    // list.
                    if (i < (int)(sizeof(special) / sizeof(special[0])))
                        *prices[i % 4] = special[i];
                    r.volume = i < 9 ? volumes[i] : (int)seed;
                    ASSERT_TRUE(SameLine(f, r, AsciiDateTimeOf(r.date))) << "format " << code << " decimals "
                                                                         << decimals << " point " << (int)point;
                }
            }
        }
    }
}

TEST(AsciiQuickLines, OtherColumnListsAndPartsAreWrittenAsTheGeneralWriterWritesThem)
{
    // Every kind with every column format, alone and after seven others, and parts out of their
    // widths: what the quick writer does not take must still come out as the general one writes it.
    const AsciiDateTime whens[] = {{2005, 1, 2, 9, 30, 0}, {0, 0, 0, 0, 0, 0},     {999, 9, 9, 1, 2, 3},
                                   {10000, 1, 1, 0, 0, 0}, {2005, 100, 1, 0, 0, 0}, {-5, 1, 1, 0, 0, 0},
                                   {2005, 1, 2, 24, 60, 99}};
    // The kinds -1..8 and formats -1..11 go past the known values at both ends. With seven columns
    // before, date and time separators are set; with eight before, there is no column separator.
    for (int kind = -1; kind <= 8; ++kind) {
        for (int columnFormat = -1; columnFormat <= 11; ++columnFormat) {
            for (int before : {0, 7, 8}) {
                ASCIIFORMAT f;
                f.Reset();
                f.dateSeparator = before == 7 ? '/' : 0;
                f.timeSeparator = before == 7 ? ':' : 0;
                f.columnSeparator = before == 8 ? 0 : ';';
                for (int i = 0; i < before; ++i)
                    f.AddColumn(i % 2 ? ASCIICOL_VOLUME : ASCIICOL_CLOSE, i % 2 ? ASCIIFMT_INTEGER : ASCIIFMT_PRICE);
                f.AddColumn(kind, columnFormat);
                ASCIIRECORD r = SampleRecord(Ole(2005, 1, 2, 34200));
                std::strcpy(r.text, "ABC");
                for (const AsciiDateTime& when : whens)
                    ASSERT_TRUE(SameLine(f, r, when)) << "kind " << kind << " format " << columnFormat;
            }
        }
    }
}

TEST(AsciiQuickLines, EveryDateFieldIsReadAsTheGeneralReaderReadsIt)
{
    // All fields of six digits, all of seven and eight digits around the years the pattern and
    // the four-digit rule know, and d-m-y fields of one or two digits with several separators.
    const char* rest = ",10.5,11,10.25,10.75,1200\r\n";
    std::vector<ASCIIFORMAT> plain = {Preset(FORMAT_ASCII_COMMA), Preset(FORMAT_ASCII_COMMA_YYYYMMDD)};
    char text[64];
    for (int v = 0; v < 1000000; ++v) {
        // All one million six-digit date fields are read with the comma preset.
        std::snprintf(text, sizeof(text), "%06d%s", v, rest);
        ASSERT_TRUE(SameReading(plain[0], text));
    }
    // Seven-digit fields: every three-digit year with months 0..13 and days 0..32, taking in
    // invalid months and days.
    for (int year = 0; year < 1000; ++year)
        for (int month = 0; month <= 13; ++month)
            for (int day = 0; day <= 32; ++day) {
                std::snprintf(text, sizeof(text), "%03d%02d%02d%s", year, month, day, rest);
                ASSERT_TRUE(SameReading(plain[0], text));
            }
    for (int year = 0; year < 10000; ++year) {
        const bool near = year < 160 || (year >= 1890 && year <= 2110) || year >= 9990;
        for (int month = 0; month <= 13; ++month)
            for (int day = 0; day <= 32; ++day) {
                // Years far from the edges are checked only in months 0..2 and on days 0, 1 and
                // 28..32. Years near 0, near 1900 to 2100 and near 9999 are checked on every month
                // and day.
                if (!near && !(month <= 2 && (day <= 1 || day >= 28)))
                    continue;
                std::snprintf(text, sizeof(text), "%04d%02d%02d%s", year, month, day, rest);
                ASSERT_TRUE(SameReading(plain[1], text));
            }
    }
    const ASCIIFORMAT dash = Preset(FORMAT_ASCII_EXCEL_DASH);
    const ASCIIFORMAT slash = Preset(FORMAT_ASCII_EXCEL_SLASH);
    const int years[] = {0, 5, 49, 50, 99, 100, 150, 151, 999, 1969, 1970, 1999, 2037, 2038, 2045, 9999, 10000};
    for (int year : years)
        for (int month = 0; month <= 13; ++month)
            for (int day = 0; day <= 32; ++day)
                for (const char* form : {"%02d%c%02d%c%02d", "%d%c%d%c%d", "%d%c%02d%c%04d", "%03d%c%d%c%d"})
                    for (char separator : {'-', '/', '.', 'x'}) {
                        std::snprintf(text, sizeof(text), form, day, separator, month, separator, year);
                        const std::string line = std::string(text) + "\t10,5\t11\t10,25\t10,75\t1200\r\n";
                        ASSERT_TRUE(SameReading(dash, line));
                        ASSERT_TRUE(SameReading(slash, line));
                    }
}

TEST(AsciiQuickLines, EveryTimeFieldIsReadAsTheGeneralReaderReadsIt)
{
    const ASCIIFORMAT f = Preset(FORMAT_ASCII_COMMA_INTRADAY);
    char text[64];
    // All one million six-digit time fields are read, and the five-digit form of the first 100000
    // as well.
    for (int v = 0; v < 1000000; ++v) {
        std::snprintf(text, sizeof(text), "20050102,%06d,1,2,3,4,5\r\n", v);
        ASSERT_TRUE(SameReading(f, text));
        if (v < 100000) {
            std::snprintf(text, sizeof(text), "20050102,%05d,1,2,3,4,5\r\n", v);
            ASSERT_TRUE(SameReading(f, text));
        }
    }
    // Odd time fields: empty, too short, too long, with a trailing letter or space, signed, or
    // with colons.
    for (const char* time : {"", "1234", "1234567", "093000x", " 93000", "09300 ", "-93000", "9:30:00"}) {
        ASSERT_TRUE(SameReading(f, std::string("20050102,") + time + ",1,2,3,4,5\r\n"));
    }
}

TEST(AsciiQuickLines, EveryWrittenLineIsReadAsTheGeneralReaderReadsIt)
{
    // Lines as the presets write them, for every day of the years each holds.
    uint32_t seed = 5;
    for (int code : kDatedPresetCodes) {
        const ASCIIFORMAT f = Preset(code);
        int failures = 0;
        ForEachHeldDay(code, [&](int day) {
            // The time of day comes from the seed, so the intraday lines carry varying times while
            // the other presets ignore it.
            ASCIIRECORD r = SampleRecord((double)(day - OLE_DATE_DAY_OFFSET) + (double)(seed % 86400) / 86400.0);
            r.open = SomePrice(seed);
            r.low = -SomePrice(seed);
            r.volume = (int)seed;
            char line[260];
            f.FormatLine(line, &r);
            // Quick and general reading are compared on every line, but the in-place reader only
            // on days divisible by 16.
            const ::testing::AssertionResult same = SameReading(f, line, day % 16 == 0);
            if (!same && failures++ < 5)
                ADD_FAILURE() << same.message();
        });
    }
}

TEST(AsciiQuickLines, UnusualLinesAreReadAsTheGeneralReaderReadsThem)
{
    // Fields the quick reader leaves to the general one, or must read exactly as it does.
    const char* lines[] = {
        "050102,10.5,11,10.25,10.75,1200\r\n", "050102,10.5,11,10.25,10.75,1200", "050102,10.5,11,10.25,10.75\r\n",
        "050102,10.5,11,10.25,10.75,\r\n", ",,050102,,10.5,,11,,10.25,,10.75,,1200,,\r\n",
        "050102,10.5,11,10.25,10.75,1200,extra,fields\r\n", "050102 ,10.5,11,10.25,10.75,1200\r\n",
        " 050102,10.5,11,10.25,10.75,1200\r\n", "050102x,10.5,11,10.25,10.75,1200\r\n",
        "050102,10.5 ,11  ,10.25,10.75 ,1200 \r\n", "050102, 10.5,\t11,10.25,10.75,1200\r\n",
        "050102,+10.5,-11,-0,+.5,-.5\r\n", "050102,10.,.5,0.,.0,1.\r\n", "050102,.,-,+,x,5\r\n",
        "050102,1e3,11,10.25,10.75,1200\r\n", "050102,10.5,11,10.25,10.75,1e3\r\n",
        "050102,0x10,11,10.25,10.75,1200\r\n", "050102,inf,11,10.25,10.75,1200\r\n",
        "050102,nan,11,10.25,10.75,1200\r\n", "050102,123456789012345,1,2,3,4\r\n",
        "050102,1234567890123456,1,2,3,4\r\n", "050102,0.000000000000001,1,2,3,4\r\n",
        "050102,0000000000000000001,1,2,3,4\r\n", "050102,1.0000000000000000000001,1,2,3,4\r\n",
        "050102,1,2,3,4,99999999999\r\n", "050102,1,2,3,4,-99999999999\r\n", "050102,1,2,3,4,2147483647.9\r\n",
        "050102,1,2,3,4,-2147483648\r\n", "050102,1,2,3,4,5.5.5\r\n", "050102,1,2,3,4,5,5\r\n",
        "050102,1,2,3,4e39,5\r\n", "050102,1,2,3,340282346638528859811704183484516925440,5\r\n",
        "050102,1,2,3,340282356779733661637539395458142568448,5\r\n", "050102,1\r,2,3,4,5\r\n",
        "050102,1,2,3,4,5\r\r\n", "050102,1,2,3,4,5\n\r\n\r", "050102\r,1,2,3,4,5\r\n", "050102,1,2,3,4\r5\r\n",
        "\r\n", "", ",,,,\r\n", "050102\r\n", "Date,Open,High,Low,Close,Volume\r\n", "050102;1;2;3;4;5\r\n",
        "050102,1,2,3,4,5\t\r\n", "050102,1,2,3,4,\t5\r\n", "050102,1,2,3,4,5 6\r\n", "050102,1,2,3,4, \r\n",
        "050102,1,2,3,4,5\x80\r\n", "050102,1,2,3,\xb2,5\r\n",
    };
    const int codes[] = {FORMAT_ASCII_COMMA, FORMAT_ASCII_COMMA_YYYYMMDD, FORMAT_ASCII_COMMA_INTRADAY};
    // Lines with a NUL byte inside are built with an explicit length, because a string literal
    // would end at the first NUL. SameReading passes them on whole.
    const std::string withNul[] = {std::string("050102,1,2,3,4,5\0\r\n", 19), std::string("050102,1,2,3,4\0,5\r\n", 19),
                                   std::string("050102,1,2,3,4,\0x\r\n", 19), std::string("050102,1,2,3,4,5,\0\r\n", 20),
                                   std::string("0501\0002,1,2,3,4,5\r\n", 19)};
    for (const std::string& line : withNul)
        EXPECT_TRUE(SameReading(Preset(FORMAT_ASCII_COMMA), line));
    for (int code : codes) {
        const ASCIIFORMAT f = Preset(code);
        for (const char* line : lines) {
            EXPECT_TRUE(SameReading(f, line));
            std::string text = line;
            // The same line with the date and time of the other forms, and with tabs and decimal commas.
            text.replace(0, 6, code == FORMAT_ASCII_COMMA_INTRADAY ? "20050102,093000" : "20050102");
            EXPECT_TRUE(SameReading(f, text));
            for (int other : {FORMAT_ASCII_TAB, FORMAT_ASCII_EXCEL_DASH}) {
                std::string tabbed = line;
                for (char& c : tabbed)
                    c = c == ',' ? '\t' : c == '.' ? ',' : c;
                if (other == FORMAT_ASCII_EXCEL_DASH && tabbed.size() >= 6 && tabbed.compare(0, 6, "050102") == 0)
                    tabbed.replace(0, 6, "02-01-05");
                EXPECT_TRUE(SameReading(Preset(other), tabbed));
                // The untouched comma line is also read with the tab presets, which must refuse it
                // or read it exactly as the general reader does.
                EXPECT_TRUE(SameReading(Preset(other), line));
            }
        }
    }
}

TEST(AsciiQuickLines, RandomLinesAreReadAsTheGeneralReaderReadsThem)
{
    // Lines of the characters that matter to the readers, in random order, and written lines
    // with one character changed: both readers give the same answer for each.
    const char alphabet[] = "0123456789012345678901234567890123456789,,,,,,...--+  \t\t/\r\neEx";
    uint32_t seed = 2024;
    auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int code : kPresetCodes) {
        ASCIIFORMAT f = Preset(code);
        for (int i = 0; i < 30000; ++i) {
            std::string line;
            // The random line has 0 to 47 characters, so the empty line is among the cases.
            const int length = (int)(next() % 48);
            for (int k = 0; k < length; ++k)
                line += alphabet[next() % (sizeof(alphabet) - 1)];
            ASSERT_TRUE(SameReading(f, line));

            ASCIIRECORD r = SampleRecord(Ole(1950 + (int)(next() % 100), 1 + (int)(next() % 12), 1 + (int)(next() % 28),
                                             (int)(next() % 86400)));
            r.open = SomePrice(seed);
            char text[260];
            const int n = f.FormatLine(text, &r);
            // One character of the written line is replaced. The index is below the returned
            // length, so the CR or LF at the end can be the one that is hit.
            text[next() % (unsigned)n] = alphabet[next() % (sizeof(alphabet) - 1)];
            ASSERT_TRUE(SameReading(f, text));
        }
    }
}
