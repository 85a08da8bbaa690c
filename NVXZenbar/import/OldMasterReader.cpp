/*
 * Builds the symbol list of one earlier-edition directory. The constructor fixes the folder and
 * the master path, and Read clears both result lists. It then either walks the folder's *.ASC
 * files (format 17) or reads master.zel entry by entry. Entries whose symbol does not fit go to
 * the skipped list as text, and a path that does not fit sets the refusal flag so that nothing is
 * read. MakeSymbolInfoFromMasterEntry turns a kept entry into an export symbol, using
 * DecimalDateToOleDate for its two dates.
 */
#include "NVXZenbar/import/OldMasterReader.h"

#include "NVXZenbar/import/OldFile.h"
#include "NVXZenbar/store/OleDateTime.h"

#include <windows.h>

#include <cstring>
#include <string.h>

namespace {

const char kMasterName[] = "master.zel";
const char kAscPattern[] = "*.ASC";

// Joins folder and name into a 260-byte field; false when they do not fit.
bool Join(char (&out)[OLD_PATH_SIZE], const char* folder, const char* name)
{
    size_t a = std::strlen(folder);
    size_t b = std::strlen(name);
    // The terminator needs the last byte: a 250-byte folder with the 10 bytes of master.zel gives
    // 260 and is refused.
    if (a + b >= OLD_PATH_SIZE)
        return false;
    std::memcpy(out, folder, a);
    // b + 1 copies the name's terminator too, so out ends terminated without being cleared first.
    std::memcpy(out + a, name, b + 1);
    return true;
}

}  // namespace

COldMasterReader::COldMasterReader(const char* directory, int format)
    : m_format((uint8_t)format), m_pathRefused(false)
{
    std::memset(m_masterPath, 0, sizeof(m_masterPath));
    std::memset(m_directory, 0, sizeof(m_directory));
    if (!directory)
        directory = "";
    size_t length = std::strlen(directory);
    // A folder already ending in a backslash is taken as it is, so "C:\old\" and "C:\old" give the
    // same m_directory.
    bool needSlash = length > 0 && directory[length - 1] != '\\';
    // No folder is no folder: a backslash alone would name the root of the current drive.
    if (length == 0 || length + (needSlash ? 1 : 0) >= sizeof(m_directory))
    {
        m_pathRefused = true;
        return;
    }
    std::memcpy(m_directory, directory, length);
    if (needSlash)
        m_directory[length] = '\\';
    if (!Join(m_masterPath, m_directory, kMasterName))
    {
        m_masterPath[0] = 0;
        m_pathRefused = true;
        return;
    }
    // Reading at once means Entries and Skipped are complete as soon as the reader exists.
    Read();
}

void COldMasterReader::Read()
{
    m_entries.clear();
    m_skipped.clear();
    // Format 17 has no master.zel, so its titles come from the file names.
    if (m_format == 17)
        ReadAscTitles();
    else
        ReadMaster();
}

