// Merge of received bars into stored bars. CExportDataFile::MergeBars forwards to
// MergePeriodes with its own bar array as `stored`.
#pragma once

#include "NVXZenbar/store/Periode.h"

// Folds `received` (ascending by day, time) into `stored` (ascending too); neither is sorted
// here. An empty received bar deletes the stored bar with its key; a received bar equal in
// every value to the stored one keeps the stored bar (and its changed flag); otherwise the
// received bar replaces it and takes over its line offset, which is also written into
// `received` itself. Stored bars after the last received one survive only from the next day
// on. With nothing received (null or empty), nothing changes; with nothing stored, stored
// becomes a copy of received.
void MergePeriodes(PeriodeArray& stored, PeriodeArray* received);
