#include "NVXZenbar/store/ExportDataFile.h"

#include <windows.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "NVXZenbar/store/AsciiFormat.h"
#include "NVXZenbar/store/BarMerge.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/store/LineMemFile.h"
#include "NVXZenbar/store/MbfFloat.h"
#include "NVXZenbar/store/MemFile.h"
#include "NVXZenbar/store/MetaStockRecords.h"
#include "NVXZenbar/store/SafeFileWrite.h"

namespace {

bool IsMetaStockDataFormat(int format)
{
    return format == FORMAT_COMPU_TRAC || IsMetaStockFormat(format);
}

// The ASCII formats of a master directory, and the masterless format 17 whose files are
// written the same way.
bool IsAsciiDataFormat(int format)
{
    return IsAsciiMasterFormat(format) || format == FORMAT_HERMES;
}

std::string SymbolText(const ExportSymbolInfo& entry)
{
    return std::string(entry.symbol, strnlen(entry.symbol, sizeof(entry.symbol)));
}

// Whether the path names nothing at all (as opposed to a file that cannot be read).
bool PathMissing(const char* path)
{
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// The years whose bars a format can write and read back: two-digit years read as 1950..2049,
// four-digit years and MetaStock dates only as 1970..2037. 0 for formats without dates.
void WritableYears(int format, int& first, int& last)
{
    switch (format) {
    case FORMAT_ASCII_COMMA:
    case FORMAT_ASCII_TAB:
    case FORMAT_ASCII_EXCEL_DASH:
    case FORMAT_ASCII_EXCEL_SLASH:
        first = 1950;
        last = 2049;
        break;
    case FORMAT_ASCII_13:
    case FORMAT_ASCII_14:
        first = last = 0;
        break;
    default:
        first = 1970;
        last = 2037;
        break;
    }
}

bool BarDateWritable(const PERIODE& bar, int firstYear, int lastYear)
{
    if (firstYear == 0)
        return true;
    if (bar.day < 1 || bar.day == INVALID_DAY_NUMBER)
        return false;
    DayMonthYear date;
    DayNumberToDate(date, bar.day);
    return date.year >= firstYear && date.year <= lastYear;
}

std::string SkippedText(size_t skipped, int firstYear, int lastYear)
{
    char text[160];
    std::snprintf(text, sizeof(text), "%u bar(s) dated outside %d..%d cannot be stored in this format and were not written",
                  (unsigned)skipped, firstYear, lastYear);
    return text;
}

} // namespace

bool IsSafeFileTitle(const char* symbol)
{
    if (!symbol || !symbol[0])
        return false;
    for (const char* p = symbol; *p; ++p) {
        const unsigned char c = (unsigned char)*p;
        if (c < 0x20 || std::strchr("<>:\"/\\|?*", c))
            return false;
    }
    if (std::strstr(symbol, ".."))
        return false;
    if (std::strcmp(symbol, ".") == 0)
        return false;

    // Device names stay devices with any extension ("NUL.prn" is the null device).
    char base[16] = "";
    size_t n = 0;
    while (symbol[n] && symbol[n] != '.' && n + 1 < sizeof(base)) {
        base[n] = (char)std::toupper((unsigned char)symbol[n]);
        ++n;
    }
    base[n] = 0;
    while (n > 0 && base[n - 1] == ' ')
        base[--n] = 0;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : kDevices) {
        if (std::strcmp(base, device) == 0)
            return false;
    }
    if (n == 4 && (std::strncmp(base, "COM", 3) == 0 || std::strncmp(base, "LPT", 3) == 0) && base[3] >= '1' &&
        base[3] <= '9')
        return false;
    return true;
}

void FillMissingPrices(PERIODE& bar)
{
    if (bar.high == 0.0f)
        bar.high = bar.close;
    if (bar.low == 0.0f)
        bar.low = bar.close;
    if (bar.open == 0.0f)
        bar.open = bar.close;
}

void FixBarPrices(PERIODE& bar)
{
    FillMissingPrices(bar);
    if (bar.close > bar.high)
        bar.high = bar.close;
    if (bar.low > bar.close)
        bar.low = bar.close;
    if (bar.low > bar.high) {
        const float low = bar.low;
        bar.low = bar.high;
        bar.high = low;
    }
    if (bar.low > bar.open)
        bar.low = bar.open;
    if (bar.open > bar.high)
        bar.open = bar.high;
}

