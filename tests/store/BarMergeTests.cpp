/*
 * Tests for bar merging and for the checks on received bars. MergePeriodes folds received bars
 * into the stored array in place, as the cases below show. A received bar equal to a stored one
 * keeps the stored bar; a different one replaces it and takes over its line offset; an empty one
 * deletes the stored bar with its day and time. Stored bars of the last received day that come
 * after the last received time are dropped. ReceivedBarsFault and BarOrderFault return a text
 * describing a bar the format cannot hold or bars out of order, and an empty string when the bars
 * may go in.
 */
#include "NVXZenbar/store/BarMerge.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/FormatCodes.h"

namespace {

// All four prices are set to the close and the volume to 100. Stored bars in these tests carry
// line offsets 0, 1, 2 and so on; received bars carry -1 and changed 1.
PERIODE Bar(int day, int time, float close, int lineOffset = -1, int changed = 0)
{
    PERIODE p;
    p.day = day;
    p.time = time;
    p.open = p.high = p.low = p.close = close;
    p.volume = 100;
    p.lineOffset = lineOffset;
    p.changed = changed;
    return p;
}

// Only the day and time are set, so IsEmpty holds. Received like this, the bar deletes a stored
// bar with the same day and time.
PERIODE Empty(int day, int time = 0)
{
    PERIODE p;
    p.day = day;
    p.time = time;
    return p;
}

struct Key { int day, time; float close; int lineOffset, changed; };

void ExpectBars(const PeriodeArray& bars, std::initializer_list<Key> keys)
{
    // An ASSERT in a void helper returns only from the helper, so a size mismatch skips the
    // comparison of the elements.
    ASSERT_EQ(keys.size(), bars.size());
    size_t i = 0;
    for (const Key& k : keys) {
        SCOPED_TRACE(i);
        EXPECT_EQ(k.day, bars[i].day);
        EXPECT_EQ(k.time, bars[i].time);
        EXPECT_EQ(k.close, bars[i].close);
        EXPECT_EQ(k.lineOffset, bars[i].lineOffset);
        EXPECT_EQ(k.changed, bars[i].changed);
        ++i;
    }
}

} // namespace

TEST(Periode, InitialValues)
{
    PERIODE p;
    EXPECT_EQ(0, p.time);
    EXPECT_EQ(0.0f, p.open);
    EXPECT_EQ(0, p.volume);
    EXPECT_EQ(0, p.day);
    EXPECT_EQ(-1, p.lineOffset);
    EXPECT_EQ(0, p.changed);
    EXPECT_TRUE(p.IsEmpty());
    p = Bar(5, 0, 1.0f, 7, 1);
    // Reset brings back the initial values, including lineOffset -1 and day 0.
    p.Reset();
    EXPECT_EQ(-1, p.lineOffset);
    EXPECT_EQ(0, p.day);
    EXPECT_TRUE(p.IsEmpty());
    PERIODE volumeOnly;
    // A volume alone makes a bar non-empty, so IsEmpty looks at more than the prices.
    volumeOnly.volume = 1;
    EXPECT_FALSE(volumeOnly.IsEmpty());
}

TEST(BarMerge, OverlapGapAndReplacement)
{
    PeriodeArray stored = {Bar(1, 0, 10, 0), Bar(2, 0, 11, 1), Bar(4, 0, 13, 2)};
    PeriodeArray received = {Bar(2, 0, 21, -1, 1), Bar(3, 0, 22, -1, 1)};
    MergePeriodes(stored, &received);
    // Traced: day 2 differs (21 against 11), so it is replaced, keeping stored offset 1 and marked
    // changed. Day 3 is new and keeps offset -1. Days 1 and 4 are untouched.
    ExpectBars(stored, {{1, 0, 10, 0, 0}, {2, 0, 21, 1, 1}, {3, 0, 22, -1, 1}, {4, 0, 13, 2, 0}});
    // The received bar took over the stored bar's line offset in place.
    EXPECT_EQ(1, received[0].lineOffset);
    EXPECT_EQ(-1, received[1].lineOffset);
}

