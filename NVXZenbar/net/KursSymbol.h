// The record of the code translation (command 130): an instrument head and its quotes.
#pragma once

#include "NVXZenbar/net/InstrumentRecord.h"

#include <cstdint>

#pragma pack(push, 1)
struct KURSSYMBOL
{
    SYMBOL sym;
    int32_t tick1Volume;
    float quote[3];
    int32_t quoteValue;
    float tick2Price;
    int32_t tick2Volume;
    int32_t tick2Integer;
    float tick3Price;
    int32_t tick3Volume;
    int32_t tick3Integer;
    uint8_t reserved[12];
};
#pragma pack(pop)
static_assert(sizeof(KURSSYMBOL) == sizeof(SYMBOL) + 56, "KURSSYMBOL layout");

// InitSymbol on the head and every further byte zero.
void InitKursSymbol(KURSSYMBOL* record);