CExportDataFile::CExportDataFile() : m_format(FORMAT_NONE), m_loadStatus(DATAFILE_NOT_LOADED)
{
    m_directory[0] = 0;
    m_fileName[0] = 0;
}

CExportDataFile::~CExportDataFile() {}

bool CExportDataFile::TakeFolder(const char* folder)
{
    size_t len = strnlen(folder, sizeof(m_directory));
    // Without a folder the data file would be named in the root of the current drive.
    if (len == 0) {
        m_directory[0] = 0;
        m_lastError = "The data file has no folder";
        return false;
    }
    const bool slash = len > 0 && (folder[len - 1] == '\\' || folder[len - 1] == '/');
    if (len + (slash ? 0 : 1) >= sizeof(m_directory)) {
        m_directory[0] = 0;
        m_lastError = std::string("The folder path is too long: ") + std::string(folder, len);
        return false;
    }
    std::memcpy(m_directory, folder, len);
    if (!slash)
        m_directory[len++] = '\\';
    m_directory[len] = 0;
    return true;
}

bool CExportDataFile::MakeFileName(const char* folder, const ExportSymbolInfo* entry, int format)
{
    m_format = format;
    char path[sizeof(m_fileName) + 32];
    if (IsMetaStockDataFormat(format)) {
        if (entry->fileNumber < 1) {
            m_fileName[0] = 0;
            m_lastError = "The symbol \"" + SymbolText(*entry) + "\" has no file number";
            return false;
        }
        std::snprintf(path, sizeof(path), "%sf%d.%s", folder, (int)entry->fileNumber,
                      entry->fileNumber <= METASTOCK_MASTER_MAX_FILE_NUMBER ? "DAT" : "MWD");
    } else if (IsAsciiDataFormat(format)) {
        const std::string symbol = SymbolText(*entry);
        if (!IsSafeFileTitle(symbol.c_str())) {
            m_fileName[0] = 0;
            m_lastError = "The symbol \"" + symbol + "\" cannot be used as a file name";
            return false;
        }
        std::snprintf(path, sizeof(path), "%s%s%s", folder, symbol.c_str(), format == FORMAT_HERMES ? ".asc" : ".prn");
    } else {
        return false;
    }
    if (std::strlen(path) >= sizeof(m_fileName)) {
        m_fileName[0] = 0;
        m_lastError = std::string("The data file path is too long: ") + path;
        return false;
    }
    std::strcpy(m_fileName, path);
    return true;
}

void CExportDataFile::SetUnreadable(const std::string& why)
{
    m_loadStatus = DATAFILE_UNREADABLE;
    m_lastError = why;
}

int CExportDataFile::LoadBars(const char* folder, const ExportSymbolInfo* entry, int format)
{
    m_loadStatus = DATAFILE_NOT_LOADED;
    m_lastError.clear();
    if (!TakeFolder(folder)) {
        SetUnreadable(m_lastError);
        return FALSE;
    }
    m_symbolInfo = *entry;
    const bool named = MakeFileName(m_directory, &m_symbolInfo, format);
    const bool metaStock = format == FORMAT_COMPU_TRAC || format == FORMAT_METASTOCK;
    if (!metaStock && !IsAsciiDataFormat(format))
        return FALSE;  // format 20 and the formats without reader
    if (!named) {
        SetUnreadable(m_lastError);
        return FALSE;
    }
    if (metaStock && (m_symbolInfo.fieldCount < 5 || m_symbolInfo.fieldCount > 8)) {
        char text[64];
        std::snprintf(text, sizeof(text), "%d", (int)m_symbolInfo.fieldCount);
        SetUnreadable(std::string("The data file \"") + m_fileName + "\" has " + text +
                      " fields per record; only 5 to 8 can be read");
        return FALSE;
    }
    if (PathMissing(m_fileName)) {
        m_loadStatus = DATAFILE_MISSING;
        m_lastError = std::string("The data file \"") + m_fileName + "\" does not exist";
        return FALSE;
    }
    std::string contents, error;
    if (!ReadWholeFile(m_fileName, contents, &error)) {
        SetUnreadable(error);
        return FALSE;
    }
    const int ok = metaStock ? ReadMetaStock(reinterpret_cast<const uint8_t*>(contents.data()), contents.size())
                             : ReadAscii(contents.data(), contents.size());
    if (ok)
        m_loadStatus = DATAFILE_LOADED;
    return ok;
}

