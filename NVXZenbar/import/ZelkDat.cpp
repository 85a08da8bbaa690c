/*
 * Reads the earlier edition's zelk.dat into an owned tree. ReadZelkDat reads the format records;
 * each format reads its own fields, then its lists and then its directories; each list reads its
 * directories; each directory reads its symbol records. At every level a count read with ReadInt32
 * goes to CheckRecordCount, together with the child's smallest size, before any child is created.
 * Each Read starts where the previous record ended, so the first failed read stops the whole
 * descent.
 */
#include "NVXZenbar/import/ZelkDat.h"

#include <cstring>

namespace {

// Appends `count` children, each created empty before its read, and stops at the first that
// fails.
template <typename T>
bool ReadChildren(COldFile& file, int32_t count, int64_t minimumSize,
                  std::vector<std::unique_ptr<T>>& children)
{
    // CheckRecordCount turns the count from the file into the number of records to read, given the
    // smallest size each one takes. A refused count fails the parent before any child exists.
    int32_t records = 0;
    if (!CheckRecordCount(file, count, minimumSize, records))
        return false;
    for (int32_t i = 0; i < records; ++i)
    {
        children.push_back(std::unique_ptr<T>(new T()));
        if (!children.back()->Read(file))
            return false;
    }
    return true;
}

}  // namespace

BZK_ZELK_SYMBOL_INFO::BZK_ZELK_SYMBOL_INFO()
{
    // Every field starts at zero, so whatever a failed read does not reach stays zero.
    std::memset(secondText, 0, sizeof(secondText));
    std::memset(firstText, 0, sizeof(firstText));
    byteValue = 0;
    value1 = value2 = value3 = 0;
}

bool BZK_ZELK_SYMBOL_INFO::Read(COldFile& file)
{
    // In the file firstText comes before secondText, the reverse of the declaration order. The &&
    // chain stops at the first failed read.
    return ReadCountedText(file, firstText, sizeof(firstText)) &&
           ReadCountedText(file, secondText, sizeof(secondText)) && file.ReadUInt8(byteValue) &&
           file.ReadInt32(value1) && file.ReadInt32(value2) && file.ReadInt32(value3);
}

Cbzk_zelk_directory_info::Cbzk_zelk_directory_info() : value1(0), value2(0)
{
    std::memset(path, 0, sizeof(path));
}

bool Cbzk_zelk_directory_info::Read(COldFile& file)
{
    int32_t count = 0;
    if (!ReadCountedText(file, path, sizeof(path)) || !file.ReadInt32(value1) ||
        !file.ReadInt32(value2) || !file.ReadInt32(count))
        return false;
    int32_t records = 0;
    if (!CheckRecordCount(file, count, ZELK_SYMBOL_RECORD_MIN, records))
        return false;
    for (int32_t i = 0; i < records; ++i)
    {
        // Symbols are held by value, unlike the other children. The element is appended before its
        // read, so a symbol whose read failed stays in the vector.
        symbols.emplace_back();
        if (!symbols.back().Read(file))
            return false;
    }
    return true;
}

Cprev_zelk_list_info::Cprev_zelk_list_info() : value(0)
{
    std::memset(name, 0, sizeof(name));
}

bool Cprev_zelk_list_info::Read(COldFile& file)
{
    int32_t count = 0;
    if (!ReadCountedText(file, name, sizeof(name)) || !file.ReadInt32(value) || !file.ReadInt32(count))
        return false;
    return ReadChildren(file, count, ZELK_DIRECTORY_RECORD_MIN, directories);
}

Cbzk_zelk_format_info::Cbzk_zelk_format_info()
    : format(0), firstInteger(0), secondInteger(0), thirdInteger(0)
{
    std::memset(firstText, 0, sizeof(firstText));
    std::memset(secondText, 0, sizeof(secondText));
    std::memset(fourBytes, 0, sizeof(fourBytes));
}

bool Cbzk_zelk_format_info::Read(COldFile& file)
{
    // The file order is the two texts, the format byte, firstInteger, the four raw bytes and
    // thirdInteger, then the list count and the lists, then secondInteger, then the directory
    // count and the directories. The smallest size, 33 bytes, is two empty texts of 4 bytes each,
    // the format byte and six 4-byte fields.
    if (!ReadCountedText(file, firstText, sizeof(firstText)) || !ReadCountedText(file, secondText, sizeof(secondText)) ||
        !file.ReadUInt8(format) || !file.ReadInt32(firstInteger) || !file.Read(fourBytes, sizeof(fourBytes)) ||
        !file.ReadInt32(thirdInteger))
        return false;
    int32_t listCount = 0;
    if (!file.ReadInt32(listCount) || !ReadChildren(file, listCount, ZELK_LIST_RECORD_MIN, lists))
        return false;
    int32_t directoryCount = 0;
    // secondInteger lies between the lists and the directory count, so it can only be read after
    // every list.
    if (!file.ReadInt32(secondInteger) || !file.ReadInt32(directoryCount))
        return false;
    return ReadChildren(file, directoryCount, ZELK_DIRECTORY_RECORD_MIN, directories);
}

bool ReadZelkDat(COldFile& file, std::vector<std::unique_ptr<Cbzk_zelk_format_info>>& formats)
{
    int32_t unused = 0;
    int32_t count = 0;
    // The value after the 290 skipped bytes is read only to step over it.
    if (!file.Skip(ZELK_DAT_HEADER_SKIP) || !file.ReadInt32(unused) || !file.ReadInt32(count))
        return false;
    return ReadChildren(file, count, ZELK_FORMAT_RECORD_MIN, formats);
}
