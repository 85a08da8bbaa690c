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

AsciiDateTime AsciiDateTimeOf(double oleDate)
{
    int year, month, day, hour, minute, second;
    if (!SplitOleDate(oleDate, year, month, day, hour, minute, second))
        return AsciiDateTime{0, 0, 0, 0, 0, 0};
    return AsciiDateTime{year, month, day, hour, minute, second};
}

namespace {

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

namespace {

// Whether PutPrice writes the value: up to 8 decimals and below 1e9 (NaN is not).
bool PriceFitsQuickDigits(float value, int decimals)
{
    return decimals >= 0 && decimals <= 8 && std::fabs((double)value) < 1e9;
}

// "00" to "99", two characters for each.
struct TwoDigitTable {
    char text[200];
    constexpr TwoDigitTable() : text()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = (char)('0' + i / 10);
            text[2 * i + 1] = (char)('0' + i % 10);
        }
    }
};
constexpr TwoDigitTable kTwoDigits;

// "%02d" of 0..99.
char* PutTwoDigits(char* p, unsigned value)
{
    std::memcpy(p, kTwoDigits.text + 2 * value, 2);
    return p + 2;
}

// Number of decimal digits of value.
int DigitCount(uint32_t value)
{
    int count = 1;
    for (uint32_t limit = 10; count < 10 && value >= limit; limit *= 10)
        ++count;
    return count;
}

// The last `count` decimal digits of value (zeros in front), written so that they end at
// `end`. Two digits a step, the steps counted by the length the caller knows beforehand, so
// that the digits go straight to their place and no branch waits for the value: a line is
// mostly digits.
void PutDigitsEndingAt(char* end, uint32_t value, int count)
{
    for (; count >= 2; count -= 2) {
        end -= 2;
        PutTwoDigits(end, value % 100);
        value /= 100;
    }
    if (count > 0)
        end[-1] = (char)('0' + value % 10);
}

// q / 10^decimals and the remainder, for prices below 1e9 (so both fit 32 bits). Each divisor
// is a constant: a division by a variable would cost as much as the rest of the price.
void SplitAtPoint(uint64_t q, int decimals, uint32_t& whole, uint32_t& fraction)
{
    uint64_t w = q;
    switch (decimals) {
    case 1: w = q / 10; break;
    case 2: w = q / 100; break;
    case 3: w = q / 1000; break;
    case 4: w = q / 10000; break;
    case 5: w = q / 100000; break;
    case 6: w = q / 1000000; break;
    case 7: w = q / 10000000; break;
    case 8: w = q / 100000000; break;
    default: break;
    }
    whole = (uint32_t)w;
    fraction = (uint32_t)(q - w * (uint64_t)kPow10[decimals]);
}

// "%.*f" of a price that PriceFitsQuickDigits, with `point` as the decimal point, written at p
// (at most 20 characters); returns the end. A float times 10^decimals (up to 8 decimals) is
// exact in a double, so rounding that product half to even gives the very digits printf writes.
// The product is below 1e17: its integer part is exact as an integer and as a double.
char* PutPrice(char* p, float value, int decimals, char point)
{
    const double scaled = std::fabs((double)value) * kPow10[decimals];
    uint64_t q = (uint64_t)(int64_t)scaled;
    const double fraction = scaled - (double)q;
    // Rounded without a branch: which way a price rounds is as good as random, and a guess
    // that goes wrong costs more than the rest of the price.
    q += (uint64_t)(fraction > 0.5) | ((uint64_t)(fraction == 0.5) & (q & 1));
    uint32_t wholeDigits, fractionDigits;
    SplitAtPoint(q, decimals, wholeDigits, fractionDigits);
    if (std::signbit(value))
        *p++ = '-';
    const int count = DigitCount(wholeDigits);
    PutDigitsEndingAt(p + count, wholeDigits, count);
    p += count;
    if (decimals == 0)
        return p;
    *p++ = point;
    PutDigitsEndingAt(p + decimals, fractionDigits, decimals);
    return p + decimals;
}

} // namespace

// "%.*f" of a float without the cost of the general printf; values PutPrice does not take go
// to snprintf.
int FormatPrice(float value, int decimals, char* out, size_t room)
{
    if (room == 0)
        return 0;
    if (!PriceFitsQuickDigits(value, decimals)) {
        const int n = std::snprintf(out, room, "%.*f", decimals, (double)value);
        return n < 0 ? 0 : n;
    }
    char text[24];
    const size_t length = (size_t)(PutPrice(text, value, decimals, '.') - text);
    const size_t copied = length < room ? length : room - 1;
    std::memcpy(out, text, copied);
    out[copied] = 0;
    return (int)length;
}

