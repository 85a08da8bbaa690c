// Wire primitives, their bounds and failure texts, and the compact encodings, checked
// against the fake server's independent encoder where the server writes them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "NVXZenbar/net/DataStream.h"
#include "NetTestSupport.h"
#include "fakeserver/Wire.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns only the payload: the first four buffer bytes are the length header that writeSize fills
// in, and a fresh or cleared stream starts writing at position 4, so the payload runs from 4 up to
// the current position.
Bytes Written(const CDataOutputStream& out)
{
    return Bytes(out.GetBuffer() + 4, out.GetBuffer() + out.GetPosition());
}

// An input stream holding one received block with this payload.
struct Block
{
    // Hands the payload to the stream as its current block; reads then start at position 4, just
    // after the header, which is why Consumed subtracts 4.
    explicit Block(const Bytes& payload) { in.SetBlock(payload.data(), static_cast<int>(payload.size())); }
    explicit Block(const fake::WireWriter& w) : Block(w.Bytes()) {}
    // Counts the payload bytes the reads have used so far. A read that fails without consuming
    // anything leaves it at 0.
    int Consumed() const { return in.GetPosition() - 4; }
    CDataInputStream in;
};

// ---- signed compact integer

struct SignedCase
{
    int32_t value;
    Bytes bytes;
};

// Each row is checked three ways in SignedCompactIntegerForms: the client writer, the fake
// server's writer and the client reader. Rows sit on both sides of each change of length, such as
// 31 and 32 or 8191 and 8192, so a wrong boundary shows up as a wrong byte count.
const SignedCase kSignedCases[] = {
    {0, {0x00}},
    {31, {0x1F}},
    {-1, {0x21}},
    {-31, {0x3F}},
    {32, {0x40, 0x20}},
    {8191, {0x5F, 0xFF}},
    {-8191, {0x7F, 0xFF}},
    {8192, {0x80, 0x20, 0x00}},
    {2097151, {0x9F, 0xFF, 0xFF}},
    {2097152, {0xC0, 0x20, 0x00, 0x00}},
    {-2097152, {0xE0, 0x20, 0x00, 0x00}},
    {536870911, {0xDF, 0xFF, 0xFF, 0xFF}},
};

TEST(DataStream, SignedCompactIntegerForms)
{
    for (const SignedCase& c : kSignedCases)
    {
        // A fresh stream for each row, so Written returns only this value's bytes.
        CDataOutputStream out;
        out.writeLongSigned(c.value);
        EXPECT_EQ(Written(out), c.bytes) << c.value;
        // The fake server encodes on its own, and it must give the same bytes as the client's
        // writer.
        EXPECT_EQ(fake::WireWriter().LongSigned(c.value).Bytes(), c.bytes) << c.value;

        Block b(c.bytes);
        EXPECT_EQ(b.in.readLongSigned(), c.value);
        // The reader must stop exactly at the end of the form. A wrong length decode fails here
        // even when the value happens to match.
        EXPECT_EQ(b.Consumed(), static_cast<int>(c.bytes.size()));
    }
}

TEST(DataStream, NegativeZeroReadsAsZero)
{
    // The form the test name calls negative zero is never written for 0, since the table gives 0
    // the single byte 0x00. The reader must still return 0.
    Block b(Bytes{0x20});
    EXPECT_EQ(b.in.readLongSigned(), 0);
}

// ---- unsigned compact integer

TEST(DataStream, UnsignedCompactIntegerForms)
{
    const struct
    {
        Bytes bytes;
        uint32_t value;
    } cases[] = {
        {{0x05}, 5},
        {{0x3F}, 63},
        {{0x41, 0x00}, 256},
        {{0x80, 0x40, 0x00}, 16384},
        {{0xC0, 0x01, 0x00, 0x00}, 65536},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x3FFFFFFF},
    };
    for (const auto& c : cases)
    {
        Block b(c.bytes);
        EXPECT_EQ(b.in.readLongCompress(), c.value);
        EXPECT_EQ(b.Consumed(), static_cast<int>(c.bytes.size()));
        // Round trip through the fake server's encoder. Only the value read back is compared, not
        // the bytes it chose.
        Block w(fake::WireWriter().LongCompress(c.value));
        EXPECT_EQ(w.in.readLongCompress(), c.value);
    }
}

// ---- compact volume

