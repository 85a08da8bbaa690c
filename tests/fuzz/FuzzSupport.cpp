/*
 * Supplies the deterministic tools of the fuzz targets. FuzzRng::Next drives every choice in
 * Mutate, while CaseSeed and FuzzCases decide which cases run. CMemorySocket replays bytes built
 * with AppendBlock and AppendEnd to code that reads from a socket. A seed and an input therefore
 * always give the same damage. Block heads and big-endian words both go through PutBigEndian32.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <limits>

uint64_t FuzzRng::Next()
{
    // splitmix64: small, fast, and the same sequence on every platform.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    // The state advances by a fixed odd constant on each call, so the sequence repeats only after
    // 2^64 values.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {

void PutBigEndian32(uint8_t* p, uint32_t v)
{
    // Most significant byte first: 0x01020304 is written as 01 02 03 04.
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Values at the edges of what the readers check: signs, lengths around the block limit, the
// 16-bit range, and the float patterns of NaN, infinity and numbers beyond a single float.
uint32_t InterestingWord(FuzzRng& rng)
{
    static const uint32_t words[] = {
        0u, 1u, 2u, 0x7Fu, 0x80u, 0xFFu, 0x100u, 0x7FFFu, 0x8000u, 0xFFFFu, 0x10000u,
        4092u, 4093u, 4096u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 544u, 1284u,
        0x7FC00000u /* NaN */, 0x7F800000u /* +inf */, 0xFF800000u /* -inf */,
        0x47000000u /* 32768.0f */, 0xC7000100u /* -32769.0f */, 0x4F000000u /* 2^31 */,
        0x3F800000u /* 1.0f */, 0x40A00000u /* 5.0f */, 0x40C00000u /* 6.0f */,
    };
    // Each word in the table has an equal chance.
    return words[rng.Below(sizeof(words) / sizeof(words[0]))];
}

}  // namespace

void Mutate(Bytes& bytes, FuzzRng& rng)
{
    // Between one and four damages are applied, one after another.
    const size_t steps = 1 + rng.Below(4);
    for (size_t step = 0; step < steps; ++step)
    {
        // The size is read again on each step, because earlier steps may have cut or grown the
        // input.
        const size_t size = bytes.size();
        // On empty input at is 0, so every case that touches an existing byte checks the size
        // first.
        const size_t at = rng.Below(size ? size : 1);
        switch (rng.Below(10))
        {
        case 0:   // a flipped bit
            if (size)
                bytes[at] ^= static_cast<uint8_t>(1u << rng.Below(8));
            break;
        case 1:   // a byte at an edge
            if (size)
            {
                static const uint8_t edges[] = {0x00, 0x01, 0x3F, 0x40, 0x7F, 0x80, 0xC0, 0xFE, 0xFF};
                bytes[at] = edges[rng.Below(sizeof(edges))];
            }
            break;
        case 2:   // a random byte
            if (size)
                bytes[at] = static_cast<uint8_t>(rng.Next());
            break;
        case 3:   // a word at an edge, big- or little-endian
            if (size >= 4)
            {
                uint32_t w = InterestingWord(rng);
                // p lies in 0..size-4, so all four bytes fit. memcpy writes the word in host byte
                // order.
                size_t p = rng.Below(size - 3);
                if (rng.OneIn(2))
                    PutBigEndian32(&bytes[p], w);
                else
                    std::memcpy(&bytes[p], &w, 4);
            }
            break;
        case 4:   // cut short
            // The new length is anything from 0 to the old size, so the input may become empty.
            bytes.resize(rng.Below(size + 1));
            break;
        case 5:   // a tail
        {
            // The tail is 1..16 bytes, or 1..600 one time in four. Each byte is zero half the
            // time.
            size_t n = 1 + rng.Below(rng.OneIn(4) ? 600 : 16);
            for (size_t i = 0; i < n; ++i)
                bytes.push_back(rng.OneIn(2) ? 0 : static_cast<uint8_t>(rng.Next()));
            break;
        }
        case 6:   // a piece dropped
            if (size)
            {
                // n is at most the bytes left after at, capped at 64, so the erased range never
                // runs past the end.
                size_t n = 1 + rng.Below(size - at < 64 ? size - at : 64);
                bytes.erase(bytes.begin() + at, bytes.begin() + at + n);
            }
            break;
        case 7:   // a piece repeated
            if (size)
            {
                size_t n = 1 + rng.Below(size - at < 64 ? size - at : 64);
                // The piece is copied out first, because a vector may not insert a range of its
                // own elements. It then goes back at any position from 0 to size, the end
                // included.
                Bytes piece(bytes.begin() + at, bytes.begin() + at + n);
                bytes.insert(bytes.begin() + rng.Below(size + 1), piece.begin(), piece.end());
            }
            break;
        case 8:   // a run of one byte over a text's end
            if (size)
            {
                size_t n = 1 + rng.Below(size - at < 300 ? size - at : 300);
                // Up to 300 bytes of 'x' or NUL, never past the end. A long run of 'x' can wipe
                // out a text's terminator.
                std::memset(&bytes[at], rng.OneIn(2) ? 'x' : 0, n);
            }
            break;
        default:  // bytes inserted
        {
            // The remaining choice, 9 of 0..9, inserts 1..8 random bytes.
            size_t n = 1 + rng.Below(8);
            Bytes piece(n);
            for (uint8_t& b : piece)
                b = static_cast<uint8_t>(rng.Next());
            bytes.insert(bytes.begin() + rng.Below(size + 1), piece.begin(), piece.end());
            break;
        }
        }
    }
}

