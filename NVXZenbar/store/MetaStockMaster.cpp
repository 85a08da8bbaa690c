#include "NVXZenbar/store/MetaStockMaster.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "filelib/DamagedCopy.h"
#include "filelib/PathCase.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/store/MetaStockDataRecord.h"
#include "NVXZenbar/store/MetaStockEntryCodec.h"
#include "NVXZenbar/store/MetaStockRecords.h"
#include "NVXZenbar/store/SafeFileWrite.h"

namespace {

const uint8_t kXMasterSignature[6] = {0x5D, 0xFE, 0x58, 0x4D, 0x8B, 0x02};
// The bytes of a MASTER record that hold its symbol text, 36..51.
const size_t kMasterSymbolRoom = offsetof(MSMASTERRECORD, tmpl52) - offsetof(MSMASTERRECORD, symbol);

// One master file as found on disk.
struct MasterFile {
    bool exists = false;      // the file is there (it may be empty or too short for a header)
    bool present = false;     // it holds at least a header
    std::string bytes;
    size_t recordSize = 0;
    long headerCount = -1;    // the record count its header gives; -1 when too short to give one
    bool partial = false;     // it ends inside a record
    bool cut = false;         // it holds fewer records than its header counts, or ends inside one (or its header)

    // The whole records after the header; a part of one at the end is no record.
    size_t Records() const { return present ? bytes.size() / recordSize - 1 : 0; }
    // Record i after the header.
    const uint8_t* Record(size_t i) const
    {
        return reinterpret_cast<const uint8_t*>(bytes.data()) + (i + 1) * recordSize;
    }
};

// How a master file shorter than its header is taken; it holds no records either way.
enum class ShortMaster {
    // Cut when the count it still shows is records it lost (XMASTER, which a folder may hold
    // empty or as a stub).
    CutWhenCounting,
    // Cut unless empty: an empty file lost nothing (EMASTER, whose symbols MASTER lists).
    CutUnlessEmpty,
    // Cut, also when empty: the folder's list of symbols is lost (MASTER).
    Cut,
};

// Reads a master file whole. A missing file is no master, and neither is an empty one unless
// `shortFile` says otherwise; a file that exists but cannot be read is refused. A file shorter
// than its header holds no records and is cut as `shortFile` says; a file whose header (its
// record count at `countAt`) counts more records than it holds, or that ends in a part of a
// record, is cut: its whole records are read.
bool ReadMasterFile(const char* path, size_t recordSize, size_t countAt, ShortMaster shortFile, MasterFile& out,
                    std::string& error)
{
    out = MasterFile();
    out.recordSize = recordSize;
    if (!FileExists(path))
        return true;
    out.exists = true;
    std::string readError;
    if (!ReadWholeFile(path, out.bytes, &readError)) {
        error = readError;
        return false;
    }
    if (out.bytes.size() >= countAt + 2)
        out.headerCount = (long)((uint8_t)out.bytes[countAt] | ((uint8_t)out.bytes[countAt + 1] << 8));
    if (out.bytes.size() < recordSize) {
        switch (shortFile) {
        case ShortMaster::CutWhenCounting: out.cut = out.headerCount > 0; break;
        case ShortMaster::CutUnlessEmpty: out.cut = !out.bytes.empty(); break;
        case ShortMaster::Cut: out.cut = true; break;
        }
        return true;
    }
    out.present = true;
    out.partial = (out.bytes.size() - recordSize) % recordSize != 0;
    out.cut = out.partial || out.headerCount > (long)out.Records();
    return true;
}

void TakeStartDate(double firstDate, double& startDate)
{
    if (firstDate > 0.0 && (startDate == 0.0 || firstDate < startDate))
        startDate = firstDate;
}

bool EntryFits(const ExportSymbolInfo& entry, std::string& error)
{
    const int32_t n = entry.fileNumber;
    if (n < 0 || n > (LivesInXMaster(entry) ? 0xFFFF : METASTOCK_MASTER_MAX_FILE_NUMBER)) {
        char text[64];
        std::snprintf(text, sizeof(text), "%d", (int)n);
        error = std::string("The symbol \"") + std::string(entry.symbol, strnlen(entry.symbol, sizeof(entry.symbol))) +
                "\" has the file number " + text + ", which its master file cannot hold";
        return false;
    }
    return true;
}

// The directory's MASTER, EMASTER and XMASTER, each read whole; false with the reason when
// one of them cannot be.
bool ReadMasterFiles(const CExportDirectory& dir, MasterFile& master, MasterFile& emaster, MasterFile& xmaster,
                     std::string& error)
{
    return ReadMasterFile(dir.m_masterPath, METASTOCK_MASTER_SIZE, 0, ShortMaster::Cut, master, error) &&
           ReadMasterFile(dir.m_emasterPath, METASTOCK_EMASTER_SIZE, 0, ShortMaster::CutUnlessEmpty, emaster, error) &&
           ReadMasterFile(dir.m_xmasterPath, METASTOCK_XMASTER_SIZE, 10, ShortMaster::CutWhenCounting, xmaster, error);
}

std::vector<int> PairFiles(const MasterFile& master, const MasterFile& emaster)
{
    const size_t masterCount = master.Records(), emasterCount = emaster.Records();
    return PairEMasterRecords(masterCount ? master.Record(0) : nullptr, masterCount,
                              emasterCount ? emaster.Record(0) : nullptr, emasterCount);
}

// Whether each EMASTER record pairs with a MASTER record.
std::vector<bool> PairedRecords(const std::vector<int>& partner, size_t emasterCount)
{
    std::vector<bool> paired(emasterCount, false);
    for (int k : partner) {
        if (k >= 0)
            paired[(size_t)k] = true;
    }
    return paired;
}

// Whether the folder (ending with a backslash) holds the data file of file number n.
bool MetaStockDataFileExists(const char* folder, int n)
{
    char path[MAX_PATH + 16];
    std::snprintf(path, sizeof(path), "%sf%d.%s", folder, n, n <= METASTOCK_MASTER_MAX_FILE_NUMBER ? "DAT" : "MWD");
    return FileExists(path);
}

// The days of the first and the last bar in the data file of file number n, its records of
// `fieldCount` fields; false when the file holds no bar whose date decodes.
bool DataFileBarDays(const char* folder, int n, int fieldCount, int32_t& first, int32_t& last)
{
    char path[MAX_PATH + 16];
    std::snprintf(path, sizeof(path), "%sf%d.DAT", folder, n);
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    const size_t size = 4 * (size_t)fieldCount;
    bool any = false;
    for (size_t at = size; at + size <= bytes.size(); at += size) {
        int32_t day;
        if (!MetaStockDateToDay(reinterpret_cast<const uint8_t*>(bytes.data()) + at, day))
            continue;
        first = any ? std::min(first, day) : day;
        last = any ? std::max(last, day) : day;
        any = true;
    }
    return any;
}

// Days by which the dates of an EMASTER record may miss its file's bars and still name them:
// real folders hold first dates a day off, and a weekly or monthly entry may date its bars at
// the other end of their week or month.
const int32_t kRecordDateSlackDays = 31;

// Why the dates of a record do not belong to its data file's bars: they lie wholly outside
// them. Empty when they overlap, when the record holds no date (a missing one leaves its end of
// the range open), or when the file holds no bar to compare with.
std::string DatesOutsideBars(const char* folder, const MasterRecordValues& v)
{
    int32_t recordFirst = 0, recordLast = 0;
    const bool hasFirst = v.firstYmd != 0 && MetaStockValueToDay(v.firstYmd, recordFirst);
    const bool hasLast = v.lastYmd != 0 && MetaStockValueToDay(v.lastYmd, recordLast);
    int32_t barFirst = 0, barLast = 0;
    if ((!hasFirst && !hasLast) || !DataFileBarDays(folder, v.fileNumber, v.fieldCount, barFirst, barLast))
        return std::string();
    int32_t low = hasFirst ? recordFirst : recordLast, high = hasLast ? recordLast : recordFirst;
    if (low > high)
        std::swap(low, high);
    const bool before = hasLast && high < barFirst - kRecordDateSlackDays;
    const bool after = hasFirst && low > barLast + kRecordDateSlackDays;
    if (!before && !after)
        return std::string();
    return "its dates " + (hasFirst ? FormatDate(recordFirst) : std::string("(none)")) + " to " +
           (hasLast ? FormatDate(recordLast) : std::string("(none)")) + " lie outside the bars of f" +
           std::to_string(v.fileNumber) + ".DAT, " + FormatDate(barFirst) + " to " + FormatDate(barLast);
}

// What becomes of the EMASTER records beside the MASTER records: each pairs with one, is taken
// back as the entry of a symbol that a cut MASTER lost, or neither.
struct EMasterRecordFates {
    std::vector<int> partner;            // PairFiles: the EMASTER partner of each MASTER record
    std::vector<bool> paired;            // per EMASTER record
    std::vector<bool> takenBack;         // per EMASTER record
    std::vector<std::string> whyNot;     // per unpaired record beside a cut MASTER: why it stays out
    std::vector<std::string> labels;     // per unpaired record: "record k" and its symbol when printable
    std::string staleFile;               // why none came back at all: EMASTER names other symbols
    size_t taken = 0;
    size_t unpairedLeft = 0;             // unpaired records not taken back: EMASTER's damage
    bool garbage = false;                // an unpaired record breaks the rules of a record
};

// A cut MASTER has lost the records after the cut, while EMASTER may still list those symbols
// with their file numbers. An unpaired EMASTER record is taken back when it is a sound record
// (MasterRecordFault), its symbol fits MASTER's 16 bytes, no other record of the three masters
// claims its file number (a number claimed twice goes to neither: either record may be the
// stale one), its data file is there and its dates do not lie wholly outside that file's bars.
// An EMASTER that names other symbols than MASTER for most of the file numbers the two share
// is another set's: it gives nothing back. None comes back beside a whole MASTER: EMASTER
// records of no MASTER symbol are then another set's, or garbage. A save judges the files
// again, with the file numbers of the table's new entries (`newFileNumbers`), which the masters
// on disk do not list yet, among the claims.
EMasterRecordFates JudgeEMasterRecords(const char* folder, const MasterFile& master, const MasterFile& emaster,
                                       const MasterFile& xmaster, const std::vector<int>& newFileNumbers)
{
    EMasterRecordFates f;
    const size_t count = emaster.Records();
    f.partner = PairFiles(master, emaster);
    f.paired = PairedRecords(f.partner, count);
    f.takenBack.assign(count, false);
    f.whyNot.assign(count, std::string());
    f.labels.assign(count, std::string());
    std::vector<MasterRecordValues> values(count);
    std::vector<std::string> faults(count);
    for (size_t k = 0; k < count; ++k) {
        if (f.paired[k])
            continue;
        values[k] = ReadEMasterRecordValues(emaster.Record(k));
        faults[k] = MasterRecordFault(values[k]);
        f.garbage = f.garbage || !faults[k].empty();
        f.labels[k] = "record " + std::to_string(k + 1) +
                      (IsPrintableSymbol(values[k].symbol) ? " \"" + values[k].symbol + "\"" : std::string());
    }
    auto countLeft = [&f, count]() {
        for (size_t k = 0; k < count; ++k)
            f.unpairedLeft += !f.paired[k] && !f.takenBack[k] ? 1 : 0;
        return f;
    };
    if (!master.cut)
        return countLeft();

    // The file numbers both files hold: an EMASTER that mostly names other symbols there is
    // stale, and its records of lost symbols are as likely another folder's.
    std::vector<bool> inEMaster(METASTOCK_MASTER_MAX_FILE_NUMBER + 1, false);
    for (size_t k = 0; k < count; ++k)
        inEMaster[emaster.Record(k)[offsetof(MSEMASTERRECORD, fileNumber)]] = true;
    size_t agree = 0, disagree = 0;
    for (size_t i = 0; i < master.Records(); ++i) {
        if (f.partner[i] >= 0)
            ++agree;
        else if (inEMaster[master.Record(i)[0]])
            ++disagree;
    }
    if (disagree > agree) {
        f.staleFile = "EMASTER names other symbols than MASTER for " + std::to_string(disagree) + " of the " +
                      std::to_string(agree + disagree) + " file numbers they share";
        return countLeft();
    }

    // Who claims each file number: every MASTER record, every XMASTER record, every EMASTER
    // record of no MASTER record (a paired one is its MASTER record's claim) and every new entry:
    // a new symbol may have been given the number of a record whose data file was missing, and
    // that file is the new symbol's now.
    std::vector<int> claims(METASTOCK_MASTER_MAX_FILE_NUMBER + 1, 0);
    for (size_t i = 0; i < master.Records(); ++i)
        ++claims[master.Record(i)[0]];
    for (int n : newFileNumbers) {
        if (n >= 1 && n <= METASTOCK_MASTER_MAX_FILE_NUMBER)
            ++claims[(size_t)n];
    }
    for (size_t i = 0; i < xmaster.Records(); ++i) {
        const uint8_t* r = xmaster.Record(i);
        const int n = r[65] | (r[66] << 8);
        if (n <= METASTOCK_MASTER_MAX_FILE_NUMBER)
            ++claims[(size_t)n];
    }
    for (size_t k = 0; k < count; ++k) {
        if (!f.paired[k])
            ++claims[emaster.Record(k)[offsetof(MSEMASTERRECORD, fileNumber)]];
    }
    for (size_t k = 0; k < count; ++k) {
        if (f.paired[k])
            continue;
        const MasterRecordValues& v = values[k];
        const std::string n = std::to_string(v.fileNumber);
        std::string& why = f.whyNot[k];
        if (!faults[k].empty())
            why = "no sound record: " + faults[k];
        else if (v.symbol.size() > kMasterSymbolRoom)
            why = "a symbol longer than MASTER's " + std::to_string(kMasterSymbolRoom) + " bytes";
        else if (claims[(size_t)v.fileNumber] > 1)
            why = "the file number " + n + ", which another record claims too";
        else if (!MetaStockDataFileExists(folder, v.fileNumber))
            why = "no data file f" + n + ".DAT";
        else
            why = DatesOutsideBars(folder, v);
        if (why.empty()) {
            f.takenBack[k] = true;
            ++f.taken;
        }
    }
    return countLeft();
}

// The part of the cut-MASTER line that names the EMASTER records of no MASTER symbol that were
// not taken back: each with its reason (at most kNamedRecords, then how many more), or all at
// once when EMASTER is another set's.
std::string RecordsNotTakenBack(const EMasterRecordFates& f)
{
    const size_t kNamedRecords = 20;
    if (f.unpairedLeft == 0)
        return std::string();
    if (!f.staleFile.empty())
        return "; none of the " + std::to_string(f.unpairedLeft) +
               " EMASTER records of no MASTER symbol is taken back, as " + f.staleFile;
    std::string text;
    size_t named = 0, more = 0;
    for (size_t k = 0; k < f.whyNot.size(); ++k) {
        if (f.whyNot[k].empty())
            continue;
        if (named == kNamedRecords) {
            ++more;
            continue;
        }
        text += (named++ ? ", " : "") + f.labels[k] + " (" + f.whyNot[k] + ")";
    }
    if (more > 0)
        text += " and " + std::to_string(more) + " more";
    return "; not taken back from EMASTER: " + text;
}

// The entry of a symbol that only EMASTER lists, as the record at `position` of MASTER: its
// fields come from the EMASTER record, which it keeps as it was read, and its MASTER record is
// built from them as this program writes one, with the whole symbol text padded with blanks as
// MASTER holds it (the programs that read the set pair the two records by it).
ExportSymbolInfo EntryOnlyEMasterLists(const uint8_t* emasterRecord, size_t position)
{
    ExportSymbolInfo entry;
    SetMetaStockTemplates(entry);
    std::memcpy(entry.emasterRecord, emasterRecord, METASTOCK_EMASTER_SIZE);
    const MasterRecordValues values = ReadEMasterRecordValues(emasterRecord);
    TakeMasterRecordValues(entry, values);
    // BuildMasterRecords rebuilds both images; only the MASTER one is taken.
    ExportSymbolInfo built = entry;
    BuildMasterRecords(built, MASTERFIELD_ALL);
    std::memcpy(entry.masterRecord, built.masterRecord, METASTOCK_MASTER_SIZE);
    uint8_t* symbol = entry.masterRecord + offsetof(MSMASTERRECORD, symbol);
    std::memset(symbol, ' ', kMasterSymbolRoom);
    std::memcpy(symbol, values.symbol.data(), std::min(values.symbol.size(), kMasterSymbolRoom));
    entry.masterOffset = (int32_t)((position + 1) * METASTOCK_MASTER_SIZE);
    entry.emasterRead = 1;
    // The fields as the records now hold them, so that a save finds the entry unchanged.
    DecodeMasterEntry(entry);
    return entry;
}

// Which XMASTER records fit the set: a file number of XMASTER's range that neither MASTER nor
// an earlier XMASTER record uses. Others (garbage, a record that names a MASTER symbol's data
// file) are not listed, so that no two entries share a data file.
std::vector<bool> SoundXMasterRecords(const MasterFile& master, const MasterFile& xmaster)
{
    std::vector<bool> used(MAX_METASTOCK_SYMBOLS + 1, false);
    for (size_t i = 0; i < master.Records(); ++i)
        used[master.Record(i)[0]] = true;
    std::vector<bool> sound(xmaster.Records(), false);
    for (size_t i = 0; i < xmaster.Records(); ++i) {
        const uint8_t* r = xmaster.Record(i);
        const int n = r[65] | (r[66] << 8);
        if (n >= METASTOCK_FIRST_XMASTER_FILE_NUMBER && n <= MAX_METASTOCK_SYMBOLS && !used[(size_t)n]) {
            used[(size_t)n] = true;
            sound[i] = true;
        }
    }
    return sound;
}

// What a save does with a damaged XMASTER that is left without records: it deletes it, as it
// deletes every XMASTER whose last symbol went.
const char* const kXMasterGoes = "deletes it, as it holds no record to write (an XMASTER without records goes)";

// What a save does with a damaged master: it keeps the file aside (under the name found now)
// before it writes it anew or deletes it (`then`).
std::string KeptAsideText(const char* path, const std::string& then)
{
    const std::string copy = filelib::DamagedFileCopyPath(path);
    return copy.empty() ? std::string("; no copy of it can be kept, so no save writes over the master files")
                        : "; the next save keeps it as \"" + copy + "\" and " + then;
}

// The text that reports a master file some of whose records do not fit; the file is named in
// its own spelling.
std::string DamageNote(const char* title, const char* path, size_t bad, size_t records, const char* why,
                       const std::string& then)
{
    char counts[64];
    std::snprintf(counts, sizeof(counts), "%u of its %u records", (unsigned)bad, (unsigned)records);
    return std::string(title) + " \"" + filelib::PathInOwnSpelling(path) + "\" does not match MASTER: " + counts +
           " " + why + KeptAsideText(path, then);
}

// The text that reports a master file cut short, in its own spelling.
std::string CutNote(const char* title, const char* path, const MasterFile& file, const std::string& then)
{
    char counts[128];
    if (!file.present && file.bytes.empty())
        std::snprintf(counts, sizeof(counts), "it is empty");
    else if (!file.present)
        std::snprintf(counts, sizeof(counts), "it ends inside its header, after %u of its %u bytes",
                      (unsigned)file.bytes.size(), (unsigned)file.recordSize);
    else if (file.partial && file.Records() == 0)
        std::snprintf(counts, sizeof(counts), "it ends inside its first record (its header counts %ld)", file.headerCount);
    else if (file.partial)
        std::snprintf(counts, sizeof(counts), "it ends in a part of a record after %u whole record%s (its header counts %ld)",
                      (unsigned)file.Records(), file.Records() == 1 ? "" : "s", file.headerCount);
    else
        std::snprintf(counts, sizeof(counts), "its header counts %ld records, but it holds %u", file.headerCount,
                      (unsigned)file.Records());
    return std::string(title) + " \"" + filelib::PathInOwnSpelling(path) + "\" is cut short: " + counts +
           KeptAsideText(path, then);
}

void Append(std::string& image, const uint8_t* record, size_t size)
{
    image.append(reinterpret_cast<const char*>(record), size);
}

uint16_t GetU16(const std::string& image, size_t at)
{
    uint16_t v;
    std::memcpy(&v, image.data() + at, 2);
    return v;
}

void PutU16(std::string& image, size_t at, size_t value)
{
    const uint16_t v = (uint16_t)value;
    std::memcpy(&image[at], &v, 2);
}

// A MASTER-range entry as it goes into the files: its images with the changed fields rebuilt.
struct SavedEntry {
    ExportSymbolInfo entry;
    unsigned changed;
    bool isNew;
};

// Whether writing `image` changes the file: a file that already holds exactly these bytes is
// not written.
bool Replaces(const MasterFile& before, const std::string& image)
{
    return !(before.exists && before.bytes == image);
}

// Joins titles as a list: "A", "A and B", "A, B and C".
std::string TitleList(const std::vector<std::string>& titles)
{
    std::string text;
    for (size_t i = 0; i < titles.size(); ++i)
        text += (i == 0 ? "" : i + 1 == titles.size() ? " and " : ", ") + titles[i];
    return text;
}

// Replaces master files one after another and remembers what they held, to put them back.
class MasterSetWriter {
public:
    // The files this save changes (replaces or deletes), by title, in the order it changes them.
    explicit MasterSetWriter(std::vector<std::string> changed) : m_changed(std::move(changed)) {}

