// Line layouts of the ASCII price files: one bar per text line, CR LF at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/Periode.h"

// Column kinds: which value of an ASCIIRECORD a column shows.
enum AsciiColumnKind {
    ASCIICOL_TEXT = 0,
    ASCIICOL_DATE = 1,
    ASCIICOL_TIME = 2,
    ASCIICOL_OPEN = 3,
    ASCIICOL_LOW = 4,
    ASCIICOL_HIGH = 5,
    ASCIICOL_CLOSE = 6,
    ASCIICOL_VOLUME = 7,
};

// Column formats: how the value is written.
enum AsciiColumnFormat {
    ASCIIFMT_STRING = 0,
    ASCIIFMT_YYYYMMDD = 1,
    ASCIIFMT_DDMMYYYY = 2,
    ASCIIFMT_MMDDYYYY = 3,
    ASCIIFMT_YYMMDD = 4,
    ASCIIFMT_DDMMYY = 5,
    ASCIIFMT_HHMMSS = 6,
    ASCIIFMT_HHMM = 7,
    ASCIIFMT_HHMM2 = 8,
    ASCIIFMT_PRICE = 9,
    ASCIIFMT_INTEGER = 10,
};

struct ASCIICOLINFO {
    int32_t kind;
    int32_t format;
};

// The values of one line.
struct ASCIIRECORD {
    char text[16];
    double date;        // OLE date and time
    float open;
    float low;
    float high;
    float close;
    int32_t volume;
};

// Calendar parts of a line's date and time of day.
struct AsciiDateTime {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// The parts a line shows for an OLE date: those of SplitOleDate, all zero when it names no date.
AsciiDateTime AsciiDateTimeOf(double oleDate);

struct ASCIIFORMAT {
    char decimalSeparator;
    char dateSeparator;     // 0 = none
    char timeSeparator;     // 0 = none
    char columnSeparator;
    int32_t decimals;
    std::vector<ASCIICOLINFO> columns;
    char name[260];
    int32_t format;

    ASCIIFORMAT() { Reset(); }

    // '.', no date or time separator, ',', 4 decimals, "default", no columns, format 50.
    void Reset();
    // Separators, decimals and columns of a format code.
    void ApplyPreset(int formatCode);
    void AddColumn(int kind, int columnFormat);

    // Writes one line with CR LF and a NUL into out (260 bytes); returns its length with CR LF.
    int FormatLine(char* out, const ASCIIRECORD* record) const;
    // FormatLine with the date and time given as parts, for writers that hold day numbers and
    // seconds rather than OLE dates. The record's date is read only by a date column written
    // as a number (format PRICE or INTEGER), which no preset has.
    int FormatLineAt(char* out, const AsciiDateTime& when, const ASCIIRECORD* record) const;
    // The column-by-column writer that covers every column list and value; FormatLineAt leaves
    // to it what its own quicker writer does not cover (text columns, long numbers, ...).
    int FormatLineGeneral(char* out, const AsciiDateTime& when, const ASCIIRECORD* record) const;

    // Reads one line (which may be changed in place) into the record, whatever the column
    // list: date, for format 21 the time, open, high, low, close and an optional volume. An
    // eight-digit date (no date separator) may name any year from 1900 on. Returns false, with
    // the record's date 0.0, when the line holds no valid date, no valid time (format 21),
    // fewer than four prices, a field that is not a number, or a price beyond the range of a
    // single float.
    bool ParseLine(char* line, ASCIIRECORD* out) const;
    // ParseLine of the line that starts at `text`, read where it lies instead of from a copy:
    // the line runs to its LF or to textEnd (which must hold a NUL); CRs before that end it as
    // line ends. Only for the lines of plain fields that the quick reader takes: false (with
    // an all-zero record) for any other line, which the caller then copies and gives to
    // ParseLine. `next` is set to the start of the following line.
    bool ParseLineInPlace(const char* text, const char* textEnd, ASCIIRECORD* out, const char*& next) const;
    // The field-by-field reader that decides every line; ParseLine leaves to it each line its
    // own quicker reader does not take (every line it refuses among them).
    bool ParseLineGeneral(char* line, ASCIIRECORD* out) const;
};

// The line of a bar of a preset's format, the bar's calendar `date` given (its day must lie in
// 1900..9999 and its time in 0..86399 seconds): what FormatLine writes for the bar's OLE date
// and time, prices and volume.
int FormatBarLine(const ASCIIFORMAT& format, const PERIODE& bar, const DayMonthYear& date, char* out);

// The first year that eight-digit dates (yyyymmdd) are read and written for.
constexpr int ASCII_FIRST_FOUR_DIGIT_YEAR = 1900;

// "%.*f" of a price; returns the length printf would give (the text is cut to fit `room`).
int FormatPrice(float value, int decimals, char* out, size_t room);
// A plain decimal number ([sign] digits [. digits], at most 15 digits) read exactly as strtod
// reads it; false for other texts. `end` points after the number.
bool ParseDecimalFast(const char* text, double& out, const char*& end);
