/*
 * Builds an export directory's symbol list from the .asc files in its folder. Each file title
 * becomes the symbol and the name. The file's first and last bars give the date range.
 * ListAscSymbols stores the list in the directory, or stores the error when the folder cannot be
 * listed.
 */
#include "NVXZenbar/store/AscSymbolList.h"

#include <windows.h>

#include <cstring>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/MetaStockMasterIO.h"
#include "NVXZenbar/store/SafeFileWrite.h"

int LoadAscSymbolList(const char* folder, std::vector<ExportSymbolInfo>& symbols, std::string* skipped,
                      std::string* error)
{
    symbols.clear();
    // The folder text is used as a prefix, so it must end with a path separator.
    const std::string pattern = std::string(folder) + "*.asc";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A folder with no matching file gives an empty list and success.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES)
            return 1;
        if (error)
            *error = std::string("Cannot list the files of \"") + folder + "\": " + WindowsErrorText(code);
        return 0;
    }
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // The search also matches longer extensions through their short names ("x.ascii").
        const char* dot = std::strrchr(found.cFileName, '.');
        // _stricmp also accepts upper-case ".ASC".
        if (!dot || _stricmp(dot, ".asc") != 0)
            continue;
        const size_t titleLength = (size_t)(dot - found.cFileName);
        // An empty title (".asc") or a title longer than EXPORT_SYMBOL_LEN cannot be stored. Its
        // file name goes to skipped, one per line.
        if (titleLength == 0 || titleLength > EXPORT_SYMBOL_LEN) {
            if (skipped)
                *skipped += std::string(found.cFileName) + "\n";
            continue;
        }
        ExportSymbolInfo entry;
        std::memcpy(entry.symbol, found.cFileName, titleLength);
        entry.symbol[titleLength] = 0;
        std::memcpy(entry.name, found.cFileName, titleLength);
        entry.name[titleLength] = 0;

        CExportDataFile file;
        file.ReadAscFirstLast(folder, &entry);
        // A file with no bars keeps the dates ExportSymbolInfo starts with.
        if (!file.m_bars.empty()) {
            const PERIODE& first = file.m_bars.front();
            const PERIODE& last = file.m_bars.back();
            // Each bar's day number and time are converted to an OLE date value.
            entry.firstDate = DayNumberToOleDate(first.day, first.time).GetValue();
            entry.lastDate = DayNumberToOleDate(last.day, last.time).GetValue();
        }
        symbols.push_back(entry);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return 1;
}

int ListAscSymbols(CExportDirectory& dir)
{
    std::string error;
    // The list is cleared before the search, so on failure dir.m_symbols is empty.
    if (!LoadAscSymbolList(dir.m_directory, dir.m_symbols, nullptr, &error)) {
        dir.SetError(error);
        return 0;
    }
    return 1;
}