void COldMasterReader::ReadAscTitles()
{
    char pattern[OLD_PATH_SIZE];
    if (!Join(pattern, m_directory, kAscPattern))
    {
        m_pathRefused = true;
        return;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // The search also matches longer extensions through their short names ("x.ascii").
        const char* dot = std::strrchr(found.cFileName, '.');
        if (!dot || _stricmp(dot, ".asc") != 0)
            continue;
        size_t titleLength = (size_t)(dot - found.cFileName);
        std::string title(found.cFileName, titleLength);
        // A title of nine characters or more cannot keep its terminator in the 9-byte symbol, so
        // "ABCDEFGHI.ASC" is skipped and "ABCDEFGH.ASC" is kept. A name that is only ".asc" has an
        // empty title and is skipped under its full file name.
        if (titleLength == 0 || titleLength >= OLD_MASTER_SYMBOL_SIZE)
        {
            m_skipped.push_back(title.empty() ? std::string(found.cFileName) : title);
            continue;
        }
        bzkMasterAsciiEntry entry;
        // Because it is zeroed first, an ASC entry has period 0 (daily), interval 0 and no dates,
        // and its symbol and name stay terminated.
        std::memset(&entry, 0, sizeof(entry));
        std::memcpy(entry.symbol, title.data(), titleLength);
        std::memcpy(entry.name, title.data(), titleLength);
        m_entries.push_back(entry);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
}

void COldMasterReader::ReadMaster()
{
    COldFile file;
    if (!file.Open(m_masterPath))
        return;
    unsigned char header[OLD_MASTER_RECORD_SIZE];
    if (!file.Read(header, sizeof(header)))
        return;
    // A wrong mark or a format code other than the one asked for gives an empty list, not an
    // error.
    if (header[0] != OLD_MASTER_MARK || header[1] != OLD_MASTER_MARK ||
        header[OLD_MASTER_FORMAT_OFFSET] != m_format)
        return;
    // Whole entries only: trailing bytes short of an entry are ignored.
    int64_t count = file.Remaining() / (int64_t)OLD_MASTER_RECORD_SIZE;
    // With 200 bytes after the header the loop runs twice, and the last 18 bytes are not read.
    for (int64_t i = 0; i < count; ++i)
    {
        bzkMasterAsciiEntry entry;
        if (!file.Read(&entry, sizeof(entry)))
            break;
        // A symbol that fills all 9 bytes has no terminator, so it is kept only as skipped text of
        // all 9 bytes.
        if (strnlen(entry.symbol, sizeof(entry.symbol)) >= sizeof(entry.symbol))
        {
            m_skipped.push_back(std::string(entry.symbol, sizeof(entry.symbol)));
            continue;
        }
        m_entries.push_back(entry);
    }
}

double DecimalDateToOleDate(int32_t date, int32_t timeOfDay)
{
    // Example: 1230115 gives year part 123, month 1 and day 15, so 2023-01-15. 991231 gives 99, so
    // 1999-12-31.
    int32_t yearPart = date / 10000;
    int32_t month = (date / 100) % 100;
    int32_t day = date % 100;
    int32_t year;
    if (yearPart >= 0 && yearPart <= 49)
        year = 2000 + yearPart;
    else if (yearPart >= 50 && yearPart <= 150)
        year = 1900 + yearPart;
    else if (yearPart >= 1970 && yearPart <= 2037)
        year = yearPart;
    else
        return 0.0;
    // Negative values would give negative parts, so they are refused before any date is built.
    if (date < 0 || timeOfDay < 0)
        return 0.0;
    int32_t hour = timeOfDay / 10000;
    int32_t minute = (timeOfDay / 100) % 100;
    int32_t second = timeOfDay % 100;
    COleDateTime value;
    // A nonzero SetDateTime result or a status other than valid gives 0.0, as for month 13 or a
    // time of 250000.
    if (value.SetDateTime(year, month, day, hour, minute, second) != 0 ||
        value.GetStatus() != COleDateTime::valid)
        return 0.0;
    return value.GetValue();
}

ExportSymbolInfo MakeSymbolInfoFromMasterEntry(bzkMasterAsciiEntry entry)
{
    ExportSymbolInfo info;   // all zero, field count 7
    size_t symbolLength = strnlen(entry.symbol, sizeof(entry.symbol));
    // The symbol is cut to EXPORT_SYMBOL_LEN bytes when that is shorter than its text.
    if (symbolLength > EXPORT_SYMBOL_LEN)
        symbolLength = EXPORT_SYMBOL_LEN;
    std::memcpy(info.symbol, entry.symbol, symbolLength);
    std::memcpy(info.name, entry.name, strnlen(entry.name, sizeof(entry.name)));

    // Any other letter, including the 0 of an entry built from an ASC title, means daily.
    switch (entry.period)
    {
    case 'I': info.period = PERIOD_INTRADAY; break;
    case 'M': info.period = PERIOD_MONTHLY; break;
    case 'W': info.period = PERIOD_WEEKLY; break;
    default: info.period = PERIOD_DAILY; break;
    }
    info.interval = entry.interval;
    // Both dates use the entry's single time of day, and a zero date leaves the info's zero in
    // place.
    if (entry.firstDate != 0)
        info.firstDate = DecimalDateToOleDate(entry.firstDate, entry.timeOfDay);
    if (entry.lastDate != 0)
        info.lastDate = DecimalDateToOleDate(entry.lastDate, entry.timeOfDay);
    info.importValue = entry.importValue;
    return info;
}
