/*
 * Encodes and decodes the payload bytes of blocks on the server's side. WireWriter appends
 * big-endian integers, compact integers, volumes, ticks and bars to a growing byte vector, and
 * each call returns the writer so calls chain. WireReader walks a received payload with a cursor
 * and throws WireError as soon as a read would pass its end. Every multi-byte writer goes through
 * Byte, which keeps only the low eight bits of its argument.
 */
#include "fakeserver/Wire.h"

#include <cmath>
#include <cstring>

namespace fake {

WireWriter& WireWriter::Byte(int value)
{
    m_Bytes.push_back(static_cast<uint8_t>(value));
    return *this;
}

// Byte keeps only the low eight bits, so Short(0x1234) writes 0x12 then 0x34, and any bits above
// 16 are dropped.
WireWriter& WireWriter::Short(int value)
{
    Byte(value >> 8);
    return Byte(value);
}

// Going through uint32_t makes the right shifts logical, so a negative value such as -2 writes FF
// FF FF FE.
WireWriter& WireWriter::Long(int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        Byte(static_cast<int>(v >> shift));
    return *this;
}

// The high 32 bits go first, which keeps the whole 64-bit value big-endian.
WireWriter& WireWriter::Long64(int64_t value)
{
    uint64_t v = static_cast<uint64_t>(value);
    Long(static_cast<int32_t>(v >> 32));
    return Long(static_cast<int32_t>(v));
}

// The top two bits of the first byte count the bytes that follow, and its low six bits hold the
// highest part of the value; for 300, k is 1, the first byte is 0x41 and the second is 0x2C.
WireWriter& WireWriter::LongCompress(uint32_t value)
{
    int k = value < (1u << 6) ? 0 : value < (1u << 14) ? 1 : value < (1u << 22) ? 2 : 3;
    Byte(static_cast<int>((k << 6) | ((value >> (8 * k)) & 0x3F)));
    for (int i = k - 1; i >= 0; --i)
        Byte(static_cast<int>(value >> (8 * i)));
    return *this;
}

// Same layout, but with 0x20 as the sign bit and five value bits in the first byte, carrying the
// magnitude; for -40, k is 1 because 40 is not below 32, giving 0x60 then 0x28. The magnitude is
// computed in unsigned arithmetic so that INT32_MIN does not overflow.
WireWriter& WireWriter::LongSigned(int32_t value)
{
    uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    int sign = value < 0 ? 0x20 : 0;
    int k = m < (1u << 5) ? 0 : m < (1u << 13) ? 1 : m < (1u << 21) ? 2 : 3;
    Byte(static_cast<int>((k << 6) | sign | ((m >> (8 * k)) & 0x1F)));
    for (int i = k - 1; i >= 0; --i)
        Byte(static_cast<int>(m >> (8 * i)));
    return *this;
}

// The float's bit pattern is sent as a big-endian long; memcpy copies the bits without type
// punning.
WireWriter& WireWriter::Float(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Long(static_cast<int32_t>(bits));
}

WireWriter& WireWriter::Double(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return Long64(static_cast<int64_t>(bits));
}

// The 0 terminator is what WireReader::String searches for, so a 0 inside the text would end the
// string early on the reading side.
WireWriter& WireWriter::String(const std::string& text)
{
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    return Byte(0);
}

WireWriter& WireWriter::Blob(const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), p, p + n);
    return *this;
}

// One byte (high bit clear, 0x40 as the hundred flag) holds 0..63. Two bytes start with bits 10
// and use 0x2000 as the flag, three start with 110 and use 0x100000, four start with 111 and use
// 0x10000000. Positives below 64 always take the one-byte form, so a two-byte form with a value
// below 64 stays free for the negatives. Example: 100 gives 0x80 0x64, and 5 in hundreds gives
// 0x45.
WireWriter& WireWriter::Volume(int32_t value, bool hundred)
{
    if (value < 0)
    {
        uint32_t m = 0u - static_cast<uint32_t>(value);   // 1..63 in this form
        return Short(static_cast<int>(0x8000 | (hundred ? 0x2000 : 0) | (m & 0x3F)));
    }
    uint32_t v = static_cast<uint32_t>(value);
    if (v < 64)
        return Byte(static_cast<int>((hundred ? 0x40 : 0) | v));
    if (v <= 0x1FFF)
        return Short(static_cast<int>(0x8000 | (hundred ? 0x2000 : 0) | v));
    if (v <= 0xFFFFF)
    {
        uint32_t w = 0xC00000 | (hundred ? 0x100000 : 0) | v;
        Byte(static_cast<int>(w >> 16));
        return Short(static_cast<int>(w & 0xFFFF));
    }
    return Long(static_cast<int32_t>(0xE0000000u | (hundred ? 0x10000000u : 0) | (v & 0xFFFFFFF)));
}

