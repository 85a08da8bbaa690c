// Deterministic synthetic price history served by the fake data server and the demo server.
// Every value is a pure function of the instrument id and the day (and time), so a request for
// any window returns bars that agree with every other window: a merge of two overlapping answers
// equals one answer for the whole range. The history holds prices with one to three decimals,
// weekends, market holidays and suspensions (gaps), and for every third instrument a 2:1 split
// followed 500 days later by a 1:2 reverse split, with a change of the number of decimals.
// No test framework and no client code is used here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// One bar as the server sends it: prices as integer counts of 10^-decimals units.
struct Bar {
    int32_t day = 0;       // day number (1 January of year 0 is day 1)
    int32_t time = 0;      // seconds since midnight; 0 for daily bars
    int32_t decimals = 2;  // number of decimals of the prices
    int64_t open = 0, high = 0, low = 0, close = 0;
    int32_t volume = 0;

    double Price(int64_t units) const;
    double Open() const { return Price(open); }
    double High() const { return Price(high); }
    double Low() const { return Price(low); }
    double Close() const { return Price(close); }
};

struct Instrument {
    int32_t id = 0;
    std::string symbol;  // at most 8 characters
    std::string name;
};

// Day number of a calendar date, and the weekday of a day number (0 Sunday .. 6 Saturday).
int32_t DayNumber(int year, int month, int day);
int Weekday(int32_t day);

// The instrument with this id: symbol "Z" + id in decimal, name "Synthetic <id>".
Instrument InstrumentFor(int32_t id);

// Whether the instrument traded on that day (weekends, holidays and suspensions are gaps).
bool IsTradingDay(int32_t id, int32_t day);

// Whether the instrument has splits, and the factor (1 or 2) of its unadjusted prices on a day.
bool HasSplits(int32_t id);
int SplitFactor(int32_t id, int32_t day);

// Number of decimals of the instrument's prices on that day.
int DecimalsFor(int32_t id, int32_t day);

// The daily bar of a trading day; false on a gap. Some bars carry open, high and low 0 with
// only the close set, as the server sends incomplete bars.
bool DailyBar(int32_t id, int32_t day, Bar& out);

// Daily bars of all trading days in [firstDay, lastDay], ascending.
std::vector<Bar> DailyBars(int32_t id, int32_t firstDay, int32_t lastDay);

// Intraday bars of one day: from 09:00 to 17:30 every intervalMinutes (some bars missing).
std::vector<Bar> IntradayBarsOfDay(int32_t id, int intervalMinutes, int32_t day);

// Intraday bars of all trading days in [firstDay, lastDay], ascending by (day, time).
std::vector<Bar> IntradayBars(int32_t id, int intervalMinutes, int32_t firstDay, int32_t lastDay);

}  // namespace synth