int CExportDataFile::ReadMetaStock(const uint8_t* data, size_t size)
{
    m_bars.clear();
    const size_t recordSize = 4 * (size_t)m_symbolInfo.fieldCount;
    if (size <= recordSize)
        return TRUE;
    if ((size - recordSize) % recordSize != 0) {
        SetUnreadable(std::string("The data file \"") + m_fileName + "\" is damaged: it ends in a part of a record");
        return FALSE;
    }
    const size_t count = (size - recordSize) / recordSize;
    m_bars.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = data + recordSize * (i + 1);
        PERIODE bar;
        YmdDate ymd;
        MbfToDate(ymd, record);
        // A date value that names no date reads as day 0.0 of OLE dates, 30 December 1899.
        bar.day = OLE_DATE_DAY_OFFSET;
        if (ymd.value != 0) {
            const DayMonthYear date = {(uint8_t)(ymd.value % 100), (uint8_t)(ymd.value / 100 % 100),
                                       (uint16_t)(ymd.value / 10000)};
            const int day = DateToDayNumber(date);
            if (day != INVALID_DAY_NUMBER)
                bar.day = day;
        }
        float volume;
        if (m_symbolInfo.fieldCount < 6) {
            bar.high = MbfToIeee(record + 4);
            bar.low = MbfToIeee(record + 8);
            bar.close = MbfToIeee(record + 12);
            volume = MbfToIeee(record + 16);
        } else {
            bar.open = MbfToIeee(record + 4);
            bar.high = MbfToIeee(record + 8);
            bar.low = MbfToIeee(record + 12);
            bar.close = MbfToIeee(record + 16);
            volume = MbfToIeee(record + 20);
        }
        const double absVolume = std::fabs((double)volume);
        bar.volume = absVolume >= (double)INT_MAX ? INT_MAX : (int32_t)absVolume;
        FixBarPrices(bar);
        bar.lineOffset = (int32_t)i;
        bar.changed = 0;
        m_bars.push_back(bar);
    }
    return TRUE;
}

int CExportDataFile::ReadAscii(const char* data, size_t size)
{
    ASCIIFORMAT format;
    format.Reset();
    format.ApplyPreset(m_format);
    m_bars.clear();
    m_bars.reserve(size / 30 + 1);

    CLineMemFile lines;
    lines.Attach(data, size);
    char line[ASCII_LINE_BUFFER];
    int lineNumber = 0;
    for (;;) {
        const size_t offset = lines.GetPosition();
        if (!lines.ReadLine(line))
            break;
        ++lineNumber;
        bool blank = true;
        for (const char* p = line; *p && blank; ++p)
            blank = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
        if (blank && !lines.LineTooLong())
            continue;  // an empty line holds no bar

        ASCIIRECORD record;
        char shown[ASCII_LINE_BUFFER];
        std::strcpy(shown, line);
        if (lines.LineTooLong() || !format.ParseLine(line, &record)) {
            size_t n = std::strlen(shown);
            while (n > 0 && (shown[n - 1] == '\n' || shown[n - 1] == '\r'))
                shown[--n] = 0;
            char where[32];
            std::snprintf(where, sizeof(where), "%d", lineNumber);
            m_bars.clear();
            SetUnreadable(std::string("Line ") + where + " of \"" + m_fileName + "\" cannot be read" +
                          (lines.LineTooLong() ? " (too long)" : "") + ": " + shown);
            return FALSE;
        }
        PERIODE bar;
        bar.day = (int32_t)(std::fabs(record.date) + OLE_DATE_DAY_OFFSET);
        if (m_format == FORMAT_ASCII_COMMA_INTRADAY) {
            const double fraction = std::fabs(record.date) - std::floor(std::fabs(record.date));
            int seconds = (int)std::floor(fraction * 86400.0 + 0.5);
            bar.time = seconds >= 86400 ? 86399 : seconds;
        }
        bar.open = record.open;
        bar.high = record.high;
        bar.low = record.low;
        bar.close = record.close;
        bar.volume = record.volume;
        FixBarPrices(bar);
        bar.lineOffset = (int32_t)offset;
        bar.changed = 0;
        m_bars.push_back(bar);
    }
    return TRUE;
}

