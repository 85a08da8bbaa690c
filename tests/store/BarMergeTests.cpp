#include "NVXZenbar/store/BarMerge.h"

#include <gtest/gtest.h>

namespace {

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
    p.Reset();
    EXPECT_EQ(-1, p.lineOffset);
    EXPECT_EQ(0, p.day);
    EXPECT_TRUE(p.IsEmpty());
    PERIODE volumeOnly;
    volumeOnly.volume = 1;
    EXPECT_FALSE(volumeOnly.IsEmpty());
}

TEST(BarMerge, OverlapGapAndReplacement)
{
    PeriodeArray stored = {Bar(1, 0, 10, 0), Bar(2, 0, 11, 1), Bar(4, 0, 13, 2)};
    PeriodeArray received = {Bar(2, 0, 21, -1, 1), Bar(3, 0, 22, -1, 1)};
    MergePeriodes(stored, &received);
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
    ExpectBars(stored, {{1, 0, 10, 0, 0}, {2, 0, 11, 1, 0}});
}

TEST(BarMerge, EmptyBarDeletes)
{
    PeriodeArray stored = {Bar(1, 0, 10, 0), Bar(2, 0, 11, 1), Bar(3, 0, 12, 2)};
    PeriodeArray received = {Empty(2), Empty(5)};
    MergePeriodes(stored, &received);
    ExpectBars(stored, {{1, 0, 10, 0, 0}, {3, 0, 12, 2, 0}});
}

TEST(BarMerge, NothingReceivedChangesNothing)
{
    PeriodeArray stored = {Bar(1, 0, 10, 0), Bar(1, 3600, 11, 1)};
    PeriodeArray received;
    MergePeriodes(stored, &received);
    ExpectBars(stored, {{1, 0, 10, 0, 0}, {1, 3600, 11, 1, 0}});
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
    ExpectBars(stored, {{1, 0, 10, -1, 1}, {2, 0, 0, -1, 0}});
}

TEST(BarMerge, ReceivedAfterStored)
{
    PeriodeArray stored = {Bar(1, 0, 10, 0)};
    PeriodeArray received = {Bar(2, 0, 20, -1, 1), Empty(3), Bar(4, 0, 21, -1, 1)};
    MergePeriodes(stored, &received);
    ExpectBars(stored, {{1, 0, 10, 0, 0}, {2, 0, 20, -1, 1}, {4, 0, 21, -1, 1}});
}

TEST(BarMerge, IntradayLaterBarsOfLastReceivedDayDropped)
{
    PeriodeArray stored = {Bar(10, 36000, 1, 0), Bar(10, 39600, 2, 1), Bar(11, 32400, 3, 2)};
    PeriodeArray received = {Bar(10, 36000, 5, -1, 1)};
    MergePeriodes(stored, &received);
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
    ExpectBars(stored, {{5, 36000, 9, -1, 1}, {10, 36000, 1, 0, 0}, {10, 39600, 2, 1, 0},
                        {11, 32400, 3, 2, 0}, {11, 36000, 4, 3, 0}});
}

TEST(BarMerge, OnlyDeletionsBeforeStoredKeepEveryStoredBar)
{
    PeriodeArray stored = {Bar(10, 36000, 1, 0), Bar(10, 39600, 2, 1), Bar(11, 32400, 3, 2)};
    PeriodeArray received = {Empty(3, 36000), Empty(4, 36000)};
    MergePeriodes(stored, &received);
    ExpectBars(stored, {{10, 36000, 1, 0, 0}, {10, 39600, 2, 1, 0}, {11, 32400, 3, 2, 0}});
}

TEST(BarMerge, DeletionOfLastReceivedKeepsLaterBarsOfThatDay)
{
    PeriodeArray stored = {Bar(10, 36000, 1, 0), Bar(11, 32400, 2, 1), Bar(11, 36000, 3, 2)};
    PeriodeArray received = {Bar(10, 36000, 5, -1, 1), Empty(11, 32400)};
    MergePeriodes(stored, &received);
    ExpectBars(stored, {{10, 36000, 5, 0, 1}, {11, 36000, 3, 2, 0}});
}
