// Microsoft Binary Format (MBF) single-precision floats, the number form of MetaStock files.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// MBF single, 4 bytes little-endian: bytes 0..1 and bits 0..6 of byte 2 hold the 23 mantissa
// bits as in an IEEE single, bit 7 of byte 2 is the sign, byte 3 the exponent (IEEE biased
// exponent + 2). An exponent byte of 0 is the value zero.
void IeeeToMbf(float value, uint8_t out[4]);

// Inline: a load converts every field of every record of a file.
inline float MbfToIeee(const uint8_t in[4])
{
    uint32_t mbf;
    std::memcpy(&mbf, in, 4);   // little-endian, as the bytes lie in the file
    const uint32_t exponent = mbf >> 24;
    // Exponents 1 and 2 would fall below the IEEE normal range: values under 1e-38, taken as 0.
    if (exponent <= 2)
        return 0.0f;
    const uint32_t bits = ((mbf & 0x00800000u) << 8) | ((exponent - 2) << 23) | (mbf & 0x007FFFFFu);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

#if defined(__SSE2__)
// Four MBF values, one in each lane, as four IEEE singles: the rule of MbfToIeee, at once and
// without branches.
inline __m128 MbfToIeeeLanes(__m128i mbf)
{
    const __m128i kept = _mm_cmpgt_epi32(_mm_srli_epi32(mbf, 24), _mm_set1_epi32(2));
    // The exponent byte moved down by one bit lands on the IEEE exponent; less the bias of 2.
    const __m128i exponent =
        _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(mbf, 1), _mm_set1_epi32(0x7F800000)), _mm_set1_epi32(0x01000000));
    const __m128i sign = _mm_slli_epi32(_mm_and_si128(mbf, _mm_set1_epi32(0x00800000)), 8);
    const __m128i mantissa = _mm_and_si128(mbf, _mm_set1_epi32(0x007FFFFF));
    const __m128i bits = _mm_or_si128(_mm_or_si128(exponent, sign), mantissa);
    return _mm_castsi128_ps(_mm_and_si128(bits, kept));
}
#endif

// Four MBF values in a row (16 bytes) into four floats, by the same rule as MbfToIeee. The
// decode of one record converts its four prices this way.
inline void MbfToIeee4(const uint8_t in[16], float out[4])
{
#if defined(__SSE2__)
    _mm_storeu_ps(out, MbfToIeeeLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = MbfToIeee(in + 4 * i);
#endif
}
