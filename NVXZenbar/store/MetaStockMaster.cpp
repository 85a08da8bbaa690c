#include "NVXZenbar/store/MetaStockMaster.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "filelib/DamagedCopy.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/store/MetaStockEntryCodec.h"
#include "NVXZenbar/store/MetaStockRecords.h"
#include "NVXZenbar/store/SafeFileWrite.h"

namespace {

const uint8_t kXMasterSignature[6] = {0x5D, 0xFE, 0x58, 0x4D, 0x8B, 0x02};

// One master file as found on disk.
struct MasterFile {
    bool exists = false;      // the file is there (it may be empty or too short for a header)
    bool present = false;     // it holds at least a header
    std::string bytes;
    size_t recordSize = 0;

    size_t Records() const { return present ? bytes.size() / recordSize - 1 : 0; }
    // Record i after the header.
    const uint8_t* Record(size_t i) const
    {
        return reinterpret_cast<const uint8_t*>(bytes.data()) + (i + 1) * recordSize;
    }
};

// Reads a master file whole. A missing or empty file is no master; a file that exists but
// cannot be read, or ends in a part of a record, is refused; one shorter than its header is
// refused too unless `shortHoldsNothing` (then it holds no records).
bool ReadMasterFile(const char* path, const char* title, size_t recordSize, bool shortHoldsNothing, MasterFile& out,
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
    if (out.bytes.empty())
        return true;
    if (out.bytes.size() < recordSize) {
        if (shortHoldsNothing)
            return true;
        error = std::string(title) + " \"" + path + "\" is damaged: it is shorter than its header";
        return false;
    }
    if ((out.bytes.size() - recordSize) % recordSize != 0) {
        error = std::string(title) + " \"" + path + "\" is damaged: it ends in a part of a record";
        return false;
    }
    out.present = true;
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
    return ReadMasterFile(dir.m_masterPath, "MASTER", METASTOCK_MASTER_SIZE, false, master, error) &&
           ReadMasterFile(dir.m_emasterPath, "EMASTER", METASTOCK_EMASTER_SIZE, false, emaster, error) &&
           ReadMasterFile(dir.m_xmasterPath, "XMASTER", METASTOCK_XMASTER_SIZE, true, xmaster, error);
}

std::vector<int> PairFiles(const MasterFile& master, const MasterFile& emaster)
{
    const size_t masterCount = master.Records(), emasterCount = emaster.Records();
    return PairEMasterRecords(masterCount ? master.Record(0) : nullptr, masterCount,
                              emasterCount ? emaster.Record(0) : nullptr, emasterCount);
}

// How many EMASTER records pair with no MASTER record.
size_t CountUnpaired(const std::vector<int>& partner, size_t emasterCount)
{
    std::vector<bool> paired(emasterCount, false);
    for (int k : partner) {
        if (k >= 0)
            paired[(size_t)k] = true;
    }
    return (size_t)std::count(paired.begin(), paired.end(), false);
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

// The text that reports a master file kept aside because some of its records do not fit.
std::string DamageNote(const char* title, const char* path, size_t bad, size_t records, const char* why,
                       const std::string& copy)
{
    char counts[64];
    std::snprintf(counts, sizeof(counts), "%u of its %u records", (unsigned)bad, (unsigned)records);
    return std::string(title) + " \"" + path + "\" does not match MASTER: " + counts + " " + why +
           (copy.empty() ? std::string("; no copy of it could be kept")
                         : "; it was kept as \"" + copy + "\", and the next save writes it anew from the records that match");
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

// Replaces master files one after another and remembers what they held, to put them back.
class MasterSetWriter {
public:
    // Writes `image` over `path` unless the file already holds exactly these bytes.
    bool Write(const char* path, const MasterFile& before, const std::string& image, std::string& error)
    {
        if (before.exists && before.bytes == image)
            return true;
        if (!WriteFileReplacing(path, image.data(), image.size(), &error))
            return false;
        m_replaced.push_back({path, &before});
        return true;
    }
    // Puts the replaced files back as they were, the last first; returns the error text with
    // what could not be put back.
    std::string PutBack(const std::string& error)
    {
        std::string text = error;
        for (auto it = m_replaced.rbegin(); it != m_replaced.rend(); ++it) {
            std::string why;
            const bool back = it->before->exists
                                  ? WriteFileReplacing(it->path, it->before->bytes.data(), it->before->bytes.size(), &why)
                                  : (DeleteFileA(it->path) != 0 || !FileExists(it->path));
            if (!back)
                text += std::string("; \"") + it->path + "\" could not be put back as it was" +
                        (why.empty() ? std::string() : ": " + why);
        }
        m_replaced.clear();
        return text;
    }

private:
    struct Replaced {
        const char* path;
        const MasterFile* before;
    };
    std::vector<Replaced> m_replaced;
};

// The EMASTER record of a MASTER-range entry: the record it has (read with it or found on
// disk) with its changed fields rebuilt and dates that do not match MASTER's put right, or a
// whole new record when it has none. An entry kept as it is keeps its record as it is, and
// gets none (empty) when it has none: a new one would carry its symbol cut short.
std::string EMasterRecordFor(const SavedEntry& s, const uint8_t* onDisk)
{
    ExportSymbolInfo r = s.entry;
    if (s.entry.emasterRead || onDisk) {
        if (!s.entry.emasterRead)
            std::memcpy(r.emasterRecord, onDisk, METASTOCK_EMASTER_SIZE);
        const unsigned stale = IsKeptAsIs(r) ? 0u : StaleEMasterFields(r);
        if (stale)
            BuildMasterRecords(r, stale);
    } else if (IsKeptAsIs(r)) {
        return std::string();
    } else {
        ExportSymbolInfo blank;
        SetMetaStockTemplates(blank);
        std::memcpy(r.emasterRecord, blank.emasterRecord, METASTOCK_EMASTER_SIZE);
        BuildMasterRecords(r, MASTERFIELD_ALL);
    }
    return std::string(reinterpret_cast<const char*>(r.emasterRecord), METASTOCK_EMASTER_SIZE);
}

// EMASTER as a save writes it, when it writes it at all.
struct EMasterPlan {
    bool write = false;
    std::string image;
};

// Plans the EMASTER of a save from the files as read and the MASTER-range entries in table
// order; false (with the reason) when it cannot be written.
bool PlanEMaster(const CExportDirectory& dir, const MasterFile& master, const MasterFile& emaster,
                 const std::vector<SavedEntry>& saved, EMasterPlan& plan, std::string& error)
{
    const std::vector<int> partner = PairFiles(master, emaster);
    std::vector<int> partnerOf(emaster.Records(), -1);
    for (size_t i = 0; i < partner.size(); ++i) {
        if (partner[i] >= 0)
            partnerOf[(size_t)partner[i]] = (int)i;
    }
    // Each saved entry's record on disk, by way of its MASTER record.
    std::vector<int> onDisk(saved.size(), -1);
    std::map<size_t, size_t> savedByMasterIndex;
    bool missing = false, needed = false;
    for (size_t i = 0; i < saved.size(); ++i) {
        const SavedEntry& s = saved[i];
        if (!s.isNew) {
            const size_t m = (size_t)s.entry.masterOffset / METASTOCK_MASTER_SIZE - 1;
            if (m < partner.size())
                onDisk[i] = partner[m];
            savedByMasterIndex[m] = i;
        }
        missing = missing || (!s.entry.emasterRead && onDisk[i] < 0 && !IsKeptAsIs(s.entry));
        needed = needed || s.isNew || s.changed != 0;
    }
    const bool damaged = CountUnpaired(partner, emaster.Records()) > 0;
    const bool hasRecords = emaster.Records() > 0;
    auto record = [&](size_t i) {
        return EMasterRecordFor(saved[i], onDisk[i] >= 0 ? emaster.Record((size_t)onDisk[i]) : nullptr);
    };

    plan = EMasterPlan();
    if (!hasRecords && !needed)
        return true;  // none to keep, none to write: a missing or empty EMASTER stays so
    plan.write = true;
    std::string records;
    size_t count = 0, highestNew = 0, highest = 0;
    if (damaged || !hasRecords || missing) {
        // Written anew in MASTER's order, one record for each entry: an EMASTER with records
        // of no symbol MASTER lists (garbage, or a set left mixed by a kill), one that lacks
        // records, or none at all.
        if (damaged && filelib::KeepDamagedFileCopy(dir.m_emasterPath).empty()) {
            error = std::string("No copy of the damaged EMASTER \"") + dir.m_emasterPath + "\" could be kept";
            return false;
        }
        for (size_t i = 0; i < saved.size(); ++i) {
            const std::string r = record(i);
            if (r.empty())
                continue;
            records += r;
            if (onDisk[i] < 0 && !saved[i].entry.emasterRead)
                highestNew = std::max(highestNew, (size_t)saved[i].entry.fileNumber);
            highest = std::max(highest, (size_t)saved[i].entry.fileNumber);
            ++count;
        }
    } else {
        // Every record belongs to an entry: each stays where it is (or goes with its removed
        // entry), and new entries' records follow at the end.
        for (size_t k = 0; k < emaster.Records(); ++k) {
            const auto found = savedByMasterIndex.find((size_t)partnerOf[k]);
            if (found == savedByMasterIndex.end())
                continue;
            records += record(found->second);
            ++count;
        }
        for (size_t i = 0; i < saved.size(); ++i) {
            if (!saved[i].isNew)
                continue;
            records += record(i);
            highestNew = std::max(highestNew, (size_t)saved[i].entry.fileNumber);
            ++count;
        }
    }
    if (count > 0xFFFF) {
        error = "Too many records for EMASTER";
        return false;
    }
    std::string header(METASTOCK_EMASTER_SIZE, '\0');
    const bool keepHeader = emaster.present && !damaged;
    if (keepHeader)
        header.assign(emaster.bytes, 0, METASTOCK_EMASTER_SIZE);
    if (!keepHeader || count != emaster.Records())
        PutU16(header, 0, count);
    PutU16(header, 2, keepHeader ? std::max((size_t)GetU16(header, 2), highestNew) : highest);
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
        char path[MAX_PATH + 16];
        std::snprintf(path, sizeof(path), "%sf%d.%s", folder, n, n <= METASTOCK_MASTER_MAX_FILE_NUMBER ? "DAT" : "MWD");
        if (!FileExists(path))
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
    if (!master.present) {
        dir.SetError(std::string("MASTER \"") + dir.m_masterPath + "\" is damaged: it is shorter than its header");
        return 0;
    }

    double startDate = 0.0;
    const std::vector<int> partner = PairFiles(master, emaster);
    // The room for every record at once: grown by doubling, the entries of a large folder
    // would take up to twice their size, and the outgrown blocks stay in the heap's cache.
    dir.m_symbols.reserve(master.Records() + xmaster.Records());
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

    // Records that do not fit the set are reported, and the file kept aside before a save
    // writes it without them.
    std::string note;
    const size_t unpaired = CountUnpaired(partner, emaster.Records());
    if (unpaired > 0)
        note = DamageNote("EMASTER", dir.m_emasterPath, unpaired, emaster.Records(), "name no symbol that MASTER lists",
                          filelib::KeepDamagedFileCopy(dir.m_emasterPath));
    const size_t unsound = (size_t)std::count(soundX.begin(), soundX.end(), false);
    if (unsound > 0)
        note += (note.empty() ? "" : "; ") +
                DamageNote("XMASTER", dir.m_xmasterPath, unsound, xmaster.Records(),
                           "have a file number outside 256..5745 or one that another symbol uses",
                           filelib::KeepDamagedFileCopy(dir.m_xmasterPath));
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
    size_t highestNewMaster = 0, highestNewXMaster = 0;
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
        saved.push_back(s);
    }
    const size_t masterCount = saved.size();
    const size_t xmasterCount = xmasterRecords.size() / METASTOCK_XMASTER_SIZE;
    if (masterCount > 0xFFFF || xmasterCount > 0xFFFF) {
        dir.SetError("Too many symbols for the master files; they were not written");
        return 0;
    }
    if (!master.present || masterCount != master.Records())
        PutU16(masterImage, 0, masterCount);
    PutU16(masterImage, 2, std::max((size_t)GetU16(masterImage, 2), highestNewMaster));

    EMasterPlan emasterPlan;
    if (!PlanEMaster(dir, master, emaster, saved, emasterPlan, error)) {
        dir.SetError(error + "; the master files were not written");
        return 0;
    }

    std::string xmasterImage;
    if (xmasterCount > 0) {
        // A damaged XMASTER is written anew: its header goes with the records it had.
        const std::vector<bool> soundX = SoundXMasterRecords(master, xmaster);
        const bool damaged = std::count(soundX.begin(), soundX.end(), false) > 0;
        if (damaged && filelib::KeepDamagedFileCopy(dir.m_xmasterPath).empty()) {
            dir.SetError(std::string("No copy of the damaged XMASTER \"") + dir.m_xmasterPath +
                         "\" could be kept; the master files were not written");
            return 0;
        }
        if (xmaster.present && !damaged) {
            xmasterImage.assign(xmaster.bytes, 0, METASTOCK_XMASTER_SIZE);
        } else {
            ExportSymbolInfo blank;
            SetMetaStockTemplates(blank);
            xmasterImage.assign(reinterpret_cast<const char*>(blank.xmasterRecord), METASTOCK_XMASTER_SIZE);
            std::memcpy(&xmasterImage[0], kXMasterSignature, sizeof(kXMasterSignature));
        }
        xmasterImage += xmasterRecords;
        if (!xmaster.present || damaged) {
            PutU16(xmasterImage, 10, xmasterCount);
            PutU16(xmasterImage, 14, xmasterCount);
        } else if (xmasterCount != xmaster.Records()) {
            // The second field follows the count where it held the count; where another
            // program keeps something else there it is kept, raised by new file numbers.
            const bool second = GetU16(xmasterImage, 14) == GetU16(xmasterImage, 10);
            PutU16(xmasterImage, 10, xmasterCount);
            PutU16(xmasterImage, 14, second ? xmasterCount : std::max((size_t)GetU16(xmasterImage, 14), highestNewXMaster));
        }
    }

    // The three files are replaced one after another; when one of them cannot be, those
    // already replaced are put back, so that a failed save leaves the set as it was.
    MasterSetWriter writer;
    if (!writer.Write(dir.m_masterPath, master, masterImage, error) ||
        (emasterPlan.write && !writer.Write(dir.m_emasterPath, emaster, emasterPlan.image, error))) {
        dir.SetError(writer.PutBack(error));
        return 0;
    }
    if (xmasterCount > 0) {
        if (!writer.Write(dir.m_xmasterPath, xmaster, xmasterImage, error)) {
            dir.SetError(writer.PutBack(error));
            return 0;
        }
    } else if (xmaster.Records() > 0 && !DeleteFileA(dir.m_xmasterPath)) {
        // The last XMASTER symbol went; a file without records is left as another program made it.
        dir.SetError(writer.PutBack(std::string("Cannot delete \"") + dir.m_xmasterPath +
                                    "\": " + WindowsErrorText(GetLastError())));
        return 0;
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