int FuzzCases(int ciCases)
{
    const char* text = std::getenv("ZELK_FUZZ_CASES");
    if (!text || !*text)
        return ciCases;
    long n = std::strtol(text, nullptr, 10);
    // An unset or empty variable, text that does not parse to a positive number, or a value of
    // INT_MAX or more all give ciCases. Any other positive value is used as it is, even one below
    // ciCases.
    return n > 0 && n < std::numeric_limits<int>::max() ? static_cast<int>(n) : ciCases;
}

uint64_t CaseSeed(const char* target, int index)
{
    // Uses the 64-bit FNV-1a offset basis and prime. Index 0 leaves the plain hash of the name.
    uint64_t h = 1469598103934665603ull;   // FNV-1a of the target's name, then the index
    for (const char* p = target; *p; ++p)
        h = (h ^ static_cast<uint8_t>(*p)) * 1099511628211ull;
    return h ^ (static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull);
}

int CMemorySocket::Receive(void* buffer, int length, int)
{
    // Reads are all or nothing. When fewer than length bytes remain, the rest of the input is
    // dropped, so this read and every later one fail with WSAECONNABORTED and return 0. A zero
    // length succeeds without copying.
    if (length < 0 || m_input.size() - m_pos < static_cast<size_t>(length))
    {
        m_pos = m_input.size();
        WSASetLastError(WSAECONNABORTED);
        return 0;
    }
    std::memcpy(buffer, m_input.data() + m_pos, static_cast<size_t>(length));
    m_pos += static_cast<size_t>(length);
    m_nReceivedBytes += static_cast<uint32_t>(length);
    return 1;
}

int CMemorySocket::Send(const void*, int, int)
{
    // Whatever is sent is discarded, and the send reports success.
    return 1;
}

void AppendBlock(Bytes& out, const Bytes& payload)
{
    uint8_t head[4];
    // A block is a 4-byte big-endian length followed by the payload.
    PutBigEndian32(head, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), head, head + 4);
    out.insert(out.end(), payload.begin(), payload.end());
}

void AppendEnd(Bytes& out, int32_t status)
{
    uint8_t head[4];
    // The end mark is the status alone as 4 big-endian bytes, a negative status in two's
    // complement.
    PutBigEndian32(head, static_cast<uint32_t>(status));
    out.insert(out.end(), head, head + 4);
}
