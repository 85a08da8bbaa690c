// Merge of received bars into stored bars, and the checks received bars must pass before
// they are merged. CExportDataFile::MergeBars forwards to MergePeriodes with its own bar array
// as `stored`.
#pragma once

#include <string>

#include "NVXZenbar/store/Periode.h"

// Folds `received` (ascending by day, time) into `stored` (ascending too); neither is sorted
// here. An empty received bar deletes the stored bar with its key; a received bar equal in
// every value to the stored one keeps the stored bar (and its changed flag); otherwise the
// received bar replaces it and takes over its line offset, which is also written into
// `received` itself. Stored bars after the last received one survive only from the next day
// on. With nothing received (null or empty), nothing changes; with nothing stored, stored
// becomes a copy of received.
void MergePeriodes(PeriodeArray& stored, PeriodeArray* received);

// The years whose bars a symbol of this format can hold: its data file must read them back
// and its master (MetaStock: 1900..2099) must hold its first and last date.
void ReceivedBarYears(int format, int& firstYear, int& lastYear);

// Why bars received from the data server may not go into a file of this format, or "" when
// they may: each bar's date must lie in ReceivedBarYears, its time of day be one the file
// holds (0 for daily files), its prices be numbers and its volume not negative, and the keys
// (day, time) must ascend strictly, one bar per key.
std::string ReceivedBarsFault(const PeriodeArray& received, int format);

// "" when each bar's key (day, time) follows its predecessor's strictly; otherwise what the
// first that does not is: "two bars of <date>" or "bars out of order (<date> after <date>)".
std::string BarOrderFault(const PeriodeArray& bars);

// "dd.mm.yyyy" of a bar, with " hh:mm:ss" when it has a time of day; for the texts above.
std::string BarDateText(const PERIODE& bar);
