/*
 * Writes one instrument record field by field in the order the client reads it. Fields the client
 * uses come from the Instrument; the rest are fixed filler values. Two helpers send zero floats
 * and all-zero ticks in their short forms. optionalGroups decides how many of the trailing groups
 * 40 to 42 are appended, so a record can end right after group 39.
 */
#include "fakeserver/handlers/InstrumentEncoder.h"

namespace fake {

namespace {

// A float field: 0.0 in its one-byte form, as the server sends it.
void FloatField(WireWriter& out, float value)
{
    // Exactly 0.0 (and -0.0, which compares equal) takes the one-byte form; any other value, NaN
    // included, goes out in full.
    if (value == 0.0f)
        out.FloatZero();
    else
        out.Float(value);
}

void TickField(WireWriter& out, int32_t integer, float price, int32_t volume)
{
    // The null tick is used only when all three parts are zero; a zero price with a nonzero
    // volume, for example, is sent in full.
    if (integer == 0 && price == 0.0f && volume == 0)
        out.NullTick();
    else
        out.Tick(integer, price, volume);
}

}  // namespace

void EncodeInstrument(WireWriter& out, const Instrument& in)
{
    out.Long64(in.sinCode);                                       // 1
    out.LongCompress(in.id);                                      // 2
    out.Short(in.securityType).Short(in.exchange);                // 3, 4
    out.String(in.symbol).String(in.text2).String(in.isin);       // 5, 6, 7
    out.String(in.text3).String(in.text6).Byte(7);                // 8, 9, 10
    out.String(in.name).String(in.currency).Byte(1);              // 11, 12, 13
    out.Long(14);                                                 // 14
    // Fifteen fixed bytes whose high nibble counts up while the low nibble counts down: i = 0
    // gives 0x0F and i = 14 gives 0xE1.
    for (int i = 0; i < 15; ++i)                                  // 15
        out.Byte(((i % 16) << 4) | (15 - i));
    TickField(out, in.tick1Integer, in.lastPrice, in.tick1Volume);   // 16
    TickField(out, in.tick2Integer, in.tick2Price, in.tick2Volume);  // 17
    TickField(out, in.tick3Integer, in.tick3Price, in.tick3Volume);  // 18
    out.Long(19);                                                 // 19
    for (float quote : in.quote)                                  // 20
        FloatField(out, quote);
    FloatField(out, in.previousClose);                            // 21
    out.LongCompress(in.quoteValue).LongCompress(23);             // 22, 23
    out.Double(24.5).Long(25);                                    // 24, 25
    out.Float(26.0f).FloatZero().Float(-26.0f);                   // 26
    out.Byte(27).Long(28).String(in.middleText).Long(30);             // 27 .. 30
    out.Float(31.0f).Short(32).Long(33);                          // 31 .. 33
    for (float choice : in.choices)                               // 34
        FloatField(out, choice);
    FloatField(out, in.choiceIndex);                              // 35
    out.LongSigned(-36);                                          // 36
    out.Float(37.0f).Float(37.5f).FloatZero().Float(37.25f);      // 37
    out.Long(38);                                                 // 38
    out.Byte(39).Float(39.0f).Byte(1).FloatZero();                // 39
    // With optionalGroups 0 the record ends after group 39. A value of 1 adds group 40, 2 adds 41
    // as well, and 3 or more adds all three.
    if (in.optionalGroups >= 1)
        out.LongCompress(40);                                     // 40
    if (in.optionalGroups >= 2)                                   // 41
    {
        // A zero double takes its short form, like the zero floats.
        if (in.optionalDouble == 0.0)
            out.DoubleZero();
        else
            out.Double(in.optionalDouble);
    }
    if (in.optionalGroups >= 3)                                   // 42
    {
        // Group 42 is entirely fixed: the longs 1 to 3, the floats 4 to 6, the longs 7 to 12 and
        // the float 13.
        out.Long(1).Long(2).Long(3).Float(4.0f).Float(5.0f).Float(6.0f);
        for (int i = 0; i < 6; ++i)
            out.Long(7 + i);
        out.Float(13.0f);
    }
}

}  // namespace fake