    // Writes `image` over `path` unless the file already holds exactly these bytes.
    bool Write(const char* title, const char* path, const MasterFile& before, const std::string& image,
               std::string& error)
    {
        if (!Replaces(before, image))
            return true;
        if (!WriteFileReplacing(path, image.data(), image.size(), &error))
            return false;
        m_replaced.push_back({title, path, &before});
        return true;
    }
    // Puts the replaced files back as they were, the last first; returns the error text with
    // what could not be put back. When one could not be, the set is mixed: the text names the
    // files that hold what this save wrote and those left old, and `leftOld` receives the latter.
    std::string PutBack(const std::string& error, std::vector<std::string>& leftOld)
    {
        std::string text = error;
        std::vector<std::string> leftNew;
        for (auto it = m_replaced.rbegin(); it != m_replaced.rend(); ++it) {
            std::string why;
            const bool back = it->before->exists
                                  ? WriteFileReplacing(it->path, it->before->bytes.data(), it->before->bytes.size(), &why)
                                  : (DeleteFileA(it->path) != 0 || !FileExists(it->path));
            if (!back) {
                text += std::string("; \"") + it->path + "\" could not be put back as it was" +
                        (why.empty() ? std::string() : ": " + why);
                leftNew.insert(leftNew.begin(), it->title);
            }
        }
        m_replaced.clear();
        leftOld.clear();
        if (leftNew.empty())
            return text;
        for (const std::string& title : m_changed) {
            if (std::find(leftNew.begin(), leftNew.end(), title) == leftNew.end())
                leftOld.push_back(title);
        }
        return text + "; the master set is left mixed: " + TitleList(leftNew) +
               (leftNew.size() == 1 ? " holds" : " hold") + " what this save wrote, while " + TitleList(leftOld) +
               (leftOld.size() == 1 ? " was" : " were") + " left old";
    }

private:
    struct Replaced {
        std::string title;
        const char* path;
        const MasterFile* before;
    };
    std::vector<std::string> m_changed;
    std::vector<Replaced> m_replaced;
};

// The EMASTER record of a MASTER-range entry: the record it has (read with it or found on
// disk) with its changed fields rebuilt and dates that do not match MASTER's put right, or a
// whole new record, built from its MASTER record, when it has none. An entry that the update
// leaves alone (a symbol too long for the table, a weekly entry) and this save does not change
// keeps its record as it is; one without record gets its symbol as MASTER holds it, not cut.
std::string EMasterRecordFor(const SavedEntry& s, const uint8_t* onDisk, int format)
{
    ExportSymbolInfo r = s.entry;
    if (s.entry.emasterRead || onDisk) {
        if (!s.entry.emasterRead)
            std::memcpy(r.emasterRecord, onDisk, METASTOCK_EMASTER_SIZE);
        const bool leftAlone = s.changed == 0 && DailyUpdateLeavesEntry(r, format);
        const unsigned stale = leftAlone ? 0u : StaleEMasterFields(r);
        if (stale)
            BuildMasterRecords(r, stale);
    } else {
        ExportSymbolInfo blank;
        SetMetaStockTemplates(blank);
        std::memcpy(r.emasterRecord, blank.emasterRecord, METASTOCK_EMASTER_SIZE);
        BuildMasterRecords(r, MASTERFIELD_ALL);
        if (IsKeptAsIs(r)) {
            const std::string symbol = MasterRecordSymbol(r.masterRecord);
            uint8_t* field = r.emasterRecord + offsetof(MSEMASTERRECORD, symbol);
            const size_t room = offsetof(MSEMASTERRECORD, name) - offsetof(MSEMASTERRECORD, symbol);
            std::memset(field, 0, room);
            std::memcpy(field, symbol.data(), std::min(symbol.size(), room));
        }
    }
    return std::string(reinterpret_cast<const char*>(r.emasterRecord), METASTOCK_EMASTER_SIZE);
}

// EMASTER as a save writes it, when it writes it at all.
struct EMasterPlan {
    bool write = false;
    bool damaged = false;  // records of no MASTER symbol, or cut short: kept aside before it is replaced
    std::string image;
};

// Plans the EMASTER of a save from the files as read and the MASTER-range entries in table
// order; false (with the reason) when it cannot be written.
bool PlanEMaster(const CExportDirectory& dir, const MasterFile& master, const MasterFile& emaster,
                 const MasterFile& xmaster, const std::vector<SavedEntry>& saved, EMasterPlan& plan,
                 std::string& error)
{
    std::vector<int> newFileNumbers;
    for (const SavedEntry& s : saved) {
        if (s.isNew)
            newFileNumbers.push_back(s.entry.fileNumber);
    }
    const EMasterRecordFates fates = JudgeEMasterRecords(dir.m_directory, master, emaster, xmaster, newFileNumbers);
    const std::vector<int>& partner = fates.partner;
    // Each saved entry's record on disk, by way of its MASTER record.
    std::vector<int> onDisk(saved.size(), -1);
    bool needed = false;
    for (size_t i = 0; i < saved.size(); ++i) {
        const SavedEntry& s = saved[i];
        if (!s.isNew) {
            const size_t m = (size_t)s.entry.masterOffset / METASTOCK_MASTER_SIZE - 1;
            if (m < partner.size())
                onDisk[i] = partner[m];
        }
        needed = needed || s.isNew || s.changed != 0;
    }
    // Records of symbols that only EMASTER listed, beside a cut MASTER, went into the saved
    // entries; they are no damage of EMASTER.
    const bool unpaired = fates.unpairedLeft > 0;

    plan = EMasterPlan();
    if (emaster.Records() == 0 && !emaster.cut && !needed)
        return true;  // none to keep, none to write: a missing or empty EMASTER stays so
    plan.write = true;
    plan.damaged = unpaired || emaster.cut;
    // One record for each MASTER record, in MASTER's order, as the programs that read the set
    // pair them by position: the record each entry has, or one built from its MASTER record.
    std::string records;
    size_t highestNew = 0, highest = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        const SavedEntry& s = saved[i];
        records += EMasterRecordFor(s, onDisk[i] >= 0 ? emaster.Record((size_t)onDisk[i]) : nullptr, dir.m_format);
        if (onDisk[i] < 0 && !s.entry.emasterRead)
            highestNew = std::max(highestNew, (size_t)s.entry.fileNumber);
        highest = std::max(highest, (size_t)s.entry.fileNumber);
    }
    const size_t count = saved.size();
    if (count > 0xFFFF) {
        error = "Too many records for EMASTER";
        return false;
    }
    // The header keeps what another program put there, also in a file cut short or stale; one
    // that holds garbage records (or no whole header) gets the header of a new file. The count
    // is the records written, and the second count (the highest file number) follows the rule
    // of MASTER's unless records of no symbol leave it in doubt.
    const bool headerAnew = !emaster.present || fates.garbage;
    std::string header(METASTOCK_EMASTER_SIZE, '\0');
    if (!headerAnew)
        header.assign(emaster.bytes, 0, METASTOCK_EMASTER_SIZE);
    PutU16(header, 0, count);
    const bool trustSecond = !headerAnew && !unpaired;
    PutU16(header, 2, trustSecond ? std::max((size_t)GetU16(header, 2), highestNew) : highest);
    plan.image = header + records;
    return true;
}

} // namespace

