#include "NVXZenbar/store/AsciiFormat.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/FormatCodes.h"

void ASCIIFORMAT::Reset()
{
    decimalSeparator = '.';
    dateSeparator = 0;
    timeSeparator = 0;
    columnSeparator = ',';
    decimals = 4;
    columns.clear();
    std::memset(name, 0, sizeof(name));
    std::strcpy(name, "default");
    format = FORMAT_NONE;
}

void ASCIIFORMAT::AddColumn(int kind, int columnFormat)
{
    columns.push_back(ASCIICOLINFO{kind, columnFormat});
    format = FORMAT_NONE;
}

void ASCIIFORMAT::ApplyPreset(int formatCode)
{
    decimalSeparator = '.';
    dateSeparator = 0;
    timeSeparator = 0;
    columnSeparator = ',';
    decimals = 3;
    columns.clear();

    switch (formatCode) {
    case FORMAT_ASCII_COMMA:
        AddColumn(ASCIICOL_DATE, ASCIIFMT_YYMMDD);
        break;
    case FORMAT_ASCII_TAB:
        columnSeparator = '\t';
        AddColumn(ASCIICOL_DATE, ASCIIFMT_YYMMDD);
        break;
    case FORMAT_ASCII_EXCEL_DASH:
        decimalSeparator = ',';
        dateSeparator = '-';
        columnSeparator = '\t';
        AddColumn(ASCIICOL_DATE, ASCIIFMT_DDMMYY);
        break;
    case FORMAT_ASCII_EXCEL_SLASH:
        dateSeparator = '/';
        columnSeparator = '\t';
        AddColumn(ASCIICOL_DATE, ASCIIFMT_DDMMYY);
        break;
    case FORMAT_ASCII_COMMA_YYYYMMDD:
    case FORMAT_HERMES:
        AddColumn(ASCIICOL_DATE, ASCIIFMT_YYYYMMDD);
        break;
    case FORMAT_ASCII_COMMA_INTRADAY:
        AddColumn(ASCIICOL_DATE, ASCIIFMT_YYYYMMDD);
        AddColumn(ASCIICOL_DATE, ASCIIFMT_HHMMSS);
        break;
    default:
        break;
    }
    AddColumn(ASCIICOL_OPEN, ASCIIFMT_PRICE);
    AddColumn(ASCIICOL_HIGH, ASCIIFMT_PRICE);
    AddColumn(ASCIICOL_LOW, ASCIIFMT_PRICE);
    AddColumn(ASCIICOL_CLOSE, ASCIIFMT_PRICE);
    AddColumn(ASCIICOL_VOLUME, ASCIIFMT_INTEGER);
    format = formatCode;
}

