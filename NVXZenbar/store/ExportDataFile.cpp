#include "NVXZenbar/store/ExportDataFile.h"

#include <windows.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "NVXZenbar/store/AsciiFormat.h"
#include "NVXZenbar/store/BarMerge.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFileNames.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/store/LineMemFile.h"
#include "NVXZenbar/store/MbfFloat.h"
#include "NVXZenbar/store/MemFile.h"
#include "NVXZenbar/store/MetaStockDataRecord.h"
#include "NVXZenbar/store/MetaStockFourRecords.h"
#include "NVXZenbar/store/MetaStockRecords.h"
#include "NVXZenbar/store/SafeFileWrite.h"
#include "filelib/PathCase.h"
#include "filelib/SafeFileTitle.h"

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

// The years whose bars an ASCII format can write and read back: two-digit years read as
// 1950..2049, four-digit years from 1900 on.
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
    default:
        first = ASCII_FIRST_FOUR_DIGIT_YEAR;
        last = 9999;
        break;
    }
}

// Whether the bar's day lies in the years; `date` is its calendar date when it does.
bool BarDateWritable(const PERIODE& bar, int firstYear, int lastYear, DayMonthYear& date)
{
    if (bar.day < 1 || bar.day == INVALID_DAY_NUMBER)
        return false;
    DayNumberToDate(date, bar.day);
    return date.year >= firstYear && date.year <= lastYear;
}

bool SameBar(const PERIODE& a, const PERIODE& b)
{
    return a.day == b.day && a.time == b.time && a.open == b.open && a.high == b.high && a.low == b.low &&
           a.close == b.close && a.volume == b.volume;
}

// Whether the line from start to next (after its LF, or the end of the text) fits the line
// buffer whole, as CLineMemFile::ReadLine copies it: without its LF and one CR before that.
bool CopiedLineFits(const char* start, const char* next)
{
    size_t length = (size_t)(next - start);
    if (length > 0 && next[-1] == '\n') {
        --length;
        if (length > 0 && start[length - 1] == '\r')
            --length;
    }
    return length <= (size_t)ASCII_LINE_BUFFER - 2;
}

// Appends a line, giving the line before it a line end when the file's last line had none.
void AppendLine(std::string& out, const char* line, size_t length)
{
    if (!out.empty() && out.back() != '\n')
        out += "\r\n";
    out.append(line, length);
}

} // namespace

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