TEST(BarMerge, EqualBarKeepsStoredOne)
{
    PeriodeArray stored = {Bar(1, 0, 10, 0), Bar(2, 0, 11, 1)};
    PeriodeArray received = {Bar(2, 0, 11, -1, 1)};
    MergePeriodes(stored, &received);
    // The prices are equal, so the stored bar stays with changed 0. The received bar's changed
    // flag of 1 is not taken over.
    ExpectBars(stored, {{1, 0, 10, 0, 0}, {2, 0, 11, 1, 0}});
}

TEST(BarMerge, EmptyBarDeletes)
{
    PeriodeArray stored = {Bar(1, 0, 10, 0), Bar(2, 0, 11, 1), Bar(3, 0, 12, 2)};
    PeriodeArray received = {Empty(2), Empty(5)};
    MergePeriodes(stored, &received);
    // Empty(5) matches no stored bar and is dropped rather than inserted.
    ExpectBars(stored, {{1, 0, 10, 0, 0}, {3, 0, 12, 2, 0}});
}

TEST(BarMerge, NothingReceivedChangesNothing)
{
    PeriodeArray stored = {Bar(1, 0, 10, 0), Bar(1, 3600, 11, 1)};
    PeriodeArray received;
    MergePeriodes(stored, &received);
    ExpectBars(stored, {{1, 0, 10, 0, 0}, {1, 3600, 11, 1, 0}});
    // A null pointer and the stored array passed as its own received array both leave the stored
    // bars as they were.
    MergePeriodes(stored, nullptr);
    EXPECT_EQ(2u, stored.size());
    MergePeriodes(stored, &stored);
    EXPECT_EQ(2u, stored.size());
}

TEST(BarMerge, NothingStoredTakesReceivedAsTheyAre)
{
    PeriodeArray stored;
    PeriodeArray received = {Bar(1, 0, 10, -1, 1), Empty(2)};
    MergePeriodes(stored, &received);
    // With nothing stored, even Empty(2) is taken in as it is. Compare EmptyBarDeletes, where an
    // unmatched empty bar vanished because bars were stored.
    ExpectBars(stored, {{1, 0, 10, -1, 1}, {2, 0, 0, -1, 0}});
}

TEST(BarMerge, ReceivedAfterStored)
{
    PeriodeArray stored = {Bar(1, 0, 10, 0)};
    PeriodeArray received = {Bar(2, 0, 20, -1, 1), Empty(3), Bar(4, 0, 21, -1, 1)};
    MergePeriodes(stored, &received);
    // The empty bar of day 3, past every stored bar, is dropped. The bars of days 2 and 4 are
    // appended.
    ExpectBars(stored, {{1, 0, 10, 0, 0}, {2, 0, 20, -1, 1}, {4, 0, 21, -1, 1}});
}

TEST(BarMerge, IntradayLaterBarsOfLastReceivedDayDropped)
{
    PeriodeArray stored = {Bar(10, 36000, 1, 0), Bar(10, 39600, 2, 1), Bar(11, 32400, 3, 2)};
    PeriodeArray received = {Bar(10, 36000, 5, -1, 1)};
    MergePeriodes(stored, &received);
    // The received 10:00 bar of day 10 replaces the stored one. The stored 11:00 bar (39600) of
    // the same day comes after it and is dropped, while day 11 stays.
    ExpectBars(stored, {{10, 36000, 5, 0, 1}, {11, 32400, 3, 2, 0}});
}

// Stored bars of days after the received ones are all kept, however many a day holds: only
// the last day that received bars covered is replaced.
TEST(BarMerge, IntradayStoredDaysAfterReceivedKeptWhole)
{
    PeriodeArray stored = {Bar(10, 36000, 1, 0), Bar(10, 39600, 2, 1), Bar(11, 32400, 3, 2),
                           Bar(11, 36000, 4, 3)};
    PeriodeArray received = {Bar(5, 36000, 9, -1, 1)};
    MergePeriodes(stored, &received);
    // Day 5 comes before every stored day, so nothing is replaced and the new bar goes to the
    // front.
    ExpectBars(stored, {{5, 36000, 9, -1, 1}, {10, 36000, 1, 0, 0}, {10, 39600, 2, 1, 0},
                        {11, 32400, 3, 2, 0}, {11, 36000, 4, 3, 0}});
}

