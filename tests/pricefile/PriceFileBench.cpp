// Measures loading, merging and saving the daily history of many symbols in a MetaStock and an
// ASCII export directory, beside plain writes of the same number of bytes. The MetaStock folder
// is one as other programs write it, its symbols in turn: daily files of 7 fields, files of 8
// fields with open interest, histories that begin in 1928, and intraday entries (which the
// daily update only loads and leaves alone). Also the read of a folder whose data files carry
// other programs' names (F<n>.DAT) against the same folder with the store's own names. Then the
// store's load of every symbol of each folder is set against plain whole-file reads of the same
// files, one thread each; the last lines are those figures alone ("ratio read-metastock",
// "ratio read-ascii"). It runs on the program's own heap, as zelk does. For measuring only:
//   pricefile_bench [symbols=2000] [years=20] [folder=%TEMP%]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ForeignFolderFixtures.h"
#include "support/BenchFigures.h"
#include "support/PlainRead.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"

namespace {

using bench::Seconds;

// Weekday bars from 1 January of the first year on, with a slowly drifting price.
PeriodeArray History(int firstDay, int count, unsigned seed)
{
    return bench::DriftingWeekdayBars(firstDay, count, seed, 10.0f + (float)(seed % 90));
}

long long FileSize(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

// The kinds of symbol in the MetaStock folder, in turn.
enum SymbolKind { KIND_DAILY, KIND_OPEN_INTEREST, KIND_SINCE_1928, KIND_INTRADAY, KIND_COUNT };
const char* const kKindNames[KIND_COUNT] = {"daily, 7 fields", "open interest, 8", "since 1928", "intraday entry"};

struct KindFigures {
    int symbols = 0;
    long long bars = 0;
    double loadSeconds = 0, mergeSeconds = 0, saveSeconds = 0;
};

struct Result {
    double seedSeconds = 0, updateSeconds = 0, openSeconds = 0, masterSaveSeconds = 0;
    double loadSeconds = 0, mergeSeconds = 0, saveSeconds = 0;
    long long bytes = 0;
    std::vector<long long> sizes;
    KindFigures kinds[KIND_COUNT];
};

// The history of symbol i of a kind: first day and number of weekday bars.
void KindHistory(int kind, int firstDay, int barsPerSymbol, int& first, int& count)
{
    first = firstDay;
    count = barsPerSymbol;
    if (kind == KIND_SINCE_1928) {
        first = DateToDayNumber(DayMonthYear{3, 1, 1928});
        count = barsPerSymbol + (firstDay - first) * 5 / 7;
    }
}

// Intraday bars: six a day from 09:30 on, as many bars as the daily kinds hold.
PeriodeArray IntradayHistory(int firstDay, int count, unsigned seed)
{
    PeriodeArray days = History(firstDay, count / 6 + 1, seed);
    PeriodeArray bars;
    for (const PERIODE& day : days) {
        for (int k = 0; k < 6 && (int)bars.size() < count; ++k) {
            PERIODE b = day;
            b.time = 9 * 3600 + 1800 + k * 3600;
            bars.push_back(b);
        }
    }
    return bars;
}

float MsValue(int day)
{
    DayMonthYear d;
    DayNumberToDate(d, day);
    return MsDate(d.year, d.month, d.day);
}

// The data file of a symbol of the MetaStock folder, records as another program writes them.
std::string MetaStockFile(int kind, const PeriodeArray& bars)
{
    std::vector<std::string> records;
    records.reserve(bars.size());
    for (size_t i = 0; i < bars.size(); ++i) {
        const PERIODE& b = bars[i];
        const float volume = (float)b.volume + 0.5f;
        switch (kind) {
        case KIND_OPEN_INTEREST:
            records.push_back(MsRecord(8, {MsValue(b.day), b.open, b.high, b.low, b.close, volume,
                                           (float)(10000 + i), 0.0f}));
            break;
        case KIND_INTRADAY: {
            const float hhmmss = (float)(b.time / 3600 * 10000 + b.time / 60 % 60 * 100);
            records.push_back(MsRecord(8, {MsValue(b.day), hhmmss, b.open, b.high, b.low, b.close, volume,
                                           (float)(20000 + i)}));
            break;
        }
        default:
            records.push_back(MsRecord(7, {MsValue(b.day), b.open, b.high, b.low, b.close, volume, 0.0f}));
            break;
        }
    }
    return MsDataFile(kind == KIND_DAILY || kind == KIND_SINCE_1928 ? 7 : 8, records);
}

void WriteWhole(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(h);
}

// Lays down the MetaStock folder: MASTER and EMASTER for the first 255 symbols, XMASTER for the
// others, and every data file holding its history less the last five bars. With `upperNames`
// the data files are named F<n>.DAT and F<n>.MWD, as other programs name them.
void SeedMetaStock(const std::string& folder, int symbols, int barsPerSymbol, int firstDay, bool upperNames = false)
{
    std::vector<ForeignEntry> master, xmaster;
    for (int i = 0; i < symbols; ++i) {
        const int kind = i % KIND_COUNT;
        int first, count;
        KindHistory(kind, firstDay, barsPerSymbol, first, count);
        const PeriodeArray all = kind == KIND_INTRADAY ? IntradayHistory(first, count, (unsigned)i)
                                                       : History(first, count, (unsigned)i);
        const PeriodeArray seeded(all.begin(), all.end() - 5);
        ForeignEntry e;
        e.fileNumber = i + 1;
        char text[32];
        std::snprintf(text, sizeof(text), "S%05d", i);
        e.symbol = text;
        std::snprintf(text, sizeof(text), "Symbol %d", i);
        e.name = text;
        e.fields = kind == KIND_DAILY || kind == KIND_SINCE_1928 ? 7 : 8;
        e.period = kind == KIND_INTRADAY ? 'I' : 'D';
        e.interval = kind == KIND_INTRADAY ? 60 : 0;
        DayMonthYear d;
        DayNumberToDate(d, seeded.front().day);
        e.first = d.year * 10000 + d.month * 100 + d.day;
        DayNumberToDate(d, seeded.back().day);
        e.last = d.year * 10000 + d.month * 100 + d.day;
        e.placeholderFirstDate = e.fileNumber > 255;
        (e.fileNumber <= 255 ? master : xmaster).push_back(e);
        std::snprintf(text, sizeof(text), "%s%d.%s", upperNames ? "F" : "f", e.fileNumber,
                      e.fileNumber <= 255 ? "DAT" : "MWD");
        WriteWhole(folder + text, MetaStockFile(kind, seeded));
    }
    WriteWhole(folder + "MASTER", ForeignMasterFile(master, (int)master.size()));
    WriteWhole(folder + "EMASTER", ForeignEMasterFile(master, (int)master.size()));
    if (!xmaster.empty())
        WriteWhole(folder + "XMASTER", ForeignXMasterFile(xmaster));
}

Result Run(const std::string& folder, int format, int symbols, int barsPerSymbol, int firstDay)
{
    Result result;
    CreateDirectoryA(folder.c_str(), nullptr);
    const bool metaStock = format == FORMAT_METASTOCK;
    double start = Seconds();
    if (metaStock) {
        SeedMetaStock(folder, symbols, barsPerSymbol, firstDay);
    } else {
        CExportDirectory dir;
        dir.Init(format);
        if (!dir.Create(folder.c_str(), 0.0, format)) {
            std::printf("cannot create %s: %s\n", folder.c_str(), dir.LastError().c_str());
            return result;
        }
        for (int i = 0; i < symbols; ++i) {
            ExportSymbolInfo e;
            std::snprintf(e.symbol, sizeof(e.symbol), "S%05d", i);
            std::snprintf(e.name, sizeof(e.name), "Symbol %d", i);
            e.id = i + 1;
            if (!dir.AddSymbol(&e)) {
                std::printf("symbol %d refused: %s\n", i, dir.LastError().c_str());
                return result;
            }
        }
        dir.Save();
        for (int i = 0; i < symbols; ++i) {
            CExportDataFile file;
            file.LoadBars(dir.m_directory, &dir.m_symbols[(size_t)i], format);
            file.m_bars = History(firstDay, barsPerSymbol - 5, (unsigned)i);
            file.SaveBars(1);
        }
    }
    result.seedSeconds = Seconds() - start;

    // The update: open the directory, then load, merge the five new bars, save.
    start = Seconds();
    CExportDirectory dir;
    dir.Init(format);
    if (!dir.Open(folder.c_str(), format, 10)) {
        std::printf("cannot open %s: %s\n", folder.c_str(), dir.LastError().c_str());
        return result;
    }
    result.openSeconds = Seconds() - start;
    for (int i = 0; i < symbols && i < (int)dir.m_symbols.size(); ++i) {
        const int kind = metaStock ? i % KIND_COUNT : KIND_DAILY;
        int first, count;
        KindHistory(kind, firstDay, barsPerSymbol, first, count);
        ExportSymbolInfo& entry = dir.m_symbols[(size_t)i];
        KindFigures& figures = result.kinds[kind];
        double t0 = Seconds();
        CExportDataFile file;
        file.LoadBars(dir.m_directory, &entry, format);
        double t1 = Seconds();
        figures.loadSeconds += t1 - t0;
        result.loadSeconds += t1 - t0;
        ++figures.symbols;
        figures.bars += (long long)file.m_bars.size();
        if (file.LoadStatus() != DATAFILE_LOADED)
            std::printf("%s: %s\n", entry.symbol, file.LastError().c_str());
        // As the update does: an intraday entry of a daily directory is loaded by the data
        // editor only, never merged with daily bars.
        if (DailyUpdateLeavesEntry(entry, format))
            continue;
        PeriodeArray all = History(first, count, (unsigned)i);
        PeriodeArray received(all.end() - 5, all.end());
        for (PERIODE& b : received)
            b.changed = 1;
        t1 = Seconds();
        file.MergeBars(&received);
        double t2 = Seconds();
        if (!file.SaveBars(0))
            std::printf("%s: %s\n", entry.symbol, file.LastError().c_str());
        double t3 = Seconds();
        figures.mergeSeconds += t2 - t1;
        figures.saveSeconds += t3 - t2;
        result.mergeSeconds += t2 - t1;
        result.saveSeconds += t3 - t2;
        entry.firstDate = DayNumberToOleDate(file.m_bars.front().day, 0).GetValue();
        entry.lastDate = DayNumberToOleDate(file.m_bars.back().day, 0).GetValue();
        result.sizes.push_back(FileSize(file.m_fileName));
        result.bytes += result.sizes.back();
    }
    const double t4 = Seconds();
    if (!dir.Save())
        std::printf("master not saved: %s\n", dir.LastError().c_str());
    result.masterSaveSeconds = Seconds() - t4;
    result.updateSeconds = Seconds() - start;
    return result;
}

// Writes files of the given sizes; with `flush` each is flushed to disk before it is closed,
// as the store's saves do before they replace the old file.
double PlainWrites(const std::string& folder, const std::vector<long long>& sizes, bool flush)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    long long largest = 0;
    for (long long s : sizes)
        largest = s > largest ? s : largest;
    std::vector<char> buffer((size_t)largest, 'x');
    const double start = Seconds();
    for (size_t i = 0; i < sizes.size(); ++i) {
        char path[MAX_PATH];
        std::snprintf(path, sizeof(path), "%sp%05u.bin", folder.c_str(), (unsigned)i);
        HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        DWORD written = 0;
        WriteFile(h, buffer.data(), (DWORD)sizes[i], &written, nullptr);
        if (flush)
            FlushFileBuffers(h);
        CloseHandle(h);
    }
    return Seconds() - start;
}

// Opening the MetaStock folder and reading every data file whole, with the data files named as
// the store names them or as other programs do.
double ReadFolder(const std::string& folder, int symbols, int barsPerSymbol, int firstDay, bool upperNames)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    SeedMetaStock(folder, symbols, barsPerSymbol, firstDay, upperNames);
    const double start = Seconds();
    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    if (!dir.Open(folder.c_str(), FORMAT_METASTOCK, 10)) {
        std::printf("cannot open %s: %s\n", folder.c_str(), dir.LastError().c_str());
        return 0.0;
    }
    for (ExportSymbolInfo& entry : dir.m_symbols) {
        CExportDataFile file;
        if (!file.LoadBars(dir.m_directory, &entry, FORMAT_METASTOCK))
            std::printf("%s: %s\n", entry.symbol, file.LastError().c_str());
    }
    return Seconds() - start;
}