namespace {

// The number of ParseDecimalFast at text (no blanks in front), with `mark` read as a decimal
// point as well as '.'.
bool ReadPlainDecimal(const char* text, char mark, double& out, const char*& end)
{
    const char* p = text;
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
    if (*p == '.' || *p == mark) {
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

} // namespace

// strtod of a plain decimal ([sign] digits [. digits]) without the general conversion: with at
// most 15 digits the digits and the power of ten are exact doubles, so one division is
// correctly rounded, as strtod is. Returns false for any other text (then strtod decides).
bool ParseDecimalFast(const char* text, double& out, const char*& end)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return ReadPlainDecimal(text, '.', out, end);
}

namespace {

// Text of one column into out (room bytes including the NUL); returns the characters written.
size_t FormatColumn(const ASCIIFORMAT& fmt, const ASCIICOLINFO& col, const AsciiDateTime& when,
                    const ASCIIRECORD& rec, char* out, size_t room)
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

    // Read by the date and time columns only.
    const int y = when.year, mo = when.month, d = when.day, h = when.hour, mi = when.minute, s = when.second;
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

// The volume as the bar's int32 holds it.
double ClampVolume(double volume)
{
    if (volume > 2147483647.0)
        return 2147483647.0;
    if (volume < -2147483647.0)
        return -2147483647.0;
    return volume;
}

void StoreValues(ASCIIRECORD* out, double date, const double prices[4], double volume)
{
    out->date = date;
    out->open = (float)prices[0];
    out->high = (float)prices[1];
    out->low = (float)prices[2];
    out->close = (float)prices[3];
    out->volume = (int32_t)volume;
}

// ---- The quick writer: the column lists of the presets, with values of ordinary size. ----

// "%4d" of 0..9999: printf pads with blanks, so the zeros in front of a shorter year become
// blanks (never the last digit).
char* PutYear(char* p, int year)
{
    PutTwoDigits(p, year / 100);
    PutTwoDigits(p + 2, year % 100);
    for (int i = 0; i < 3 && p[i] == '0'; ++i)
        p[i] = ' ';
    return p + 4;
}

// "%d".
char* PutInteger(char* p, int32_t value)
{
    const uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    if (value < 0)
        *p++ = '-';
    const int count = DigitCount(magnitude);
    PutDigitsEndingAt(p + count, magnitude, count);
    return p + count;
}

char* PutSeparator(char* p, char separator)
{
    if (separator)
        *p++ = separator;
    return p;
}

// A date or time column as FormatColumn writes it (at most 10 characters), for parts that each
// fit their printf width; nullptr for a column format that shows no date.
char* PutDateColumn(char* p, int columnFormat, const AsciiDateTime& w, char ds, char ts)
{
    switch (columnFormat) {
    case ASCIIFMT_YYYYMMDD:
        return PutTwoDigits(PutSeparator(PutTwoDigits(PutSeparator(PutYear(p, w.year), ds), w.month), ds), w.day);
    case ASCIIFMT_DDMMYYYY:
        return PutYear(PutSeparator(PutTwoDigits(PutSeparator(PutTwoDigits(p, w.day), ds), w.month), ds), w.year);
    case ASCIIFMT_MMDDYYYY:
        return PutYear(PutSeparator(PutTwoDigits(PutSeparator(PutTwoDigits(p, w.month), ds), w.day), ds), w.year);
    case ASCIIFMT_YYMMDD:
        return PutTwoDigits(PutSeparator(PutTwoDigits(PutSeparator(PutTwoDigits(p, w.year % 100), ds), w.month), ds),
                            w.day);
    case ASCIIFMT_DDMMYY:
        return PutTwoDigits(PutSeparator(PutTwoDigits(PutSeparator(PutTwoDigits(p, w.day), ds), w.month), ds),
                            w.year % 100);
    case ASCIIFMT_HHMMSS:
        return PutTwoDigits(PutSeparator(PutTwoDigits(PutSeparator(PutTwoDigits(p, w.hour), ts), w.minute), ts),
                            w.second);
    case ASCIIFMT_HHMM:
    case ASCIIFMT_HHMM2:
        return PutTwoDigits(PutSeparator(PutTwoDigits(p, w.hour), ts), w.minute);
    default:
        return nullptr;
    }
}

// Whether each part has the width its column gives it ("%4d" year, "%02d" others), so that the
// quick writer's fixed widths are printf's.
bool PartsFitTheirWidths(const AsciiDateTime& w)
{
    auto two = [](int v) { return v >= 0 && v <= 99; };
    return w.year >= 0 && w.year <= 9999 && two(w.month) && two(w.day) && two(w.hour) && two(w.minute) &&
           two(w.second);
}

// The widest column the quick writer writes is a price (sign, 10 digits, point, 8 decimals);
// with this many columns and their separators a line always fits the 257 characters before
// CR LF, so nothing is ever cut and no room needs checking.
constexpr size_t kQuickColumns = 8;
constexpr size_t kQuickColumnWidth = 20;
static_assert(kQuickColumns * (kQuickColumnWidth + 1) <= 257, "quick lines are never cut");

// The line of FormatLineGeneral for the columns of dates, times, prices and the volume, each in
// the column format the presets give it; -1 for any other column list or a value too long for
// the quick digits (the general writer then takes the line).
int FormatQuickLine(const ASCIIFORMAT& fmt, const AsciiDateTime& when, const ASCIIRECORD& rec, char* out)
{
    if (fmt.columns.size() > kQuickColumns || !PartsFitTheirWidths(when))
        return -1;
    // The general writer puts its decimal separator in place of printf's point.
    const char point = fmt.decimalSeparator ? fmt.decimalSeparator : '.';
    char* p = out;
    for (size_t i = 0; i < fmt.columns.size(); ++i) {
        if (i > 0)
            *p++ = fmt.columnSeparator;
        const ASCIICOLINFO& col = fmt.columns[i];
        float price = 0.0f;
        switch (col.kind) {
        case ASCIICOL_DATE:
        case ASCIICOL_TIME:
            p = PutDateColumn(p, col.format, when, fmt.dateSeparator, fmt.timeSeparator);
            if (!p)
                return -1;
            continue;
        case ASCIICOL_VOLUME:
            if (col.format != ASCIIFMT_INTEGER)
                return -1;
            p = PutInteger(p, rec.volume);
            continue;
        case ASCIICOL_OPEN: price = rec.open; break;
        case ASCIICOL_LOW: price = rec.low; break;
        case ASCIICOL_HIGH: price = rec.high; break;
        case ASCIICOL_CLOSE: price = rec.close; break;
        default: return -1;
        }
        if (col.format != ASCIIFMT_PRICE || !PriceFitsQuickDigits(price, (int)fmt.decimals))
            return -1;
        p = PutPrice(p, price, (int)fmt.decimals, point);
    }
    *p++ = '\r';
    *p++ = '\n';
    *p = 0;
    return (int)(p - out);
}

// ---- The quick reader: lines of plain fields, read where they lie. ----

bool IsDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

int DigitRun(const char* p)
{
    int n = 0;
    while (IsDigitChar(p[n]))
        ++n;
    return n;
}

int DigitsValue(const char* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 10 + (p[i] - '0');
    return value;
}

// OLE date of parts that the date pattern accepts (years 100..9999, a real calendar day);
// 0.0 for others.
double PatternDate(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || year < 100 || year > 9999 || day > DaysInMonth(year, month))
        return 0.0;
    const DayMonthYear date = {(uint8_t)day, (uint8_t)month, (uint16_t)year};
    return (double)(DateToDayNumber(date) - OLE_DATE_DAY_OFFSET);
}

// The fields of a line that is not cut: a field ends at the column separator or at the end of
// the line, and runs of separators count as one, as NextField has it. A line of its own (a
// NUL-terminated copy) ends where only line ends (CR, LF) remain before the NUL, as
// ParseLineGeneral strips them; a line read where it lies in a text ends where only CRs remain
// before its LF or the end of the text, which is what the copy of it would hold. A CR, an LF
// and the NUL are none of the characters a date or a number is read from, so no read passes
// the end; a NUL inside a line ends no field, so that a line holding one is left to the copy.
class FieldWalk
{
public:
    FieldWalk(const char* line, char separator) : m_p(line), m_textEnd(nullptr), m_separator(separator) {}
    FieldWalk(const char* line, const char* textEnd, char separator)
        : m_p(line), m_textEnd(textEnd), m_separator(separator)
    {
    }
    // The start of the next field; nullptr after the last one.
    const char* Next()
    {
        while (*m_p == m_separator)
            ++m_p;
        return IsLineEnd(m_p) ? nullptr : m_p;
    }
    bool IsFieldEnd(const char* p) const { return *p == m_separator || IsLineEnd(p); }
    // The field taken up to p, which ends it.
    void Took(const char* p) { m_p = p; }
    const char* Position() const { return m_p; }

private:
    bool IsLineEnd(const char* p) const
    {
        if (m_textEnd) {
            while (*p == '\r' && p != m_textEnd)
                ++p;
            return p == m_textEnd || *p == '\n';
        }
        while (*p == '\r' || *p == '\n')
            ++p;
        return *p == 0;
    }
    const char* m_p;
    const char* m_textEnd;  // nullptr for a line of its own
    char m_separator;
};

// The date pattern "?md" of a field that is 6, 7 or 8 digits and nothing else (year of 2, 3 or
// 4 digits, then month and day), and for eight digits the years from 1900 on that
// ParseFourDigitYearDate reads when the pattern gives none. 0.0 for any other field or no date.
double ReadDigitsDate(const char* field, const FieldWalk& walk, const char*& end)
{
    const int digits = DigitRun(field);
    end = field + digits;
    if (digits < 6 || digits > 8 || !walk.IsFieldEnd(end))
        return 0.0;
    const int yearDigits = digits - 4;
    const int year = DigitsValue(field, yearDigits);
    const int month = DigitsValue(field + yearDigits, 2);
    const int day = DigitsValue(field + yearDigits + 2, 2);
    const double date = PatternDate(PriceFileYear(year), month, day);
    if (date == 0.0 && digits == 8 && year >= ASCII_FIRST_FOUR_DIGIT_YEAR)
        return PatternDate(year, month, day);
    return date;
}

// A run of 1..maxDigits digits at p, read as strtol reads it; p moves past it.
bool ReadShortNumber(const char*& p, int maxDigits, int& value)
{
    const int digits = DigitRun(p);
    if (digits < 1 || digits > maxDigits)
        return false;
    value = DigitsValue(p, digits);
    p += digits;
    return true;
}

// The date pattern "D-M-Y" of a field "d-m-y" of digits only: day and month of 1 or 2 digits,
// the year of 1 to 4, each '-' one character of any kind (the pattern passes over it). 0.0 for
// any other field or no date.
double ReadSeparatedDate(const char* field, const FieldWalk& walk, const char*& end)
{
    const char* p = field;
    int day = 0, month = 0, year = 0;
    if (!ReadShortNumber(p, 2, day) || walk.IsFieldEnd(p))
        return 0.0;
    ++p;
    if (!ReadShortNumber(p, 2, month) || walk.IsFieldEnd(p))
        return 0.0;
    ++p;
    if (!ReadShortNumber(p, 4, year) || !walk.IsFieldEnd(p))
        return 0.0;
    end = p;
    return PatternDate(PriceFileYear(year), month, day);
}

// ParseNumber of a field that is a plain decimal of at most 15 digits ([sign] digits [point
// digits], no blank in front, blanks behind allowed): the digits and the power of ten are those
// ParseDecimalFast finds, and so is their quotient. With a decimal separator other than '.',
// ParseNumber turns the first one into '.'; a field of one number holds at most one point of
// either kind, so reading both as the point is the same. false for any other field, also for
// numbers that ParseDecimalFast would read but that have more digits with the zeros in front.
bool ReadPriceField(const char* field, char mark, const FieldWalk& walk, double& value, const char*& end)
{
    const char* p = field;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* const first = p;
    uint64_t mantissa = 0;
    for (; IsDigitChar(*p); ++p)
        mantissa = mantissa * 10 + (uint64_t)(*p - '0');
    ptrdiff_t digits = p - first;
    int decimals = 0;
    if (*p == '.' || *p == mark) {
        const char* const fraction = ++p;
        for (; IsDigitChar(*p); ++p)
            mantissa = mantissa * 10 + (uint64_t)(*p - '0');
        decimals = (int)(p - fraction);
        digits += decimals;
    }
    if (digits < 1 || digits > 15 || *p == 'e' || *p == 'E')
        return false;
    // Below 10^15: exact as a signed integer and as a double.
    const double magnitude = (double)(int64_t)mantissa;
    value = decimals ? magnitude / kPow10[decimals] : magnitude;
    if (negative)
        value = -value;
    while (!walk.IsFieldEnd(p) && *p == ' ')
        ++p;
    end = p;
    return walk.IsFieldEnd(p);
}

// Separators the quick reader knows to be none of the characters a field of it holds.
bool QuickReaderApplies(const ASCIIFORMAT& fmt)
{
    const char c = fmt.columnSeparator;
    const bool plainSeparator = c == ',' || c == ';' || c == '\t' || c == '|';
    const char d = fmt.decimalSeparator;
    return plainSeparator && (d == 0 || d == '.' || d == ',') && d != c;
}

// ParseLineGeneral's reading of a line of plain fields: digit dates, for format 21 a time of
// five or six digits, plain decimal numbers. The line is not changed. false for any line it does
// not read exactly as the general reader would (that reader then decides).
bool ParseQuickLine(const ASCIIFORMAT& fmt, FieldWalk& walk, ASCIIRECORD* out)
{
    if (!QuickReaderApplies(fmt))
        return false;

    const char* field = walk.Next();
    if (!field)
        return false;
    const char* end = nullptr;
    double date = fmt.dateSeparator ? ReadSeparatedDate(field, walk, end) : ReadDigitsDate(field, walk, end);
    if (date == 0.0)
        return false;
    walk.Took(end);

    if (fmt.format == FORMAT_ASCII_COMMA_INTRADAY) {
        field = walk.Next();
        const int digits = field ? DigitRun(field) : 0;
        if (digits < 5 || digits > 6 || !walk.IsFieldEnd(field + digits))
            return false;
        const double time = ParseTimeText(field);
        if (time < 0.0)
            return false;
        date += time;
        walk.Took(field + digits);
    }

    const char mark = fmt.decimalSeparator ? fmt.decimalSeparator : '.';
    double prices[4];
    for (double& price : prices) {
        field = walk.Next();
        // Fifteen digits at most: far inside the range of a single float.
        if (!field || !ReadPriceField(field, mark, walk, price, end))
            return false;
        walk.Took(end);
    }
    double volume = 0.0;
    field = walk.Next();
    if (field) {
        if (!ReadPriceField(field, mark, walk, volume, end))
            return false;
        walk.Took(end);
    }
    StoreValues(out, date, prices, ClampVolume(volume));
    return true;
}

} // namespace

