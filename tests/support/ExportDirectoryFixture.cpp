/*
 * Builds export directories on disk for tests and reads them back. The Make functions create a
 * directory through CExportDirectory, add the symbols, write any bars through CExportDataFile and
 * save, then return an NVXZenbaroutInfo record that describes what was made. Every reader takes
 * that record and reopens the directory through OpenRecord on each call, so nothing stays open
 * between calls and each read sees what is on disk.
 */
#include "support/ExportDirectoryFixture.h"

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The symbol field may fill its array with no terminator, as strncpy leaves it for a symbol of
// EXPORT_SYMBOL_LEN characters or more, so the length is bounded by the array size.
std::string SymbolOf(const ExportSymbolInfo& entry)
{
    return std::string(entry.symbol, strnlen(entry.symbol, sizeof(entry.symbol)));
}

// Opens with the format and interval from the record, whatever format Init was given; m_modified
// is cleared afterwards so reading leaves the directory marked unchanged.
bool OpenRecord(CExportDirectory& directory, const NVXZenbaroutInfo& record)
{
    directory.Init(FORMAT_ASCII_COMMA);
    const bool open = directory.Open(record.path, record.format, record.interval) != 0;
    directory.m_modified = 0;
    return open;
}

}  // namespace

NVXZenbaroutInfo MakeExportDirectory(const std::string& folder, int format, double startDate,
                                     const std::vector<FixtureSymbol>& symbols)
{
    {
        CExportDirectory directory;
        directory.Init(format);
        EXPECT_TRUE(directory.Create(folder.c_str(), startDate, format)) << directory.LastError();
        for (const FixtureSymbol& symbol : symbols)
        {
            ExportSymbolInfo entry;
            strncpy(entry.symbol, symbol.symbol.c_str(), EXPORT_SYMBOL_LEN);
            strncpy(entry.name, symbol.name.c_str(), sizeof(entry.name) - 1);
            entry.id = symbol.id;
            entry.firstDate = startDate;
            // Every symbol gets interval 10 and starts at the directory's start date.
            entry.interval = 10;
            EXPECT_TRUE(directory.AddSymbol(&entry));
        }
        EXPECT_TRUE(directory.Save()) << directory.LastError();
    }
    NVXZenbaroutInfo record;
    strncpy(record.path, folder.c_str(), sizeof(record.path) - 1);
    record.format = format;
    record.startDate = startDate;
    record.symbolCount = (int)symbols.size();
    return record;
}

// With base 10, bar 0 has close 10, open 9.5, high 11, low 8.75 and volume 1000; the close climbs
// by 0.25 a bar and returns to base every 9 bars, and days run on one after another, weekends
// included.
std::vector<PERIODE> MakeBars(int firstDay, int count, float base)
{
    std::vector<PERIODE> bars;
    for (int i = 0; i < count; ++i) {
        PERIODE bar;
        bar.day = firstDay + i;
        bar.close = base + 0.25f * (float)(i % 9);
        bar.open = bar.close - 0.5f;
        bar.high = bar.close + 1.0f;
        bar.low = bar.open - 0.75f;
        bar.volume = 1000 + 10 * i;
        bars.push_back(bar);
    }
    return bars;
}

NVXZenbaroutInfo MakeDirectoryWithHistory(const std::string& folder, int format,
                                          const std::vector<HistorySymbol>& symbols, int16_t interval)
{
    const double start = 44927.0;  // 1 January 2023
    {
        CExportDirectory directory;
        directory.Init(format);
        EXPECT_TRUE(directory.Create(folder.c_str(), start, format)) << directory.LastError();
        int next = 90000;
        for (const HistorySymbol& symbol : symbols) {
            ExportSymbolInfo entry;
            std::strncpy(entry.symbol, symbol.symbol.c_str(), EXPORT_SYMBOL_LEN);
            std::strncpy(entry.name, symbol.name.c_str(), sizeof(entry.name) - 1);
            // A MetaStock master keeps no ids; distinct ones only let the table take each symbol.
            entry.id = symbol.id == 0 && format == FORMAT_METASTOCK ? ++next : symbol.id;
            entry.interval = interval;
            entry.period = symbol.period;
            const int before = directory.GetSymbolCount();
            EXPECT_TRUE(directory.AddSymbol(&entry)) << directory.LastError();
            // AddSymbol takes one entry per id, so a repeated id leaves the count unchanged and
            // fails here.
            EXPECT_EQ(before + 1, directory.GetSymbolCount()) << symbol.symbol << ": one id listed twice";
            CExportDataFile file;
            // Loading first ties the file to this entry, its folder and format; the bars are then
            // replaced and marked changed so SaveBars writes all of them.
            file.LoadBars(directory.m_directory, &entry, format);
            file.m_bars = symbol.bars;
            for (PERIODE& bar : file.m_bars)
                bar.changed = 1;
            EXPECT_TRUE(file.SaveBars(1)) << file.LastError();
            // The new entry is taken to be the last one in the table.
            ExportSymbolInfo* stored = directory.GetSymbol(directory.GetSymbolCount() - 1);
            if (!symbol.bars.empty()) {
                // Bar days and directory dates count days differently, hence the offset; the dates
                // are set before the directory's Save so they reach the file.
                stored->firstDate = symbol.bars.front().day - OLE_DATE_DAY_OFFSET;
                stored->lastDate = symbol.bars.back().day - OLE_DATE_DAY_OFFSET;
            }
        }
        EXPECT_TRUE(directory.Save()) << directory.LastError();
    }
    NVXZenbaroutInfo record;
    std::strncpy(record.path, folder.c_str(), sizeof(record.path) - 1);
    record.format = format;
    record.startDate = start;
    record.symbolCount = (int)symbols.size();
    record.interval = interval;
    return record;
}

