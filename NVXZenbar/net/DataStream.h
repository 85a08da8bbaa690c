// The wire streams: CDataOutputStream builds one block to send, CDataInputStream parses the
// block received. Both work over the fixed 4096-byte buffer of CDataStream: bytes 0..3 hold
// the block's length N, the payload follows from byte 4. Integers on the wire are
// big-endian. Every primitive checks its bound before it touches a byte and throws
// CIOException (code 0, the primitive's own text) when it is exceeded; nothing is written
// or consumed then.
//
// Reads are bounded twice: by the 4096-byte buffer, and by the payload of the block that
// was received (bytes 4 .. N+4, set by readSize/readSizeNK). A record cut short inside a
// block therefore fails with the primitive's text instead of reading stale bytes of an
// earlier block. Callers test HasData() before each record.
#pragma once

#include <cstdint>

#include "NVXZenbar/net/IOException.h"

class CDataStream
{
public:
    enum
    {
        kCapacity = 4096,     // the whole block buffer
        kHeaderSize = 4,      // the length field at bytes 0..3
        kMaxPayload = 4092,   // the most payload one block carries
    };

    CDataStream();
    virtual ~CDataStream();

    // Position := 4, bytes 0..3 := 0.
    void Clear();

    int32_t GetPosition() const { return m_nPosition; }
    int32_t GetCapacity() const { return m_nCapacity; }
    unsigned char* GetBuffer() { return m_Buffer; }
    const unsigned char* GetBuffer() const { return m_Buffer; }

protected:
    unsigned char m_Buffer[kCapacity];
    int32_t m_nPosition;
    int32_t m_nCapacity;
    int32_t m_nLimit;   // input: one past the last payload byte of the received block
};

class CDataOutputStream : public CDataStream
{
public:
    void writeByte(int value);                  // "writeByte"
    void writeShort(int value);                 // 2 bytes; "writeShort"
    void writeLong(int32_t value);              // 4 bytes; "writeLong"
    void writeLongSigned(int32_t value);        // 1..4 bytes compact; "writeLongSigned"
    void writeString(const char* text);         // bytes and a 0; "writeString(char)"
    void writeBlob(const void* data, int n);    // n raw bytes; "writeBlob"
    // Stores position - 4 big-endian into bytes 0..3; returns 0 (touching nothing) for an
    // empty block, 1 otherwise. "writeSize"
    int writeSize();

    // Payload bytes written so far.
    int32_t GetPayloadSize() const { return m_nPosition - kHeaderSize; }
    bool IsEmpty() const { return m_nPosition == kHeaderSize; }
};

class CDataInputStream : public CDataStream
{
public:
    // After Clear() nothing is readable until the next readSize/readSizeNK.

    bool readBool();                            // "readBool"
    unsigned char readByte();                   // "readByte"
    int16_t readShort();                        // "readShort"
    int32_t readLong();                         // "readLong"
    int64_t readLong64();                       // "readLong"
    uint32_t readLongCompress();                // unsigned compact; "readLongCompress"
    int32_t readLongSigned();                   // signed compact; "readLongSigned"
    float readFloat();                          // 0x80 alone is 0.0; "readFloat"
    double readDouble();                        // 0x80 alone is 0.0; "readDouble"
    // Copies a 0-terminated text of at most size-1 characters; "readString(char) memchr"
    // when no 0 follows inside the block, "readString(char) len" when it is too long. The
    // destination holds an empty text after a failure.
    void readString(char* destination, int size);
    int32_t readVolume();                       // compact volume; "readVolume"
    // One tick: 0x40 alone is a null tick, otherwise volume, price and integer. "readTick"
    void readTick(int32_t& integer, float& price, int32_t& volume);
    // One delta-coded bar: date += compact, each price := ApplyDecimalDelta(price, delta,
    // decimals), volume := long. "readCompress"
    void readCompress(int32_t& date, float& price1, float& price2, float& price3,
                      float& price4, int32_t& volume, int decimals);
    void readBlob(void* destination, int n);    // "readBlob"

    // Turns bytes 0..3 into host order in place and makes the payload readable; returns 1
    // when N > 0, 0 for an end-of-list block (N <= 0 stays readable via GetSize()).
    // "readSize" when N > 4092.
    int readSize();
    // The same for an NK header: byte 0 is a tag, bytes 1..3 a 24-bit length. "readSizeNK"
    int readSizeNK(unsigned char& tag);

    // Fills the stream as if a block with these n payload bytes had been received
    // (Clear, length, payload, readSize); for readers that parse a block they already hold.
    int SetBlock(const void* payload, int n);

    // N of the last received block (host order after readSize/readSizeNK).
    int32_t GetSize() const;
    // The block still has data: position < N + 4.
    bool HasData() const { return m_nPosition < m_nLimit; }

private:
    void Require(int32_t largest, int32_t needed, const char* text) const;
};

// The new price from the previous price p, an integer delta in units of 10^-decimals and
// the number of decimals (0..6); other decimals return p unchanged. Works in single floats
// on p's truncated seven-digit fraction, exactly as the server computes it.
float ApplyDecimalDelta(float p, int32_t delta, int decimals);
