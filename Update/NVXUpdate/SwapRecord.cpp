/*
 * Stores a swap record as a fixed image of one 24-byte header and 264-byte entries, and reads it
 * back for recovery. WriteRecordImage builds the whole image, WriteSwapPhase later overwrites only
 * the header of the existing file, and ReadRecordImage checks absence, the kind of entry at the
 * path, openability, magic, then version, phase and exact size before it reads any entry. The
 * caller's record is filled only when every check and entry passes.
 */
#include "Update/NVXUpdate/SwapRecord.h"

#include "Update/NVXUpdate/FolderEntry.h"
#include "Update/NVXUpdate/ModuleFiles.h"

#include <windows.h>
#include <cstring>

namespace
{

const char SWAP_MAGIC[8] = {'Z', 'E', 'L', 'K', 'S', 'W', 'P', 0};
const std::uint32_t SWAP_VERSION = 1;

// The reserved field stays 0 from the zero initialiser; count is the record's entry count.
SWAPRECORDHEADER HeaderOf(const SwapRecord& record)
{
    SWAPRECORDHEADER header = {};
    memcpy(header.magic, SWAP_MAGIC, sizeof(header.magic));
    header.version = SWAP_VERSION;
    header.phase = static_cast<std::uint32_t>(record.phase);
    header.count = static_cast<std::uint32_t>(record.entries.size());
    return header;
}

// SetFilePointer returns the new low offset, so a mismatch means the seek failed; only offsets
// below 4 GiB are used.
bool WriteAt(HANDLE file, DWORD offset, const void* bytes, DWORD count)
{
    DWORD written = 0;
    return SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == offset &&
           WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

// Phases 1 to 3 pass; any other stored value, such as 0, makes the record Damaged.
bool IsPhase(std::uint32_t phase)
{
    return phase >= static_cast<std::uint32_t>(SwapPhase::Preparing) &&
           phase <= static_cast<std::uint32_t>(SwapPhase::RollingBack);
}

bool WriteRecordImage(const std::string& path, const SwapRecord& record)
{
    std::vector<SWAPRECORDENTRY> entries(record.entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const std::string& name = record.entries[i].name;
        // One byte must stay free for the terminator: a 259-byte name fits, a 260-byte one fails
        // the whole write.
        if (name.size() >= sizeof(entries[i].name))
            return false;
        // Zeroing first keeps the bytes after the name at 0 in the file.
        memset(&entries[i], 0, sizeof(entries[i]));
        memcpy(entries[i].name, name.c_str(), name.size());
        entries[i].existed = record.entries[i].existed ? 1 : 0;
    }
    // For example 3 entries give 792 bytes after the header.
    DWORD entryBytes = static_cast<DWORD>(entries.size() * sizeof(SWAPRECORDENTRY));
    // CREATE_ALWAYS truncates an older image; share mode 0 keeps readers out while it is written.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    SWAPRECORDHEADER header = HeaderOf(record);
    // The first flush puts the entries on disk before the header is written over the zeroed start.
    bool written = (entries.empty() || WriteAt(file, sizeof(header), entries.data(), entryBytes)) &&
                   FlushFileBuffers(file) && WriteAt(file, 0, &header, sizeof(header)) && FlushFileBuffers(file);
    CloseHandle(file);
    return written;
}

SwapRecordState ReadRecordImage(const std::string& programFolder, const std::string& path, SwapRecord& record)
{
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The error is taken at once, before ExamineEntry can change it.
    const DWORD openError = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (openError == ERROR_FILE_NOT_FOUND)
        return SwapRecordState::Missing;
    // What a link leads to, or what a folder of that name holds, is no record of this folder's.
    if (ExamineEntry(programFolder, path) == FolderEntry::NotPlain)
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return SwapRecordState::NotPlain;
    }
    // The open failed for a reason other than absence.
    if (file == INVALID_HANDLE_VALUE)
        return SwapRecordState::Unopened;
    SWAPRECORDHEADER header = {};
    DWORD read = 0;
    LARGE_INTEGER size = {};
    // The 8-byte compare includes the terminating 0.
    bool haveHeader = ReadFile(file, &header, sizeof(header), &read, nullptr) && read == sizeof(header) &&
                      memcmp(header.magic, SWAP_MAGIC, sizeof(SWAP_MAGIC)) == 0;
    if (!haveHeader)
    {
        CloseHandle(file);
        return SwapRecordState::Incomplete;
    }
    // The size must be exactly 24 + count × 264, such as 552 for two entries; the widening keeps
    // the product from overflowing 32 bits.
    if (header.version != SWAP_VERSION || !IsPhase(header.phase) || !GetFileSizeEx(file, &size) ||
        size.QuadPart != static_cast<LONGLONG>(sizeof(header) + static_cast<unsigned long long>(header.count) *
                                                                     sizeof(SWAPRECORDENTRY)))
    {
        CloseHandle(file);
        return SwapRecordState::Damaged;
    }
    SwapRecord result;
    result.phase = static_cast<SwapPhase>(header.phase);
    bool whole = true;
    for (std::uint32_t i = 0; i < header.count && whole; ++i)
    {
        SWAPRECORDENTRY entry = {};
        // A name without a 0 inside its 260 bytes, or an existed flag above 1, makes the record
        // Damaged.
        whole = ReadFile(file, &entry, sizeof(entry), &read, nullptr) && read == sizeof(entry) &&
                memchr(entry.name, 0, sizeof(entry.name)) != nullptr && entry.existed <= 1;
        if (whole)
            result.entries.push_back({entry.name, entry.existed != 0});
    }
    CloseHandle(file);
    if (!whole)
        return SwapRecordState::Damaged;
    // On any state other than Read the caller's record is left as it was.
    record = result;
    return SwapRecordState::Read;
}

// True when no plain file is left at the path; a folder or a link there is left as it is (under
// Wine a delete of a link deletes its target).
bool RemoveFile(const std::string& programFolder, const std::string& path)
{
    switch (ExamineEntry(programFolder, path))
    {
    case FolderEntry::Absent:
        return true;
    case FolderEntry::NotPlain:
        return false;
    case FolderEntry::PlainFile:
        break;
    }
    // A file that vanished between the examination and the delete counts as removed.
    return DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::string SwapRecordPath(const std::string& programFolder)
{
    return programFolder + SWAP_RECORD_NAME;
}

std::string SwapNamesPath(const std::string& programFolder)
{
    return programFolder + SWAP_NAMES_NAME;
}

bool WriteSwapRecord(const std::string& programFolder, const SwapRecord& record)
{
    return WriteRecordImage(SwapRecordPath(programFolder), record);
}

bool WriteSwapNames(const std::string& programFolder, const SwapRecord& record)
{
    SwapRecord copy = record;
    // The copy's phase is always Preparing, whatever the record's phase.
    copy.phase = SwapPhase::Preparing;
    return WriteRecordImage(SwapNamesPath(programFolder), copy);
}

SwapRecordState ReadSwapRecord(const std::string& programFolder, SwapRecord& record)
{
    return ReadRecordImage(programFolder, SwapRecordPath(programFolder), record);
}

bool WriteSwapPhase(const std::string& programFolder, const SwapRecord& record)
{
    // OPEN_EXISTING never creates a record. The count comes from `record`, so it must hold the
    // entries written first, or the next read finds the size wrong.
    HANDLE file = CreateFileA(SwapRecordPath(programFolder).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    SWAPRECORDHEADER header = HeaderOf(record);
    bool written = WriteAt(file, 0, &header, sizeof(header)) && FlushFileBuffers(file);
    CloseHandle(file);
    return written;
}

SwapRecordState ReadSwapNames(const std::string& programFolder, SwapRecord& record)
{
    SwapRecordState state = ReadRecordImage(programFolder, SwapNamesPath(programFolder), record);
    // The phase is reset even when the read failed.
    record.phase = SwapPhase::Preparing;
    return state;
}

bool RemoveSwapRecord(const std::string& programFolder)
{
    if (!RemoveFile(programFolder, SwapRecordPath(programFolder)))
        return false;
    // The copy's removal result is ignored; only the record's decides the return.
    RemoveFile(programFolder, SwapNamesPath(programFolder));
    return true;
}