TEST(BarMerge, OnlyDeletionsBeforeStoredKeepEveryStoredBar)
{
    PeriodeArray stored = {Bar(10, 36000, 1, 0), Bar(10, 39600, 2, 1), Bar(11, 32400, 3, 2)};
    PeriodeArray received = {Empty(3, 36000), Empty(4, 36000)};
    MergePeriodes(stored, &received);
    // The deletions on days 3 and 4 match nothing. Days 3 and 4 are the received days here, so no
    // bars of day 10 or 11 are dropped.
    ExpectBars(stored, {{10, 36000, 1, 0, 0}, {10, 39600, 2, 1, 0}, {11, 32400, 3, 2, 0}});
}

TEST(BarMerge, DeletionOfLastReceivedKeepsLaterBarsOfThatDay)
{
    PeriodeArray stored = {Bar(10, 36000, 1, 0), Bar(11, 32400, 2, 1), Bar(11, 36000, 3, 2)};
    PeriodeArray received = {Bar(10, 36000, 5, -1, 1), Empty(11, 32400)};
    MergePeriodes(stored, &received);
    // Deleting 32400 of day 11 removes only that bar. Unlike a received bar with prices, the
    // deletion keeps the later 36000 bar of that day.
    ExpectBars(stored, {{10, 36000, 5, 0, 1}, {11, 36000, 3, 2, 0}});
}

namespace {

int DayOf(int year, int month, int day)
{
    DayMonthYear d = {(uint8_t)day, (uint8_t)month, (uint16_t)year};
    return DateToDayNumber(d);
}

} // namespace

