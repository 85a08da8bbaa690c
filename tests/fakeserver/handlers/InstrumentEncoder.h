// Server side of one instrument record, as every list of instruments carries it (search,
// catalog content, symbol lookup, code translation). Used by the fake data server's handlers
// and by the demo server.
#pragma once

#include "fakeserver/Wire.h"

#include <cstdint>
#include <string>

namespace fake {

// The fields of one instrument record that the client uses; the others go out as fixed values.
struct Instrument
{
    int64_t sinCode = 0;
    uint32_t id = 0;
    int16_t securityType = 0;
    int16_t exchange = 0;
    std::string symbol;
    std::string isin;
    std::string name;
    std::string currency = "EUR";
    // Texts the client receives and does not use.
    std::string text2 = "T2";
    std::string text3 = "T3";
    std::string text6 = "T6";
    std::string middleText = "T29";
    float lastPrice = 0;
    int32_t tick1Integer = 0;
    int32_t tick1Volume = 0;
    float previousClose = 0;
    float quote[3] = {0, 0, 0};
    uint32_t quoteValue = 0;
    float tick2Price = 0;
    int32_t tick2Volume = 0;
    int32_t tick2Integer = 0;
    float tick3Price = 0;
    int32_t tick3Volume = 0;
    int32_t tick3Integer = 0;
    // Five values and the 1-based index of the chosen one.
    float choices[5] = {0, 0, 0, 0, 0};
    float choiceIndex = 0;
    // How many of the three trailing optional groups are sent: 0 to 3.
    int optionalGroups = 3;
    double optionalDouble = 0;   // the second optional group
};

// Appends one instrument record in the client's wire order.
void EncodeInstrument(WireWriter& out, const Instrument& instrument);

}  // namespace fake