namespace {

// Calendar parts of an OLE date; zeros when it names no date.
void DateParts(double date, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    if (!SplitOleDate(date, year, month, day, hour, minute, second))
        year = month = day = hour = minute = second = 0;
}

// Builds a column's text as printf's "%d", "%2d" and "%02d" would, without its cost: a line
// format writes several numbers per bar. Emit copies it into the caller's room the way
// snprintf does (cut to fit, always ended by a NUL) and returns the full length.
class ColumnText
{
public:
    ColumnText() : m_n(0) {}
    // value with at least `width` characters, padded in front with `pad` ('0' after the sign).
    ColumnText& Number(long value, int width = 0, char pad = ' ')
    {
        char digits[24];
        int count = 0;
        unsigned long magnitude = value < 0 ? 0ul - (unsigned long)value : (unsigned long)value;
        do {
            digits[count++] = (char)('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        int fill = width - count - (value < 0 ? 1 : 0);
        if (pad != '0')
            for (; fill > 0; --fill)
                Put(' ');
        if (value < 0)
            Put('-');
        for (; fill > 0; --fill)
            Put('0');
        while (count > 0)
            Put(digits[--count]);
        return *this;
    }
    ColumnText& Char(char c)
    {
        Put(c);
        return *this;
    }
    // Separator `c` unless it is 0 (no separator).
    ColumnText& Separator(char c)
    {
        if (c)
            Put(c);
        return *this;
    }
    int Emit(char* out, size_t room) const
    {
        const size_t copied = m_n < room ? m_n : room - 1;
        std::memcpy(out, m_text, copied);
        out[copied] = 0;
        return (int)m_n;
    }

private:
    void Put(char c)
    {
        if (m_n < sizeof(m_text))
            m_text[m_n] = c;
        ++m_n;
    }
    char m_text[64];
    size_t m_n;
};

const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

// "%.*f" of a float without the cost of the general printf: a float times 10^decimals (up to
// 8 decimals) is exact in a double, so rounding that product half to even gives the very digits
// printf writes. Other values go to snprintf.
int FormatPrice(float value, int decimals, char* out, size_t room)
{
    if (room == 0)
        return 0;
    const double magnitude = std::fabs((double)value);
    if (decimals < 0 || decimals > 8 || !(magnitude < 1e9)) {
        const int n = std::snprintf(out, room, "%.*f", decimals, (double)value);
        return n < 0 ? 0 : n;
    }
    const double scaled = magnitude * kPow10[decimals];
    const double whole = std::floor(scaled);
    uint64_t q = (uint64_t)whole;
    const double fraction = scaled - whole;
    if (fraction > 0.5 || (fraction == 0.5 && (q & 1)))
        ++q;
    const uint64_t unit = (uint64_t)kPow10[decimals];
    uint64_t integer = q / unit;
    uint64_t digits = q % unit;

    char text[40];
    char* p = text + sizeof(text);
    for (int i = 0; i < decimals; ++i) {
        *--p = (char)('0' + digits % 10);
        digits /= 10;
    }
    if (decimals > 0)
        *--p = '.';
    do {
        *--p = (char)('0' + integer % 10);
        integer /= 10;
    } while (integer);
    if (std::signbit(value))
        *--p = '-';
    const size_t length = (size_t)(text + sizeof(text) - p);
    const size_t copied = length < room ? length : room - 1;
    std::memcpy(out, p, copied);
    out[copied] = 0;
    return (int)length;
}

// strtod of a plain decimal ([sign] digits [. digits]) without the general conversion: with at
// most 15 digits the digits and the power of ten are exact doubles, so one division is
// correctly rounded, as strtod is. Returns false for any other text (then strtod decides).
bool ParseDecimalFast(const char* text, double& out, const char*& end)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; ++p, any = true) {
        if (mantissa || *p != '0')
            ++digits;
        mantissa = mantissa * 10 + (uint64_t)(*p - '0');
        if (digits > 15)
            return false;
    }
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p, any = true) {
            if (mantissa || *p != '0')
                ++digits;
            mantissa = mantissa * 10 + (uint64_t)(*p - '0');
            if (digits > 15 || ++decimals > 22)
                return false;
        }
    }
    if (!any || *p == 'e' || *p == 'E')
        return false;
    double value = decimals ? (double)mantissa / kPow10[decimals] : (double)mantissa;
    out = negative ? -value : value;
    end = p;
    return true;
}

