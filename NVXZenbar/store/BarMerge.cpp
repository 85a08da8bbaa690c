#include "NVXZenbar/store/BarMerge.h"

namespace {

bool SameValues(const PERIODE& a, const PERIODE& b)
{
    return a.time == b.time && a.open == b.open && a.high == b.high && a.low == b.low && a.close == b.close &&
           a.volume == b.volume;
}

} // namespace

void MergePeriodes(PeriodeArray& stored, PeriodeArray* received)
{
    if (!received || received->empty() || received == &stored)
        return;
    if (stored.empty()) {
        stored = *received;
        return;
    }

    PeriodeArray& r = *received;
    const PeriodeArray& s = stored;
    // The stored bars before the first received key come out as they are, so only the rest is
    // merged and the history is not copied whole for the few bars an update brings.
    size_t kept = 0;
    while (kept < s.size() && ComparePeriodeKey(s[kept], r[0]) < 0)
        ++kept;
    PeriodeArray result;
    result.reserve(s.size() - kept + r.size());
    size_t i = 0, j = kept;
    // Day of the last bar that a received bar put into the result; stored bars later on that
    // day are superseded by the received day. Bars that only came from the stored side never
    // make stored bars of their own day disappear.
    bool merged = false;
    int32_t mergedDay = 0;
    while (i < r.size() || j < s.size()) {
        if (i < r.size() && j < s.size()) {
            const int order = ComparePeriodeKey(r[i], s[j]);
            if (order < 0) {
                if (!r[i].IsEmpty()) {
                    result.push_back(r[i]);
                    merged = true;
                    mergedDay = r[i].day;
                }
                ++i;
            } else if (order > 0) {
                result.push_back(s[j]);
                ++j;
            } else {
                if (!r[i].IsEmpty()) {
                    r[i].lineOffset = s[j].lineOffset;
                    result.push_back(SameValues(r[i], s[j]) ? s[j] : r[i]);
                    merged = true;
                    mergedDay = r[i].day;
                }
                ++i;
                ++j;
            }
        } else if (j < s.size()) {
            // Stored bars after the received ones survive from the next day on only: the
            // received bars replace the whole of their last day.
            if (!merged || s[j].day > mergedDay)
                result.push_back(s[j]);
            ++j;
        } else {
            if (!r[i].IsEmpty())
                result.push_back(r[i]);
            ++i;
        }
    }
    stored.erase(stored.begin() + (ptrdiff_t)kept, stored.end());
    stored.insert(stored.end(), result.begin(), result.end());
}