TEST(DataStream, VolumeForms)
{
    const struct
    {
        Bytes bytes;
        int32_t value;
    } cases[] = {
        {{0x05}, 5},
        {{0x41}, 100},
        {{0x40}, 0},
        {{0x80, 0x05}, -5},
        {{0xA0, 0x05}, -500},
        {{0x9F, 0xFF}, 8191},
        {{0x80, 0x40}, 64},
        {{0xC1, 0x00, 0x00}, 65536},
        {{0xD0, 0x00, 0x03}, 300},
        {{0xE1, 0x00, 0x00, 0x00}, 16777216},
        {{0xF0, 0x00, 0x00, 0x07}, 700},
    };
    for (const auto& c : cases)
    {
        Block b(c.bytes);
        EXPECT_EQ(b.in.readVolume(), c.value);
        EXPECT_EQ(b.Consumed(), static_cast<int>(c.bytes.size()));
    }
    // Values on both sides of the length boundaries, plus negatives, go through the fake server's
    // encoder and back.
    for (int32_t v : {0, 1, 63, 64, 8191, 8192, 0xFFFFF, 0x100000, 0xFFFFFFF, -1, -63})
    {
        Block b(fake::WireWriter().Volume(v));
        EXPECT_EQ(b.in.readVolume(), v);
        // The flagged form carries hundreds, and the reader multiplies by 100. Integer division
        // drops the remainder: 8191 is written as 81 and reads 8100. Negative values are passed as
        // they stand, so -63 reads back as -6300.
        Block h(fake::WireWriter().Volume(v >= 0 ? v / 100 : v, true));
        EXPECT_EQ(h.in.readVolume(), (v >= 0 ? v / 100 : v) * 100);
    }
}

// The fake server's encoders against byte forms worked out by hand, so that the server
// side is not only checked by the client's reader it was written next to.
TEST(DataStream, FakeServerEncodersWriteTheWireForms)
{
    const struct
    {
        fake::WireWriter written;
        Bytes bytes;
    } cases[] = {
        {fake::WireWriter().Volume(5), {0x05}},
        {fake::WireWriter().Volume(3, true), {0x43}},
        {fake::WireWriter().Volume(-5), {0x80, 0x05}},
        {fake::WireWriter().Volume(-5, true), {0xA0, 0x05}},
        {fake::WireWriter().Volume(64), {0x80, 0x40}},
        {fake::WireWriter().Volume(8191), {0x9F, 0xFF}},
        {fake::WireWriter().Volume(8192), {0xC0, 0x20, 0x00}},
        {fake::WireWriter().Volume(0x100000), {0xE0, 0x10, 0x00, 0x00}},
        {fake::WireWriter().LongCompress(63), {0x3F}},
        {fake::WireWriter().LongCompress(64), {0x40, 0x40}},
        {fake::WireWriter().LongCompress(16383), {0x7F, 0xFF}},
        {fake::WireWriter().LongCompress(16384), {0x80, 0x40, 0x00}},
        {fake::WireWriter().LongCompress(4194304), {0xC0, 0x40, 0x00, 0x00}},
        {fake::WireWriter().Tick(0x1234, 10.0f, 3), {0x03, 0x41, 0x20, 0x00, 0x00, 0x12, 0x34}},
        {fake::WireWriter().Tick(0x123456, 10.0f, 3), {0x03, 0xC1, 0x20, 0x00, 0x00, 0x92, 0x34, 0x56}},
        {fake::WireWriter().Tick(65536, 10.0f, 3), {0x03, 0xC1, 0x20, 0x00, 0x00, 0x81, 0x00, 0x00}},
        {fake::WireWriter().NullTick(), {0x40}},
        {fake::WireWriter().FloatZero().Float(10.0f), {0x80, 0x41, 0x20, 0x00, 0x00}},
        {fake::WireWriter().Bar(1, -1, 0, 32, 5, 9), {0x01, 0x21, 0x00, 0x40, 0x20, 0x05, 0x00, 0x00, 0x00, 0x09}},
        {fake::WireWriter().Short(-2).Long(258).String("ab"), {0xFF, 0xFE, 0x00, 0x00, 0x01, 0x02, 'a', 'b', 0x00}},
    };
    int row = 0;
    for (const auto& c : cases)
        EXPECT_EQ(c.written.Bytes(), c.bytes) << "row " << row++;
}

// ---- tick