namespace {

// Text of one column into out (room bytes including the NUL); returns the characters written.
size_t FormatColumn(const ASCIIFORMAT& fmt, const ASCIICOLINFO& col, const ASCIIRECORD& rec, char* out,
                    size_t room)
{
    if (room == 0)
        return 0;
    out[0] = 0;
    if (col.kind < ASCIICOL_TEXT || col.kind > ASCIICOL_VOLUME)
        return 0;

    double number = 0.0;
    switch (col.kind) {
    case ASCIICOL_DATE:
    case ASCIICOL_TIME: number = rec.date; break;
    case ASCIICOL_OPEN: number = rec.open; break;
    case ASCIICOL_LOW: number = rec.low; break;
    case ASCIICOL_HIGH: number = rec.high; break;
    case ASCIICOL_CLOSE: number = rec.close; break;
    case ASCIICOL_VOLUME: number = rec.volume; break;
    default: break;
    }
    const bool isDate = col.kind == ASCIICOL_DATE || col.kind == ASCIICOL_TIME;

    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (isDate)
        DateParts(rec.date, y, mo, d, h, mi, s);
    const char ds = fmt.dateSeparator;
    const char ts = fmt.timeSeparator;

    int n = 0;
    switch (col.format) {
    case ASCIIFMT_STRING:
        if (col.kind == ASCIICOL_TEXT)
            n = std::snprintf(out, room, "%.*s", (int)sizeof(rec.text), rec.text);
        break;
    case ASCIIFMT_YYYYMMDD:
        if (isDate)
            n = ColumnText().Number(y, 4).Separator(ds).Number(mo, 2, '0').Separator(ds).Number(d, 2, '0').Emit(out, room);
        break;
    case ASCIIFMT_DDMMYYYY:
        if (isDate)
            n = ColumnText().Number(d, 2, '0').Separator(ds).Number(mo, 2, '0').Separator(ds).Number(y, 4).Emit(out, room);
        break;
    case ASCIIFMT_MMDDYYYY:
        if (isDate)
            n = ColumnText().Number(mo, 2, '0').Separator(ds).Number(d, 2, '0').Separator(ds).Number(y, 4).Emit(out, room);
        break;
    case ASCIIFMT_YYMMDD:
        if (isDate)
            n = ColumnText()
                    .Number(y % 100, 2, '0')
                    .Separator(ds)
                    .Number(mo, 2, '0')
                    .Separator(ds)
                    .Number(d, 2, '0')
                    .Emit(out, room);
        break;
    case ASCIIFMT_DDMMYY:
        if (isDate)
            n = ColumnText()
                    .Number(d, 2, '0')
                    .Separator(ds)
                    .Number(mo, 2, '0')
                    .Separator(ds)
                    .Number(y % 100, 2, '0')
                    .Emit(out, room);
        break;
    case ASCIIFMT_HHMMSS:
        if (isDate)
            n = ColumnText().Number(h, 2, '0').Separator(ts).Number(mi, 2, '0').Separator(ts).Number(s, 2, '0').Emit(out, room);
        break;
    case ASCIIFMT_HHMM:
    case ASCIIFMT_HHMM2:
        if (isDate)
            n = ColumnText().Number(h, 2, '0').Separator(ts).Number(mi, 2, '0').Emit(out, room);
        break;
    case ASCIIFMT_PRICE:
        if (col.kind != ASCIICOL_TEXT) {
            // Prices are floats: the fast path writes the digits printf would.
            const bool isFloat = col.kind >= ASCIICOL_OPEN && col.kind <= ASCIICOL_CLOSE;
            n = isFloat ? FormatPrice((float)number, (int)fmt.decimals, out, room)
                        : std::snprintf(out, room, "%.*f", (int)fmt.decimals, number);
            if (fmt.decimalSeparator && fmt.decimalSeparator != '.') {
                if (char* point = std::strchr(out, '.'))
                    *point = fmt.decimalSeparator;
            }
        }
        break;
    case ASCIIFMT_INTEGER:
        if (col.kind != ASCIICOL_TEXT)
            n = ColumnText().Number((int)number).Emit(out, room);
        break;
    default:
        break;
    }
    if (n < 0)
        n = 0;
    return (size_t)n < room ? (size_t)n : room - 1;
}

// Splits at the separator as strtok does (runs of separators count as one), without its
// hidden state, so that several threads may parse at once.
char* NextField(char*& cursor, char separator)
{
    while (*cursor == separator)
        ++cursor;
    if (!*cursor)
        return nullptr;
    char* field = cursor;
    while (*cursor && *cursor != separator)
        ++cursor;
    if (*cursor)
        *cursor++ = 0;
    return field;
}

// yyyymmdd of the years 1900..9999 at the start of the field (eight digits, nothing after
// them): the four-digit years outside 1970..2037 that the general pattern leaves unread.
double ParseFourDigitYearDate(const char* field)
{
    int digits = 0;
    while (std::isdigit((unsigned char)field[digits]))
        ++digits;
    if (digits != 8)
        return 0.0;
    const long v = std::strtol(std::string(field, 8).c_str(), nullptr, 10);
    const long year = v / 10000;
    if (year < ASCII_FIRST_FOUR_DIGIT_YEAR)
        return 0.0;
    const DayMonthYear date = {(uint8_t)(v % 100), (uint8_t)(v / 100 % 100), (uint16_t)year};
    const int day = DateToDayNumber(date);
    return day == INVALID_DAY_NUMBER ? 0.0 : (double)(day - OLE_DATE_DAY_OFFSET);
}

// A decimal number filling the whole field (spaces around it allowed).
bool ParseNumber(char* field, char decimalSeparator, double& out)
{
    if (decimalSeparator && decimalSeparator != '.') {
        if (char* sep = std::strchr(field, decimalSeparator))
            *sep = '.';
    }
    const char* end = nullptr;
    if (!ParseDecimalFast(field, out, end)) {
        char* slowEnd = nullptr;
        out = std::strtod(field, &slowEnd);
        if (slowEnd == field)
            return false;
        end = slowEnd;
    }
    while (*end == ' ')
        ++end;
    return *end == 0 && std::isfinite(out);
}

} // namespace

