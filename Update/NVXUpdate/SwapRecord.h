// The record of one run's replacement of program files, "zelkupd.swp" in the program folder.
// It is written before the run creates its first file there and removed after its last one
// is gone, so that the next start of the module or of the runner can finish or undo a run
// that was killed: the files it names and the phase tell what is left to do.
//
// Beside it, "zelkupd.swn" holds a second copy of the record as it was first written, with
// the same names; its phase stays that of a new record and tells nothing. It is written
// before the record and removed after it, so that a record damaged afterwards (disk damage, a
// power cut) still leaves the names of the files the run may have made: the module acts on no
// other files. Records of earlier versions of the module have no copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class SwapPhase : std::uint32_t
{
    Preparing = 1,    // compressed copies and new files are being made: undone
    Replacing = 2,    // every new file is complete and they are being put in place: finished
    RollingBack = 3,  // a replacement failed and the previous files are going back: undone
};

struct SwapRecordEntry
{
    std::string name;      // as listed, relative to the program folder
    bool existed = false;  // whether the destination existed before the run
};

struct SwapRecord
{
    SwapPhase phase = SwapPhase::Preparing;
    std::vector<SwapRecordEntry> entries;
};

// The file image: a header, then one entry per listed file.
struct SWAPRECORDHEADER
{
    char magic[8];           // "ZELKSWP" and a 0
    std::uint32_t version;   // 1
    std::uint32_t phase;     // SwapPhase
    std::uint32_t count;     // entries after the header
    std::uint32_t reserved;  // 0
};
static_assert(sizeof(SWAPRECORDHEADER) == 24, "the header is stored as it is");

struct SWAPRECORDENTRY
{
    char name[260];          // 0-terminated
    std::uint32_t existed;   // 0 or 1
};
static_assert(sizeof(SWAPRECORDENTRY) == 264, "an entry is stored as it is");

std::string SwapRecordPath(const std::string& programFolder);
std::string SwapNamesPath(const std::string& programFolder);

// Writes the whole record and flushes it. The header goes last, so that a record cut short
// by a kill has no valid header. False when it cannot be written.
bool WriteSwapRecord(const std::string& programFolder, const SwapRecord& record);
// Writes the second copy in the same way.
bool WriteSwapNames(const std::string& programFolder, const SwapRecord& record);
// Rewrites the phase of the record in place (one write of the header) and flushes it.
bool WriteSwapPhase(const std::string& programFolder, const SwapRecord& record);

enum class SwapRecordState
{
    Missing,     // no record: no run was interrupted
    Unopened,    // there is one, but it cannot be opened (no right to, or held open elsewhere)
    Incomplete,  // its header was never written (a kill while it was written) or is gone
    Damaged,     // a header, but it or the rest does not fit the record's form
    Read,
    NotPlain,    // a folder or a link stands at its name (FolderEntry.h): it is never read nor removed
};
SwapRecordState ReadSwapRecord(const std::string& programFolder, SwapRecord& record);
// Reads the second copy; its phase is that of a new record.
SwapRecordState ReadSwapNames(const std::string& programFolder, SwapRecord& record);

// Removes the record, then its copy, where each is a plain file of the folder. True when the
// record is gone afterwards (a copy without its record is only removed at the next start).
bool RemoveSwapRecord(const std::string& programFolder);
