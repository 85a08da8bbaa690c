// Date forms of the price-file store and the conversions between them:
// - day number: int32 count of days of the proleptic Gregorian calendar, 1 January of year 0
//   being day 1 (year 0 is a leap year); the program's own records use it;
// - OLE date (COleDateTime / double): whole-day part = day number - OLE_DATE_DAY_OFFSET;
// - DayMonthYear: a calendar triple;
// - YmdDate: yyyymmdd packed in an int32, under the year rule of the price files (1970..2037
//   only); the MetaStock masters read and write 1900..2099, as the data files do
//   (MetaStockEntryCodec.h);
// - MetaStock date value: yyyymmdd - 19000000 in a single float (IEEE or MBF).
// All functions are stateless and may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "NVXZenbar/store/OleDateTime.h"

// Marks a missing or invalid day number.
constexpr int32_t INVALID_DAY_NUMBER = (int32_t)0x8000000A;
// Day number of 30 December 1899, day 0.0 of OLE dates.
constexpr int32_t OLE_DATE_DAY_OFFSET = 693960;

#pragma pack(push, 1)
struct DayMonthYear {
    uint8_t day;    // 1..31
    uint8_t month;  // 1..12
    uint16_t year;
};
static_assert(sizeof(DayMonthYear) == 4, "DayMonthYear is 4 bytes");

struct YmdDate {
    int32_t value;  // year * 10000 + month * 100 + day; 0 = no date

    // Sets the value under the year rule of the price files: years 0..49 mean 2000..2049,
    // 50..150 mean 1950..2050, others stay; the result must be a real date in 1970..2037,
    // otherwise the value is 0.
    YmdDate& Set(int year, int month, int day);
};
static_assert(sizeof(YmdDate) == 4, "YmdDate is 4 bytes");
#pragma pack(pop)

// The year rule of the price files: years 0..49 mean 2000..2049, 50..150 mean 1950..2050,
// 1970..2037 stay; 0 for any other year.
int PriceFileYear(int year);

bool IsLeapYear(int year);
// Month length for month 1..12 (February 29 in leap years); 0 for other months.
int DaysInMonth(int year, int month);

int DayNumberToday();
bool IsValidDate(const DayMonthYear& date);
// Day number, or INVALID_DAY_NUMBER when the date is not a real calendar date.
int DateToDayNumber(const DayMonthYear& date);
// Calendar date of a day number of 1 or more; a smaller number gives all-zero parts.
void DayNumberToDate(DayMonthYear& out, int dayNumber);

// Reads "day.month.year" (years 0..49 -> 2000..2049, 50..99 -> 1950..1999). 1 and the day
// number in *out, or 0 and INVALID_DAY_NUMBER in *out.
int ParseDate(const char* text, int* out);
// "dd.mm.yyyy"; empty for 0 and INVALID_DAY_NUMBER.
std::string FormatDate(int dayNumber);
// "dd.mm.yyyy hh:mm:ss" (hours modulo 24); empty when the day is 0 or invalid or the seconds
// are INVALID_DAY_NUMBER.
std::string FormatDateTime(int dayNumber, int seconds);

// Day number and seconds since midnight as an OLE date; day 0 and INVALID_DAY_NUMBER give
// 30 December 1899. Seconds of 86400 and more give an invalid object.
COleDateTime DayNumberToOleDate(int dayNumber, int seconds);
// Day number of the date part; INVALID_DAY_NUMBER for an invalid date/time.
int OleDateToDayNumber(const COleDateTime& date);

// Calendar parts of an OLE date by the store's own day arithmetic: the same parts as the
// platform's conversion (VariantTimeToSystemTime: the whole days counted toward zero, the
// fraction's absolute value as the time of day, rounded to the nearest second), without its
// cost, for writers that convert every bar. false outside the years 100..9999.
bool SplitOleDate(double oleDate, int& year, int& month, int& day, int& hour, int& minute, int& second);

// MetaStock date value of a YmdDate as an MBF single (4 zero bytes for null or 0).
void DateToMbf(const YmdDate* date, uint8_t out[4]);
// YmdDate of an MBF date value; 0 for zero bytes or a value that names no date.
void MbfToDate(YmdDate& out, const uint8_t in[4]);
// MetaStock date value of a YmdDate as an IEEE single (0.0 for null or 0).
void DateToFloat(const YmdDate* date, float* out);
// YmdDate of an OLE date; 0.0 (and any date outside 1970..2037) gives 0.
void OleDateToYmd(YmdDate& out, double oleDate);

// OLE date (midnight) read from a text by a pattern:
//   '?'  year of 2, 3 or 4 digits, its width chosen by the length (6, 7, 8) of the run of
//        digits at the start of the text; another length reads nothing and gives year 2000;
//   'y'  two-character year; 'm', 'd' two-character month and day;
//   'Y', 'M', 'D' decimal numbers of any length;
//   any other character skips one character of the text.
// Years 0..49 mean 2000..2049, 50..150 mean 1950..2050, 1970..2037 stay, others are 0.
// Patterns in use: "?md" (050102, 1050102, 20050102) and "D-M-Y" (31/12/99).
// Returns 0.0 when the parts form no valid date: no text read by these rules can name
// 30 December 1899, so 0.0 is unambiguous.
double ParseDateByPattern(const char* pattern, const char* text);
// OLE time (fraction of a day) read from six digits HHMMSS or five digits HMMSS at the start of
// the text; 0.0 (midnight) for any other text; -1.0 when the digits are no time of day
// (hour above 23, minute or second above 59).
double ParseTimeText(const char* text);