// Received bars are checked against what the symbol's file and master can hold before they
// are merged: one case per rule and per edge of each format's years.
TEST(ReceivedBars, AreCheckedAgainstWhatTheFormatCanStore)
{
    // Returns a copy of the bar with one change applied, so each case can build its bar in place.
    auto with = [](PERIODE b, void (*change)(PERIODE&)) {
        change(b);
        return b;
    };
    const PERIODE jan2 = Bar(DayOf(2024, 1, 2), 0, 10.0f);
    struct Case {
        const char* name;
        int format;
        PeriodeArray bars;
        const char* fault;  // a part of the text; "" when the bars may go in
    } cases[] = {
        {"nothing", FORMAT_METASTOCK, {}, ""},
        {"daily bars in order", FORMAT_METASTOCK, {jan2, Bar(DayOf(2024, 1, 3), 0, 11.0f)}, ""},
        {"MetaStock first year", FORMAT_METASTOCK, {Bar(DayOf(1900, 1, 1), 0, 1.0f)}, ""},
        {"MetaStock last year", FORMAT_METASTOCK, {Bar(DayOf(2099, 12, 31), 0, 1.0f)}, ""},
        {"MetaStock before 1900", FORMAT_METASTOCK, {Bar(DayOf(1899, 12, 31), 0, 1.0f)},
         "a bar dated 31.12.1899; its file holds the years 1900 to 2099"},
        {"MetaStock past 2099", FORMAT_METASTOCK, {jan2, Bar(DayOf(2100, 1, 1), 0, 1.0f)},
         "a bar dated 01.01.2100; its file holds the years 1900 to 2099"},
        {"two-digit years from 1950", FORMAT_ASCII_COMMA, {Bar(DayOf(1950, 1, 1), 0, 1.0f)}, ""},
        {"two-digit years to 2049", FORMAT_ASCII_EXCEL_DASH, {Bar(DayOf(2049, 12, 31), 0, 1.0f)}, ""},
        {"two-digit years past 2049", FORMAT_ASCII_TAB, {Bar(DayOf(2050, 1, 1), 0, 1.0f)},
         "its file holds the years 1950 to 2049"},
        {"two-digit years before 1950", FORMAT_ASCII_EXCEL_SLASH, {Bar(DayOf(1949, 12, 31), 0, 1.0f)},
         "its file holds the years 1950 to 2049"},
        {"four-digit years", FORMAT_HERMES, {Bar(DayOf(1900, 1, 1), 0, 1.0f), Bar(DayOf(9999, 12, 31), 0, 1.0f)}, ""},
        {"four-digit years before 1900", FORMAT_ASCII_COMMA_YYYYMMDD, {Bar(DayOf(1899, 12, 31), 0, 1.0f)},
         "its file holds the years 1900 to 9999"},
        {"no date", FORMAT_HERMES, {Bar(0, 0, 1.0f)}, "a bar dated (no date)"},
        {"a date past every calendar", FORMAT_ASCII_COMMA_YYYYMMDD, {jan2, Bar(0x7FFFFFF0, 0, 1.0f)},
         "its file holds the years 1900 to 9999"},
        {"negative day", FORMAT_ASCII_COMMA_YYYYMMDD, {Bar(-5, 0, 1.0f)}, "a bar dated (no date)"},
        {"time in a daily file", FORMAT_ASCII_COMMA, {Bar(DayOf(2024, 1, 2), 3600, 1.0f)},
         "a bar of 02.01.2024 01:00:00 with a time of day its file cannot hold"},
        {"intraday times", FORMAT_ASCII_COMMA_INTRADAY,
         {Bar(DayOf(2024, 1, 2), 0, 1.0f), Bar(DayOf(2024, 1, 2), 86399, 1.0f)}, ""},
        {"intraday time of 24 hours", FORMAT_ASCII_COMMA_INTRADAY, {Bar(DayOf(2024, 1, 2), 86400, 1.0f)},
         "with a time of day its file cannot hold"},
        {"negative intraday time", FORMAT_ASCII_COMMA_INTRADAY, {Bar(DayOf(2024, 1, 2), -1, 1.0f)},
         "with a time of day its file cannot hold"},
        {"price no number", FORMAT_METASTOCK, {with(jan2, [](PERIODE& b) { b.high = std::numeric_limits<float>::quiet_NaN(); })},
         "a bar of 02.01.2024 with a price that is no number"},
        {"price infinite", FORMAT_ASCII_COMMA, {with(jan2, [](PERIODE& b) { b.low = -std::numeric_limits<float>::infinity(); })},
         "with a price that is no number"},
        {"negative volume", FORMAT_ASCII_COMMA, {with(jan2, [](PERIODE& b) { b.volume = -1; })},
         "a bar of 02.01.2024 with the negative volume -1"},
        {"empty bar (a deletion)", FORMAT_METASTOCK, {Empty(DayOf(2024, 1, 2))}, ""},
        {"two bars of one day", FORMAT_METASTOCK, {jan2, jan2}, "the data server sent two bars of 02.01.2024"},
        {"out of order", FORMAT_ASCII_COMMA, {Bar(DayOf(2024, 1, 3), 0, 1.0f), jan2},
         "the data server sent bars out of order (02.01.2024 after 03.01.2024)"},
        {"intraday out of order", FORMAT_ASCII_COMMA_INTRADAY,
         {Bar(DayOf(2024, 1, 2), 7200, 1.0f), Bar(DayOf(2024, 1, 2), 3600, 1.0f)},
         "bars out of order (02.01.2024 01:00:00 after 02.01.2024 02:00:00)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty expected fault means the bars must pass with an empty text. Otherwise the
        // expected words need only appear somewhere in the returned text.
        const std::string fault = ReceivedBarsFault(c.bars, c.format);
        if (!*c.fault)
            EXPECT_EQ("", fault);
        else
            EXPECT_NE(std::string::npos, fault.find(c.fault)) << fault;
    }
}

TEST(ReceivedBars, OrderFaultNamesTheFirstBarOutOfOrder)
{
    EXPECT_EQ("", BarOrderFault(PeriodeArray()));
    EXPECT_EQ("", BarOrderFault({Bar(10, 0, 1.0f)}));
    EXPECT_EQ("", BarOrderFault({Bar(10, 0, 1.0f), Bar(10, 60, 1.0f), Bar(11, 0, 1.0f)}));
    // The third bar repeats day 11, time 0 of the second; its different close does not matter. The
    // text names that day.
    EXPECT_EQ("two bars of " + FormatDate(11), BarOrderFault({Bar(10, 0, 1.0f), Bar(11, 0, 1.0f), Bar(11, 0, 2.0f)}));
}
