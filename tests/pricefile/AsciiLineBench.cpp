// Measures the lines of the ASCII price files one by one, for each layout a save writes: the
// cost of turning a bar into its line as a save does (the date check, the record, the line), of
// reading a line as a load does (the line copy, ParseLine, the bar), both into memory taken
// beforehand, and the store's load of a whole file of such lines (file calls and memory
// included). Prints nanoseconds per line, the median of a few rounds. For measuring only:
//   ascii_line_bench [years=20] [rounds=7]
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "NVXZenbar/store/AsciiFormat.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/store/LineMemFile.h"
#include "support/BenchFigures.h"

namespace {

using bench::Median;
using bench::Seconds;

// Weekday bars from the first day on with a drifting price; intraday ones six a day from 09:30.
PeriodeArray Bars(int firstDay, int count, bool intraday)
{
    return bench::DriftingWeekdayBars(firstDay, count, 12345, 35.0f, intraday ? 6 : 1);
}

// A bar's line as the save builds it: the date check, then the line.
int BarLine(const ASCIIFORMAT& format, const PERIODE& bar, char* line)
{
    DayMonthYear date;
    DayNumberToDate(date, bar.day);
    return date.year < 1900 ? 0 : FormatBarLine(format, bar, date, line);
}

// ns per bar of building a whole file image line by line.
double FormatFigure(const ASCIIFORMAT& format, const PeriodeArray& bars, int rounds, std::string& image)
{
    std::vector<double> times;
    char line[ASCII_LINE_BUFFER];
    // The image's memory is taken once, so that its page faults (another matter) stay out.
    image.reserve(50 * bars.size());
    for (int r = 0; r < rounds; ++r) {
        image.clear();
        const double start = Seconds();
        for (const PERIODE& bar : bars) {
            const int n = BarLine(format, bar, line);
            image.append(line, (size_t)n);
        }
        times.push_back((Seconds() - start) * 1e9 / (double)bars.size());
    }
    return Median(times);
}

PERIODE BarOf(const ASCIIRECORD& record)
{
    PERIODE bar;
    const double whole = std::trunc(record.date);
    bar.day = (int32_t)whole + OLE_DATE_DAY_OFFSET;
    bar.time = (int)std::floor(std::fabs(record.date - whole) * 86400.0 + 0.5);
    bar.open = record.open;
    bar.high = record.high;
    bar.low = record.low;
    bar.close = record.close;
    bar.volume = record.volume;
    return bar;
}

// ns per line of reading the image as the load does: each line read where it lies, or copied
// out and parsed when the quick reader leaves it, and made a bar.
double ParseFigure(const ASCIIFORMAT& format, const std::string& image, int rounds, long long& checksum)
{
    std::vector<double> times;
    PeriodeArray bars;
    bars.reserve(image.size() / 30 + 1);
    const char* const text = image.c_str();
    const char* const textEnd = text + image.size();
    for (int r = 0; r < rounds; ++r) {
        CLineMemFile lines;
        lines.Attach(image.data(), image.size());
        bars.clear();
        char line[ASCII_LINE_BUFFER];
        const double start = Seconds();
        for (;;) {
            ASCIIRECORD record;
            const char* next = nullptr;
            const size_t offset = lines.GetPosition();
            if (offset < image.size() && format.ParseLineInPlace(text + offset, textEnd, &record, next)) {
                lines.Seek((long long)(next - text), CMemFile::begin);
                bars.push_back(BarOf(record));
                continue;
            }
            if (!lines.ReadLine(line))
                break;
            if (format.ParseLine(line, &record))
                bars.push_back(BarOf(record));
        }
        times.push_back((Seconds() - start) * 1e9 / (double)std::max<size_t>(bars.size(), 1));
        checksum += (long long)bars.size() + (bars.empty() ? 0 : bars.back().day);
    }
    return Median(times);
}

// ns per line of the store's load of one symbol's file, read again and again.
double LoadFigure(const char* folder, int format, const PeriodeArray& bars, int rounds)
{
    ExportSymbolInfo entry;
    std::snprintf(entry.symbol, sizeof(entry.symbol), "BENCH");
    entry.id = 1;
    CExportDataFile out;
    if (!out.MakeFileName(folder, &entry, format))
        return 0.0;
    out.m_symbolInfo = entry;
    out.m_bars = bars;
    if (!out.SaveBars(1)) {
        std::printf("not saved: %s\n", out.LastError().c_str());
        return 0.0;
    }
    const int loads = 20;
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        size_t lines = 0;
        const double start = Seconds();
        for (int i = 0; i < loads; ++i) {
            CExportDataFile in;
            in.LoadBars(folder, &entry, format);
            lines += in.m_bars.size();
        }
        times.push_back((Seconds() - start) * 1e9 / (double)std::max<size_t>(lines, 1));
    }
    out.DeleteDataFile();
    return Median(times);
}

} // namespace

int main(int argc, char** argv)
{
    const int years = argc > 1 ? std::atoi(argv[1]) : 20;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string folder = std::string(temp) + "ascii_line_bench\\";
    CreateDirectoryA(folder.c_str(), nullptr);

    struct Layout {
        int format;
        const char* name;
    } layouts[] = {
        {FORMAT_ASCII_COMMA, "comma"},
        {FORMAT_ASCII_TAB, "tab"},
        {FORMAT_ASCII_EXCEL_DASH, "excel-dash"},
        {FORMAT_ASCII_EXCEL_SLASH, "excel-slash"},
        {FORMAT_ASCII_COMMA_YYYYMMDD, "comma-yyyymmdd"},
        {FORMAT_HERMES, "hermes"},
        {FORMAT_ASCII_COMMA_INTRADAY, "intraday"},
    };
    const int count = years * 261;
    const int firstDay = DateToDayNumber(DayMonthYear{1, 1, (uint16_t)(2037 - years)});
    std::printf("%d lines per layout, median of %d rounds, ns per line\n", count, rounds);
    std::printf("%-16s %8s %8s %8s\n", "layout", "format", "parse", "load");
    long long checksum = 0;
    for (const Layout& layout : layouts) {
        ASCIIFORMAT format;
        format.Reset();
        format.ApplyPreset(layout.format);
        const PeriodeArray bars = Bars(firstDay, count, layout.format == FORMAT_ASCII_COMMA_INTRADAY);
        std::string image;
        const double formatNs = FormatFigure(format, bars, rounds, image);
        const double parseNs = ParseFigure(format, image, rounds, checksum);
        const double loadNs = LoadFigure(folder.c_str(), layout.format, bars, rounds);
        std::printf("%-16s %8.1f %8.1f %8.1f\n", layout.name, formatNs, parseNs, loadNs);
    }
    RemoveDirectoryA(folder.c_str());
    std::printf("(checksum %lld)\n", checksum);
    return 0;
}
