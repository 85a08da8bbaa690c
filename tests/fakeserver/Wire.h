// The data server's side of the wire encoding, written independently of the client's
// streams so that the tests check one against the other. WireWriter builds the payload of
// one block; WireReader parses a block the client sent. Integers are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fake {

class WireWriter
{
public:
    WireWriter& Byte(int value);
    WireWriter& Bool(bool value) { return Byte(value ? 1 : 0); }
    WireWriter& Short(int value);
    WireWriter& Long(int32_t value);
    WireWriter& Long64(int64_t value);
    WireWriter& LongCompress(uint32_t value);          // unsigned compact, 1..4 bytes
    WireWriter& LongSigned(int32_t value);             // signed compact, 1..4 bytes
    WireWriter& Float(float value);                    // 4 bytes IEEE single
    WireWriter& FloatZero() { return Byte(0x80); }     // the one-byte form of 0.0
    WireWriter& Double(double value);                  // 8 bytes IEEE double
    WireWriter& DoubleZero() { return Byte(0x80); }
    WireWriter& String(const std::string& text);       // bytes and a terminating 0
    WireWriter& Blob(const void* data, size_t n);
    // Compact volume in its shortest form; hundred marks a value counted in hundreds.
    // Values -1..-63 use the two-byte form.
    WireWriter& Volume(int32_t value, bool hundred = false);
    // A tick: volume, price (never negative) and an integer of up to 23 bits.
    WireWriter& Tick(int32_t integer, float price, int32_t volume);
    WireWriter& NullTick() { return Byte(0x40); }
    // One delta-coded bar: day delta, four price deltas in units of 10^-decimals, volume.
    WireWriter& Bar(uint32_t dateDelta, int32_t d1, int32_t d2, int32_t d3, int32_t d4, int32_t volume);

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    size_t Size() const { return m_Bytes.size(); }
    void Clear() { m_Bytes.clear(); }

private:
    std::vector<uint8_t> m_Bytes;
};

// The client's view of a price: previous price p rounded to `decimals` decimals, in units
// of 10^-decimals, exactly as the client rounds before it applies a delta. A server sends
// delta = round(new price * 10^decimals) - RoundedUnits(p, decimals).
int64_t RoundedUnits(float p, int decimals);

// Thrown by WireReader when the client's block is shorter than what the handler reads.
class WireError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class WireReader
{
public:
    WireReader() = default;
    explicit WireReader(std::vector<uint8_t> payload) : m_Bytes(std::move(payload)) {}

    uint8_t Byte();
    bool Bool() { return Byte() == 1; }
    int16_t Short();
    int32_t Long();
    int32_t LongSigned();
    std::string String();
    std::vector<uint8_t> Blob(size_t n);

    size_t Remaining() const { return m_Bytes.size() - m_Pos; }
    bool AtEnd() const { return m_Pos >= m_Bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    const uint8_t* Take(size_t n);

    std::vector<uint8_t> m_Bytes;
    size_t m_Pos = 0;
};

}  // namespace fake
