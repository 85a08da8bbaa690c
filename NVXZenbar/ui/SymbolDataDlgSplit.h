// The split of the symbol data editor on the bars themselves, without window code: every bar
// before the split date gets its prices multiplied and its volume divided by the factor. A
// split is all or nothing: when one bar's new value could not be kept by the symbol's price
// file (a price beyond what its numbers hold, a nonzero price or volume that would become 0,
// a volume beyond the volume field), no bar is changed and the reason is returned.
#pragma once

#include <cstddef>
#include <string>

#include "NVXZenbar/store/Periode.h"

// Splits bars[0, count) by `factor` (greater than 0) for a price file of `format`; the bars
// split are marked changed. Returns "" when they were split, else why none was.
std::string SplitBarsBefore(PeriodeArray& bars, size_t count, float factor, int format);