TEST(DataStream, NullTickConsumesOneByte)
{
    // The trailing 0x77 shows that the null tick takes only its single byte.
    Block b(Bytes{0x40, 0x77});
    // The outputs start at 9 so that the test can see the null tick writes zeros rather than
    // leaving the outputs untouched.
    int32_t integer = 9, volume = 9;
    float price = 9;
    b.in.readTick(integer, price, volume);
    EXPECT_EQ(integer, 0);
    EXPECT_EQ(price, 0.0f);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(b.Consumed(), 1);
}

TEST(DataStream, TickForms)
{
    const struct
    {
        Bytes bytes;
        int32_t integer;
        float price;
        int32_t volume;
    } cases[] = {
        // F clear: a 16-bit integer.
        {{0x03, 0x41, 0x20, 0x00, 0x00, 0x12, 0x34}, 0x1234, 10.0f, 3},
        // F set, first integer byte below 0x80: 17 bits.
        {{0x03, 0xC1, 0x20, 0x00, 0x00, 0x12, 0x34}, 0x11234, 10.0f, 3},
        // F set, first integer byte with its top bit: 23 bits from three bytes.
        {{0x41, 0xC1, 0x20, 0x00, 0x00, 0x92, 0x34, 0x56}, 0x123456, 10.0f, 100},
    };
    for (const auto& c : cases)
    {
        Block b(c.bytes);
        int32_t integer, volume;
        float price;
        b.in.readTick(integer, price, volume);
        EXPECT_EQ(integer, c.integer);
        EXPECT_EQ(price, c.price);
        EXPECT_EQ(volume, c.volume);
        EXPECT_EQ(b.Consumed(), static_cast<int>(c.bytes.size()));
    }
    // Round trips at the 16-bit boundary (65535 and 65536) and at 0x7FFFFF, the largest value of
    // the 23-bit form.
    for (int32_t integer : {0, 65535, 65536, 0x7FFFFF})
    {
        Block b(fake::WireWriter().Tick(integer, 12.5f, 1500));
        int32_t gotInteger, volume;
        float price;
        b.in.readTick(gotInteger, price, volume);
        EXPECT_EQ(gotInteger, integer);
        EXPECT_EQ(price, 12.5f);
        EXPECT_EQ(volume, 1500);
    }
}

TEST(DataStream, TickCutShortFails)
{
    // The three-byte integer form needs one byte more than the block holds.
    Block b(Bytes{0x41, 0xC1, 0x20, 0x00, 0x00, 0x92, 0x34});
    // The outputs start at 1. After the failure the integer is still 1 and Consumed is 0, so the
    // cut-short tick neither stores nor consumes anything.
    int32_t integer = 1, volume = 1;
    float price = 1;
    EXPECT_STREAM_FAILURE(b.in.readTick(integer, price, volume), "readTick");
    EXPECT_EQ(b.Consumed(), 0);
    EXPECT_EQ(integer, 1);
}

// ---- floats and doubles

