/*
 * Turns the server's update list into names and checks each name before it becomes a path in the
 * program folder. ParseUpdateList gives the raw names. CheckListedName turns one name into a
 * ListedFile of destination and compressed-copy paths. It refuses the name for its characters, for
 * its components, or for a path that normalisation would change or move out of the folder.
 * SameCompressedCopy compares the copies of two checked files.
 */
#include "Update/NVXUpdate/UpdateList.h"

#include <windows.h>
#include <cstring>

#include "filelib/SafeFileTitle.h"

namespace
{

// Splits on backslashes only, so slashes must already be backslashes; "a\\\\b" holds an empty
// component and is refused.
bool HasRefusedComponent(const std::string& path)
{
    size_t start = 0;
    for (;;)
    {
        size_t end = path.find('\\', start);
        std::string component = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (component.empty() || component == "." || component == ".." || component.back() == '.' ||
            component.back() == ' ' || filelib::IsDeviceName(component.c_str()))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

std::string FullPath(const std::string& path)
{
    char full[MAX_PATH * 2] = {};
    DWORD length = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    // GetFullPathNameA returns the needed size when the 520-byte buffer is too small, so a length
    // not below the buffer size gives an empty string, as a failure does.
    if (length == 0 || length >= sizeof(full))
        return std::string();
    return std::string(full, length);
}

// The path after normalisation, when normalisation leaves it as it is and inside the folder.
bool IsNormalInside(const std::string& folder, const std::string& relative, std::string& path)
{
    path = folder + relative;
    // A path of MAX_PATH characters or more is refused before normalisation.
    if (path.size() >= MAX_PATH)
        return false;
    std::string full = FullPath(path);
    // Equality means normalisation folded nothing away. The folder prefix is compared in any
    // letter case, and the path must go on past it.
    return full == path && full.size() > folder.size() && _strnicmp(full.c_str(), folder.c_str(), folder.size()) == 0;
}

}  // namespace

std::vector<std::string> ParseUpdateList(const char* content, size_t length)
{
    std::vector<std::string> names;
    size_t position = 0;
    while (position < length)
    {
        const void* lf = memchr(content + position, '\n', length - position);
        size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - content) : length;
        size_t lineEnd = end;
        if (lineEnd > position && content[lineEnd - 1] == '\r')
            --lineEnd;
        // An empty line ends the list: "a\r\nb\r\n\r\nc" gives a and b only, and a list ending in
        // CR LF ends with its last name.
        if (lineEnd == position)
            break;
        names.emplace_back(content + position, lineEnd - position);
        position = end + 1;
    }
    return names;
}

std::string CompressedName(const std::string& name)
{
    // An empty name stays empty.
    if (name.empty())
        return name;
    std::string compressed = name;
    compressed.back() = '_';
    return compressed;
}

bool CheckListedName(const std::string& programFolder, const std::string& name, ListedFile& file)
{
    if (name.empty() || name.size() >= MAX_PATH)
        return false;
    for (unsigned char c : name)
        if (c < ' ' || c == 127 || strchr(":*?\"<>|", c))
            return false;
    if (name.front() == '\\' || name.front() == '/')
        return false;
    if (name.back() == '_' || name.back() == '\\' || name.back() == '/')
        return false;

    // An empty program folder means the current directory, normalised with its trailing backslash.
    std::string folder = programFolder.empty() ? FullPath(".\\") : programFolder;
    if (folder.empty() || folder.back() != '\\')
        return false;

    std::string relative = name;
    for (char& c : relative)
        if (c == '/')
            c = '\\';
    std::string compressed = CompressedName(name);
    std::string compressedRelative = CompressedName(relative);
    // Both names become paths, so both must pass.
    if (HasRefusedComponent(relative) || HasRefusedComponent(compressedRelative))
        return false;

    ListedFile checked;
    checked.name = name;
    checked.compressedName = compressed;
    if (!IsNormalInside(folder, relative, checked.destination) ||
        !IsNormalInside(folder, compressedRelative, checked.source))
        return false;
    // The destination and the copy must differ in more than letter case.
    if (_stricmp(checked.destination.c_str(), checked.source.c_str()) == 0)
        return false;
    // `file` is written only when every check passed.
    file = checked;
    return true;
}

bool SameCompressedCopy(const ListedFile& a, const ListedFile& b)
{
    return _stricmp(a.source.c_str(), b.source.c_str()) == 0;
}