void RemoveFiles(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((folder + found.cFileName).c_str());
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct ReadFigures {
    double load = 0, plain = 0;
    int files = 0;
};

// The store's load of every symbol of the folder against plain whole-file reads of the same
// files, both on one thread, taken in turn a few times (the median of each counts), so that
// both see the same cache and the same load of the machine.
ReadFigures MeasureReads(const std::string& folder, int format)
{
    ReadFigures figures;
    CExportDirectory dir;
    dir.Init(format);
    if (!dir.Open(folder.c_str(), format, 10)) {
        std::printf("cannot open %s: %s\n", folder.c_str(), dir.LastError().c_str());
        return figures;
    }
    std::vector<std::string> paths;
    std::vector<double> loads, plains;
    for (int round = 0; round < 5; ++round) {
        double start = Seconds();
        for (ExportSymbolInfo& entry : dir.m_symbols) {
            CExportDataFile file;
            file.LoadBars(dir.m_directory, &entry, format);
            if (round == 0 && file.LoadStatus() == DATAFILE_LOADED)
                paths.push_back(file.m_fileName);
        }
        loads.push_back(Seconds() - start);
        start = Seconds();
        for (const std::string& path : paths) {
            std::vector<char> bytes;
            ReadPlain(path, bytes);
        }
        plains.push_back(Seconds() - start);
    }
    figures.load = Median(loads);
    figures.plain = Median(plains);
    figures.files = (int)paths.size();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const int symbols = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int years = argc > 2 ? std::atoi(argv[2]) : 20;
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    std::string base = argc > 3 ? argv[3] : temp;
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    base += "pricefile_bench\\";
    CreateDirectoryA(base.c_str(), nullptr);

    const int barsPerSymbol = years * 261;
    const int firstDay = DateToDayNumber(DayMonthYear{1, 1, (uint16_t)(2037 - years)});
    std::printf("%d symbols, %d bars each (%d years of weekdays)\n", symbols, barsPerSymbol, years);

    struct { const char* title; int format; const char* sub; const char* readRatio; } runs[] = {
        {"MetaStock", FORMAT_METASTOCK, "ms\\", "read-metastock"},
        {"ASCII comma", FORMAT_ASCII_COMMA, "ascii\\", "read-ascii"},
    };
    {
        // Other programs' names: Wine looks each name that is not there in its letter case up
        // by reading the whole folder.
        const int readYears = 2;
        const int readFirstDay = DateToDayNumber(DayMonthYear{1, 1, (uint16_t)(2037 - readYears)});
        const double own = ReadFolder(base + "own\\", symbols, readYears * 261, readFirstDay, false);
        RemoveFiles(base + "own\\");
        const double foreign = ReadFolder(base + "foreign\\", symbols, readYears * 261, readFirstDay, true);
        RemoveFiles(base + "foreign\\");
        std::printf("read of %d data files (%d years each): F<n>.DAT names %.2f s, f<n>.DAT names %.2f s "
                    "(%.2fx)\n",
                    symbols, readYears, foreign, own, own > 0 ? foreign / own : 0.0);
    }
    std::vector<std::string> ratioLines;
    for (const auto& run : runs) {
        const std::string folder = base + run.sub;
        Result r = Run(folder, run.format, symbols, barsPerSymbol, firstDay);
        const double plain = PlainWrites(base + "plain\\", r.sizes, false);
        const double flushed = PlainWrites(base + "plain\\", r.sizes, true);
        std::printf("%-12s (open %.2f s, load %.2f s, merge %.2f s, save %.2f s, masters %.2f s)\n", run.title,
                    r.openSeconds, r.loadSeconds, r.mergeSeconds, r.saveSeconds, r.masterSaveSeconds);
        std::printf("%-12s seed %.2f s, load+merge+save %.2f s for %.1f MB; plain writes of the same bytes %.2f s "
                    "(%.2f s flushed)\n",
                    run.title, r.seedSeconds, r.updateSeconds, (double)r.bytes / 1e6, plain, flushed);
        if (run.format == FORMAT_METASTOCK) {
            for (int k = 0; k < KIND_COUNT; ++k) {
                const KindFigures& f = r.kinds[k];
                std::printf("  %-18s %5d symbols, %9lld bars: load %.2f s, merge %.2f s, save %.2f s%s\n",
                            kKindNames[k], f.symbols, f.bars, f.loadSeconds, f.mergeSeconds, f.saveSeconds,
                            k == KIND_INTRADAY ? " (left alone by the update)" : "");
            }
        }
        const ReadFigures reads = MeasureReads(folder, run.format);
        std::printf("%-12s load of every symbol %.3f s, plain whole-file reads of the same %d files %.3f s "
                    "(one thread each, median of 5)\n",
                    run.title, reads.load, reads.files, reads.plain);
        char line[96];
        std::snprintf(line, sizeof(line), "ratio %s %.2f", run.readRatio, reads.plain > 0 ? reads.load / reads.plain : 0.0);
        ratioLines.push_back(line);
        RemoveFiles(folder);
        RemoveFiles(base + "plain\\");
    }
    RemoveDirectoryA(base.c_str());
    std::printf("\n");
    for (const std::string& line : ratioLines)
        std::printf("%s\n", line.c_str());
    return 0;
}
