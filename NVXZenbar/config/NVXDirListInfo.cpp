/*
 * Reads and writes one list record as 260-byte text fields around two 32-bit numbers: the name,
 * the format code, the path count, then one field per path. Read fills the fixed name buffer and
 * the path vector. Write checks every field before writing any, so a refused record leaves the
 * writer untouched.
 */
#include "NVXZenbar/config/NVXDirListInfo.h"

#include <cstring>

CNVXDirListInfo::CNVXDirListInfo() : format(DIR_LIST_FORMAT_NONE)
{
    std::memset(name, 0, sizeof(name));
}

bool CNVXDirListInfo::Read(ConfigReader& file, std::string& error, bool* cutShort)
{
    // A local flag stands in when the caller passes no pointer, so every later step can set
    // *cutShort without a null check.
    bool cutHere = false;
    if (!cutShort)
        cutShort = &cutHere;
    *cutShort = false;
    paths.clear();
    std::string text;
    bool terminated = false;
    int32_t count = 0;
    if (!file.ReadText(text, DIR_LIST_TEXT_SIZE, terminated) || !file.ReadInt32(format) || !file.ReadInt32(count)) {
        error = "a list record is cut short";
        *cutShort = true;
        return false;
    }
    if (!terminated) {
        error = "a list name has no end";
        return false;
    }
    std::memset(name, 0, sizeof(name));
    std::memcpy(name, text.data(), text.size());
    // Each path takes a full 260-byte field, so a count above Remaining()/260 cannot fit; with 520
    // bytes left, at most 2 are allowed. A negative count is malformed rather than cut off, so
    // cutShort is set only for a count of 0 or more.
    if (count < 0 || static_cast<size_t>(count) > file.Remaining() / DIR_LIST_TEXT_SIZE) {
        error = "the list \"" + text + "\" claims " + std::to_string(count) + " directories";
        *cutShort = count >= 0;
        return false;
    }
    paths.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        file.ReadText(text, DIR_LIST_TEXT_SIZE, terminated);
        if (!terminated) {
            error = "a directory path of the list \"" + std::string(name) + "\" has no end";
            paths.clear();
            return false;
        }
        paths.push_back(text);
    }
    return true;
}

bool CNVXDirListInfo::Write(ConfigWriter& file) const
{
    if (!IsTerminated(name, sizeof(name)))
        return false;
    for (const std::string& path : paths)
        if (path.size() >= DIR_LIST_TEXT_SIZE || path.find('\0') != std::string::npos)
            return false;
    file.WriteText(name, DIR_LIST_TEXT_SIZE);
    file.WriteInt32(format);
    file.WriteInt32(static_cast<int32_t>(paths.size()));
    for (const std::string& path : paths)
        file.WriteText(path, DIR_LIST_TEXT_SIZE);
    return true;
}

void FreeDirLists(std::vector<CNVXDirListInfo*>& lists)
{
    for (CNVXDirListInfo* list : lists)
        delete list;
    lists.clear();
}