int FormatBarLine(const ASCIIFORMAT& format, const PERIODE& bar, const DayMonthYear& date, char* out)
{
    ASCIIRECORD record;
    std::memset(&record, 0, sizeof(record));
    record.date = (double)(bar.day - OLE_DATE_DAY_OFFSET);
    record.open = bar.open;
    record.high = bar.high;
    record.low = bar.low;
    record.close = bar.close;
    record.volume = bar.volume;
    // A line shows the parts of its OLE date and time split to the nearest second: those are
    // the bar's own day and seconds (a day of 1900..9999 and a time of day always make a valid
    // OLE date), so they are given as they are, without the platform's conversion to an OLE
    // date and back. The preset columns take the date only as parts.
    const AsciiDateTime when = {date.year, date.month, date.day, bar.time / 3600, bar.time / 60 % 60, bar.time % 60};
    return format.FormatLineAt(out, when, &record);
}

int ASCIIFORMAT::FormatLine(char* out, const ASCIIRECORD* record) const
{
    return FormatLineAt(out, AsciiDateTimeOf(record->date), record);
}

int ASCIIFORMAT::FormatLineAt(char* out, const AsciiDateTime& when, const ASCIIRECORD* record) const
{
    const int quick = FormatQuickLine(*this, when, *record, out);
    return quick >= 0 ? quick : FormatLineGeneral(out, when, record);
}

