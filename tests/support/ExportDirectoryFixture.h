// A new export directory on disk with the symbols a test names, and the configuration record
// that points at it.
#pragma once

#include "NVXZenbar/store/NVXZenbaroutInfo.h"

#include <string>
#include <vector>

struct FixtureSymbol
{
    std::string symbol;
    std::string name;
    int id;
};

// Creates the directory in `folder` (which exists) in that format, every symbol starting at
// `startDate` with daily bars, and returns its record.
NVXZenbaroutInfo MakeExportDirectory(const std::string& folder, int format, double startDate,
                                     const std::vector<FixtureSymbol>& symbols);
