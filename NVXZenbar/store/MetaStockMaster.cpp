#include "NVXZenbar/store/MetaStockMaster.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "NVXZenbar/store/Dates.h"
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

// Writes `image` over `path` unless the file already holds exactly these bytes.
bool WriteIfChanged(const char* path, const MasterFile& file, const std::string& image, std::string& error)
{
    if (file.exists && file.bytes == image)
        return true;
    return WriteFileReplacing(path, image.data(), image.size(), &error);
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
    for (size_t i = 0; i < xmaster.Records(); ++i) {
        ExportSymbolInfo entry;
        std::memcpy(entry.xmasterRecord, xmaster.Record(i), METASTOCK_XMASTER_SIZE);
        entry.xmasterOffset = (int32_t)((i + 1) * METASTOCK_XMASTER_SIZE);
        DecodeXMasterEntry(entry);
        TakeStartDate(entry.firstDate, startDate);
        dir.m_symbols.push_back(entry);
    }
    dir.m_startDate = startDate;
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
    std::map<int32_t, size_t> savedByOffset;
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
        else
            savedByOffset[stored.masterOffset] = saved.size();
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

    // EMASTER keeps its own order: the record of each entry where it was, records of other
    // file numbers or symbols as they are, records of removed entries left out, and records
    // for new entries (and changed entries that had none) at the end.
    std::string emasterImage(METASTOCK_EMASTER_SIZE, '\0');
    if (emaster.present)
        emasterImage.assign(emaster.bytes, 0, METASTOCK_EMASTER_SIZE);
    const std::vector<int> partner = PairFiles(master, emaster);
    std::vector<int> partnerOf(emaster.Records(), -1);
    for (size_t i = 0; i < partner.size(); ++i) {
        if (partner[i] >= 0)
            partnerOf[(size_t)partner[i]] = (int)i;
    }
    std::vector<bool> emitted(saved.size(), false);
    size_t emasterCount = 0, highestNewEMaster = 0;
    for (size_t k = 0; k < emaster.Records(); ++k) {
        if (partnerOf[k] < 0) {
            Append(emasterImage, emaster.Record(k), METASTOCK_EMASTER_SIZE);
            ++emasterCount;
            continue;
        }
        const auto found = savedByOffset.find((int32_t)((partnerOf[k] + 1) * METASTOCK_MASTER_SIZE));
        if (found == savedByOffset.end())
            continue;  // the entry was removed
        const SavedEntry& s = saved[found->second];
        Append(emasterImage, s.entry.emasterRead ? s.entry.emasterRecord : emaster.Record(k), METASTOCK_EMASTER_SIZE);
        emitted[found->second] = true;
        ++emasterCount;
    }
    for (size_t i = 0; i < saved.size(); ++i) {
        const SavedEntry& s = saved[i];
        if (emitted[i] || (!s.isNew && (s.changed == 0 || s.entry.emasterRead)))
            continue;
        ExportSymbolInfo record = s.entry;
        if (!s.isNew) {
            // An entry read without EMASTER partner gets a whole new record once it changes.
            ExportSymbolInfo blank;
            SetMetaStockTemplates(blank);
            std::memcpy(record.emasterRecord, blank.emasterRecord, METASTOCK_EMASTER_SIZE);
            BuildMasterRecords(record, MASTERFIELD_ALL);
        }
        Append(emasterImage, record.emasterRecord, METASTOCK_EMASTER_SIZE);
        highestNewEMaster = std::max(highestNewEMaster, (size_t)s.entry.fileNumber);
        ++emasterCount;
    }
    if (emasterCount > 0xFFFF) {
        dir.SetError("Too many records for EMASTER; the master files were not written");
        return 0;
    }
    if (!emaster.present || emasterCount != emaster.Records())
        PutU16(emasterImage, 0, emasterCount);
    PutU16(emasterImage, 2, std::max((size_t)GetU16(emasterImage, 2), highestNewEMaster));

    std::string xmasterImage;
    if (xmasterCount > 0) {
        if (xmaster.present) {
            xmasterImage.assign(xmaster.bytes, 0, METASTOCK_XMASTER_SIZE);
        } else {
            ExportSymbolInfo blank;
            SetMetaStockTemplates(blank);
            xmasterImage.assign(reinterpret_cast<const char*>(blank.xmasterRecord), METASTOCK_XMASTER_SIZE);
            std::memcpy(&xmasterImage[0], kXMasterSignature, sizeof(kXMasterSignature));
        }
        xmasterImage += xmasterRecords;
        if (!xmaster.present) {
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

    if (!WriteIfChanged(dir.m_masterPath, master, masterImage, error) ||
        ((emaster.present || emasterCount > 0) && !WriteIfChanged(dir.m_emasterPath, emaster, emasterImage, error))) {
        dir.SetError(error);
        return 0;
    }
    if (xmasterCount > 0) {
        if (!WriteIfChanged(dir.m_xmasterPath, xmaster, xmasterImage, error)) {
            dir.SetError(error);
            return 0;
        }
    } else if (xmaster.Records() > 0 && !DeleteFileA(dir.m_xmasterPath)) {
        // The last XMASTER symbol went; a file without records is left as another program made it.
        dir.SetError(std::string("Cannot delete \"") + dir.m_xmasterPath + "\": " + WindowsErrorText(GetLastError()));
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
