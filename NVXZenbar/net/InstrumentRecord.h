// Instrument records as the data server sends them in every list of instruments (search,
// catalog content, symbol lookup, code translation). SYMBOL is the head of every record and the
// value of the catalog map; WATCH is one whole record.
#pragma once

#include <cstdint>

class CDataInputStream;

#pragma pack(push, 1)

struct SYMBOL
{
    int32_t id;            // the server's instrument id (catalogs: the catalog id)
    int16_t securityType;  // a WPART id
    int16_t exchange;      // a BOERSE id
    char symbol[30];
    char text2[12];        // received, not used
    char text3[30];        // received, not used
    int32_t byteValue1;    // one wire byte; 255 until received
    char name[51];
    float lastPrice;       // price of the first tick
    int32_t tick1Integer;  // tick integer of the first tick
    char currency[8];
    uint8_t nibbles[30];   // the half-bytes of a 15-byte wire field, high half first
    int32_t long1;         // received, not used
    float previousClose;
    char isin[30];
    char text6[6];         // received, not used
    uint8_t byteValue2;    // received, not used; 2 until received

    // Received values that nothing uses, named by their wire form and neighbours; kept so that
    // a record holds what was read.
    int32_t longBeforeNibbles;
    int32_t compactAfterQuoteValue;
    double doubleAfterQuoteValue;
    int32_t longAfterDouble;
    float threeFloats[3];
    uint8_t byteAfterFloats;
    int32_t longBeforeText;
    char middleText[12];
    int32_t longAfterText;
    int16_t shortAfterText;
    int32_t longBeforeChoices;
    int16_t choiceNumber;  // which of five values sent before it is chosen (a float, truncated
                           // to a short, clamped to its range; NaN: 0)
    int16_t chosenValue;   // that value narrowed the same way, or -1 for a number of 0 or below
    int32_t signedCompact;
    float fourFloats[4];
    int32_t longAfterFourFloats;
    int32_t optionalCompact; // the first of the record's optional trailing values
    int32_t unusedMinusOne; // -1 from InitSymbol
    uint8_t reserved[482];
};
static_assert(sizeof(SYMBOL) == 803, "SYMBOL layout");

struct WATCH
{
    SYMBOL sym;
    int32_t sinCode;       // low 32 bits of the server's numeric instrument code
    uint8_t firstPairByte; // received, not used, with the three after it
    float firstPairFloat;
    uint8_t secondPairByte;
    float secondPairFloat;
    int32_t tick1Volume;
    float quote[3];
    int32_t quoteValue;
    float tick2Price;
    int32_t tick2Volume;
    int32_t tick2Integer;
    float tick3Price;
    int32_t tick3Volume;
    int32_t tick3Integer;
    uint8_t reserved1[8];
    float change;
    float changePercent;
    double optionalDoubleMillions; // optionalDouble divided by 1,000,000
    double optionalDouble;  // the second optional trailing value, not used
    float unusedOnes[2];    // 1.0 from InitWatch
    uint8_t reserved2[8];
    float floatAfterText;  // received after middleText, not used
};
static_assert(sizeof(WATCH) == 913, "WATCH layout");

#pragma pack(pop)

// Initial values of a SYMBOL (and of the head of every WATCH and KURSSYMBOL).
void InitSymbol(SYMBOL* record);
// Initial values of a WATCH's own fields; called right after InitSymbol on its head.
void InitWatch(WATCH* record);

// Reads one instrument record from the current block into record, which the caller has
// initialised. Returns 0 without reading when the block has no more data, else 1. The stream's
// primitives throw CIOException on a bound, an over-long text or a text without its 0 byte.
int ReadInstrumentRecord(WATCH* record, CDataInputStream* in);

// Copies source whole and recomputes change and change percent from its last price and
// previous close (both 0 unless both prices are positive).
void CopyWatchWithChange(WATCH* destination, const WATCH* source);
