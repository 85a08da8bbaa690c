#include "NVXZenbar/ui/DirectoryFolder.h"

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"

#include <windows.h>

#include <cctype>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

bool IsRootFolder(const std::string& folder)
{
    if (folder.size() == 1 && IsSeparator(folder[0]))
        return true;
    if (folder.size() == 3 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' &&
        IsSeparator(folder[2]))
        return true;
    // \\server\share with its closing separator: two names after the leading pair.
    if (folder.size() < 6 || !IsSeparator(folder[0]) || !IsSeparator(folder[1]) || !IsSeparator(folder.back()))
        return false;
    int names = 0;
    size_t i = 2;
    while (i < folder.size()) {
        const size_t start = i;
        while (i < folder.size() && !IsSeparator(folder[i]))
            ++i;
        if (i == start || i == folder.size())
            return false;
        ++names;
        ++i;
    }
    return names == 2;
}

std::string TrimFolderText(const std::string& text)
{
    std::string folder = text;
    if (folder.size() == 2 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':')
        return folder + '\\';
    while (folder.size() > 1 && IsSeparator(folder.back()) && !IsRootFolder(folder))
        folder.pop_back();
    return folder;
}

std::string WithClosingBackslash(const std::string& folder)
{
    if (!folder.empty() && IsSeparator(folder.back()))
        return folder;
    return folder + '\\';
}

bool FolderFitsRecord(const std::string& folder)
{
    return WithClosingBackslash(folder).size() < sizeof(NVXZenbaroutInfo::path);
}

FolderPathKind GetFolderPathKind(const std::string& folder)
{
    if (folder.empty())
        return FOLDER_PATH_MISSING;
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FOLDER_PATH_MISSING;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FOLDER_PATH_DIRECTORY : FOLDER_PATH_FILE;
}

int DefaultStartDayNumber(int today)
{
    DayMonthYear date;
    DayNumberToDate(date, today - 365);
    date.day = 1;
    date.month = 1;
    return DateToDayNumber(date);
}
