// Server side of the chart answers: frames, NK blocks and delta-coded bars, written to a byte
// sink one frame at a time so that an answer of any size needs only one block in memory.
// Used by the fake data server's handlers and by the demo server; no test framework here.
#pragma once

#include "fakeserver/handlers/SyntheticHistory.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace synth {

// Receives the bytes of one frame; returns false when the connection is gone.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

// Payload of one block in the big-endian wire encoding.
class Payload {
public:
    void Long(int32_t v);
    void Short(int16_t v);
    void Byte(uint8_t v);
    void LongCompress(uint32_t v);   // unsigned compact integer, 0 .. 2^30 - 1
    void LongSigned(int32_t v);      // signed compact integer, |v| < 2^29
    void String(const char* s);      // text and its terminating 0
    void Raw(const void* data, size_t size);
    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    void Clear() { bytes_.clear(); }

private:
    std::vector<uint8_t> bytes_;
};

// Writes the frames of an answer to the sink.
class FrameWriter {
public:
    explicit FrameWriter(ByteSink sink) : sink_(std::move(sink)) {}
    bool Block(const Payload& p);                     // 4-byte length + payload
    bool EndOfList(int32_t status);                   // a block of length status (0 or negative)
    bool NkBlock(uint8_t tag, const Payload& p);      // tag + 24-bit length + payload
    bool NkEnd(uint8_t tag = 0);                      // NK block of length 0
    bool RawBytes(const void* data, size_t size);     // anything, for malformed answers
    bool Ok() const { return ok_; }

private:
    ByteSink sink_;
    bool ok_ = true;
};

// Largest payload a chart bar block is filled to: the client checks each delta-coded bar
// against position 4072 of its 4096-byte buffer, and a bar takes at most 24 bytes.
constexpr size_t kChartBlockFill = 4000;

// The delta coder of one section's bars: keeps the accumulators the client keeps.
class BarDeltaCoder {
public:
    // Starts a new section: every accumulator back to 0.
    void ResetSection();
    // Called at the start of each NK block with its tag; a tag other than the previous block's
    // sets the price accumulators to 0 (the date accumulator runs on).
    void StartBlock(uint8_t tag);
    // Resets the date accumulator alone (the intraday time restarts on a new day).
    void ResetDate() { date_ = 0; }
    // Appends one bar: date delta, close, open, low, high deltas, volume.
    void Encode(Payload& p, int32_t date, const Bar& b);

private:
    int32_t date_ = 0;
    int64_t close_ = 0, open_ = 0, low_ = 0, high_ = 0;
    int prevTag_ = -1;
};

// Options that let a test damage an answer at a chosen point.
struct ChartAnswerFaults {
    int dropAfterSections = -1;     // close the connection after this many sections
    int malformedAtSection = -1;    // send a block announcing 5000 bytes at this section
    int errorStatusAtSection = -1;  // end the answer with status -1 at this section
    int extraSections = 0;          // sections beyond the requested symbols
    bool zeroKeyFirst = false;      // intraday: a first header with key 0 that announces bars
    int intradayDaysPerHeader = 20; // intraday: days per header before a continuation header
    // Daily: changes the bars of an id before they are sent (a damaged or hostile answer).
    std::function<void(int32_t id, std::vector<Bar>& bars)> damageBars;
};

// Called between sections; the handler may wait there (a test holds the answer to cancel it).
using SectionHook = std::function<void(int sectionIndex)>;

// One requested symbol of a chart request as the server read it.
struct DailyRequestRecord {
    int32_t id = 0, firstDay = 0, lastDay = 0;
};
struct IntradayRequestRecord {
    int32_t id = 0, daysBack = 0, interval = 0;
};

// Writes the whole daily answer (command 4) for the requested records; false when the
// connection broke. knownId tells which ids the server has history for.
bool WriteDailyAnswer(FrameWriter& w, const std::vector<DailyRequestRecord>& records,
                      const std::function<bool(int32_t)>& knownId, const ChartAnswerFaults& faults,
                      const SectionHook& hook);

// Writes the whole intraday answer (command 7); today is the server's day number.
bool WriteIntradayAnswer(FrameWriter& w, const std::vector<IntradayRequestRecord>& records,
                         int32_t today, const std::function<bool(int32_t)>& knownId,
                         const ChartAnswerFaults& faults, const SectionHook& hook);

// Encodes the bars of one daily section as NK blocks (one tag per run of equal decimals).
bool WriteDailyBars(FrameWriter& w, const std::vector<Bar>& bars);

}  // namespace synth
