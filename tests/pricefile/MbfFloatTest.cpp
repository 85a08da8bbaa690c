#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "NVXZenbar/store/MbfFloat.h"
#include "NVXZenbar/store/MetaStockDataRecord.h"

namespace {

std::string Hex(const uint8_t b[4])
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
    return text;
}

struct MbfCase {
    float value;
    const char* bytes;  // bytes 0..3 in file order
};

// Values checked by hand against the layout: mantissa as in IEEE, sign in bit 7 of byte 2,
// exponent byte = IEEE exponent + 2.
const MbfCase kKnown[] = {
    {1.0f, "00000081"},     {-1.0f, "00008081"},   {0.5f, "00000080"},  {10.5f, "00002884"},
    {1050102.0f, "b02f0095"}, {991231.0f, "f0ff7194"}, {1200.0f, "0000168b"}, {0.0f, "00000000"},
};

} // namespace

TEST(MbfFloat, KnownValuesBothWays)
{
    for (const MbfCase& c : kKnown) {
        uint8_t b[4];
        IeeeToMbf(c.value, b);
        EXPECT_EQ(Hex(b), c.bytes) << c.value;
        EXPECT_EQ(MbfToIeee(b), c.value) << c.bytes;
    }
}

TEST(MbfFloat, RoundTripKeepsEveryBit)
{
    const float values[] = {0.001f, 3.14159f, -2.5f, 123456.789f, 1e-30f, 1e30f, 16777215.0f, -0.0625f};
    for (float v : values) {
        uint8_t b[4];
        IeeeToMbf(v, b);
        EXPECT_EQ(MbfToIeee(b), v);
    }
}

TEST(MbfFloat, ZeroAndOutOfRangeValues)
{
    uint8_t b[4] = {1, 2, 3, 4};
    IeeeToMbf(-0.0f, b);
    EXPECT_EQ(Hex(b), "00000000");

    // An exponent byte of 0 is zero whatever the mantissa holds; 1 and 2 lie below IEEE range.
    const uint8_t zeroExponent[4] = {0x12, 0x34, 0x56, 0x00};
    EXPECT_EQ(MbfToIeee(zeroExponent), 0.0f);
    const uint8_t tiny[4] = {0, 0, 0, 0x02};
    EXPECT_EQ(MbfToIeee(tiny), 0.0f);

    // Values beyond the MBF range saturate instead of wrapping round to tiny numbers.
    IeeeToMbf(3.0e38f, b);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_GT(MbfToIeee(b), 1.0e38f);
}

// The four prices of a record are converted together; every exponent byte (0 to 2 are zero)
// with both signs and mantissas at their edges and between them gives what one at a time gives.
TEST(MbfFloat, FourAtOnceGiveWhatOneAtATimeGives)
{
    std::mt19937 random(7);
    const uint32_t mantissas[] = {0, 1, 0x3FFFFF, 0x400000, 0x7FFFFF};
    std::vector<uint32_t> values;
    for (uint32_t exponent = 0; exponent < 256; ++exponent)
        for (uint32_t sign = 0; sign < 2; ++sign) {
            for (uint32_t m : mantissas)
                values.push_back(exponent << 24 | sign << 23 | m);
            values.push_back(exponent << 24 | sign << 23 | (random() & 0x7FFFFF));
        }
    std::shuffle(values.begin(), values.end(), random);
    for (size_t i = 0; i + 4 <= values.size(); ++i) {
        uint8_t bytes[16];
        std::memcpy(bytes, &values[i], 16);
        float four[4];
        MbfToIeee4(bytes, four);
        for (int k = 0; k < 4; ++k) {
            const float one = MbfToIeee(bytes + 4 * k);
            ASSERT_EQ(std::memcmp(&four[k], &one, 4), 0) << Hex(bytes + 4 * k);
        }
    }
}

TEST(MetaStockDates, TheMonthOfTheLastDateGivesTheDaysOfTheFullRule)
{
    // Every day number 0..32 of the months 0..13 of years in both forms (two-digit years from
    // 1900, and yyyy), leap years and the years around the range among them: read in file order
    // through one cache, and again in an order that jumps, each value gives what the rule
    // without the cache gives.
    std::vector<long> values;
    for (long year : {0L, 28L, 99L, 100L, 124L, 199L, 200L, 1900L, 1999L, 2000L, 2024L, 2099L, 2100L})
        for (long month = 0; month <= 13; ++month)
            for (long day = 0; day <= 32; ++day)
                values.push_back(year * 10000 + month * 100 + day);
    std::vector<long> jumping = values;
    std::shuffle(jumping.begin(), jumping.end(), std::mt19937(7));
    for (const std::vector<long>* order : {&values, &jumping}) {
        MetaStockMonthCache month;
        int decoded = 0;
        for (long v : *order) {
            uint8_t mbf[4];
            IeeeToMbf((float)v, mbf);
            // Values beyond 2^24 lose their last bit in a single float, as the files hold them.
            int32_t expected = -1, got = -1;
            const bool ok = MetaStockValueToDay((long)MbfToIeee(mbf), expected);
            ASSERT_EQ(MetaStockDateToDay(mbf, got, month), ok) << v;
            if (ok) {
                ++decoded;
                EXPECT_EQ(got, expected) << v;
            }
        }
        EXPECT_GT(decoded, 3000);
    }
}

TEST(MetaStockTimes, OnlyWholeTimesOfDayAreRead)
{
    const struct {
        float value;
        bool ok;
        int32_t seconds;
    } cases[] = {
        {0.0f, true, 0},          {93000.0f, true, 34200},  {235959.0f, true, 86399},
        {93000.5f, false, 0},     {0.25f, false, 0},        {-1.0f, false, 0},
        {240000.0f, false, 0},    {96000.0f, false, 0},     {99.0f, false, 0},
        {1.0e30f, false, 0},
    };
    for (const auto& c : cases) {
        uint8_t mbf[4];
        IeeeToMbf(c.value, mbf);
        int32_t seconds = -1;
        ASSERT_EQ(MetaStockTimeToSeconds(mbf, seconds), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.value;
        }
    }
}