TEST(DataStream, FloatZeroMarkerIsOneByte)
{
    // The bytes after the zero marker are left unread: Consumed is 1 for both the float and the
    // double.
    Block f(Bytes{0x80, 0x00, 0x00, 0x01});
    EXPECT_EQ(f.in.readFloat(), 0.0f);
    EXPECT_EQ(f.Consumed(), 1);

    Block d(Bytes{0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(d.in.readDouble(), 0.0);
    EXPECT_EQ(d.Consumed(), 1);

    Block v(fake::WireWriter().Float(-2.5f).Double(1234.5678).FloatZero());
    EXPECT_EQ(v.in.readFloat(), -2.5f);
    EXPECT_EQ(v.in.readDouble(), 1234.5678);
    EXPECT_EQ(v.in.readFloat(), 0.0f);
    // The mixed sequence must be read back exactly, with no byte left over.
    EXPECT_FALSE(v.in.HasData());
}

// ---- ApplyDecimalDelta

TEST(DataStream, ApplyDecimalDelta)
{
    // Each row gives the old price, a delta counted in units of the last decimal, the number of
    // decimals and the expected result. For example, 12.34 plus 1 at 2 decimals gives 12.35, and
    // 3.0 plus 7 at 0 decimals gives 10. With 6 decimals the delta is still applied, while 7 and
    // -1 return p unchanged.
    const struct
    {
        float p;
        int32_t delta;
        int decimals;
        float expected;
    } cases[] = {
        {12.34f, 1, 2, 12.35f},
        {0.5f, 0, 0, 1.0f},       // half rounds up
        {1.005f, 0, 2, 1.0f},     // the float nearest 1.005 lies below it
        {0.0f, 1234, 2, 12.34f},
        {10.0f, -5, 1, 9.5f},
        {99.99f, 1, 2, 100.0f},
        {1.2345678f, 0, 6, 1.234568f},
        {3.0f, 7, 0, 10.0f},
        {12.34f, 5, 7, 12.34f},   // other decimals: unchanged
        {12.34f, 5, -1, 12.34f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyDecimalDelta(c.p, c.delta, c.decimals), c.expected)
            << c.p << " " << c.delta << " " << c.decimals;
}

TEST(DataStream, DeltaBarsAccumulate)
{
    fake::WireWriter w;
    // Volumes are absolute, while the date and the four prices are deltas.
    w.Bar(730000, 1000, 1100, 900, 1050, 5000);   // from zero: 10.00 11.00 9.00 10.50
    w.Bar(1, 5, -5, 0, 10, 7000);
    Block b(w);
    int32_t date = 0, volume = 0;
    float p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    // readCompress adds its deltas to the values passed in. The same variables must therefore
    // carry the previous bar into the next call, and they start at 0 for the first bar.
    b.in.readCompress(date, p1, p2, p3, p4, volume, 2);
    EXPECT_EQ(date, 730000);
    EXPECT_EQ(p1, 10.0f);
    EXPECT_EQ(p2, 11.0f);
    EXPECT_EQ(p3, 9.0f);
    EXPECT_EQ(p4, 10.5f);
    EXPECT_EQ(volume, 5000);
    // Second bar, at 2 decimals: 10.00+0.05=10.05, 11.00-0.05=10.95, 9.00+0=9.00,
    // 10.50+0.10=10.60, and the date 730000+1. The volume of 7000 replaces 5000 rather than adding
    // to it.
    b.in.readCompress(date, p1, p2, p3, p4, volume, 2);
    EXPECT_EQ(date, 730001);
    EXPECT_EQ(p1, 10.05f);
    EXPECT_EQ(p2, 10.95f);
    EXPECT_EQ(p3, 9.0f);
    EXPECT_EQ(p4, 10.6f);
    EXPECT_EQ(volume, 7000);
    EXPECT_FALSE(b.in.HasData());
}

TEST(DataStream, DeltaBarCutShortChangesNothing)
{
    fake::WireWriter w;
    w.Bar(1, 1, 1, 1, 1, 5000);
    Bytes bytes = w.Bytes();
    // Dropping the last byte cuts the bar inside its volume.
    bytes.pop_back();
    Block b(bytes);
    // The outputs are preset so that the test can check that a failed bar leaves every one of
    // them, and the position, untouched.
    int32_t date = 7, volume = 8;
    float p1 = 1, p2 = 2, p3 = 3, p4 = 4;
    EXPECT_STREAM_FAILURE(b.in.readCompress(date, p1, p2, p3, p4, volume, 2), "readCompress");
    EXPECT_EQ(date, 7);
    EXPECT_EQ(p1, 1.0f);
    EXPECT_EQ(volume, 8);
    EXPECT_EQ(b.Consumed(), 0);
}

TEST(DataStream, ServerDeltaHelperMatchesClientRounding)
{
    // p carries from one target to the next, so each delta is taken against the client's previous
    // result. Any mismatch between the server's rounding and the client's would build up along the
    // sequence.
    float p = 0;
    for (double target : {12.34, 12.35, 1.005, 0.5, 100.0})
    {
        int32_t delta = static_cast<int32_t>(std::llround(target * 100) - fake::RoundedUnits(p, 2));
        p = ApplyDecimalDelta(p, delta, 2);
        EXPECT_EQ(p, static_cast<float>(std::llround(target * 100)) / 100.0f) << target;
    }
}

// ---- strings

TEST(DataStream, ReadStringLimits)
{
    // With a destination of 51 chars, 50 chars plus the terminator fit, and 51 chars are rejected.
    std::string fifty(50, 'a'), fiftyOne(51, 'b');
    Block ok(fake::WireWriter().String(fifty).String(""));
    char dest[51];
    ok.in.readString(dest, 51);
    EXPECT_EQ(std::string(dest), fifty);
    ok.in.readString(dest, 51);
    EXPECT_STREQ(dest, "");
    EXPECT_FALSE(ok.in.HasData());

    Block tooLong(fake::WireWriter().String(fiftyOne));
    // Preset text shows that the failed read empties the destination instead of leaving "old"
    // there.
    std::strcpy(dest, "old");
    EXPECT_STREAM_FAILURE(tooLong.in.readString(dest, 51), "readString(char) len");
    EXPECT_STREQ(dest, "");
    EXPECT_EQ(tooLong.Consumed(), 0);
}

TEST(DataStream, TextWithoutItsZeroInsideTheBlockFails)
{
    CDataInputStream in;
    // An earlier, longer block leaves a 0 byte behind in the buffer...
    Bytes earlier = fake::WireWriter().String("abcdefgh").Bytes();
    // The same stream gets two blocks in turn. The first one leaves its bytes, terminator
    // included, in the buffer.
    in.SetBlock(earlier.data(), static_cast<int>(earlier.size()));
    // ...which the current block's unterminated text must not borrow.
    Bytes current = {'x', 'y'};
    in.SetBlock(current.data(), 2);
    char dest[20];
    // The terminator search is bounded by the current block's two bytes, so the leftover zero from
    // the earlier block is not found.
    EXPECT_STREAM_FAILURE(in.readString(dest, 20), "readString(char) memchr");
    EXPECT_STREQ(dest, "");

    // A stream that was never given a block fails in the same way.
    CDataInputStream empty;
    EXPECT_STREAM_FAILURE(empty.readString(dest, 20), "readString(char) memchr");
}

TEST(DataStream, WriteStringNeverTouchesTheLastByte)
{
    CDataOutputStream fits;
    // Marks the last of the 4096 buffer bytes. Four header bytes, 4090 chars and the terminator
    // end at position 4095, so the marker must survive.
    fits.GetBuffer()[4095] = 0xAA;
    fits.writeString(std::string(4090, 'x').c_str());
    EXPECT_EQ(fits.GetPosition(), 4095);
    EXPECT_EQ(fits.GetBuffer()[4094], 0);
    EXPECT_EQ(fits.GetBuffer()[4095], 0xAA);

    CDataOutputStream full;
    // 4091 chars would reach position 4096, so the write fails and the position stays at 4, with
    // nothing written.
    EXPECT_STREAM_FAILURE(full.writeString(std::string(4091, 'x').c_str()), "writeString(char)");
    EXPECT_EQ(full.GetPosition(), 4);

    CDataOutputStream out;
    // An empty string writes only its zero byte.
    out.writeString("");
    out.writeString("ab");
    EXPECT_EQ(Written(out), (Bytes{0x00, 'a', 'b', 0x00}));
}

// ---- fixed-size primitives and bounds

TEST(DataStream, FixedPrimitivesRoundTrip)
{
    CDataOutputStream out;
    out.writeByte(0xFE);
    out.writeShort(-2);
    out.writeLong(0x01020304);
    out.writeBlob("\x01\x02\x03", 3);
    // Multi-byte values come out most significant byte first: -2 as FF FE, and 0x01020304 in the
    // same order.
    EXPECT_EQ(Written(out), (Bytes{0xFE, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03}));

    Block b(fake::WireWriter().Byte(1).Byte(2).Byte(0xFE).Short(-2).Long(-5).Long64(0x0102030405060708LL).Blob("zz", 2));
    // The bytes 1 and then 2 are read as bools. The 2 gives false, since only 1 counts as true.
    EXPECT_TRUE(b.in.readBool());
    EXPECT_FALSE(b.in.readBool());   // true only for exactly 1
    EXPECT_EQ(b.in.readByte(), 0xFE);
    EXPECT_EQ(b.in.readShort(), -2);
    EXPECT_EQ(b.in.readLong(), -5);
    EXPECT_EQ(b.in.readLong64(), 0x0102030405060708LL);
    char blob[2];
    b.in.readBlob(blob, 2);
    EXPECT_EQ(std::memcmp(blob, "zz", 2), 0);
    EXPECT_FALSE(b.in.HasData());
}

// Fills the output stream up to the given position.
void FillTo(CDataOutputStream& out, int position)
{
    // The filler length is the distance from the current position, so a fresh stream at 4 filled
    // to 4095 gets 4091 bytes.
    std::vector<uint8_t> filler(static_cast<size_t>(position - out.GetPosition()), 0x11);
    out.writeBlob(filler.data(), static_cast<int>(filler.size()));
}

TEST(DataStream, OutputBoundsAtTheEndOfTheBuffer)
{
    // lastGood plus the size a write reserves equals 4096. writeLongSigned reserves four bytes
    // even for the value 1, whose form is shorter.
    const struct
    {
        int lastGood;   // highest position at which the write still succeeds
        const char* text;
        void (*write)(CDataOutputStream&);
    } cases[] = {
        {4095, "writeByte", [](CDataOutputStream& o) { o.writeByte(1); }},
        {4094, "writeShort", [](CDataOutputStream& o) { o.writeShort(1); }},
        {4092, "writeLong", [](CDataOutputStream& o) { o.writeLong(1); }},
        {4092, "writeLongSigned", [](CDataOutputStream& o) { o.writeLongSigned(1); }},
        {4093, "writeBlob", [](CDataOutputStream& o) { o.writeBlob("abc", 3); }},
    };
    for (const auto& c : cases)
    {
        CDataOutputStream good;
        FillTo(good, c.lastGood);
        c.write(good);

        CDataOutputStream bad;
        FillTo(bad, c.lastGood + 1);
        EXPECT_STREAM_FAILURE(c.write(bad), c.text);
        // A rejected write leaves the position where it was.
        EXPECT_EQ(bad.GetPosition(), c.lastGood + 1) << c.text;
    }
}

TEST(DataStream, InputBoundsAtTheEndOfAFullBlock)
{
    // A full block of 4092 payload bytes; the capacity bound of each primitive is checked
    // against its largest form, as the protocol defines it.
    Bytes payload(4092, 0x01);
    CDataInputStream in;
    in.SetBlock(payload.data(), 4092);
    // Skipping 4089 bytes puts the position at 4093 and leaves three bytes. Every read bound at
    // four bytes fails there, even forms that would fit, while the short and then the byte read
    // the rest and reach 4096.
    std::vector<uint8_t> skip(4092 - 3);
    in.readBlob(skip.data(), static_cast<int>(skip.size()));
    EXPECT_EQ(in.GetPosition(), 4093);
    EXPECT_STREAM_FAILURE(in.readLong(), "readLong");
    EXPECT_STREAM_FAILURE(in.readLongCompress(), "readLongCompress");
    EXPECT_STREAM_FAILURE(in.readLongSigned(), "readLongSigned");
    EXPECT_STREAM_FAILURE(in.readVolume(), "readVolume");
    EXPECT_STREAM_FAILURE(in.readFloat(), "readFloat");
    EXPECT_EQ(in.readShort(), 0x0101);
    EXPECT_EQ(in.readByte(), 0x01);
    EXPECT_FALSE(in.HasData());
    EXPECT_STREAM_FAILURE(in.readByte(), "readByte");
    EXPECT_STREAM_FAILURE(in.readBool(), "readBool");
    EXPECT_EQ(in.GetPosition(), 4096);
}

// The capacity bound of each longer encoding is taken against its largest form, so even
// its one-byte form fails one position past the bound although it would still fit. Each
// row: the bytes of the smallest form, the last position at which the read succeeds.
TEST(DataStream, SmallestFormsPassTheBoundOfTheLargest)
{
    // For each row, 4096 minus lastGood is the size that read's bound reserves: for example 4088
    // plus 8 for readDouble, and 4092 plus 4 for the one-byte volume.
    const struct
    {
        const char* text;
        int lastGood;
        Bytes bytes;
        void (*read)(CDataInputStream&);
    } cases[] = {
        {"readDouble", 4088, {0x80}, [](CDataInputStream& i) { i.readDouble(); }},
        {"readLong", 4088, {1, 2, 3, 4, 5, 6, 7, 8}, [](CDataInputStream& i) { i.readLong64(); }},
        {"readFloat", 4092, {0x80}, [](CDataInputStream& i) { i.readFloat(); }},
        {"readVolume", 4092, {0x05}, [](CDataInputStream& i) { i.readVolume(); }},
        {"readLongCompress", 4092, {0x05}, [](CDataInputStream& i) { i.readLongCompress(); }},
        {"readLongSigned", 4092, {0x25}, [](CDataInputStream& i) { i.readLongSigned(); }},
        {"readTick", 4090, {0x40}, [](CDataInputStream& i) {
             int32_t n, v;
             float p;
             i.readTick(n, p, v);
         }},
        // date delta, four one-byte price deltas and the four-byte volume: 9 bytes.
        {"readCompress", 4072, {0x01, 0x01, 0x01, 0x01, 0x01, 0, 0, 0, 9}, [](CDataInputStream& i) {
             int32_t d = 0, v = 0;
             float a = 0, b = 0, c = 0, e = 0;
             i.readCompress(d, a, b, c, e, v, 2);
         }},
        {"readBlob", 4093, {7, 8, 9}, [](CDataInputStream& i) { char b[3]; i.readBlob(b, 3); }},
    };
    for (const auto& c : cases)
    {
        for (int position : {c.lastGood, c.lastGood + 1})
        {
            // A full block whose payload has the encoding at the position.
            Bytes payload(4092, 0x00);
            // min clips the copy at the end of the payload. A row's bytes may not fit at lastGood
            // + 1: the eight bytes of readLong64 at 4089 leave room for only seven.
            std::memcpy(payload.data() + (position - 4), c.bytes.data(),
                        std::min(c.bytes.size(), payload.size() - (position - 4)));
            CDataInputStream in;
            in.SetBlock(payload.data(), 4092);
            // Reading position - 4 bytes moves the read position to exactly position.
            std::vector<uint8_t> skip(static_cast<size_t>(position - 4));
            in.readBlob(skip.data(), static_cast<int>(skip.size()));
            ASSERT_EQ(in.GetPosition(), position);
            if (position == c.lastGood)
            {
                // At lastGood the read must succeed. The caught text is shown if it does not.
                CaughtIOException e = CatchIO([&] { c.read(in); });
                EXPECT_FALSE(e.thrown) << c.text << " at " << position << ": " << e.text;
            }
            else
            {
                EXPECT_STREAM_FAILURE(c.read(in), c.text);
                // One position further the read fails, and the position must not move.
                EXPECT_EQ(in.GetPosition(), position) << c.text;
            }
        }
    }
}

// A compact form whose length bits announce more bytes than the block still holds, and
// the other variable-length reads, fail with their own text and consume nothing.
TEST(DataStream, VariableFormCutShortInsideABlockFails)
{
    const struct
    {
        const char* text;
        Bytes bytes;
        void (*read)(CDataInputStream&);
    } cases[] = {
        {"readLongCompress", {0x41}, [](CDataInputStream& i) { i.readLongCompress(); }},
        {"readLongCompress", {0xC0, 0x01, 0x00}, [](CDataInputStream& i) { i.readLongCompress(); }},
        {"readLongSigned", {0x60}, [](CDataInputStream& i) { i.readLongSigned(); }},
        {"readLongSigned", {0x80, 0x20}, [](CDataInputStream& i) { i.readLongSigned(); }},
        {"readVolume", {0x80}, [](CDataInputStream& i) { i.readVolume(); }},
        {"readVolume", {0xC1, 0x00}, [](CDataInputStream& i) { i.readVolume(); }},
        {"readVolume", {0xE1, 0x00, 0x00}, [](CDataInputStream& i) { i.readVolume(); }},
        {"readShort", {0x01}, [](CDataInputStream& i) { i.readShort(); }},
        {"readDouble", {0x3F, 0xF0, 0x00, 0x00}, [](CDataInputStream& i) { i.readDouble(); }},
        // volume, price, and one byte of the two-byte integer
        {"readTick", {0x03, 0x41, 0x20, 0x00, 0x00, 0x12}, [](CDataInputStream& i) {
             int32_t n, v;
             float p;
             i.readTick(n, p, v);
         }},
        // a four-byte volume form cut inside the volume itself
        {"readTick", {0xE0, 0x00}, [](CDataInputStream& i) {
             int32_t n, v;
             float p;
             i.readTick(n, p, v);
         }},
        {"readString(char) memchr", {'a', 'b', 'c'}, [](CDataInputStream& i) { char t[10]; i.readString(t, 10); }},
    };
    for (const auto& c : cases)
    {
        CDataInputStream in;
        // The earlier block leaves 64 zeros in the buffer. The short block that follows must fail
        // rather than finish its form with those leftover bytes.
        Bytes earlier(64, 0x00);   // zeros behind the short block must not complete it
        in.SetBlock(earlier.data(), 64);
        in.SetBlock(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_STREAM_FAILURE(c.read(in), c.text);
        // Position 4 means the failed read consumed nothing.
        EXPECT_EQ(in.GetPosition(), 4) << c.text;
    }
}

TEST(DataStream, RecordCutShortInsideABlockFails)
{
    CDataInputStream in;
    Bytes earlier(100, 0x33);
    in.SetBlock(earlier.data(), 100);
    // A two-byte block. Every read needing more than two bytes must fail and leave the position at
    // 4, so these cases have to run before the short that takes both bytes.
    Bytes current = {0x00, 0x01};
    in.SetBlock(current.data(), 2);
    const struct
    {
        const char* text;
        void (*read)(CDataInputStream&);
    } cases[] = {
        {"readLong", [](CDataInputStream& i) { i.readLong(); }},
        {"readLong", [](CDataInputStream& i) { i.readLong64(); }},
        {"readFloat", [](CDataInputStream& i) { i.readFloat(); }},
        {"readDouble", [](CDataInputStream& i) { i.readDouble(); }},
        {"readBlob", [](CDataInputStream& i) { char b[3]; i.readBlob(b, 3); }},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREAM_FAILURE(c.read(in), c.text);
        EXPECT_EQ(in.GetPosition(), 4) << c.text;
    }
    // The two bytes read as 1 because the most significant byte comes first, and the block is then
    // empty.
    EXPECT_EQ(in.readShort(), 1);
    EXPECT_STREAM_FAILURE(in.readByte(), "readByte");
}

// ---- block sizes

TEST(DataStream, ReadSizeTurnsTheLength)
{
    const struct
    {
        // Each row: the four header bytes, the expected return value of readSize, and the length
        // that GetSize then reports.
        Bytes head;
        int result;
        int32_t n;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x05}, 1, 5},
        {{0x00, 0x00, 0x0F, 0xFC}, 1, 4092},
        {{0x00, 0x00, 0x00, 0x00}, 0, 0},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0, -1},
        {{0xFF, 0xFF, 0xFF, 0xFE}, 0, -2},
    };
    for (const auto& c : cases)
    {
        CDataInputStream in;
        std::memcpy(in.GetBuffer(), c.head.data(), 4);
        // readSize returns 1 for a positive length and 0 for a zero or negative one; GetSize still
        // reports the negative value. A length above 4092 (0x0FFD is 4093) fails.
        EXPECT_EQ(in.readSize(), c.result);
        EXPECT_EQ(in.GetSize(), c.n);
        EXPECT_EQ(in.HasData(), c.n > 0);
    }
    CDataInputStream big;
    const uint8_t head[] = {0x00, 0x00, 0x0F, 0xFD};
    std::memcpy(big.GetBuffer(), head, 4);
    EXPECT_STREAM_FAILURE(big.readSize(), "readSize");
}

TEST(DataStream, ReadSizeNKSplitsTagAndLength)
{
    CDataInputStream in;
    const uint8_t head[] = {0x02, 0x00, 0x01, 0x00};
    std::memcpy(in.GetBuffer(), head, 4);
    unsigned char tag = 0;
    // The first byte is the tag and the other three give the length: 02 00 01 00 gives tag 2 and
    // length 256.
    EXPECT_EQ(in.readSizeNK(tag), 1);
    EXPECT_EQ(tag, 2);
    EXPECT_EQ(in.GetSize(), 256);

    const uint8_t end[] = {0x04, 0x00, 0x00, 0x00};
    std::memcpy(in.GetBuffer(), end, 4);
    // A zero length returns 0, but the tag is still set.
    EXPECT_EQ(in.readSizeNK(tag), 0);
    EXPECT_EQ(tag, 4);

    const uint8_t big[] = {0x02, 0x00, 0x0F, 0xFD};
    std::memcpy(in.GetBuffer(), big, 4);
    EXPECT_STREAM_FAILURE(in.readSizeNK(tag), "readSizeNK");
}

TEST(DataStream, WriteSizeFillsTheLength)
{
    CDataOutputStream out;
    out.GetBuffer()[0] = 0x99;
    // An empty block returns 0 and leaves the header alone, as the 0x99 marker shows.
    EXPECT_EQ(out.writeSize(), 0);
    EXPECT_EQ(out.GetBuffer()[0], 0x99);   // an empty block leaves bytes 0..3 alone
    out.writeLong(7);
    out.writeByte(1);
    // Four bytes for the long plus one for the byte give the length 5 written into the header.
    EXPECT_EQ(out.writeSize(), 1);
    EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + 4), (Bytes{0, 0, 0, 5}));
    // Clear moves the position back to 4 and zeros the header.
    out.Clear();
    EXPECT_EQ(out.GetPosition(), 4);
    EXPECT_EQ(Bytes(out.GetBuffer(), out.GetBuffer() + 4), (Bytes{0, 0, 0, 0}));
}

}  // namespace