int FindFreeMetaStockFileNumber(const char* folder, const std::vector<ExportSymbolInfo>& symbols)
{
    std::vector<bool> used(MAX_METASTOCK_SYMBOLS + 1, false);
    for (const ExportSymbolInfo& entry : symbols) {
        if (entry.fileNumber >= 1 && entry.fileNumber <= MAX_METASTOCK_SYMBOLS)
            used[entry.fileNumber] = true;
    }
    for (int n = 1; n <= MAX_METASTOCK_SYMBOLS; ++n) {
        if (used[n])
            continue;
        // A data file left behind (a symbol of a master that was lost or damaged) keeps its
        // number: a new symbol must not take over its bars.
        if (!MetaStockDataFileExists(folder, n))
            return n;
    }
    return 0;
}

int AssignMetaStockFileNumber(const CExportDirectory& dir, ExportSymbolInfo& entry)
{
    // The numbers a refused master holds are unknown, so none can be handed out safely.
    if (dir.MasterRefused() || (int)dir.m_symbols.size() >= MAX_METASTOCK_SYMBOLS)
        return 0;
    const int n = FindFreeMetaStockFileNumber(dir.m_directory, dir.m_symbols);
    if (n == 0)
        return 0;
    entry.fileNumber = n;
    entry.masterOffset = -1;
    entry.xmasterOffset = -1;
    entry.inXMaster = n > METASTOCK_MASTER_MAX_FILE_NUMBER ? 1 : 0;
    // A new entry has no records yet, whatever directory a copied entry came from.
    entry.emasterRead = 0;
    entry.keptAsIs = 0;
    SetMetaStockTemplates(entry);
    return 1;
}

