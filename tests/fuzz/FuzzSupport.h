// The fuzz target's tools: a seeded generator, a mutator that damages a valid input the way
// broken servers and damaged disks do (bit flips, cuts, tails, repeated and dropped pieces,
// extreme integers and floats), and a socket that serves a byte string to the request layer.
// Every case is derived from a fixed seed, so a run is the same on every machine; the number of
// cases is small for CI and may be raised with the environment variable ZELK_FUZZ_CASES.
#pragma once

#include "NVXZenbar/net/WinSocket.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class FuzzRng
{
public:
    explicit FuzzRng(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t Next();
    // 0 .. n-1 (0 when n is 0).
    size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
    bool OneIn(unsigned n) { return Below(n) == 0; }

private:
    uint64_t m_state;
};

// A few damages of the input (at least one); the result may be empty or longer than before.
void Mutate(Bytes& bytes, FuzzRng& rng);

// The number of cases of one target: `ciCases` unless ZELK_FUZZ_CASES asks for more.
int FuzzCases(int ciCases);

// The seed of case `index` of the target named `target`, for the message of a failed case.
uint64_t CaseSeed(const char* target, int index);

// Serves `input` to the reads of a request and swallows what the request sends. Once the input
// is used up a read fails as a peer's close does.
class CMemorySocket : public CWinSocket
{
public:
    explicit CMemorySocket(Bytes input) : m_input(std::move(input)) {}
    int Receive(void* buffer, int length, int flags = 0) override;
    int Send(const void* data, int length, int flags = 0) override;
    void Close() override {}

private:
    Bytes m_input;
    size_t m_pos = 0;
};

// Block framing of the server side, for building valid answers to damage.
void AppendBlock(Bytes& out, const Bytes& payload);
void AppendEnd(Bytes& out, int32_t status);