int ASCIIFORMAT::FormatLine(char* out, const ASCIIRECORD* record) const
{
    const size_t size = 260;
    // CR, LF and NUL always fit behind the columns.
    const size_t limit = size - 3;
    size_t pos = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0 && pos < limit)
            out[pos++] = columnSeparator;
        pos += FormatColumn(*this, columns[i], *record, out + pos, limit - pos + 1);
    }
    out[pos++] = '\r';
    out[pos++] = '\n';
    out[pos] = 0;
    return (int)pos;
}

bool ASCIIFORMAT::ParseLine(char* line, ASCIIRECORD* out) const
{
    std::memset(out, 0, sizeof(*out));

    // The line ends are no part of the last field.
    size_t len = std::strlen(line);
    while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
        line[--len] = 0;

    char* cursor = line;
    char* field = NextField(cursor, columnSeparator);
    if (!field)
        return false;
    double date = ParseDateByPattern(dateSeparator ? "D-M-Y" : "?md", field);
    if (date == 0.0 && !dateSeparator)
        date = ParseFourDigitYearDate(field);
    if (date == 0.0)
        return false;

    if (format == FORMAT_ASCII_COMMA_INTRADAY) {
        field = NextField(cursor, columnSeparator);
        // Five or six digits; anything else would silently read as midnight.
        int digits = 0;
        while (field && std::isdigit((unsigned char)field[digits]))
            ++digits;
        if (!field || digits < 5)
            return false;
        const double time = ParseTimeText(field);
        if (time < 0.0)
            return false;
        date += time;
    }

    double prices[4];
    for (double& price : prices) {
        field = NextField(cursor, columnSeparator);
        if (!field || !ParseNumber(field, decimalSeparator, price))
            return false;
        // A bar holds single floats: a price beyond their range would become infinite.
        if (std::fabs(price) > (double)FLT_MAX)
            return false;
    }
    double volume = 0.0;
    field = NextField(cursor, columnSeparator);
    if (field) {
        if (!ParseNumber(field, decimalSeparator, volume))
            return false;
        if (volume > 2147483647.0)
            volume = 2147483647.0;
        if (volume < -2147483647.0)
            volume = -2147483647.0;
    }

    out->date = date;
    out->open = (float)prices[0];
    out->high = (float)prices[1];
    out->low = (float)prices[2];
    out->close = (float)prices[3];
    out->volume = (int32_t)volume;
    return true;
}