int ASCIIFORMAT::FormatLineGeneral(char* out, const AsciiDateTime& when, const ASCIIRECORD* record) const
{
    const size_t size = 260;
    // CR, LF and NUL always fit behind the columns.
    const size_t limit = size - 3;
    size_t pos = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0 && pos < limit)
            out[pos++] = columnSeparator;
        pos += FormatColumn(*this, columns[i], when, *record, out + pos, limit - pos + 1);
    }
    out[pos++] = '\r';
    out[pos++] = '\n';
    out[pos] = 0;
    return (int)pos;
}

bool ASCIIFORMAT::ParseLine(char* line, ASCIIRECORD* out) const
{
    std::memset(out, 0, sizeof(*out));
    FieldWalk walk(line, columnSeparator);
    return ParseQuickLine(*this, walk, out) || ParseLineGeneral(line, out);
}

bool ASCIIFORMAT::ParseLineInPlace(const char* text, const char* textEnd, ASCIIRECORD* out, const char*& next) const
{
    std::memset(out, 0, sizeof(*out));
    FieldWalk walk(text, textEnd, columnSeparator);
    if (!ParseQuickLine(*this, walk, out)) {
        std::memset(out, 0, sizeof(*out));
        return false;
    }
    // What follows the fields read is no part of the record; the line ends at its LF.
    const char* p = walk.Position();
    while (p != textEnd && *p != '\n')
        ++p;
    next = p == textEnd ? p : p + 1;
    return true;
}

bool ASCIIFORMAT::ParseLineGeneral(char* line, ASCIIRECORD* out) const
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
    if (field && !ParseNumber(field, decimalSeparator, volume))
        return false;
    StoreValues(out, date, prices, ClampVolume(volume));
    return true;
}
