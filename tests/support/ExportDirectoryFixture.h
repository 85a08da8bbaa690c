// New export directories on disk with the symbols a test names (with or without price
// history), the configuration record that points at each, and what a directory holds on disk
// afterwards.
#pragma once

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/store/Periode.h"

#include <cstdint>
#include <map>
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

// `count` daily bars on consecutive weekdays from `firstDay` (a day number), prices moving
// from `base` in quarter steps so that every format stores them exactly.
std::vector<PERIODE> MakeBars(int firstDay, int count, float base);

struct HistorySymbol
{
    std::string symbol;
    std::string name;
    int id;
    std::vector<PERIODE> bars;
    int32_t period = PERIOD_DAILY;
};

// A new export directory in `folder` (created) holding the symbols with their bars; the
// record that names it. In a MetaStock folder two symbols of one text (a daily and a weekly
// entry) each get a file of their own; elsewhere one id is listed once (see ListSecondEntry).
NVXZenbaroutInfo MakeDirectoryWithHistory(const std::string& folder, int format,
                                          const std::vector<HistorySymbol>& symbols,
                                          int16_t interval = 10);

// Lists right after the symbol's entry a second entry of its instrument with that period and
// symbol text (the symbol's own when empty), as folders that hold a daily and a weekly history
// do; in an ASCII folder the two entries name one data file.
void ListSecondEntry(const NVXZenbaroutInfo& record, const std::string& symbol, int32_t period,
                     const std::string& text = std::string());

// The symbol's entry as the directory's master holds it now; false when it is not there.
bool ReadEntry(const NVXZenbaroutInfo& record, const std::string& symbol, ExportSymbolInfo& entry);
// The symbols of the directory's master, in master order.
std::vector<std::string> ReadSymbols(const NVXZenbaroutInfo& record);
// The symbol's bars read from its data file; false when they cannot be loaded.
bool ReadBars(const NVXZenbaroutInfo& record, const std::string& symbol, std::vector<PERIODE>& bars);
// The data file path of the symbol's entry.
std::string DataFilePath(const NVXZenbaroutInfo& record, const ExportSymbolInfo& entry);

// Bars as text, one per line (day, time, prices, volume), for readable comparisons.
std::string BarsText(const std::vector<PERIODE>& bars);

// Every file of a folder (not below it) with its bytes, names in upper case.
std::map<std::string, std::string> FolderFiles(const std::string& folder);