int CExportDataFile::ReadAscFirstLast(const char* folder, const ExportSymbolInfo* entry)
{
    m_lastError.clear();
    if (!TakeFolder(folder))
        return FALSE;
    m_symbolInfo = *entry;
    if (!MakeFileName(m_directory, &m_symbolInfo, FORMAT_HERMES))
        return FALSE;

    HANDLE file = CreateFileA(m_fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_lastError = std::string("Cannot open \"") + m_fileName + "\": " + WindowsErrorText(GetLastError());
        return FALSE;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        m_lastError = std::string("Cannot read \"") + m_fileName + "\": " + WindowsErrorText(GetLastError());
        CloseHandle(file);
        return FALSE;
    }
    // Only the first and the last line are needed: one chunk from each end of the file.
    const DWORD chunk = 4096;
    std::string head(chunk, '\0'), tail;
    DWORD got = 0;
    if (!ReadFile(file, &head[0], chunk, &got, nullptr))
        got = 0;
    head.resize(got);
    if (size.QuadPart > (LONGLONG)chunk) {
        LARGE_INTEGER at;
        at.QuadPart = size.QuadPart - chunk;
        tail.assign(chunk, '\0');
        DWORD tailGot = 0;
        if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !ReadFile(file, &tail[0], chunk, &tailGot, nullptr))
            tailGot = 0;
        tail.resize(tailGot);
    } else {
        tail = head;
    }
    CloseHandle(file);

    ASCIIFORMAT format;
    format.Reset();
    format.ApplyPreset(FORMAT_HERMES);
    auto addBar = [&](std::string text) -> bool {
        char line[ASCII_LINE_BUFFER];
        if (text.size() >= sizeof(line))
            text.resize(sizeof(line) - 1);
        std::strcpy(line, text.c_str());
        ASCIIRECORD record;
        if (!format.ParseLine(line, &record))
            return false;
        PERIODE bar;
        bar.day = (int32_t)(std::fabs(record.date) + OLE_DATE_DAY_OFFSET);
        bar.open = record.open;
        bar.high = record.high;
        bar.low = record.low;
        bar.close = record.close;
        bar.volume = record.volume;
        m_bars.push_back(bar);
        return true;
    };

    // First line: up to the first line end.
    const size_t firstEnd = head.find_first_of("\r\n");
    const std::string first = head.substr(0, firstEnd);
    if (first.empty() || !addBar(first)) {
        m_lastError = std::string("The first line of \"") + m_fileName + "\" cannot be read";
        return FALSE;
    }
    // Last line: the last one that is not empty.
    size_t end = tail.find_last_not_of("\r\n \t");
    if (end != std::string::npos) {
        size_t start = tail.find_last_of("\r\n", end);
        start = start == std::string::npos ? 0 : start + 1;
        // A tail chunk that starts inside the last line holds only part of it.
        if (start > 0 || tail.size() == (size_t)size.QuadPart)
            addBar(tail.substr(start, end + 1 - start));
    }
    return TRUE;
}

void CExportDataFile::MergeBars(PeriodeArray* received)
{
    MergePeriodes(m_bars, received);
}

int CExportDataFile::SaveBars(int force)
{
    if (m_loadStatus == DATAFILE_UNREADABLE) {
        m_lastError = std::string("The data file \"") + m_fileName +
                      "\" could not be read, so it is not written over";
        return 0;
    }
    if (m_format == FORMAT_METASTOCK)
        return SaveMetaStock(force);
    if (IsAsciiDataFormat(m_format))
        return SaveAscii();
    m_lastError = "This format has no data files that can be written";
    return 0;
}