CExportDataFile::CExportDataFile()
    : m_format(FORMAT_NONE), m_loadStatus(DATAFILE_NOT_LOADED), m_loadedFormat(FORMAT_NONE), m_loadedFieldCount(0),
      m_loadedPeriod(0), m_writtenSinceLoad(false), m_fixPrices(true)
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
        UseHeldDataFileName(path, sizeof(path));
    } else if (IsAsciiDataFormat(format)) {
        const std::string symbol = SymbolText(*entry);
        if (!filelib::IsSafeFileTitle(symbol.c_str())) {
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

void CExportDataFile::UseHeldDataFileName(char* path, size_t size) const
{
    std::string held;
    if (HeldDataFilePath(path, held) && held.size() < size)
        std::memcpy(path, held.c_str(), held.size() + 1);
}

bool CExportDataFile::ForgetHeldDataFileName()
{
    if (!IsMetaStockDataFormat(m_format))
        return false;
    const std::string missing = m_fileName;
    ForgetDataFilePath(missing);
    // The file went since the folder was listed: the store's own name, and missing under that
    // too unless another spelling of it is there now.
    if (!MakeFileName(m_directory, &m_symbolInfo, m_format) || missing == m_fileName)
        return false;
    return !PathMissing(m_fileName);
}

void CExportDataFile::SetUnreadable(const std::string& why)
{
    m_loadStatus = DATAFILE_UNREADABLE;
    m_lastError = why;
    ForgetLoadedFile();
}

void CExportDataFile::ForgetLoadedFile()
{
    m_seenMissingName.clear();
    m_writtenSinceLoad = false;
    m_original.clear();
    m_loaded.clear();
    m_kept.clear();
    m_loadedFileName.clear();
    m_loadedFormat = FORMAT_NONE;
}

bool CExportDataFile::WritesLoadedFile() const
{
    return m_loadStatus == DATAFILE_LOADED && !m_loadedFileName.empty() && m_loadedFileName == m_fileName &&
           m_loadedFormat == m_format && m_loadedFieldCount == m_symbolInfo.fieldCount &&
           m_loadedPeriod == m_symbolInfo.period;
}

const PERIODE* CExportDataFile::LoadedBarAt(int32_t lineOffset, size_t& cursor) const
{
    if (lineOffset < 0)
        return nullptr;
    // Saves walk the bars in file order, so the next loaded bar is nearly always the one.
    if (cursor < m_loaded.size() && m_loaded[cursor].lineOffset == lineOffset)
        return &m_loaded[cursor++];
    const auto found = std::lower_bound(m_loaded.begin(), m_loaded.end(), lineOffset,
                                        [](const PERIODE& bar, int32_t offset) { return bar.lineOffset < offset; });
    if (found == m_loaded.end() || found->lineOffset != lineOffset)
        return nullptr;
    cursor = (size_t)(found - m_loaded.begin()) + 1;
    return &*found;
}

int CExportDataFile::LoadBars(const char* folder, const ExportSymbolInfo* entry, int format)
{
    m_loadStatus = DATAFILE_NOT_LOADED;
    m_lastError.clear();
    ForgetLoadedFile();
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
    MetaStockLayout layout;
    if (metaStock && !GetMetaStockLayout(m_symbolInfo.fieldCount, m_symbolInfo.period == PERIOD_INTRADAY, layout)) {
        char text[64];
        std::snprintf(text, sizeof(text), "%d", (int)m_symbolInfo.fieldCount);
        SetUnreadable(std::string("The data file \"") + m_fileName + "\" has " + text + " fields per record" +
                      (m_symbolInfo.period == PERIOD_INTRADAY ? " with a time field; only 7 or 8 can be read"
                                                              : "; only 5 to 8 can be read"));
        return FALSE;
    }
    // The read is the one lookup of the name: a missing file is told by its failed open, or
    // by a listing of the folder that found nothing under the name.
    std::string error;
    const bool listedMissing =
        !m_listedMissingName.empty() && filelib::PathInOneCase(m_listedMissingName) == filelib::PathInOneCase(m_fileName);
    m_listedMissingName.clear();
    filelib::ReadResult read =
        listedMissing ? filelib::ReadResult::Missing : filelib::ReadWholeFile(m_fileName, m_original, &error);
    if (read == filelib::ReadResult::Missing && ForgetHeldDataFileName())
        read = filelib::ReadWholeFile(m_fileName, m_original, &error);
    if (read == filelib::ReadResult::Missing) {
        m_loadStatus = DATAFILE_MISSING;
        m_seenMissingName = m_fileName;
        m_lastError = std::string("The data file \"") + m_fileName + "\" does not exist";
        return FALSE;
    }
    if (read != filelib::ReadResult::Read) {
        SetUnreadable(error);
        return FALSE;
    }
    const int ok = metaStock ? ReadMetaStock() : ReadAscii();
    if (ok) {
        m_loadStatus = DATAFILE_LOADED;
        m_loadedFileName = m_fileName;
        m_loadedFormat = m_format;
        m_loadedFieldCount = m_symbolInfo.fieldCount;
        m_loadedPeriod = m_symbolInfo.period;
    }
    return ok;
}

int CExportDataFile::ReadMetaStock()
{
    m_bars.clear();
    MetaStockLayout layout;
    GetMetaStockLayout(m_symbolInfo.fieldCount, m_symbolInfo.period == PERIOD_INTRADAY, layout);
    const size_t recordSize = 4 * (size_t)layout.fields;
    const size_t size = m_original.size();
    if (size == 0)
        return TRUE;
    // Its header record is the file's own count of its records: without it the file is no
    // empty history but a damaged one.
    if (size < recordSize) {
        SetUnreadable(std::string("The data file \"") + m_fileName + "\" is damaged: it is shorter than its header record");
        return FALSE;
    }
    if ((size - recordSize) % recordSize != 0) {
        SetUnreadable(std::string("The data file \"") + m_fileName + "\" is damaged: it ends in a part of a record");
        return FALSE;
    }
    const uint8_t* data = reinterpret_cast<const uint8_t*>(m_original.data());
    const size_t count = (size - recordSize) / recordSize;
    // A count that the file's size does not bear out marks a file that is no price history
    // (or lost part of it): merging into it would write its garbage out as bars.
    if (!MetaStockHeaderCountFits(data, count + 1)) {
        char text[96];
        std::snprintf(text, sizeof(text), "its header counts %u records, but it holds %u",
                      (unsigned)data[2] | ((unsigned)data[3] << 8), (unsigned)(count + 1));
        SetUnreadable(std::string("The data file \"") + m_fileName + "\" is damaged: " + text);
        return FALSE;
    }
    // Room for the bars an update appends, so that the merge need not move the history. The
    // records are decoded in place, one bar after the other; a record that holds no bar leaves
    // its place to the next.
    m_bars.reserve(count + 64);
    m_bars.resize(count);
    PERIODE* const bars = m_bars.data();
    size_t decoded = 0;
    MetaStockMonthCache month;
    auto decodeOne = [&](size_t i) {
        const uint8_t* record = data + recordSize * (i + 1);
        PERIODE& bar = bars[decoded];
        if (!DecodeMetaStockRecord(record, layout, bar, month)) {
            // Kept where it is: it may mean something to the program that wrote it.
            m_kept.push_back(KeptPart{(int64_t)i, false, std::string(reinterpret_cast<const char*>(record), recordSize)});
            return;
        }
        if (m_fixPrices)
            FixBarPrices(bar);
        bar.lineOffset = (int32_t)i;
        bar.changed = 0;
        ++decoded;
    };
    const bool fourAtOnce = DecodesFourAtOnce(layout);
    size_t i = 0;
    while (i < count) {
        if (fourAtOnce && count - i >= 4) {
            const int sameMonth = DecodeFourMetaStockRecords(data + recordSize * (i + 1), recordSize, month,
                                                             m_fixPrices, (int32_t)i, bars + decoded);
            if (sameMonth == 4) {
                decoded += 4;
                i += 4;
                continue;
            }
            // The records before the first of another month (or of no date), and that one, one
            // at a time.
            for (int k = 0; k < sameMonth; ++k)
                decodeOne(i++);
        }
        decodeOne(i++);
    }
    m_bars.resize(decoded);
    // The bars as loaded are read again from m_original where a save needs them: a copy of a
    // long history costs more than decoding the few records compared.
    return TRUE;
}

bool CExportDataFile::LoadedMetaStockBar(int32_t lineOffset, const MetaStockLayout& layout, PERIODE& bar) const
{
    const size_t recordSize = 4 * (size_t)layout.fields;
    if (lineOffset < 0 || m_original.size() < recordSize * ((size_t)lineOffset + 2))
        return false;
    const uint8_t* record = reinterpret_cast<const uint8_t*>(m_original.data()) + recordSize * ((size_t)lineOffset + 1);
    if (!DecodeMetaStockRecord(record, layout, bar))
        return false;
    if (m_fixPrices)
        FixBarPrices(bar);
    return true;
}

int CExportDataFile::ReadAscii()
{
    ASCIIFORMAT format;
    format.Reset();
    format.ApplyPreset(m_format);
    m_bars.clear();
    const size_t size = m_original.size();
    m_bars.reserve(size / 30 + 1);

    auto addBar = [&](const ASCIIRECORD& record, size_t offset) {
        PERIODE bar;
        // The whole days of an OLE date count towards zero, its time of day away from it.
        const double wholeDays = std::trunc(record.date);
        bar.day = (int32_t)wholeDays + OLE_DATE_DAY_OFFSET;
        if (m_format == FORMAT_ASCII_COMMA_INTRADAY) {
            const double fraction = std::fabs(record.date - wholeDays);
            int seconds = (int)std::floor(fraction * 86400.0 + 0.5);
            bar.time = seconds >= 86400 ? 86399 : seconds;
        }
        bar.open = record.open;
        bar.high = record.high;
        bar.low = record.low;
        bar.close = record.close;
        bar.volume = record.volume;
        if (m_fixPrices)
            FixBarPrices(bar);
        bar.lineOffset = (int32_t)offset;
        bar.changed = 0;
        m_bars.push_back(bar);
    };

    CLineMemFile lines;
    lines.Attach(m_original.data(), size);
    // The text ends with the string's NUL, which the in-place reading relies on.
    const char* const text = m_original.c_str();
    char line[ASCII_LINE_BUFFER];
    int lineNumber = 0;
    for (;;) {
        const size_t offset = lines.GetPosition();
        ASCIIRECORD record;
        const char* next = nullptr;
        // Most lines are read where they lie; a line the copy would cut, and every line the
        // quick reader leaves, take the way of the copy below, which also reports them.
        if (offset < size && format.ParseLineInPlace(text + offset, text + size, &record, next) &&
            CopiedLineFits(text + offset, next)) {
            ++lineNumber;
            lines.Seek((long long)(next - text), CMemFile::begin);
            addBar(record, offset);
            continue;
        }
        if (!lines.ReadLine(line))
            break;
        ++lineNumber;
        const size_t nextOffset = lines.GetPosition();
        bool blank = true;
        for (const char* p = line; *p && blank; ++p)
            blank = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
        if (blank && !lines.LineTooLong()) {
            // An empty line holds no bar; it stays where it was.
            m_kept.push_back(KeptPart{(int64_t)offset, lineNumber == 1, m_original.substr(offset, nextOffset - offset)});
            continue;
        }

        if (lines.LineTooLong() || !format.ParseLine(line, &record)) {
            // Other programs begin their files with a line of column titles.
            if (lineNumber == 1 && !lines.LineTooLong()) {
                m_kept.push_back(KeptPart{(int64_t)offset, true, m_original.substr(offset, nextOffset - offset)});
                continue;
            }
            // The parse cut the line into its fields: it is shown as the file holds it.
            std::string shown =
                m_original.substr(offset, std::min(nextOffset - offset, (size_t)ASCII_LINE_BUFFER - 2));
            shown.resize(strnlen(shown.c_str(), shown.size()));
            while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
                shown.pop_back();
            char where[32];
            std::snprintf(where, sizeof(where), "%d", lineNumber);
            m_bars.clear();
            SetUnreadable(std::string("Line ") + where + " of \"" + m_fileName + "\" cannot be read" +
                          (lines.LineTooLong() ? " (too long)" : "") + ": " + shown);
            return FALSE;
        }
        addBar(record, offset);
    }
    m_loaded = m_bars;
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
        bar.day = (int32_t)std::trunc(record.date) + OLE_DATE_DAY_OFFSET;
        bar.open = record.open;
        bar.high = record.high;
        bar.low = record.low;
        bar.close = record.close;
        bar.volume = record.volume;
        m_bars.push_back(bar);
        return true;
    };

    // First line: up to the first line end; a first line of column titles is passed over.
    size_t firstEnd = head.find_first_of("\r\n");
    std::string first = head.substr(0, firstEnd);
    bool firstRead = !first.empty() && addBar(first);
    if (!firstRead && firstEnd != std::string::npos) {
        const size_t secondStart = head.find_first_not_of("\r\n", firstEnd);
        if (secondStart != std::string::npos) {
            firstEnd = head.find_first_of("\r\n", secondStart);
            first = head.substr(secondStart, firstEnd == std::string::npos ? std::string::npos : firstEnd - secondStart);
            firstRead = !first.empty() && addBar(first);
        }
    }
    if (!firstRead) {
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

bool CExportDataFile::HoldsAlready(const void* data, size_t size) const
{
    return m_loadStatus == DATAFILE_LOADED && !m_writtenSinceLoad && m_loadedFileName == m_fileName &&
           m_original.size() == size && (size == 0 || std::memcmp(m_original.data(), data, size) == 0);
}

bool CExportDataFile::WriteImage(const void* data, size_t size, std::string& error)
{
    // A file that the load found missing under this very name needs no second lookup of the
    // name for its read-only check: under Wine each costs a read of the whole folder.
    const filelib::ReplaceTarget target = !m_seenMissingName.empty() && m_seenMissingName == m_fileName
                                              ? filelib::ReplaceTarget::SeenMissing
                                              : filelib::ReplaceTarget::Unknown;
    const bool written = filelib::ReplaceFileContents(m_fileName, data, size, &error, target);
    m_writtenSinceLoad = m_writtenSinceLoad || written;
    // Either way the next save looks the name up: the file is there now, or one was made under
    // the name since the load (the failure said so), or the save failed for another reason.
    m_seenMissingName.clear();
    return written;
}

int CExportDataFile::SaveBars(int force)
{
    if (m_loadStatus == DATAFILE_UNREADABLE) {
        m_lastError = std::string("The data file \"") + m_fileName +
                      "\" could not be read, so it is not written over";
        return 0;
    }
    if (IsKeptAsIs(m_symbolInfo)) {
        m_lastError = std::string("The data file \"") + m_fileName +
                      "\" belongs to a symbol too long for the symbol table and is kept as it is";
        return 0;
    }
    if (m_format == FORMAT_METASTOCK)
        return SaveMetaStock(force);
    if (IsAsciiDataFormat(m_format))
        return SaveAscii(force);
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
    const bool intraday = m_symbolInfo.period == PERIOD_INTRADAY;
    MetaStockLayout layout;
    if (!GetMetaStockLayout(fields, intraday, layout)) {
        m_lastError = std::string("The data file \"") + m_fileName + "\" cannot be written with " +
                      std::to_string(fields) + " fields per record; only " + (intraday ? "7 or 8" : "5 to 8") +
                      " are possible";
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
    const bool sameFile = WritesLoadedFile();
    const std::vector<KeptPart> none;
    const std::vector<KeptPart>& kept = sameFile ? m_kept : none;
    const uint8_t* original = reinterpret_cast<const uint8_t*>(m_original.data());
    std::string image;
    image.reserve((m_bars.size() + kept.size() + 1) * recordSize);
    // The header record keeps what the file held beside its count.
    if (sameFile && m_original.size() >= recordSize)
        image.assign(m_original, 0, recordSize);
    else
        image.assign(recordSize, '\0');

    size_t next = 0;
    // Unchanged records that follow each other in the file are copied in one piece.
    size_t runStart = 0, runEnd = 0;
    auto copyRun = [&]() {
        image.append(m_original, runStart, runEnd - runStart);
        runStart = runEnd = 0;
    };
    std::vector<uint8_t> record(recordSize, 0);
    PERIODE loadedBar;
    for (const PERIODE& bar : m_bars) {
        const bool loaded = sameFile && LoadedMetaStockBar(bar.lineOffset, layout, loadedBar);
        const size_t at = recordSize * ((size_t)bar.lineOffset + 1);
        const uint8_t* stored = loaded ? original + at : nullptr;
        if (loaded && next < kept.size() && kept[next].position < bar.lineOffset) {
            copyRun();
            for (; next < kept.size() && kept[next].position < bar.lineOffset; ++next)
                image += kept[next].bytes;
        }
        if (loaded && bar.changed == 0 && SameBar(bar, loadedBar)) {
            if (runEnd != at || runEnd == runStart) {
                copyRun();
                runStart = at;
            }
            runEnd = at + recordSize;
            continue;
        }
        copyRun();
        if (stored)
            std::memcpy(record.data(), stored, recordSize);
        else
            std::fill(record.begin(), record.end(), 0);
        PERIODE fixed = bar;
        if (m_fixPrices)
            FixBarPrices(fixed);
        if (!EncodeMetaStockRecord(fixed, layout, record.data())) {
            m_lastError = std::string("The bar of ") + BarDateText(bar) + " cannot be stored in \"" + m_fileName +
                          "\" (its dates run from 1900 to 2099" + (intraday ? "" : ", without time of day") +
                          "); the file was not written";
            return 0;
        }
        image.append(reinterpret_cast<const char*>(record.data()), recordSize);
    }
    copyRun();
    for (; next < kept.size(); ++next)
        image += kept[next].bytes;

    const size_t records = image.size() / recordSize - 1;
    if (records + 1 > 0xFFFF) {
        m_lastError = std::string("The data file \"") + m_fileName + "\" cannot hold " + std::to_string(records) +
                      " records; it was not written";
        return 0;
    }
    MSDATAHEADER header;
    std::memcpy(&header, image.data(), sizeof(header));
    header.nRecords = (uint16_t)(records + 1);
    std::memcpy(&image[0], &header, sizeof(header));
    // A forced save of no bars leaves an empty file, as other programs expect of a symbol
    // without history.
    const size_t written = records == 0 ? 0 : image.size();
    // A file that would get the very bytes it holds is left alone: programs that watch the
    // file times would import an unchanged history again.
    if (!force && HoldsAlready(image.data(), written)) {
        m_lastError.clear();
        return 1;
    }
    std::string error;
    if (!WriteImage(image.data(), written, error)) {
        m_lastError = error;
        return 0;
    }
    m_lastError.clear();
    return 1;
}

int CExportDataFile::SaveAscii(int force)
{
    if (!m_fileName[0]) {
        m_lastError = "The data file has no name";
        return 0;
    }
    // Their lines carry no date, so what they would hold could never be read back.
    if (m_format == FORMAT_ASCII_13 || m_format == FORMAT_ASCII_14) {
        m_lastError = std::string("The data file \"") + m_fileName + "\" is not written: the format \"" +
                      GetFormatName(m_format) + "\" (" + std::to_string(m_format) +
                      ") writes lines without a date, which cannot be read back";
        return 0;
    }
    ASCIIFORMAT format;
    format.Reset();
    format.ApplyPreset(m_format);
    int firstYear, lastYear;
    WritableYears(m_format, firstYear, lastYear);

    const bool sameFile = WritesLoadedFile();
    const std::vector<KeptPart> none;
    const std::vector<KeptPart>& kept = sameFile ? m_kept : none;
    std::string image;
    image.reserve(50 * m_bars.size() + 64);
    size_t next = 0;
    for (; next < kept.size() && kept[next].leading; ++next)
        AppendLine(image, kept[next].bytes.data(), kept[next].bytes.size());
    char line[ASCII_LINE_BUFFER];
    size_t cursor = 0;
    // Unchanged lines that follow each other in the file are copied in one piece.
    size_t runStart = 0, runEnd = 0;
    auto copyRun = [&]() {
        if (runEnd > runStart)
            AppendLine(image, m_original.data() + runStart, runEnd - runStart);
        runStart = runEnd = 0;
    };
    for (const PERIODE& bar : m_bars) {
        const PERIODE* loaded = sameFile ? LoadedBarAt(bar.lineOffset, cursor) : nullptr;
        if (loaded && next < kept.size() && kept[next].position < bar.lineOffset) {
            copyRun();
            for (; next < kept.size() && kept[next].position < bar.lineOffset; ++next)
                AppendLine(image, kept[next].bytes.data(), kept[next].bytes.size());
        }
        if (loaded && bar.changed == 0 && SameBar(bar, *loaded)) {
            const size_t start = (size_t)bar.lineOffset;
            const size_t end = m_original.find('\n', start);
            if (runEnd != start || runEnd == runStart) {
                copyRun();
                runStart = start;
            }
            runEnd = end == std::string::npos ? m_original.size() : end + 1;
            continue;
        }
        copyRun();
        DayMonthYear date;
        bool writable = BarDateWritable(bar, firstYear, lastYear, date);
        if (m_format == FORMAT_ASCII_COMMA_INTRADAY ? bar.time < 0 || bar.time >= 86400 : bar.time != 0)
            writable = false;
        if (!writable) {
            char years[64];
            std::snprintf(years, sizeof(years), "%d to %d", firstYear, lastYear);
            m_lastError = std::string("The bar of ") + BarDateText(bar) + " cannot be stored in \"" + m_fileName +
                          "\" (its lines hold the years " + years +
                          (m_format == FORMAT_ASCII_COMMA_INTRADAY ? "" : ", without time of day") +
                          "); the file was not written";
            return 0;
        }
        const int length = FormatBarLine(format, bar, date, line);
        AppendLine(image, line, (size_t)length);
    }
    copyRun();
    for (; next < kept.size(); ++next)
        AppendLine(image, kept[next].bytes.data(), kept[next].bytes.size());
    // As for MetaStock files: the bytes the file holds are not written again.
    if (!force && HoldsAlready(image.data(), image.size())) {
        m_lastError.clear();
        return 1;
    }
    std::string error;
    if (!WriteImage(image.data(), image.size(), error)) {
        m_lastError = error;
        return 0;
    }
    m_lastError.clear();
    return 1;
}

bool CExportDataFile::SameLayoutAs(const CExportDataFile& other) const
{
    if (IsMetaStockDataFormat(m_format) && IsMetaStockDataFormat(other.m_format))
        return m_symbolInfo.fieldCount == other.m_symbolInfo.fieldCount &&
               (m_symbolInfo.period == PERIOD_INTRADAY) == (other.m_symbolInfo.period == PERIOD_INTRADAY);
    return IsAsciiDataFormat(m_format) && m_format == other.m_format;
}

int CExportDataFile::SaveAsCopyOf(const CExportDataFile& source)
{
    m_bars = source.m_bars;
    // Nothing of this file's own layout applies to the copies.
    for (PERIODE& bar : m_bars) {
        bar.lineOffset = -1;
        bar.changed = 1;
    }
    if (m_format == FORMAT_METASTOCK || IsAsciiDataFormat(m_format)) {
        if (source.m_loadStatus == DATAFILE_LOADED && SameLayoutAs(source) && m_loadStatus != DATAFILE_UNREADABLE &&
            !IsKeptAsIs(m_symbolInfo) && m_fileName[0]) {
            // The same layout: the file as the source holds it, byte for byte.
            std::string error;
            if (!WriteImage(source.m_original.data(), source.m_original.size(), error)) {
                m_lastError = error;
                return 0;
            }
            m_lastError.clear();
            return 1;
        }
    }
    // Another layout: the values as the source stores them, none filled in or put in order.
    const bool fix = m_fixPrices;
    m_fixPrices = source.m_fixPrices;
    const int saved = SaveBars(1);
    m_fixPrices = fix;
    return saved;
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
    if (!deletable || !m_fileName[0] || IsKeptAsIs(m_symbolInfo))
        return 0;
    if (!DeleteFileA(m_fileName)) {
        m_lastError = std::string("Cannot delete \"") + m_fileName + "\": " + WindowsErrorText(GetLastError());
        return 0;
    }
    // A new file of that number is made under the store's own name.
    ForgetDataFilePath(m_fileName);
    return 1;
}
