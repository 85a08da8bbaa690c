#include "NVXZenbar/store/MbfFloat.h"

#include <cstring>

void IeeeToMbf(float value, uint8_t out[4])
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = bits >> 31;
    uint32_t exponent = (bits >> 23) & 0xFF;
    uint32_t mantissa = bits & 0x7FFFFF;

    // Zero (either sign) and denormals have no MBF form other than zero; NaN is no price either.
    if (exponent == 0 || (exponent == 0xFF && mantissa != 0)) {
        std::memset(out, 0, 4);
        return;
    }
    // Beyond the MBF range (exponent byte 255 at most) the largest MBF magnitude is stored,
    // so that a huge value never wraps round into a tiny one.
    if (exponent + 2 > 0xFF) {
        exponent = 0xFF - 2;
        mantissa = 0x7FFFFF;
    }
    out[0] = (uint8_t)(mantissa & 0xFF);
    out[1] = (uint8_t)((mantissa >> 8) & 0xFF);
    out[2] = (uint8_t)(((mantissa >> 16) & 0x7F) | (sign << 7));
    out[3] = (uint8_t)(exponent + 2);
}
