/*
 * Turns a text typed as a directory folder into one full form and answers questions about folder
 * texts. ReadTypedFolder refuses in a fixed order: a blank text, forbidden characters, a relative
 * path, a missing drive or share, and then the length. It passes only an accepted text to
 * AbsoluteFullForm, which resolves the path with GetFullPathNameA and takes the spelling of each
 * existing name from the disk. FindDirectoryByFullPath brings both the searched path and each
 * stored path into that same form, so two spellings of one folder find the same record. The other
 * helpers trim, close and measure folder texts and tell what a path names.
 */
#include "NVXZenbar/ui/DirectoryFolder.h"

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/config/FolderPath.h"
#include "winlib/Format.h"

#include <windows.h>

#include <cctype>
#include <cstring>

namespace {

bool IsSeparator(char c)
{
    // Both separators count because the typed text may use either one.
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c)
{
    // The cast keeps characters above 127 from reaching isalpha as negative values.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// "X:" alone or followed by a separator: a path from the root of a drive. "X:name" is relative
// to the drive's current folder.
bool IsDrivePath(const std::string& path)
{
    // "c:/x" passes as well, since either separator counts.
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':' && (path.size() == 2 || IsSeparator(path[2]));
}

// The "\\server\share" that begins the path (backslashes only), empty when it does not begin
// with both names.
std::string ShareOf(const std::string& path)
{
    // "\\a\b" is the shortest text with both a server name and a share name, hence the minimum of
    // five characters.
    if (path.size() < 5 || path[0] != '\\' || path[1] != '\\')
        return std::string();
    const size_t serverEnd = path.find('\\', 2);
    // A path like "\\\x" has an empty server name and so no share.
    if (serverEnd == std::string::npos || serverEnd == 2)
        return std::string();
    // "\\.\" and "\\?\" name devices and the raw name space, not shares.
    const std::string server = path.substr(2, serverEnd - 2);
    if (server == "." || server == "?")
        return std::string();
    // The share name ends at the next backslash or at the end of the text: "\\srv\share\x" gives
    // "\\srv\share", and "\\srv\" gives empty.
    size_t shareEnd = path.find('\\', serverEnd + 1);
    if (shareEnd == std::string::npos)
        shareEnd = path.size();
    if (shareEnd == serverEnd + 1)
        return std::string();
    return path.substr(0, shareEnd);
}

std::string WithBackslashes(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool Exists(const std::string& path)
{
    // Any answer to the attribute query, for a directory or a file, means the path exists.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each name of the path as the folder holding it spells it (letter case, the long form of a
// short name), as far as the names exist; the root stays as it is.
std::string OnDiskSpelling(const std::string& path)
{
    const std::string share = ShareOf(path);
    // Names begin after the root: after "X:\" for a drive path, or after the share and its
    // backslash for a network path.
    size_t start = share.empty() ? 3 : share.size() + 1;
    // A text shorter than its root, such as "C:", is returned as it is.
    if (start > path.size())
        return path;
    std::string result = path.substr(0, start);
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        std::string name = path.substr(start, end - start);
        WIN32_FIND_DATAA found;
        // A name with wildcards is not looked up, since FindFirstFileA would match other entries.
        // Each lookup builds on the names already spelled from the disk.
        HANDLE find = name.find_first_of("*?") == std::string::npos
                          ? FindFirstFileA((result + name).c_str(), &found)
                          : INVALID_HANDLE_VALUE;
        if (find == INVALID_HANDLE_VALUE)
            return result + path.substr(start);
        FindClose(find);
        result += found.cFileName;
        if (end < path.size())
            result += '\\';
        start = end + 1;
    }
    return result;
}

// The full form of an absolute path with backslashes; false when the platform cannot make it
// (the ANSI path functions end at MAX_PATH).
bool AbsoluteFullForm(const std::string& path, std::string& full)
{
    // Checked before the call because the buffer below holds MAX_PATH characters.
    if (path.size() >= MAX_PATH)
        return false;
    // GetFullPathNameA would take "X:" as the drive's current folder, so the backslash is added
    // first.
    const std::string text = path.size() == 2 ? path + '\\' : path;   // "X:" is the drive's root
    char buffer[MAX_PATH];
    DWORD length = GetFullPathNameA(text.c_str(), sizeof(buffer), buffer, nullptr);
    // 0 means failure; a length of MAX_PATH or more is the size the result would need, so it did
    // not fit.
    if (length == 0 || length >= sizeof(buffer))
        return false;
    std::string result = OnDiskSpelling(std::string(buffer, length));
    // The drive letter goes to upper case, so "c:\x" and "C:\x" give the same text.
    if (IsDrivePath(result))
        result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    // Drops a trailing separator the resolved path may keep, except the one that ends a root.
    full = TrimFolderText(result);
    return true;
}

std::string TooLongText()
{
    // The limit shown is 259, one less than the record field, which leaves room for the
    // terminator.
    return winlib::FormatString("The directory path is too long: with its closing backslash it must fit in %d "
                                "characters.",
                                static_cast<int>(sizeof(NVXZenbaroutInfo::path)) - 1);
}

// What the text holds that no folder name may hold, or empty. A colon belongs only after
// the drive letter.
std::string ForbiddenCharacterOf(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 32)
            return "a control character";
        // A colon passes only as the second character after a drive letter, so "C:\a" passes and
        // "C:\a:b" is refused.
        if (std::strchr("<>\"|?*", c) || (c == ':' && !(i == 1 && IsDriveLetter(text[0]))))
            return winlib::FormatString("the character '%c'", static_cast<char>(c));
    }
    return std::string();
}

}  // namespace