int LoadMetaStockMaster(CExportDirectory& dir)
{
    dir.m_symbols.clear();
    dir.m_startDate = 0.0;
    std::string error;

    if (!FileExists(dir.m_masterPath)) {
        dir.SetError(std::string("The master file \"") + dir.m_masterPath + "\" does not exist");
        return 0;
    }
    MasterFile master, emaster, xmaster;
    if (!ReadMasterFiles(dir, master, emaster, xmaster, error)) {
        dir.SetError(error);
        return 0;
    }

    double startDate = 0.0;
    const EMasterRecordFates fates = JudgeEMasterRecords(dir.m_directory, master, emaster, xmaster, {});
    const std::vector<int>& partner = fates.partner;
    const size_t keptFromEMaster = fates.taken;
    // The room for every record at once: grown by doubling, the entries of a large folder
    // would take up to twice their size, and the outgrown blocks stay in the heap's cache.
    dir.m_symbols.reserve(master.Records() + keptFromEMaster + xmaster.Records());
    for (size_t i = 0; i < master.Records(); ++i) {
        ExportSymbolInfo entry;
        std::memcpy(entry.masterRecord, master.Record(i), METASTOCK_MASTER_SIZE);
        entry.masterOffset = (int32_t)((i + 1) * METASTOCK_MASTER_SIZE);
        if (partner[i] >= 0) {
            std::memcpy(entry.emasterRecord, emaster.Record((size_t)partner[i]), METASTOCK_EMASTER_SIZE);
            entry.emasterRead = 1;
        }
        DecodeMasterEntry(entry);
        TakeStartDate(entry.firstDate, startDate);
        dir.m_symbols.push_back(entry);
    }
    // The symbols a cut MASTER lost and EMASTER still lists follow, in EMASTER's order, as the
    // records MASTER held after its cut.
    for (size_t k = 0; k < fates.takenBack.size(); ++k) {
        if (!fates.takenBack[k])
            continue;
        const ExportSymbolInfo entry = EntryOnlyEMasterLists(emaster.Record(k), dir.m_symbols.size());
        TakeStartDate(entry.firstDate, startDate);
        dir.m_symbols.push_back(entry);
    }
    const std::vector<bool> soundX = SoundXMasterRecords(master, xmaster);
    for (size_t i = 0; i < xmaster.Records(); ++i) {
        if (!soundX[i])
            continue;
        ExportSymbolInfo entry;
        std::memcpy(entry.xmasterRecord, xmaster.Record(i), METASTOCK_XMASTER_SIZE);
        entry.xmasterOffset = (int32_t)((i + 1) * METASTOCK_XMASTER_SIZE);
        DecodeXMasterEntry(entry);
        TakeStartDate(entry.firstDate, startDate);
        dir.m_symbols.push_back(entry);
    }
    dir.m_startDate = startDate;

    // Files cut short and records that do not fit the set are reported; a save keeps the file
    // aside before it writes it anew. Opening writes nothing into the folder.
    std::string note;
    auto add = [&note](const std::string& text) { note += (note.empty() ? "" : "; ") + text; };
    if (master.cut) {
        std::string then = "writes it anew with the records it holds";
        if (keptFromEMaster > 0)
            then += " and the " + std::to_string(keptFromEMaster) + " that EMASTER still lists";
        add(CutNote("MASTER", dir.m_masterPath, master, then) + RecordsNotTakenBack(fates));
    }
    if (emaster.cut)
        add(CutNote("EMASTER", dir.m_emasterPath, emaster, "writes it anew with the records it holds"));
    if (fates.unpairedLeft > 0)
        add(DamageNote("EMASTER", dir.m_emasterPath, fates.unpairedLeft, emaster.Records(),
                       "name no symbol that MASTER lists",
                       "writes it anew from the records that match"));
    const size_t unsound = (size_t)std::count(soundX.begin(), soundX.end(), false);
    const bool xmasterLeftEmpty = unsound == xmaster.Records();
    if (xmaster.cut)
        add(CutNote("XMASTER", dir.m_xmasterPath, xmaster,
                    xmasterLeftEmpty ? kXMasterGoes : "writes it anew with the records it holds"));
    if (unsound > 0)
        add(DamageNote("XMASTER", dir.m_xmasterPath, unsound, xmaster.Records(),
                       "have a file number outside 256..5745 or one that another symbol uses",
                       xmasterLeftEmpty ? kXMasterGoes : "writes it anew from the records that match"));
    dir.SetError(note);
    return 1;
}