// The price's sign bit is cleared so it can act as the flag for the long integer form. Integer
// 1000 follows the price as the short 0x03E8, while 70000 sets the flag and writes 0x81, then
// 0x1170.
WireWriter& WireWriter::Tick(int32_t integer, float price, int32_t volume)
{
    Volume(volume);
    uint32_t bits;
    std::memcpy(&bits, &price, 4);
    bits &= 0x7FFFFFFFu;
    if (integer >= 0 && integer < 65536)
    {
        Long(static_cast<int32_t>(bits));
        return Short(integer);
    }
    // The 23-bit form: flag F on the price, top bit on the first integer byte.
    Long(static_cast<int32_t>(bits | 0x80000000u));
    Byte(0x80 | ((integer >> 16) & 0x7F));
    return Short(integer & 0xFFFF);
}

// The date delta is unsigned compact, the four deltas are signed compact, and the volume is a full
// four-byte long.
WireWriter& WireWriter::Bar(uint32_t dateDelta, int32_t d1, int32_t d2, int32_t d3, int32_t d4, int32_t volume)
{
    LongCompress(dateDelta);
    LongSigned(d1);
    LongSigned(d2);
    LongSigned(d3);
    LongSigned(d4);
    return Long(volume);
}

int64_t RoundedUnits(float p, int decimals)
{
    static const int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    if (decimals < 0 || decimals > 6)
        return 0;
    int64_t i = static_cast<int64_t>(p);
    float fraction = p - static_cast<float>(i);
    int64_t f = static_cast<int64_t>(static_cast<double>(fraction) * 10000000.0);
    int64_t D = kPow10[7 - decimals];
    int64_t q = f / D + (f % D >= D / 2 ? 1 : 0);
    return i * kPow10[decimals] + q;
}

// Returns a pointer into m_Bytes and advances the cursor; when it throws, m_Pos is left unchanged.
const uint8_t* WireReader::Take(size_t n)
{
    if (Remaining() < n)
        throw WireError("client block too short");
    const uint8_t* p = m_Bytes.data() + m_Pos;
    m_Pos += n;
    return p;
}

uint8_t WireReader::Byte()
{
    return *Take(1);
}

int16_t WireReader::Short()
{
    const uint8_t* p = Take(2);
    return static_cast<int16_t>((p[0] << 8) | p[1]);
}

// p[0] is widened to unsigned before it is shifted into bit 31, so the shift stays defined.
int32_t WireReader::Long()
{
    const uint8_t* p = Take(4);
    return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}

// Mirrors WireWriter::LongSigned: the top two bits give the number of following bytes, 0x20 the
// sign, and the low five bits start the magnitude.
int32_t WireReader::LongSigned()
{
    uint8_t b = Byte();
    int k = b >> 6;
    uint32_t m = b & 0x1F;
    for (int i = 0; i < k; ++i)
        m = (m << 8) | Byte();
    return (b & 0x20) ? -static_cast<int32_t>(m) : static_cast<int32_t>(m);
}

// memchr searches only the remaining bytes, so a string cannot run past the block; the cursor also
// skips the terminator.
std::string WireReader::String()
{
    const uint8_t* start = m_Bytes.data() + m_Pos;
    const void* zero = std::memchr(start, 0, Remaining());
    if (!zero)
        throw WireError("client text without its 0");
    size_t len = static_cast<const uint8_t*>(zero) - start;
    std::string text(reinterpret_cast<const char*>(start), len);
    m_Pos += len + 1;
    return text;
}

std::vector<uint8_t> WireReader::Blob(size_t n)
{
    const uint8_t* p = Take(n);
    return std::vector<uint8_t>(p, p + n);
}

}  // namespace fake