bool IsRootFolder(const std::string& folder)
{
    // A lone separator is the root of the current drive.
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
        // Each name must be non-empty and followed by a separator: "\\srv\share\" counts two
        // names, "\\srv\share\x\" counts three and fails, and "\\srv\\" fails at the empty name.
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
    // "X:" becomes "X:\" rather than staying in its drive-relative form.
    if (folder.size() == 2 && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':')
        return folder + '\\';
    // The size test keeps a lone separator, and IsRootFolder keeps the closing separator of "X:\"
    // and of a share root; "X:\d\\" loses both of its backslashes.
    while (folder.size() > 1 && IsSeparator(folder.back()) && !IsRootFolder(folder))
        folder.pop_back();
    return folder;
}

std::string WithClosingBackslash(const std::string& folder)
{
    // An empty folder becomes a lone backslash.
    if (!folder.empty() && IsSeparator(folder.back()))
        return folder;
    return folder + '\\';
}

bool FolderFitsRecord(const std::string& folder)
{
    // Strictly less leaves a byte for the terminator: 259 characters including the backslash fit,
    // 260 do not.
    return WithClosingBackslash(folder).size() < sizeof(NVXZenbaroutInfo::path);
}

FolderPathKind GetFolderPathKind(const std::string& folder)
{
    // An empty text and any path whose attributes cannot be read both count as missing, so an
    // unreachable path looks like one that could be created.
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
    // Going back 365 days and then to 1 January gives the first day of the previous year for most
    // days; in a leap year, 31 December stays in its own year.
    DayNumberToDate(date, today - 365);
    date.day = 1;
    date.month = 1;
    return DateToDayNumber(date);
}

TypedFolder ReadTypedFolder(const std::string& text)
{
    TypedFolder typed;
    // Only spaces, tabs and line breaks count as blank.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        typed.problem = "Please enter the directory.";
        return typed;
    }
    const std::string forbidden = ForbiddenCharacterOf(text);
    if (!forbidden.empty()) {
        typed.problem = winlib::FormatString("The directory %s contains %s, which no folder name may hold.",
                                             text.c_str(), forbidden.c_str());
        return typed;
    }
    // Slashes become backslashes before the share test, because ShareOf reads backslashes only.
    const std::string path = WithBackslashes(text);
    const std::string share = ShareOf(path);
    if (!IsDrivePath(path) && share.empty()) {
        // Taken as it stands, the folder would depend on the program's current folder.
        typed.problem = winlib::FormatString("The directory %s is not a full path. Enter it with its drive, such as "
                                             "C:\\Prices, or with its network share, such as "
                                             "\\\\server\\share\\Prices.",
                                             text.c_str());
        return typed;
    }
    if (share.empty()) {
        const char root[] = {path[0], ':', '\\', 0};
        // The drive is asked about at its root; DRIVE_NO_ROOT_DIR means no such volume.
        if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR) {
            typed.problem = winlib::FormatString("The directory %s cannot be used: the drive %c: does not exist.",
                                                 text.c_str(), std::toupper(static_cast<unsigned char>(path[0])));
            return typed;
        }
    } else if (!Exists(share + '\\')) {
        typed.problem = winlib::FormatString("The directory %s cannot be used: the network share %s cannot be "
                                             "reached.",
                                             text.c_str(), share.c_str());
        return typed;
    }
    std::string full;
    // A path the platform cannot expand is reported with the same too-long text as one that does
    // not fit a record.
    if (!AbsoluteFullForm(path, full) || !FolderFitsRecord(full)) {
        typed.problem = TooLongText();
        return typed;
    }
    typed.folder = full;
    return typed;
}

std::string FullFolderForm(const std::string& path)
{
    const std::string backslashed = WithBackslashes(path);
    std::string full;
    // A relative path, or one that cannot be expanded, is compared as it stands.
    if ((IsDrivePath(backslashed) || !ShareOf(backslashed).empty()) && AbsoluteFullForm(backslashed, full))
        return full;
    return path;
}

int FindDirectoryByFullPath(const std::vector<NVXZenbaroutInfo>& table, const std::string& path)
{
    const std::string full = FullFolderForm(path);
    for (size_t i = 0; i < table.size(); ++i) {
        // Stored paths are read only up to the field size, because a full field need not end in a
        // terminator.
        const std::string stored(table[i].path, strnlen(table[i].path, sizeof(table[i].path)));
        // Both sides go through FullFolderForm, so a stored path in another spelling still
        // matches.
        if (SameFolderPath(FullFolderForm(stored), full))
            return static_cast<int>(i);
    }
    return -1;
}
