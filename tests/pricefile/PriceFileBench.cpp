// Measures loading, merging and saving the daily history of many symbols in a MetaStock and an
// ASCII export directory, beside plain writes of the same number of bytes. For measuring only:
//   pricefile_bench [symbols=2000] [years=20] [folder=%TEMP%]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"

namespace {

double Seconds()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Weekday bars from 1 January of the first year on, with a slowly drifting price.
PeriodeArray History(int firstDay, int count, unsigned seed)
{
    PeriodeArray bars;
    bars.reserve((size_t)count);
    float price = 10.0f + (float)(seed % 90);
    for (int day = firstDay; (int)bars.size() < count; ++day) {
        if ((day + 5) % 7 >= 5)
            continue;  // weekend
        seed = seed * 1103515245u + 12345u;
        price *= 1.0f + ((float)((seed >> 16) % 200) - 100.0f) / 10000.0f;
        PERIODE b;
        b.day = day;
        b.open = price;
        b.high = price * 1.01f;
        b.low = price * 0.99f;
        b.close = price * 1.002f;
        b.volume = (int)((seed >> 8) % 100000);
        b.changed = 1;
        bars.push_back(b);
    }
    return bars;
}

long long FileSize(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

struct Result {
    double seedSeconds = 0, updateSeconds = 0;
    double loadSeconds = 0, mergeSeconds = 0, saveSeconds = 0;
    long long bytes = 0;
    std::vector<long long> sizes;
};

Result Run(const std::string& folder, int format, int symbols, int barsPerSymbol, int firstDay)
{
    Result result;
    CreateDirectoryA(folder.c_str(), nullptr);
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

    // Seed every data file with the history less its last five bars.
    double start = Seconds();
    for (int i = 0; i < symbols; ++i) {
        CExportDataFile file;
        file.LoadBars(dir.m_directory, &dir.m_symbols[(size_t)i], format);
        PeriodeArray bars = History(firstDay, barsPerSymbol - 5, (unsigned)i);
        file.m_bars = bars;
        file.SaveBars(1);
    }
    result.seedSeconds = Seconds() - start;

    // The update: load, merge the five new bars, save.
    start = Seconds();
    for (int i = 0; i < symbols; ++i) {
        PeriodeArray all = History(firstDay, barsPerSymbol, (unsigned)i);
        PeriodeArray received(all.end() - 5, all.end());
        double t0 = Seconds();
        CExportDataFile file;
        file.LoadBars(dir.m_directory, &dir.m_symbols[(size_t)i], format);
        double t1 = Seconds();
        file.MergeBars(&received);
        double t2 = Seconds();
        file.SaveBars(0);
        double t3 = Seconds();
        result.loadSeconds += t1 - t0;
        result.mergeSeconds += t2 - t1;
        result.saveSeconds += t3 - t2;
        result.sizes.push_back(FileSize(file.m_fileName));
        result.bytes += result.sizes.back();
    }
    dir.Save();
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

    struct { const char* title; int format; const char* sub; } runs[] = {
        {"MetaStock", FORMAT_METASTOCK, "ms\\"},
        {"ASCII comma", FORMAT_ASCII_COMMA, "ascii\\"},
    };
    for (const auto& run : runs) {
        const std::string folder = base + run.sub;
        Result r = Run(folder, run.format, symbols, barsPerSymbol, firstDay);
        const double plain = PlainWrites(base + "plain\\", r.sizes, false);
        const double flushed = PlainWrites(base + "plain\\", r.sizes, true);
        std::printf("%-12s (load %.2f s, merge %.2f s, save %.2f s)\n", run.title, r.loadSeconds, r.mergeSeconds,
                    r.saveSeconds);
        std::printf("%-12s seed %.2f s, load+merge+save %.2f s for %.1f MB; plain writes of the same bytes %.2f s "
                    "(%.2f s flushed)\n",
                    run.title, r.seedSeconds, r.updateSeconds, (double)r.bytes / 1e6, plain, flushed);
        RemoveFiles(folder);
        RemoveFiles(base + "plain\\");
    }
    RemoveDirectoryA(base.c_str());
    return 0;
}
