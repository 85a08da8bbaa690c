// Four daily records of a MetaStock data file decoded at once. A load spends most of its time
// on the records of long daily histories; with SSE2 four of them cost little more than one.
// Only the common case is taken here: a daily layout with an open field (6 to 8 fields) and
// four dates of the month decoded last. Anything else (a new month, a record that holds no
// bar) is left to the decode of one record at a time, which gives the same bars.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "NVXZenbar/store/MbfFloat.h"
#include "NVXZenbar/store/MetaStockDataRecord.h"
#include "NVXZenbar/store/Periode.h"

// Whether records of the layout can be decoded four at a time.
inline bool DecodesFourAtOnce(const MetaStockLayout& layout)
{
#if defined(__SSE2__)
    return layout.fields >= 6 && layout.time < 0 && layout.open == 1 && layout.high == 2 && layout.low == 3 &&
           layout.close == 4 && layout.volume == 5;
#else
    (void)layout;
    return false;
#endif
}

#if defined(__SSE2__)
namespace metastock_four {

inline __m128i Field(const uint8_t* record, int field)
{
    int32_t value;
    std::memcpy(&value, record + 4 * field, 4);
    return _mm_cvtsi32_si128(value);
}

// The field of the four records, one in each lane.
inline __m128i FieldOfFour(const uint8_t* first, size_t recordSize, int field)
{
    const __m128i low = _mm_unpacklo_epi32(Field(first, field), Field(first + recordSize, field));
    const __m128i high = _mm_unpacklo_epi32(Field(first + 2 * recordSize, field), Field(first + 3 * recordSize, field));
    return _mm_unpacklo_epi64(low, high);
}

// The open, high, low and close fields of a record.
inline __m128i PricesOf(const uint8_t* record)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + 4));
}

// Where the mask is set, a; elsewhere b.
inline __m128 Select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

}  // namespace metastock_four
#endif

// Decodes the four records from `first` on (each `recordSize` bytes, of a layout that
// DecodesFourAtOnce) into bars[0..3] as DecodeMetaStockRecord does, and with `fixPrices` also
// FixBarPrices, with the line offsets lineOffset to lineOffset + 3. Returns 4 when it did; when
// a date is none of the month that `month` holds, writes nothing and returns the index of the
// first such record.
inline int DecodeFourMetaStockRecords(const uint8_t* first, size_t recordSize, const MetaStockMonthCache& month,
                                      bool fixPrices, int32_t lineOffset, PERIODE* bars)
{
#if defined(__SSE2__)
    using namespace metastock_four;
    if (month.days <= 0 || month.key < 0)
        return 0;
    // A date of the month is a value from key * 100 + 1 to key * 100 + days: the test of the
    // one-at-a-time decode (its month's key, a day of the month) without a division. A value
    // out of the range of an int comes out as INT_MIN and so below it.
    const int32_t firstValue = (int32_t)month.key * 100 + 1;
    const __m128i values = _mm_cvttps_epi32(MbfToIeeeLanes(FieldOfFour(first, recordSize, 0)));
    const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(values, _mm_set1_epi32(firstValue)),
                                         _mm_cmpgt_epi32(values, _mm_set1_epi32(firstValue + month.days - 1)));
    const int misses = _mm_movemask_ps(_mm_castsi128_ps(outside));
    if (misses != 0)
        return (misses & 1) ? 0 : (misses & 2) ? 1 : (misses & 4) ? 2 : 3;
    const __m128i days = _mm_add_epi32(_mm_sub_epi32(values, _mm_set1_epi32(firstValue)), _mm_set1_epi32(month.firstDay));

    // The four prices of each record, then each price of the four records.
    __m128 open = MbfToIeeeLanes(PricesOf(first));
    __m128 high = MbfToIeeeLanes(PricesOf(first + recordSize));
    __m128 low = MbfToIeeeLanes(PricesOf(first + 2 * recordSize));
    __m128 close = MbfToIeeeLanes(PricesOf(first + 3 * recordSize));
    _MM_TRANSPOSE4_PS(open, high, low, close);
    if (fixPrices) {
        // FixBarPrices, step by step: the missing prices first, then the order of the four.
        const __m128 zero = _mm_setzero_ps();
        high = Select(_mm_cmpeq_ps(high, zero), close, high);
        low = Select(_mm_cmpeq_ps(low, zero), close, low);
        open = Select(_mm_cmpeq_ps(open, zero), close, open);
        high = Select(_mm_cmpgt_ps(close, high), close, high);
        low = Select(_mm_cmpgt_ps(low, close), close, low);
        const __m128 swapped = _mm_cmpgt_ps(low, high);
        const __m128 lower = Select(swapped, high, low);
        high = Select(swapped, low, high);
        low = lower;
        low = Select(_mm_cmpgt_ps(low, open), open, low);
        open = Select(_mm_cmpgt_ps(open, high), high, open);
    }

    // The volume without its sign, INT_MAX from 2^31 on.
    const __m128 volume =
        _mm_and_ps(MbfToIeeeLanes(FieldOfFour(first, recordSize, 5)), _mm_castsi128_ps(_mm_set1_epi32(INT_MAX)));
    const __m128 clamped = _mm_cmpge_ps(volume, _mm_set1_ps(2147483648.0f));
    const __m128 volumes = Select(clamped, _mm_castsi128_ps(_mm_set1_epi32(INT_MAX)),
                                  _mm_castsi128_ps(_mm_cvttps_epi32(volume)));

    // Back to one bar each: time (0), open, high, low, then close, volume, day, line offset.
    static_assert(std::is_trivially_copyable<PERIODE>::value && sizeof(PERIODE) == 36 &&
                      offsetof(PERIODE, open) == 4 && offsetof(PERIODE, close) == 16 &&
                      offsetof(PERIODE, volume) == 20 && offsetof(PERIODE, day) == 24 &&
                      offsetof(PERIODE, lineOffset) == 28 && offsetof(PERIODE, changed) == 32,
                  "a bar is time, the four prices, volume, day, line offset and the changed mark in a row");
    __m128 tail0 = close, tail1 = volumes, tail2 = _mm_castsi128_ps(days);
    __m128 tail3 = _mm_castsi128_ps(_mm_add_epi32(_mm_set1_epi32(lineOffset), _mm_setr_epi32(0, 1, 2, 3)));
    _MM_TRANSPOSE4_PS(tail0, tail1, tail2, tail3);
    __m128 head0 = open, head1 = high, head2 = low, head3 = close;
    _MM_TRANSPOSE4_PS(head0, head1, head2, head3);
    const __m128 heads[4] = {head0, head1, head2, head3};
    const __m128 tails[4] = {tail0, tail1, tail2, tail3};
    for (int i = 0; i < 4; ++i) {
        unsigned char* bar = reinterpret_cast<unsigned char*>(bars + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bar), _mm_slli_si128(_mm_castps_si128(heads[i]), 4));
        _mm_storeu_ps(reinterpret_cast<float*>(bar + 16), tails[i]);
        const int32_t unchanged = 0;
        std::memcpy(bar + 32, &unchanged, 4);
    }
    return 4;
#else
    (void)first;
    (void)recordSize;
    (void)month;
    (void)fixPrices;
    (void)lineOffset;
    (void)bars;
    return 0;
#endif
}
