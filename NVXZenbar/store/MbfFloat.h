// Microsoft Binary Format (MBF) single-precision floats, the number form of MetaStock files.
#pragma once

#include <cstdint>
#include <cstring>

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