int SaveMetaStockMaster(CExportDirectory& dir)
{
    std::string error;
    if (!FileExists(dir.m_masterPath)) {
        dir.SetError(std::string("The master file \"") + dir.m_masterPath + "\" does not exist");
        return 0;
    }
    // The headers keep the bytes other programs put there; a file that cannot be read whole
    // is not written over, as its records would be lost.
    MasterFile master, emaster, xmaster;
    if (!ReadMasterFiles(dir, master, emaster, xmaster, error)) {
        dir.SetError(error + "; the master files were not written");
        return 0;
    }
    for (const ExportSymbolInfo& entry : dir.m_symbols) {
        if (!EntryFits(entry, error)) {
            dir.SetError(error + "; the master files were not written");
            return 0;
        }
    }

    // MASTER: the entries in table order, each record as read with its changed fields rebuilt.
    std::string masterImage(METASTOCK_MASTER_SIZE, '\0');
    if (master.present)
        masterImage.assign(master.bytes, 0, METASTOCK_MASTER_SIZE);
    std::vector<SavedEntry> saved;
    std::string xmasterRecords;
    size_t highestNewMaster = 0, highestMaster = 0, highestNewXMaster = 0;
    for (const ExportSymbolInfo& stored : dir.m_symbols) {
        const bool isNew = !HasMasterRecord(stored);
        SavedEntry s = {stored, IsKeptAsIs(stored) && !isNew ? 0u : ChangedMasterFields(stored), isNew};
        if (s.changed)
            BuildMasterRecords(s.entry, s.changed);
        if (LivesInXMaster(stored)) {
            Append(xmasterRecords, s.entry.xmasterRecord, METASTOCK_XMASTER_SIZE);
            if (s.isNew)
                highestNewXMaster = std::max(highestNewXMaster, (size_t)stored.fileNumber);
            continue;
        }
        Append(masterImage, s.entry.masterRecord, METASTOCK_MASTER_SIZE);
        if (s.isNew)
            highestNewMaster = std::max(highestNewMaster, (size_t)stored.fileNumber);
        highestMaster = std::max(highestMaster, (size_t)stored.fileNumber);
        saved.push_back(s);
    }
    const size_t masterCount = saved.size();
    const size_t xmasterCount = xmasterRecords.size() / METASTOCK_XMASTER_SIZE;
    if (masterCount > 0xFFFF || xmasterCount > 0xFFFF) {
        dir.SetError("Too many symbols for the master files; they were not written");
        return 0;
    }
    // The count is the records written, also where the header counted records the file lost.
    PutU16(masterImage, 0, masterCount);
    // A header built anew (the file had none whole) counts the highest file number written.
    PutU16(masterImage, 2,
           master.present ? std::max((size_t)GetU16(masterImage, 2), highestNewMaster) : highestMaster);

    EMasterPlan emasterPlan;
    if (!PlanEMaster(dir, master, emaster, xmaster, saved, emasterPlan, error)) {
        dir.SetError(error + "; the master files were not written");
        return 0;
    }

    std::string xmasterImage;
    const std::vector<bool> soundX = SoundXMasterRecords(master, xmaster);
    const bool unsoundX = std::count(soundX.begin(), soundX.end(), false) > 0;
    if (xmasterCount > 0) {
        // An XMASTER with records that do not fit is written anew: its header goes with the
        // records it had. One cut short keeps its header, with the count of what is written.
        if (xmaster.present && !unsoundX) {
            xmasterImage.assign(xmaster.bytes, 0, METASTOCK_XMASTER_SIZE);
        } else {
            ExportSymbolInfo blank;
            SetMetaStockTemplates(blank);
            xmasterImage.assign(reinterpret_cast<const char*>(blank.xmasterRecord), METASTOCK_XMASTER_SIZE);
            std::memcpy(&xmasterImage[0], kXMasterSignature, sizeof(kXMasterSignature));
        }
        xmasterImage += xmasterRecords;
        if (!xmaster.present || unsoundX) {
            PutU16(xmasterImage, 10, xmasterCount);
            PutU16(xmasterImage, 14, xmasterCount);
        } else if ((long)xmasterCount != xmaster.headerCount) {
            // The second field follows the count where it held the count; where another
            // program keeps something else there it is kept, raised by new file numbers.
            const bool second = GetU16(xmasterImage, 14) == GetU16(xmasterImage, 10);
            PutU16(xmasterImage, 10, xmasterCount);
            PutU16(xmasterImage, 14, second ? xmasterCount : std::max((size_t)GetU16(xmasterImage, 14), highestNewXMaster));
        }
    }

    // An XMASTER that holds records, or one cut short, goes when no symbol above 255 is left.
    const bool deleteXMaster = xmasterCount == 0 && (xmaster.Records() > 0 || xmaster.cut);

    // A damaged file that this save replaces or deletes is kept aside first; when it cannot be,
    // nothing is written.
    const bool masterDamaged = master.cut;
    const bool emasterDamaged = emasterPlan.damaged;
    const bool xmasterDamaged = xmaster.cut || unsoundX;
    const bool masterReplaced = Replaces(master, masterImage);
    const bool emasterReplaced = emasterPlan.write && Replaces(emaster, emasterPlan.image);
    const bool xmasterReplaced = xmasterCount > 0 && Replaces(xmaster, xmasterImage);
    struct MasterOfTheSet {
        bool damaged;
        bool replacedOrDeleted;
        const char* title;
        const char* path;
    } files[] = {
        {masterDamaged, masterReplaced, "MASTER", dir.m_masterPath},
        {emasterDamaged, emasterReplaced, "EMASTER", dir.m_emasterPath},
        {xmasterDamaged, xmasterReplaced || deleteXMaster, "XMASTER", dir.m_xmasterPath},
    };
    for (const MasterOfTheSet& file : files) {
        const bool keptAside = file.damaged && file.replacedOrDeleted;
        if (keptAside && filelib::KeepDamagedFileCopy(file.path).empty()) {
            dir.SetError(std::string("No copy of the damaged ") + file.title + " \"" +
                         filelib::PathInOwnSpelling(file.path) + "\" could be kept; the master files were not written");
            return 0;
        }
    }

    // The three files are replaced one after another; when one of them cannot be, those
    // already replaced are put back, so that a failed save leaves the set as it was.
    std::vector<std::string> changed;
    for (const MasterOfTheSet& file : files) {
        if (file.replacedOrDeleted)
            changed.push_back(file.title);
    }
    MasterSetWriter writer(changed);
    std::vector<std::string> leftOld;
    auto fail = [&](const std::string& why) {
        dir.SetError(writer.PutBack(why, leftOld));
        dir.SetMasterFilesLeftOld(leftOld);
        return 0;
    };
    if (!writer.Write("MASTER", dir.m_masterPath, master, masterImage, error) ||
        (emasterPlan.write && !writer.Write("EMASTER", dir.m_emasterPath, emaster, emasterPlan.image, error)))
        return fail(error);
    if (xmasterCount > 0) {
        if (!writer.Write("XMASTER", dir.m_xmasterPath, xmaster, xmasterImage, error))
            return fail(error);
    } else if (deleteXMaster && !DeleteFileA(dir.m_xmasterPath)) {
        // The last XMASTER symbol went; a whole file without records is left as another program
        // made it.
        return fail(std::string("Cannot delete \"") + dir.m_xmasterPath + "\": " + WindowsErrorText(GetLastError()));
    }
    return 1;
}

int CreateMetaStockMaster(CExportDirectory& dir)
{
    std::string error;
    const std::string master(METASTOCK_MASTER_SIZE, '\0');
    if (!WriteFileReplacing(dir.m_masterPath, master.data(), master.size(), &error)) {
        dir.SetError(error);
        return 0;
    }
    const std::string emaster(METASTOCK_EMASTER_SIZE, '\0');
    WriteFileReplacing(dir.m_emasterPath, emaster.data(), emaster.size(), nullptr);
    return 1;
}
