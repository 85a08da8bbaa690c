/*
 * Fills a WATCH record from one instrument record of a received block and derives its change.
 * InitSymbol and InitWatch set the defaults before ReadInstrumentRecord runs. ReadInstrumentRecord
 * reads every field in the fixed order of the wire, so adding, dropping or moving a read shifts
 * all later fields. A record cut short inside its block ends in the stream's CIOException, and the
 * trailing groups are read only while the block still has data. CopyWatchWithChange then computes
 * the change and its percent from the last price and the previous close.
 */
#include "NVXZenbar/net/InstrumentRecord.h"

#include "NVXZenbar/net/DataStream.h"

#include <cmath>
#include <cstring>

namespace {

// A float of the wire narrowed to a 16-bit count: truncated toward zero and clamped to the
// short's range; a NaN counts as 0. A plain cast of a NaN, an infinity or a value outside the
// range has no defined result.
int16_t NarrowToShort(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    // For example 3.9 gives 3, -2.7 gives -2 and 40000 gives 32767.
    return static_cast<int16_t>(value);
}

}  // namespace

void InitSymbol(SYMBOL* record)
{
    memset(record, 0, sizeof(SYMBOL));
    record->byteValue1 = 255;
    record->byteValue2 = 2;
    record->unusedMinusOne = -1;
}

void InitWatch(WATCH* record)
{
    // Clears only what follows the first sizeof(SYMBOL) bytes, so the defaults that InitSymbol set
    // in sym survive; call InitSymbol first.
    memset(reinterpret_cast<char*>(record) + sizeof(SYMBOL), 0, sizeof(WATCH) - sizeof(SYMBOL));
    record->unusedOnes[0] = 1.0f;
    record->unusedOnes[1] = 1.0f;
}

int ReadInstrumentRecord(WATCH* record, CDataInputStream* in)
{
    // An exhausted block returns 0 before any field changes, so a caller can stop there.
    if (!in->HasData())
        return 0;

    SYMBOL& s = record->sym;
    record->sinCode = static_cast<int32_t>(in->readLong64());
    s.id = static_cast<int32_t>(in->readLongCompress());
    s.securityType = in->readShort();
    s.exchange = in->readShort();
    // Each text is bounded by its own field, terminator included.
    in->readString(s.symbol, sizeof s.symbol);
    in->readString(s.text2, sizeof s.text2);
    in->readString(s.isin, sizeof s.isin);
    in->readString(s.text3, sizeof s.text3);
    in->readString(s.text6, sizeof s.text6);
    s.byteValue2 = in->readByte();
    in->readString(s.name, sizeof s.name);
    in->readString(s.currency, sizeof s.currency);
    s.byteValue1 = in->readByte();
    s.longBeforeNibbles = in->readLong();

    unsigned char packed[15];
    in->readBlob(packed, sizeof packed);
    for (int i = 0; i < 15; ++i)
    {
        // High nibble first: a byte 0xA3 gives 10, then 3.
        s.nibbles[2 * i] = packed[i] >> 4;
        s.nibbles[2 * i + 1] = packed[i] & 0x0F;
    }

    // The record is packed, so the ticks are read into locals first.
    int32_t integer = 0, volume = 0;
    float price = 0;
    in->readTick(integer, price, volume);
    s.tick1Integer = integer;
    // The first tick's price is the last price that CopyWatchWithChange uses.
    s.lastPrice = price;
    record->tick1Volume = volume;
    in->readTick(integer, price, volume);
    record->tick2Integer = integer;
    record->tick2Price = price;
    record->tick2Volume = volume;
    in->readTick(integer, price, volume);
    record->tick3Integer = integer;
    record->tick3Price = price;
    record->tick3Volume = volume;
    s.long1 = in->readLong();
    for (int i = 0; i < 3; ++i)
        record->quote[i] = in->readFloat();
    s.previousClose = in->readFloat();
    record->quoteValue = static_cast<int32_t>(in->readLongCompress());
    s.compactAfterQuoteValue = static_cast<int32_t>(in->readLongCompress());
    s.doubleAfterQuoteValue = in->readDouble();
    s.longAfterDouble = in->readLong();
    for (int i = 0; i < 3; ++i)
        s.threeFloats[i] = in->readFloat();
    s.byteAfterFloats = in->readByte();
    s.longBeforeText = in->readLong();
    in->readString(s.middleText, sizeof s.middleText);
    s.longAfterText = in->readLong();
    record->floatAfterText = in->readFloat();
    s.shortAfterText = in->readShort();
    s.longBeforeChoices = in->readLong();

    float choices[5];
    for (float& choice : choices)
        choice = in->readFloat();
    // All five values are read before the number that chooses one; a number of 3 takes choices[2],
    // and a number of 0 or less gives -1.
    s.choiceNumber = NarrowToShort(in->readFloat());
    if (s.choiceNumber >= 1 && s.choiceNumber <= 5)
        s.chosenValue = NarrowToShort(choices[s.choiceNumber - 1]);
    else if (s.choiceNumber <= 0)
        s.chosenValue = -1;
    // A count above 5 names none of the five values; the short keeps its initial value.

    s.signedCompact = in->readLongSigned();
    for (int i = 0; i < 4; ++i)
        s.fourFloats[i] = in->readFloat();
    s.longAfterFourFloats = in->readLong();
    record->firstPairByte = in->readByte();
    record->firstPairFloat = in->readFloat();
    record->secondPairByte = in->readByte();
    record->secondPairFloat = in->readFloat();

    // Each optional group is read only when the group before it was present and data remains.
    if (in->HasData())
    {
        s.optionalCompact = static_cast<int32_t>(in->readLongCompress());
        if (in->HasData())
        {
            record->optionalDouble = in->readDouble();
            // For example 2500000.0 is stored as 2.5.
            record->optionalDoubleMillions = record->optionalDouble / 1000000.0;
            if (in->HasData())
            {
                // The last group is read only to consume it; its values are dropped.
                for (int i = 0; i < 3; ++i)
                    in->readLong();
                for (int i = 0; i < 3; ++i)
                    in->readFloat();
                for (int i = 0; i < 6; ++i)
                    in->readLong();
                in->readFloat();
            }
        }
    }
    return 1;
}

void CopyWatchWithChange(WATCH* destination, const WATCH* source)
{
    // A copy onto itself is skipped, so the change can be computed in place; memcpy of overlapping
    // memory is undefined.
    if (destination != source)
        memcpy(destination, source, sizeof(WATCH));
    float p = destination->sym.lastPrice;
    float c = destination->sym.previousClose;
    // For p = 105 and c = 100, change is 5 and changePercent 5; a missing or zero price gives 0
    // for both.
    if (p > 0 && c > 0)
    {
        destination->change = p - c;
        destination->changePercent = (p - c) * 100.0f / c;
    }
    else
    {
        destination->change = 0;
        destination->changePercent = 0;
    }
}
