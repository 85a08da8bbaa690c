/*
 * Holds one block in a fixed buffer whose first kHeaderSize bytes are the block header. The output
 * side writes big-endian values after the header, and writeSize fills the header last. The input
 * side is filled by the receiver or by SetBlock; readSize or readSizeNK turns the header into the
 * payload limit, and each read checks its bytes with Require before moving m_nPosition. Besides
 * plain values, the input side decodes the server's compact forms: volumes, variable-length
 * unsigned and signed longs, one-byte zero markers, ticks, and delta-coded bars whose prices go
 * through ApplyDecimalDelta. Every failure throws CIOException with a text naming the step.
 */
#include "NVXZenbar/net/DataStream.h"

#include <cmath>
#include <cstring>

namespace {

[[noreturn]] void Fail(const char* text)
{
    throw new CIOException(text);
}

uint32_t BigEndian(const unsigned char* p, int n)
{
    // Reads n bytes, most significant first; n is at most 4 in every call here, so the value fits
    // 32 bits.
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Bytes of the compact volume that starts with b.
int VolumeSize(unsigned char b)
{
    // The leading bits give the length: 0 means one byte, 10 two bytes, 110 three and 111 four.
    if ((b & 0x80) == 0)
        return 1;
    if ((b & 0xC0) == 0x80)
        return 2;
    if ((b & 0xE0) == 0xC0)
        return 3;
    return 4;
}

int32_t DecodeVolume(const unsigned char* p)
{
    uint32_t value;
    bool hundred;
    switch (VolumeSize(p[0]))
    {
    case 1:
        // In each form the bit after the length bits is the hundred flag and the remaining bits
        // are the value. For example, 0x45 is 5 with the flag, which gives 500.
        value = p[0] & 0x3F;
        hundred = (p[0] & 0x40) != 0;
        break;
    case 2:
    {
        // For example, 0x80 0x05 gives w 0x8005 and value 5, which the small-value rule turns into
        // -5.
        uint32_t w = BigEndian(p, 2);
        value = w & 0x1FFF;
        hundred = (w & 0x2000) != 0;
        // 0..63 have the one-byte form, so the two-byte form carries -1..-63 there.
        if (value < 64)
            value = 0u - value;
        break;
    }
    case 3:
    {
        uint32_t w = BigEndian(p, 3);
        value = w & 0xFFFFF;
        hundred = (w & 0x100000) != 0;
        break;
    }
    default:
    {
        uint32_t w = BigEndian(p, 4);
        // The four-byte form keeps 28 value bits below the hundred flag.
        value = w & 0xFFFFFFF;
        hundred = (w & 0x10000000) != 0;
        break;
    }
    }
    if (hundred)
        value *= 100u;   // wraps like the server's 32-bit arithmetic
    return static_cast<int32_t>(value);
}

uint32_t DecodeLongCompress(const unsigned char* p, int& size)
{
    // The top two bits count the extra bytes, and the low six bits are the value's top bits. For
    // example, 0x41 0x2C gives k 1, size 2 and (1 << 8) | 0x2C = 300.
    int k = p[0] >> 6;
    size = 1 + k;
    return ((p[0] & 0x3Fu) << (8 * k)) | (k ? BigEndian(p + 1, k) : 0);
}

int32_t DecodeLongSigned(const unsigned char* p, int& size)
{
    int k = p[0] >> 6;
    size = 1 + k;
    // The length bits are the same, then bit 0x20 is the sign and five value bits follow. For
    // example, 0x21 is -1 and 0x60 0x20 is -32.
    int32_t m = static_cast<int32_t>(((p[0] & 0x1Fu) << (8 * k)) | (k ? BigEndian(p + 1, k) : 0));
    return (p[0] & 0x20) ? -m : m;
}

float FloatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

}  // namespace

// ---------------------------------------------------------------------------------------
CDataStream::CDataStream() : m_nPosition(kHeaderSize), m_nCapacity(kCapacity), m_nLimit(kHeaderSize)
{
    // Position and limit start just after the header, so a new stream has no payload and nothing
    // to read.
    std::memset(m_Buffer, 0, sizeof(m_Buffer));
}

CDataStream::~CDataStream() {}

void CDataStream::Clear()
{
    m_nPosition = kHeaderSize;
    m_nLimit = kHeaderSize;
    // Only the header is zeroed, so GetSize reads 0 after Clear, while old payload bytes stay
    // behind the limit.
    std::memset(m_Buffer, 0, kHeaderSize);
}

// ---------------------------------------------------------------------------------------
void CDataOutputStream::writeByte(int value)
{
    // Each write checks for room up to m_nCapacity and throws, writing nothing, when the value
    // does not fit.
    if (m_nPosition > m_nCapacity - 1)
        Fail("writeByte");
    m_Buffer[m_nPosition++] = static_cast<unsigned char>(value);
}

void CDataOutputStream::writeShort(int value)
{
    if (m_nPosition > m_nCapacity - 2)
        Fail("writeShort");
    m_Buffer[m_nPosition++] = static_cast<unsigned char>(value >> 8);
    m_Buffer[m_nPosition++] = static_cast<unsigned char>(value);
}

void CDataOutputStream::writeLong(int32_t value)
{
    if (m_nPosition > m_nCapacity - 4)
        Fail("writeLong");
    uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        m_Buffer[m_nPosition++] = static_cast<unsigned char>(v >> shift);
}

void CDataOutputStream::writeLongSigned(int32_t value)
{
    if (m_nPosition > m_nCapacity - 4)
        Fail("writeLongSigned");
    // The magnitude's length step follows the 5, 13, 21 and 29 value bits of the four forms. For
    // example, 100 takes k 1 and the bytes 0x40 0x64; -1 is the single byte 0x21.
    uint32_t m = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    unsigned char sign = value < 0 ? 0x20 : 0x00;
    int k;
    if (m <= 31)
        k = 0;
    else if (m <= 8191)
        k = 1;
    else if (m <= 2097151)
        k = 2;
    else
        k = 3;
    // Magnitudes of 2^29 and more do not fit; their top bits are dropped so that the
    // length and sign bits stay intact.
    m_Buffer[m_nPosition++] = static_cast<unsigned char>((k << 6) | sign | ((m >> (8 * k)) & 0x1F));
    for (int i = k - 1; i >= 0; --i)
        m_Buffer[m_nPosition++] = static_cast<unsigned char>(m >> (8 * i));
}

void CDataOutputStream::writeString(const char* text)
{
    if (!text)
        text = "";
    size_t len = std::strlen(text);
    // The last byte of the buffer is never written.
    if (static_cast<size_t>(m_nPosition) + len + 1 >= static_cast<size_t>(m_nCapacity))
        Fail("writeString(char)");
    std::memcpy(m_Buffer + m_nPosition, text, len + 1);
    m_nPosition += static_cast<int32_t>(len + 1);
}

void CDataOutputStream::writeBlob(const void* data, int n)
{
    // A negative n, or one beyond the remaining capacity, throws before anything is copied.
    if (n < 0 || m_nPosition > m_nCapacity - n)
        Fail("writeBlob");
    if (n > 0)
        std::memcpy(m_Buffer + m_nPosition, data, n);
    m_nPosition += n;
}

int CDataOutputStream::writeSize()
{
    if (m_nPosition > m_nCapacity)
        Fail("writeSize");
    // A block without payload gets no header and returns 0, which the senders treat as nothing to
    // send.
    if (m_nPosition == kHeaderSize)
        return 0;
    // The header carries only the payload length, big-endian: 10 payload bytes give 00 00 00 0A.
    uint32_t n = static_cast<uint32_t>(m_nPosition - kHeaderSize);
    m_Buffer[0] = static_cast<unsigned char>(n >> 24);
    m_Buffer[1] = static_cast<unsigned char>(n >> 16);
    m_Buffer[2] = static_cast<unsigned char>(n >> 8);
    m_Buffer[3] = static_cast<unsigned char>(n);
    return 1;
}

// ---------------------------------------------------------------------------------------
// largest: the biggest size of the encoding, checked against the buffer's capacity as the
// protocol defines; needed: the bytes actually read, checked against the received block.
void CDataInputStream::Require(int32_t largest, int32_t needed, const char* text) const
{
    // The first test uses the encoding's largest size against the capacity. The second uses the
    // bytes really read against the received limit, so a value past the received payload throws
    // even when the buffer has room.
    if (m_nPosition > m_nCapacity - largest || needed > m_nLimit - m_nPosition)
        Fail(text);
}

bool CDataInputStream::readBool()
{
    Require(1, 1, "readBool");
    // Any byte other than 1 reads as false.
    return m_Buffer[m_nPosition++] == 1;
}

unsigned char CDataInputStream::readByte()
{
    Require(1, 1, "readByte");
    return m_Buffer[m_nPosition++];
}

int16_t CDataInputStream::readShort()
{
    Require(2, 2, "readShort");
    int16_t v = static_cast<int16_t>(BigEndian(m_Buffer + m_nPosition, 2));
    m_nPosition += 2;
    return v;
}

int32_t CDataInputStream::readLong()
{
    Require(4, 4, "readLong");
    int32_t v = static_cast<int32_t>(BigEndian(m_Buffer + m_nPosition, 4));
    m_nPosition += 4;
    return v;
}

int64_t CDataInputStream::readLong64()
{
    Require(8, 8, "readLong");
    uint64_t hi = BigEndian(m_Buffer + m_nPosition, 4);
    uint64_t lo = BigEndian(m_Buffer + m_nPosition + 4, 4);
    m_nPosition += 8;
    return static_cast<int64_t>((hi << 32) | lo);
}

uint32_t CDataInputStream::readLongCompress()
{
    Require(4, 1, "readLongCompress");
    // The first Require makes the lead byte readable; only then can its length bits give the full
    // size for the second check.
    Require(4, 1 + (m_Buffer[m_nPosition] >> 6), "readLongCompress");
    int size;
    uint32_t v = DecodeLongCompress(m_Buffer + m_nPosition, size);
    m_nPosition += size;
    return v;
}

int32_t CDataInputStream::readLongSigned()
{
    Require(4, 1, "readLongSigned");
    Require(4, 1 + (m_Buffer[m_nPosition] >> 6), "readLongSigned");
    int size;
    int32_t v = DecodeLongSigned(m_Buffer + m_nPosition, size);
    m_nPosition += size;
    return v;
}

float CDataInputStream::readFloat()
{
    Require(4, 1, "readFloat");
    // A lead byte of 0x80 is the one-byte form of 0.0; any other lead byte starts a full four-byte
    // big-endian float.
    if (m_Buffer[m_nPosition] == 0x80)
    {
        ++m_nPosition;
        return 0.0f;
    }
    Require(4, 4, "readFloat");
    float f = FloatFromBits(BigEndian(m_Buffer + m_nPosition, 4));
    m_nPosition += 4;
    return f;
}

double CDataInputStream::readDouble()
{
    Require(8, 1, "readDouble");
    if (m_Buffer[m_nPosition] == 0x80)
    {
        ++m_nPosition;
        return 0.0;
    }
    Require(8, 8, "readDouble");
    uint64_t bits = (static_cast<uint64_t>(BigEndian(m_Buffer + m_nPosition, 4)) << 32) |
                    BigEndian(m_Buffer + m_nPosition + 4, 4);
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    m_nPosition += 8;
    return d;
}

void CDataInputStream::readString(char* destination, int size)
{
    if (size > 0)
        destination[0] = 0;
    // The terminator is searched for only up to the smaller of the received limit and the
    // capacity.
    int32_t end = m_nLimit < m_nCapacity ? m_nLimit : m_nCapacity;
    if (m_nPosition >= end)
        Fail("readString(char) memchr");
    const void* zero = std::memchr(m_Buffer + m_nPosition, 0, end - m_nPosition);
    if (!zero)
        Fail("readString(char) memchr");
    int32_t len = static_cast<int32_t>(static_cast<const unsigned char*>(zero) - (m_Buffer + m_nPosition));
    // The text needs len + 1 bytes with its NUL, so a text of size characters or more throws. When
    // size is positive, destination then holds an empty text, since its first byte was cleared
    // above.
    if (len >= size)
        Fail("readString(char) len");
    std::memcpy(destination, m_Buffer + m_nPosition, len + 1);
    m_nPosition += len + 1;
}

int32_t CDataInputStream::readVolume()
{
    Require(4, 1, "readVolume");
    Require(4, VolumeSize(m_Buffer[m_nPosition]), "readVolume");
    int32_t v = DecodeVolume(m_Buffer + m_nPosition);
    // The length is taken again from the same lead byte, so the position moves by exactly the
    // bytes decoded.
    m_nPosition += VolumeSize(m_Buffer[m_nPosition]);
    return v;
}

void CDataInputStream::readTick(int32_t& integer, float& price, int32_t& volume)
{
    Require(6, 1, "readTick");
    const unsigned char* p = m_Buffer + m_nPosition;
    // The byte 0x40 alone stands for an empty tick. As a volume lead byte it would be zero with
    // the hundred flag, so a full tick never starts with it.
    if (p[0] == 0x40)
    {
        ++m_nPosition;
        integer = 0;
        price = 0.0f;
        volume = 0;
        return;
    }
    int vs = VolumeSize(p[0]);
    int32_t needed = vs + 4 + 2;
    Require(6, needed, "readTick");
    // After the volume come four bytes whose top bit is a flag and whose low 31 bits are the
    // price's float bits, then the integer in two or three bytes.
    uint32_t bits = BigEndian(p + vs, 4);
    bool flag = (bits & 0x80000000u) != 0;
    const unsigned char* c = p + vs + 4;
    bool wide = flag && (c[0] & 0x80) != 0;
    if (wide)
        Require(6, ++needed, "readTick");

    volume = DecodeVolume(p);
    price = FloatFromBits(bits & 0x7FFFFFFFu);
    // With the flag and the wide bit, the integer has 23 bits in three bytes: 0x81 0x00 0x05 is
    // 65541. With the flag alone, two bytes plus 65536: 0x01 0x02 is 65794. Without the flag, 0x01
    // 0x02 is 258.
    if (wide)
        integer = (c[0] & 0x7F) * 65536 + c[1] * 256 + c[2];
    else
        integer = c[0] * 256 + c[1] + (flag ? 65536 : 0);
    m_nPosition += needed;
}

void CDataInputStream::readCompress(int32_t& date, float& price1, float& price2, float& price3,
                                    float& price4, int32_t& volume, int decimals)
{
    // This Require checks only the capacity against the largest bar; the need lambda checks each
    // part against the received limit as decoding goes on.
    Require(24, 1, "readCompress");
    // Decode into locals first so that a bar cut short changes none of the accumulators.
    int32_t pos = m_nPosition;
    auto need = [&](int32_t n) {
        if (n > m_nLimit - pos)
            Fail("readCompress");
    };
    int size;
    need(1);
    need(1 + (m_Buffer[pos] >> 6));
    // The caller's variables carry over from bar to bar. The date adds its day delta and each
    // price adds its delta to the previous bar's value, while the volume arrives whole.
    uint32_t dayDelta = DecodeLongCompress(m_Buffer + pos, size);
    pos += size;

    float* prices[4] = {&price1, &price2, &price3, &price4};
    float next[4];
    for (int i = 0; i < 4; ++i)
    {
        need(1);
        need(1 + (m_Buffer[pos] >> 6));
        int32_t delta = DecodeLongSigned(m_Buffer + pos, size);
        pos += size;
        // Each price delta counts units of the block's decimals, which come from the NK tag.
        next[i] = ApplyDecimalDelta(*prices[i], delta, decimals);
    }
    need(4);
    int32_t newVolume = static_cast<int32_t>(BigEndian(m_Buffer + pos, 4));
    pos += 4;

    date = static_cast<int32_t>(static_cast<uint32_t>(date) + dayDelta);
    for (int i = 0; i < 4; ++i)
        *prices[i] = next[i];
    volume = newVolume;
    m_nPosition = pos;
}

void CDataInputStream::readBlob(void* destination, int n)
{
    if (n < 0)
        Fail("readBlob");
    Require(n, n, "readBlob");
    if (n > 0)
        std::memcpy(destination, m_Buffer + m_nPosition, n);
    m_nPosition += n;
}

int CDataInputStream::readSize()
{
    // A negative header is a list status. It is kept as the size, but the limit gets no payload.
    int32_t n = static_cast<int32_t>(BigEndian(m_Buffer, 4));
    if (n > kMaxPayload)
        Fail("readSize");
    // The length is rewritten in host order so that GetSize can copy it back without decoding.
    std::memcpy(m_Buffer, &n, sizeof(n));
    m_nLimit = kHeaderSize + (n > 0 ? n : 0);
    return n > 0 ? 1 : 0;
}

int CDataInputStream::readSizeNK(unsigned char& tag)
{
    // The NK header is a tag byte followed by a 24-bit length, so this length cannot be negative.
    int32_t n = static_cast<int32_t>(BigEndian(m_Buffer + 1, 3));
    if (n > kMaxPayload)
        Fail("readSizeNK");
    tag = m_Buffer[0];
    std::memcpy(m_Buffer, &n, sizeof(n));
    m_nLimit = kHeaderSize + n;
    return n > 0 ? 1 : 0;
}

int CDataInputStream::SetBlock(const void* payload, int n)
{
    // Builds a block from a payload in memory and parses it like one received from the socket. A
    // length outside 0..kMaxPayload throws "readSize".
    Clear();
    if (n < 0 || n > kMaxPayload)
        Fail("readSize");
    uint32_t u = static_cast<uint32_t>(n);
    m_Buffer[0] = static_cast<unsigned char>(u >> 24);
    m_Buffer[1] = static_cast<unsigned char>(u >> 16);
    m_Buffer[2] = static_cast<unsigned char>(u >> 8);
    m_Buffer[3] = static_cast<unsigned char>(u);
    if (n > 0)
        std::memcpy(m_Buffer + kHeaderSize, payload, n);
    return readSize();
}

int32_t CDataInputStream::GetSize() const
{
    int32_t n;
    std::memcpy(&n, m_Buffer, sizeof(n));
    return n;
}

// ---------------------------------------------------------------------------------------
float ApplyDecimalDelta(float p, int32_t delta, int decimals)
{
    // Outside 0..6 decimals the price is returned unchanged.
    if (decimals < 0 || decimals > 6)
        return p;
    // Far outside any price the truncation below would not fit an integer.
    if (!(std::fabs(p) < 1.0e12f))
        return p;
    static const int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    // The price is split into its whole part and a seven-digit fraction, the fraction is rounded
    // to the block's decimals, and the delta is added in those units. For example, with decimals
    // 2, 12.34f is about 12.3400002, so i is 12, f is 3400001, D is 100000, and q is 34 with
    // remainder 1. A delta of 5 then gives n = 1200 + 34 + 5 = 1239, returned as 12.39.
    int64_t i = static_cast<int64_t>(p);
    float fraction = p - static_cast<float>(i);
    int64_t f = static_cast<int64_t>(static_cast<double>(fraction) * 10000000.0);
    int64_t D = kPow10[7 - decimals];
    int64_t q = f / D;
    int64_t r = f % D;
    if (r >= D / 2)
        q += 1;
    int64_t n = i * kPow10[decimals] + q + delta;
    // The stores round to single precision even where the x87 unit computes in extended
    // precision (32-bit builds), so both builds give the server's single-float result.
    volatile float units = static_cast<float>(n);
    if (decimals == 0)
        return units;
    volatile float result = units / static_cast<float>(kPow10[decimals]);
    return result;
}
