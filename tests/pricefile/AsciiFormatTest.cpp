#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "NVXZenbar/store/AsciiFormat.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/FormatCodes.h"

namespace {

double Ole(int year, int month, int day, int seconds = 0)
{
    return DayNumberToOleDate(DateToDayNumber(DayMonthYear{(uint8_t)day, (uint8_t)month, (uint16_t)year}), seconds)
        .GetValue();
}

ASCIIRECORD SampleRecord(double date)
{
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
    f.Reset();
    f.ApplyPreset(code);
    char line[260];
    const int n = f.FormatLine(line, &r);
    EXPECT_EQ(n, (int)std::strlen(line));
    return line;
}

bool Parse(int code, const char* text, ASCIIRECORD& out)
{
    ASCIIFORMAT f;
    f.Reset();
    f.ApplyPreset(code);
    char line[260];
    std::strcpy(line, text);
    return f.ParseLine(line, &out);
}

struct LineCase {
    int code;
    const char* line;
};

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
    ASSERT_TRUE(Parse(FORMAT_ASCII_COMMA, "1050102,1,2,3,4", r));
    EXPECT_EQ(r.date, Ole(2005, 1, 2));
    EXPECT_EQ(r.volume, 0);
}

TEST(AsciiFormat, LinesThatDoNotParseAreRefused)
{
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
        EXPECT_EQ(r.date, 0.0);
    }
}

// Histories of other programs reach back before 1970; eight-digit dates say which year they mean.
TEST(AsciiFormat, FourDigitYearsBefore1970)
{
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
        EXPECT_EQ(Format(lines[i].code, r).substr(0, 8), std::string(lines[i].line).substr(0, 8));
    }
    ASCIIRECORD r = SampleRecord(Ole(1928, 1, 3));
    EXPECT_EQ(Format(FORMAT_ASCII_COMMA_YYYYMMDD, r), "19280103,10.500,11.000,10.250,10.750,1200\r\n");
}

TEST(AsciiFormat, DecimalCommaIsReadBack)
{
    ASCIIRECORD r;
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
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        float value = i < 10 ? ties[i] : (float)(seed % 10000000) / (float)(1u << (seed >> 28));
        if (seed & 1)
            value = -value;
        for (int decimals : {0, 1, 2, 3, 4, 8, 9}) {
            char fast[64], slow[64];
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
        const int day = Ole(1950, 1, 1) + (int)(seed % 36500);
        const int seconds = (int)((seed >> 8) % 86400);
        ASCIIRECORD r = SampleRecord(DayNumberToOleDate(day + OLE_DATE_DAY_OFFSET, seconds).GetValue());
        const int volumes[] = {0, 7, -7, 1200, -2147483647 - 1, 2147483647, (int)seed};
        r.volume = volumes[i % 7];
        int y, mo, d, h, mi, s;
        ASSERT_TRUE(OleDateToParts(r.date, y, mo, d, h, mi, s));
        for (const Form& form : forms) {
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
                const char sep = form.kind == ASCIICOL_TIME ? f.timeSeparator : f.dateSeparator;
                char expected[80];
                int n = sep ? std::snprintf(expected, sizeof(expected), form.withSeparator, v[0], sep, v[1], sep, v[2])
                            : std::snprintf(expected, sizeof(expected), form.without, v[0], v[1], v[2]);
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
