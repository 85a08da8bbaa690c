// Microsoft Binary Format (MBF) single-precision floats, the number form of MetaStock files.
#pragma once

#include <cstdint>

// MBF single, 4 bytes little-endian: bytes 0..1 and bits 0..6 of byte 2 hold the 23 mantissa
// bits as in an IEEE single, bit 7 of byte 2 is the sign, byte 3 the exponent (IEEE biased
// exponent + 2). An exponent byte of 0 is the value zero.
void IeeeToMbf(float value, uint8_t out[4]);
float MbfToIeee(const uint8_t in[4]);