int CExportDataFile::SaveMetaStock(int force)
{
    if (!m_fileName[0]) {
        m_lastError = "The data file has no name";
        return 0;
    }
    const int fields = m_symbolInfo.fieldCount;
    if (fields < 5 || fields > 8) {
        m_lastError = std::string("The data file \"") + m_fileName + "\" cannot be written with " +
                      std::to_string(fields) + " fields per record; only 5 to 8 are possible";
        return 0;
    }
    bool anyChanged = false;
    for (const PERIODE& bar : m_bars)
        anyChanged = anyChanged || bar.changed == 1;
    if (!force && !anyChanged) {
        m_lastError.clear();
        return 1;
    }

    const size_t recordSize = 4 * (size_t)fields;
    CMemFile image((m_bars.size() + 1) * recordSize);
    std::vector<uint8_t> record(recordSize, 0);
    image.Write(record.data(), recordSize);  // header, its count filled in below
    size_t written = 0, skipped = 0;
    for (const PERIODE& stored : m_bars) {
        PERIODE bar = stored;
        FixBarPrices(bar);
        YmdDate ymd;
        ymd.value = 0;
        if (bar.day >= 1 && bar.day != INVALID_DAY_NUMBER) {
            DayMonthYear date;
            DayNumberToDate(date, bar.day);
            ymd.Set(date.year, date.month, date.day);
        }
        // A date the MetaStock date value cannot carry would read back as 30 December 1899.
        if (ymd.value == 0) {
            ++skipped;
            continue;
        }
        std::fill(record.begin(), record.end(), 0);
        DateToMbf(&ymd, record.data());
        const float values[5] = {bar.open, bar.high, bar.low, bar.close, (float)bar.volume};
        const int firstValue = fields == 5 ? 1 : 0;
        for (int v = firstValue, slot = 1; v < 5; ++v, ++slot)
            IeeeToMbf(values[v], record.data() + 4 * slot);
        image.Write(record.data(), recordSize);
        ++written;
    }
    if (written + 1 > 0xFFFF) {
        m_lastError = std::string("The data file \"") + m_fileName + "\" cannot hold " + std::to_string(written) +
                      " bars; it was not written";
        return 0;
    }
    const MSDATAHEADER header = {0, (uint16_t)(written + 1)};
    image.Seek(0, CMemFile::begin);
    image.Write(&header, sizeof(header));
    // A forced save of no bars leaves an empty file, as other programs expect of a symbol
    // without history.
    const size_t length = m_bars.empty() ? 0 : image.GetLength();
    std::string error;
    if (!WriteFileReplacing(m_fileName, image.Data(), length, &error)) {
        m_lastError = error;
        return 0;
    }
    m_lastError = skipped ? SkippedText(skipped, 1970, 2037) : std::string();
    return 1;
}

int CExportDataFile::SaveAscii()
{
    if (!m_fileName[0]) {
        m_lastError = "The data file has no name";
        return 0;
    }
    ASCIIFORMAT format;
    format.Reset();
    format.ApplyPreset(m_format);
    int firstYear, lastYear;
    WritableYears(m_format, firstYear, lastYear);

    CMemFile image(50 * m_bars.size() + 64);
    char line[ASCII_LINE_BUFFER];
    size_t skipped = 0;
    for (const PERIODE& bar : m_bars) {
        if (!BarDateWritable(bar, firstYear, lastYear) ||
            (m_format == FORMAT_ASCII_COMMA_INTRADAY && (bar.time < 0 || bar.time >= 86400))) {
            ++skipped;
            continue;
        }
        ASCIIRECORD record;
        std::memset(&record, 0, sizeof(record));
        if (bar.time != 0) {
            const COleDateTime date = DayNumberToOleDate(bar.day, bar.time);
            if (date.GetStatus() != COleDateTime::valid) {
                ++skipped;
                continue;
            }
            record.date = date.GetValue();
        } else if (bar.day != 0 && bar.day != INVALID_DAY_NUMBER)
            record.date = (double)(bar.day - OLE_DATE_DAY_OFFSET);
        record.open = bar.open;
        record.high = bar.high;
        record.low = bar.low;
        record.close = bar.close;
        record.volume = bar.volume;
        const int length = format.FormatLine(line, &record);
        image.Write(line, (size_t)length);
    }
    std::string error;
    if (!WriteFileReplacing(m_fileName, image.Data(), image.GetLength(), &error)) {
        m_lastError = error;
        return 0;
    }
    m_lastError = skipped ? SkippedText(skipped, firstYear, lastYear) : std::string();
    return 1;
}

double CExportDataFile::LastBarDate() const
{
    if (m_bars.empty())
        return 0.0;
    return DayNumberToOleDate(m_bars.back().day, m_bars.back().time).GetValue();
}

int CExportDataFile::DeleteDataFile()
{
    const bool deletable = m_format == FORMAT_COMPU_TRAC || m_format == FORMAT_METASTOCK ||
                           m_format == FORMAT_METASTOCK_INTRADAY || IsAsciiDataFormat(m_format);
    if (!deletable || !m_fileName[0])
        return 0;
    if (!DeleteFileA(m_fileName)) {
        m_lastError = std::string("Cannot delete \"") + m_fileName + "\": " + WindowsErrorText(GetLastError());
        return 0;
    }
    return 1;
}
