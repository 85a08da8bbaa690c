/*
 * Builds the byte stream of daily and intraday chart answers for a handler to send. Payload
 * collects one block's bytes, FrameWriter frames payloads as length-prefixed or NK blocks and
 * passes them to its sink, and BarDeltaCoder turns bars into deltas against the previous bar.
 * WriteDailyAnswer and WriteIntradayAnswer write a count block, then one section per requested
 * record plus any extra ones, then an end-of-list. ChartAnswerFaults can drop, break or end the
 * stream early at a chosen section.
 */
#include "fakeserver/handlers/ChartAnswerEncoder.h"

#include <cstring>

namespace synth {

void Payload::Long(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    uint8_t b[4] = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
    Raw(b, 4);
}

void Payload::Short(int16_t v) {
    uint16_t u = static_cast<uint16_t>(v);
    uint8_t b[2] = {uint8_t(u >> 8), uint8_t(u)};
    Raw(b, 2);
}

void Payload::Byte(uint8_t v) { bytes_.push_back(v); }

// As in WireWriter::LongCompress, the top two bits of the first byte count the bytes that follow;
// 16384 becomes 0x80, 0x40, 0x00.
void Payload::LongCompress(uint32_t v) {
    if (v <= 0x3F) {
        Byte(uint8_t(v));
    } else if (v <= 0x3FFF) {
        Byte(uint8_t(0x40 | (v >> 8)));
        Byte(uint8_t(v));
    } else if (v <= 0x3FFFFF) {
        Byte(uint8_t(0x80 | (v >> 16)));
        Byte(uint8_t(v >> 8));
        Byte(uint8_t(v));
    } else {
        Byte(uint8_t(0xC0 | ((v >> 24) & 0x3F)));
        Byte(uint8_t(v >> 16));
        Byte(uint8_t(v >> 8));
        Byte(uint8_t(v));
    }
}

// The magnitude is negated in 64 bits so that INT32_MIN does not overflow. -32 is past the
// one-byte limit of 31 and becomes 0x60, 0x20.
void Payload::LongSigned(int32_t v) {
    uint8_t sign = v < 0 ? 0x20 : 0;
    uint32_t m = v < 0 ? uint32_t(-int64_t(v)) : uint32_t(v);
    if (m <= 31) {
        Byte(uint8_t(sign | m));
    } else if (m <= 8191) {
        Byte(uint8_t(0x40 | sign | (m >> 8)));
        Byte(uint8_t(m));
    } else if (m <= 2097151) {
        Byte(uint8_t(0x80 | sign | (m >> 16)));
        Byte(uint8_t(m >> 8));
        Byte(uint8_t(m));
    } else {
        Byte(uint8_t(0xC0 | sign | ((m >> 24) & 0x1F)));
        Byte(uint8_t(m >> 16));
        Byte(uint8_t(m >> 8));
        Byte(uint8_t(m));
    }
}

// strlen + 1 copies the terminating 0 along with the text.
void Payload::String(const char* s) { Raw(s, std::strlen(s) + 1); }

void Payload::Raw(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

// ok_ is sticky: once the sink fails it is never called again, and every later write returns
// false. An empty write sends nothing.
bool FrameWriter::RawBytes(const void* data, size_t size) {
    if (ok_ && size > 0) ok_ = sink_(static_cast<const uint8_t*>(data), size);
    return ok_;
}

// Header and payload go into one buffer, so the sink receives the whole block in one call.
bool FrameWriter::Block(const Payload& p) {
    std::vector<uint8_t> frame;
    frame.reserve(4 + p.Size());
    uint32_t n = static_cast<uint32_t>(p.Size());
    uint8_t h[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    frame.insert(frame.end(), h, h + 4);
    frame.insert(frame.end(), p.Bytes().begin(), p.Bytes().end());
    return RawBytes(frame.data(), frame.size());
}

// The status takes the place of the length, so -1 goes out as FF FF FF FF.
bool FrameWriter::EndOfList(int32_t status) {
    uint32_t n = static_cast<uint32_t>(status);
    uint8_t h[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    return RawBytes(h, 4);
}

// The tag byte replaces the top byte of the length, which leaves 24 bits for the length.
bool FrameWriter::NkBlock(uint8_t tag, const Payload& p) {
    std::vector<uint8_t> frame;
    frame.reserve(4 + p.Size());
    uint32_t n = static_cast<uint32_t>(p.Size());
    uint8_t h[4] = {tag, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    frame.insert(frame.end(), h, h + 4);
    frame.insert(frame.end(), p.Bytes().begin(), p.Bytes().end());
    return RawBytes(frame.data(), frame.size());
}

bool FrameWriter::NkEnd(uint8_t tag) {
    uint8_t h[4] = {tag, 0, 0, 0};
    return RawBytes(h, 4);
}

// With all references at 0, the first bar of a section goes out as absolute values; a prevTag_ of
// -1 means no block has started yet.
void BarDeltaCoder::ResetSection() {
    date_ = 0;
    close_ = open_ = low_ = high_ = 0;
    prevTag_ = -1;
}

// A block whose tag differs from the previous one restarts the price references at 0; the date
// reference carries on.
void BarDeltaCoder::StartBlock(uint8_t tag) {
    if (prevTag_ >= 0 && tag != prevTag_) close_ = open_ = low_ = high_ = 0;
    prevTag_ = tag;
}

// The date delta is sent unsigned, so dates must not decrease within a section. A close of 1510
// after 1500 goes out as the single byte 0x0A. The volume is sent whole, not as a delta.
void BarDeltaCoder::Encode(Payload& p, int32_t date, const Bar& b) {
    p.LongCompress(static_cast<uint32_t>(date - date_));
    date_ = date;
    p.LongSigned(static_cast<int32_t>(b.close - close_));
    p.LongSigned(static_cast<int32_t>(b.open - open_));
    p.LongSigned(static_cast<int32_t>(b.low - low_));
    p.LongSigned(static_cast<int32_t>(b.high - high_));
    close_ = b.close;
    open_ = b.open;
    low_ = b.low;
    high_ = b.high;
    p.Long(b.volume);
}

// Consecutive bars with the same decimals share one NK block tagged with that value. The fill is
// checked before each bar, so the last bar may push a block past kChartBlockFill. With no bars,
// only the end marker is written.
bool WriteDailyBars(FrameWriter& w, const std::vector<Bar>& bars) {
    BarDeltaCoder coder;
    coder.ResetSection();
    Payload p;
    size_t i = 0;
    while (i < bars.size()) {
        uint8_t tag = static_cast<uint8_t>(bars[i].decimals);
        coder.StartBlock(tag);
        p.Clear();
        while (i < bars.size() && bars[i].decimals == tag && p.Size() < kChartBlockFill) {
            coder.Encode(p, bars[i].day, bars[i]);
            ++i;
        }
        if (!w.NkBlock(tag, p)) return false;
    }
    return w.NkEnd();
}

namespace {

// A daily section: header h1..h5, then (with bars) one unread block and the NK blocks.
bool WriteDailySection(FrameWriter& w, int32_t id, const std::vector<Bar>& bars) {
    // The header carries the id, a 0, the first day, the bar count, and a 1 when bars follow; an
    // empty section is this header alone.
    Payload h;
    h.Long(id);
    h.Long(0);
    h.Long(bars.empty() ? 0 : bars.front().day);
    h.Long(static_cast<int32_t>(bars.size()));
    h.Long(bars.empty() ? 0 : 1);
    if (!w.Block(h)) return false;
    if (bars.empty()) return true;
    Payload info;
    info.Long(id);
    if (!w.Block(info)) return false;
    return WriteDailyBars(w, bars);
}

bool WriteMalformed(FrameWriter& w) {
    // A block length above the 4092 bytes any block may hold.
    const uint8_t bad[4] = {0x00, 0x00, 0x13, 0x88};
    w.RawBytes(bad, 4);
    // Returns false so that the caller writes nothing after the broken length.
    return false;
}

// Intraday bars of one header: NK blocks per day, the day number first in each block.
bool WriteIntradayBars(FrameWriter& w, const std::vector<Bar>& bars) {
    // A new NK block starts whenever the day, the decimals or the fill changes. Each block begins
    // with its day as a full long, before the bars' time deltas. ResetDate is called only when the
    // day changes.
    BarDeltaCoder coder;
    coder.ResetSection();
    int32_t prevDay = 0;
    Payload p;
    size_t i = 0;
    while (i < bars.size()) {
        uint8_t tag = static_cast<uint8_t>(bars[i].decimals);
        int32_t day = bars[i].day;
        coder.StartBlock(tag);
        if (day != prevDay) coder.ResetDate();
        prevDay = day;
        p.Clear();
        p.Long(day);
        while (i < bars.size() && bars[i].day == day && bars[i].decimals == tag && p.Size() < kChartBlockFill) {
            coder.Encode(p, bars[i].time, bars[i]);
            ++i;
        }
        if (!w.NkBlock(tag, p)) return false;
    }
    return w.NkEnd();
}

// The third long is 1 when NK blocks of bars follow this header, and 0 for a header alone.
bool WriteIntradayHeader(FrameWriter& w, int32_t key, bool bars) {
    Payload h;
    h.Long(key);
    h.Long(0);
    h.Long(bars ? 1 : 0);
    return w.Block(h);
}

}  // namespace

bool WriteDailyAnswer(FrameWriter& w, const std::vector<DailyRequestRecord>& records,
                      const std::function<bool(int32_t)>& knownId, const ChartAnswerFaults& faults,
                      const SectionHook& hook) {
    Payload first;
    first.Long(static_cast<int32_t>(records.size()));
    if (!w.Block(first)) return false;
    int total = static_cast<int>(records.size()) + faults.extraSections;
    for (int s = 0; s < total; ++s) {
        // The hook runs before the fault checks, so a test can act at a section boundary even when
        // that section then fails. The checks run in the order drop, malformed, error status, and
        // only the first that matches s applies.
        if (hook) hook(s);
        // Returning false here writes nothing more, so the stream ends in the middle of the
        // answer.
        if (s == faults.dropAfterSections) return false;
        if (s == faults.malformedAtSection) return WriteMalformed(w);
        if (s == faults.errorStatusAtSection) return w.EndOfList(-1);
        int32_t id;
        std::vector<Bar> bars;
        if (s < static_cast<int>(records.size())) {
            const DailyRequestRecord& r = records[s];
            id = r.id;
            // An id of 0, or one that knownId rejects, gets no bars, so its section is the header
            // alone; damageBars still runs for it.
            if (id != 0 && knownId(id)) bars = DailyBars(id, r.firstDay, r.lastDay);
            if (faults.damageBars) faults.damageBars(id, bars);
        } else {
            // A section nobody asked for: the bars of an instrument beyond the request.
            id = 900000 + s;
            int32_t last = records.empty() ? DayNumber(2024, 3, 15) : records.back().lastDay;
            // The extra section's bars run from 30 days before the last requested day up to that
            // day.
            bars = DailyBars(id, last - 30, last);
        }
        if (!WriteDailySection(w, id, bars)) return false;
    }
    // Calling hook(total) and checking the drop at total let a test act, or stop the stream, just
    // before the end-of-list.
    if (hook) hook(total);
    if (total == faults.dropAfterSections) return false;
    return w.EndOfList(0);
}

bool WriteIntradayAnswer(FrameWriter& w, const std::vector<IntradayRequestRecord>& records,
                         int32_t today, const std::function<bool(int32_t)>& knownId,
                         const ChartAnswerFaults& faults, const SectionHook& hook) {
    Payload first;
    first.Long(static_cast<int32_t>(records.size()));
    if (!w.Block(first)) return false;
    // zeroKeyFirst puts a section keyed 0, which no request asked for, ahead of the others; when
    // today has no bars for it, the previous day's bars are used.
    if (faults.zeroKeyFirst) {
        std::vector<Bar> junk = IntradayBarsOfDay(1, 60, today);
        if (junk.empty()) junk = IntradayBarsOfDay(2, 60, today - 1);
        if (!WriteIntradayHeader(w, 0, true) || !WriteIntradayBars(w, junk)) return false;
    }
    int total = static_cast<int>(records.size()) + faults.extraSections;
    int32_t prevKey = 0;
    // Days are split into chunks of daysPerHeader, each with its own header; a value of 0 or less
    // gives one chunk. With daysBack 5 and 2 per header, the chunks are today-5..today-4,
    // today-3..today-2 and today-1..today, and a chunk with no bars gets no header.
    int daysPerHeader = faults.intradayDaysPerHeader > 0 ? faults.intradayDaysPerHeader : 1000000;
    for (int s = 0; s < total; ++s) {
        if (hook) hook(s);
        if (s == faults.dropAfterSections) return false;
        if (s == faults.malformedAtSection) return WriteMalformed(w);
        if (s == faults.errorStatusAtSection) return w.EndOfList(-1);
        IntradayRequestRecord r;
        if (s < static_cast<int>(records.size())) {
            r = records[s];
        } else {
            r.id = 900000 + s;
            r.daysBack = 3;
            r.interval = 60;
        }
        // The key is the id; two sections in a row for the same id need distinct keys.
        int32_t key = r.id != 0 ? r.id : 0x7FFF0000 + s;
        // Only a repeat of the previous key is altered: for id 1234 three times in a row, the keys
        // are 1234, then 1234 ^ 0x40000000, then 1234 again.
        if (key == prevKey) key ^= 0x40000000;
        prevKey = key;
        // Extra sections count as known without consulting knownId.
        bool known = r.id != 0 && (s >= static_cast<int>(records.size()) || knownId(r.id));
        // The sign of daysBack is ignored.
        int32_t firstDay = today - (r.daysBack < 0 ? -r.daysBack : r.daysBack);
        bool any = false;
        if (known) {
            for (int32_t d0 = firstDay; d0 <= today; d0 += daysPerHeader) {
                int32_t d1 = d0 + daysPerHeader - 1;
                if (d1 > today) d1 = today;
                std::vector<Bar> bars = IntradayBars(r.id, r.interval, d0, d1);
                if (bars.empty()) continue;
                if (!WriteIntradayHeader(w, key, true) || !WriteIntradayBars(w, bars)) return false;
                any = true;
            }
        }
        // A section with no bars in any chunk still gets one header, with the flag 0.
        if (!any && !WriteIntradayHeader(w, key, false)) return false;
    }
    if (hook) hook(total);
    if (total == faults.dropAfterSections) return false;
    return w.EndOfList(0);
}

}  // namespace synth