// ASSERT failures here return from this function only; the caller's test goes on.
void ListSecondEntry(const NVXZenbaroutInfo& record, const std::string& symbol, int32_t period, const std::string& text)
{
    CExportDirectory directory;
    ASSERT_TRUE(OpenRecord(directory, record)) << directory.LastError();
    const int at = directory.FindSymbol(symbol.c_str());
    ASSERT_GE(at, 0) << symbol;
    ExportSymbolInfo second = *directory.GetSymbol(at);
    second.period = period;
    if (!text.empty()) {
        std::memset(second.symbol, 0, sizeof(second.symbol));
        std::strncpy(second.symbol, text.c_str(), EXPORT_SYMBOL_LEN);
    }
    // AddSymbol takes one entry per id.
    directory.m_symbols.insert(directory.m_symbols.begin() + at + 1, second);
    directory.m_modified = 1;
    EXPECT_TRUE(directory.Save()) << directory.LastError();
}

// Returns false when the directory cannot be opened or the symbol is not listed; `entry` is left
// untouched then.
bool ReadEntry(const NVXZenbaroutInfo& record, const std::string& symbol, ExportSymbolInfo& entry)
{
    CExportDirectory directory;
    if (!OpenRecord(directory, record))
        return false;
    const int at = directory.FindSymbol(symbol.c_str());
    if (at < 0)
        return false;
    entry = *directory.GetSymbol(at);
    return true;
}

std::vector<std::string> ReadSymbols(const NVXZenbaroutInfo& record)
{
    std::vector<std::string> symbols;
    CExportDirectory directory;
    if (OpenRecord(directory, record)) {
        for (const ExportSymbolInfo& entry : directory.m_symbols)
            symbols.push_back(SymbolOf(entry));
    }
    return symbols;
}

bool ReadBars(const NVXZenbaroutInfo& record, const std::string& symbol, std::vector<PERIODE>& bars)
{
    ExportSymbolInfo entry;
    if (!ReadEntry(record, symbol, entry))
        return false;
    CExportDataFile file;
    // Reads the data file for the stored entry, using the record's folder and format.
    if (!file.LoadBars(record.path, &entry, record.format))
        return false;
    bars = file.m_bars;
    return true;
}

// Builds the name the data file would have, without touching the disk.
std::string DataFilePath(const NVXZenbaroutInfo& record, const ExportSymbolInfo& entry)
{
    CExportDataFile file;
    file.MakeFileName(record.path, &entry, record.format);
    return file.m_fileName;
}

std::string BarsText(const std::vector<PERIODE>& bars)
{
    std::string text;
    for (const PERIODE& bar : bars) {
        char line[160];
        std::snprintf(line, sizeof(line), "%d %d %.3f %.3f %.3f %.3f %d\n", (int)bar.day, (int)bar.time,
                      (double)bar.open, (double)bar.high, (double)bar.low, (double)bar.close, (int)bar.volume);
        text += line;
    }
    return text;
}

// `folder` must end in a separator; subfolders are skipped, not searched, and a missing folder
// gives an empty map.
std::map<std::string, std::string> FolderFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string name = found.cFileName;
        // Names are upper-cased so that keys match whatever case a file name was written in.
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return (char)std::toupper((unsigned char)c); });
        files[name] = ReadFileBytes(folder + found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return files;
}
