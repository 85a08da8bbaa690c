#include "NVXZenbar/store/ExportDirectory.h"

#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDataFileNames.h"
#include "NVXZenbar/store/MetaStockMasterIO.h"
#include "NVXZenbar/store/SafeFileWrite.h"
#include "filelib/PathCase.h"

#include <stdexcept>
#include <cstring>
#include <unordered_map>


namespace {

// Copies `name` after the folder into `out`; false when the whole path does not fit.
bool JoinPath(char (&out)[EXPORT_PATH_SIZE], const char* folder, const char* name)
{
    const size_t a = std::strlen(folder);
    const size_t b = std::strlen(name);
    if (a + b >= EXPORT_PATH_SIZE)
        return false;
    std::memcpy(out, folder, a);
    std::memcpy(out + a, name, b + 1);
    return true;
}

// The order in which a save puts the files on the disk. A master records the dates of its data
// files, so the data files this thread replaced are flushed before any master replaces the old
// one, and each master is flushed before its rename: a kill or a power cut never leaves a master
// that names bars its data files do not hold. The temporary folder goes when the save is done.
class CMasterWriteOrder
{
public:
    CMasterWriteOrder() { filelib::FlushReplacedFiles(); }

private:
    filelib::CFlushedReplaces m_flushed;
};

} // namespace

CExportDirectory::CExportDirectory()
    : m_format(0), m_modified(0), m_startDate(0.0), m_interval(0), m_masterRefused(false)
{
    m_directory[0] = 0;
    m_masterPath[0] = 0;
    m_emasterPath[0] = 0;
    m_xmasterPath[0] = 0;
}

CExportDirectory::~CExportDirectory()
{
    if (m_modified) {
        try {
            Save();
        } catch (...) {
            // A destructor must not throw; an unsaved table leaves the master as it was.
        }
    }
}

void CExportDirectory::Init(int format)
{
    m_symbols.clear();
    m_format = format;
    m_interval = DEFAULT_INTERVAL;
    m_directory[0] = 0;
    m_masterPath[0] = 0;
    m_emasterPath[0] = 0;
    m_xmasterPath[0] = 0;
    // A table that was emptied here must never be written over a master by the destructor.
    m_modified = 0;
    m_masterRefused = false;
    m_lastError.clear();
}

bool CExportDirectory::SetFolder(const char* folder)
{
    if (!folder)
        folder = "";
    const size_t len = std::strlen(folder);
    // No folder is no folder: with a backslash alone the masters would land in the root of the
    // current drive.
    if (len == 0) {
        m_directory[0] = 0;
        m_lastError = "The export directory has no folder";
        return false;
    }
    const bool needSlash = folder[len - 1] != '\\' && folder[len - 1] != '/';
    // A path that does not fit is refused rather than cut: a cut path names another folder.
    if (len + (needSlash ? 1 : 0) >= EXPORT_PATH_SIZE) {
        m_directory[0] = 0;
        m_lastError = std::string("The folder path is too long: ") + folder;
        return false;
    }
    std::memcpy(m_directory, folder, len + 1);
    if (needSlash) {
        m_directory[len] = '\\';
        m_directory[len + 1] = 0;
    }
    return true;
}

int CExportDirectory::BuildMasterPaths()
{
    char master[EXPORT_PATH_SIZE], emaster[EXPORT_PATH_SIZE], xmaster[EXPORT_PATH_SIZE];
    if (IsMetaStockFormat(m_format)) {
        if (!JoinPath(master, m_directory, "MASTER") || !JoinPath(emaster, m_directory, "EMASTER") ||
            !JoinPath(xmaster, m_directory, "XMASTER")) {
            m_lastError = std::string("The folder path is too long for its master files: ") + m_directory;
            return 0;
        }
        std::memcpy(m_masterPath, master, sizeof(master));
        std::memcpy(m_emasterPath, emaster, sizeof(emaster));
        std::memcpy(m_xmasterPath, xmaster, sizeof(xmaster));
        return 1;
    }
    if (IsAsciiMasterFormat(m_format)) {
        if (!JoinPath(master, m_directory, ASCII_MASTER_NAME)) {
            m_lastError = std::string("The folder path is too long for its master file: ") + m_directory;
            return 0;
        }
        std::memcpy(m_masterPath, master, sizeof(master));
        return 1;
    }
    if (m_format == FORMAT_HERMES)
        return 1;
    m_lastError = std::string("The format \"") + GetFormatName(m_format) + "\" has no master";
    return 0;
}

bool CExportDirectory::MasterExists() const
{
    if (m_format == FORMAT_HERMES)
        return true;
    return m_masterPath[0] != 0 && FileExists(m_masterPath);
}

int CExportDirectory::DetectFormat(const char* folder)
{
    m_lastError.clear();
    if (!SetFolder(folder)) {
        m_format = FORMAT_NOT_FOUND;
        return FORMAT_NOT_FOUND;
    }
    m_format = FORMAT_ASCII_COMMA;
    if (BuildMasterPaths() && FileExists(m_masterPath)) {
        std::string contents;
        if (ReadWholeFile(m_masterPath, contents, &m_lastError)) {
            int32_t format = 0;
            if (contents.size() >= 8)
                std::memcpy(&format, contents.data() + 4, 4);
            m_format = format;
            return format;
        }
        // A symbol list that exists but cannot be read now is no empty folder: answering
        // "not found" would invite the caller to create a new directory over it.
        m_format = FORMAT_NONE;
        return FORMAT_NONE;
    }
    m_format = FORMAT_METASTOCK;
    if (BuildMasterPaths() && FileExists(m_masterPath))
        return FORMAT_METASTOCK;
    m_format = FORMAT_NOT_FOUND;
    return FORMAT_NOT_FOUND;
}

int CExportDirectory::Open(const char* folder, int format, int16_t interval)
{
    m_lastError.clear();
    m_symbols.clear();
    m_modified = 0;
    m_format = format;
    m_interval = interval;
    if (!SetFolder(folder))
        return 0;
    if (!BuildMasterPaths())
        return 0;
    if (format != FORMAT_HERMES && !MasterExists()) {
        m_lastError = std::string("The master file is missing: ") + m_masterPath;
        return 0;
    }
    const int loaded = Load();
    if (loaded)
        ListDataFilesOfFolder();
    return loaded;
}

void CExportDirectory::ListDataFilesOfFolder() const
{
    // The data files are opened by the names the folder holds (ExportDataFileNames.h).
    if (IsMetaStockFormat(m_format))
        ListDataFileNames(m_directory);
}

void CExportDirectory::Reload()
{
    m_modified = 0;
    if (m_format != FORMAT_HERMES && !MasterExists())
        return;
    Load();
}

int CExportDirectory::Create(const char* folder, double startDate, int format)
{
    m_lastError.clear();
    m_format = format;
    m_modified = 0;
    m_startDate = startDate;
    m_interval = DEFAULT_INTERVAL;
    // A new directory holds no symbols, whatever this object held before.
    m_symbols.clear();
    if (!SetFolder(folder))
        return 0;
    if (!BuildMasterPaths())
        return 0;
    return CreateMaster();
}

int CExportDirectory::Load()
{
    m_symbols.clear();
    m_lastError.clear();
    m_masterRefused = false;
    if (!BuildMasterPaths())
        return 0;
    int result = 0;
    if (IsMetaStockFormat(m_format))
        result = LoadMetaStockMaster(*this);
    else if (IsAsciiMasterFormat(m_format))
        result = LoadAsciiMaster();
    else if (m_format == FORMAT_HERMES)
        result = ListAscSymbols(*this);
    if (!result && m_format != FORMAT_HERMES && FileExists(m_masterPath)) {
        // A master that exists but could not be read whole keeps what it holds on disk.
        m_symbols.clear();
        m_masterRefused = true;
        if (m_lastError.empty())
            m_lastError = std::string("The master file cannot be read: ") + m_masterPath;
    }
    return result;
}

int CExportDirectory::Save()
{
    m_mastersLeftOld.clear();
    if (!BuildMasterPaths())
        return 0;
    if (m_directory[0] == 0) {
        m_lastError = "The export directory has no folder";
        return 0;
    }
    if (m_masterRefused) {
        m_lastError = std::string("The master file was not read completely and is left as it is: ") + m_masterPath;
        return 0;
    }
    m_lastError.clear();
    // What a killed save left in the folder goes now, also when this save finds nothing to
    // replace (an empty temporary folder behind the last rename of a folder already up to date).
    filelib::RemoveStrayTemporariesOnce(m_directory);
    CMasterWriteOrder order;
    int result = 0;
    if (IsMetaStockFormat(m_format))
        result = SaveMetaStockMaster(*this);
    else if (IsAsciiMasterFormat(m_format))
        result = SaveAsciiMaster();
    else if (m_format == FORMAT_HERMES)
        result = 1;
    if (result)
        m_modified = 0;
    return result;
}

int CExportDirectory::CreateMaster()
{
    if (!BuildMasterPaths())
        return 0;
    if (m_directory[0] == 0) {
        m_lastError = "The export directory has no folder";
        return 0;
    }
    m_lastError.clear();
    CMasterWriteOrder order;
    int result = 0;
    if (IsMetaStockFormat(m_format))
        result = CreateMetaStockMaster(*this);
    else if (IsAsciiMasterFormat(m_format))
        result = CreateAsciiMaster();
    else if (m_format == FORMAT_HERMES)
        result = 1;
    if (result)
        m_masterRefused = false;
    return result;
}

int CExportDirectory::FindSymbol(const char* symbol, int from) const
{
    if (!symbol)
        return -1;
    for (size_t i = from > 0 ? (size_t)from : 0; i < m_symbols.size(); ++i) {
        if (IsKeptAsIs(m_symbols[i]))
            continue;  // its text is cut short and may equal another symbol's
        if (std::strncmp(m_symbols[i].symbol, symbol, sizeof(m_symbols[i].symbol)) == 0 &&
            std::strlen(symbol) < sizeof(m_symbols[i].symbol))
            return (int)i;
    }
    return -1;
}

int CExportDirectory::AddSymbol(ExportSymbolInfo* entry, AddRule rule)
{
    if (!entry)
        return 0;
    for (const ExportSymbolInfo& existing : m_symbols) {
        if (existing.id == entry->id && !IsKeptAsIs(existing) &&
            (rule == ONE_ENTRY_PER_ID || existing.period == entry->period))
            return 1;
    }
    if (entry->firstDate == 0.0)
        entry->firstDate = m_startDate;
    if (m_format == FORMAT_METASTOCK) {
        if ((int)m_symbols.size() >= MAX_METASTOCK_SYMBOLS) {
            m_lastError = "The MetaStock directory holds the most symbols it can";
            return 0;
        }
        if (!AssignMetaStockFileNumber(*this, *entry)) {
            if (m_lastError.empty())
                m_lastError = "The MetaStock directory has no free file number";
            return 0;
        }
    }
    m_symbols.push_back(*entry);
    m_modified = 1;
    return 1;
}

int CExportDirectory::RemoveSymbolById(int id)
{
    for (size_t i = 0; i < m_symbols.size(); ++i) {
        if (m_symbols[i].id == id && !IsKeptAsIs(m_symbols[i]))
            return RemoveSymbolAt((int)i);
    }
    return 0;
}

int CExportDirectory::RemoveSymbol(const char* symbol)
{
    return RemoveSymbolAt(FindSymbol(symbol));
}

int CExportDirectory::RemoveSymbolAt(int index)
{
    if (index < 0 || (size_t)index >= m_symbols.size() || IsKeptAsIs(m_symbols[(size_t)index]))
        return 0;
    m_symbols.erase(m_symbols.begin() + index);
    m_modified = 1;
    return 1;
}

ExportSymbolInfo* CExportDirectory::GetSymbol(int index)
{
    if (index < 0 || (size_t)index >= m_symbols.size())
        throw std::invalid_argument("Invalid argument.");  // a bad index is a caller's fault, as in every table
    return &m_symbols[(size_t)index];
}

std::vector<int> CExportDirectory::EntriesNamingDataFilesOf(const std::vector<ExportSymbolInfo>& removed) const
{
    std::vector<int> holders(removed.size(), -1);
    if (removed.empty())
        return holders;
    const std::unordered_map<std::string, int> named = NamedDataFiles();
    for (size_t k = 0; k < removed.size(); ++k) {
        const auto holder = named.find(DataFileKey(removed[k]));
        if (holder != named.end())
            holders[k] = holder->second;
    }
    return holders;
}

namespace {

// DataFileKey by way of a file object the caller keeps for many entries: one is large to make.
std::string DataFileKeyOf(CExportDataFile& file, const char* folder, const ExportSymbolInfo& entry, int format)
{
    return file.MakeFileName(folder, &entry, format) ? filelib::PathInOneCase(file.m_fileName) : std::string();
}

}  // namespace

std::string CExportDirectory::DataFileKey(const ExportSymbolInfo& entry) const
{
    CExportDataFile file;
    return DataFileKeyOf(file, m_directory, entry, m_format);
}

std::unordered_map<std::string, int> CExportDirectory::NamedDataFiles() const
{
    std::unordered_map<std::string, int> named;
    CExportDataFile file;
    for (size_t i = 0; i < m_symbols.size(); ++i) {
        std::string key = DataFileKeyOf(file, m_directory, m_symbols[i], m_format);
        if (!key.empty())
            named.emplace(std::move(key), (int)i);
    }
    return named;
}

std::string EntryDescription(const ExportSymbolInfo& entry)
{
    const char* period = "daily";
    switch (entry.period) {
    case PERIOD_WEEKLY: period = "weekly"; break;
    case PERIOD_MONTHLY: period = "monthly"; break;
    case PERIOD_INTRADAY: period = "intraday"; break;
    default: break;
    }
    return std::string("the ") + period + " entry of " +
           std::string(entry.symbol, strnlen(entry.symbol, sizeof entry.symbol));
}

bool DailyUpdateLeavesEntry(const ExportSymbolInfo& entry, int format)
{
    if (IsKeptAsIs(entry))
        return true;
    return !IsIntradayFormat(format) && (entry.period == PERIOD_WEEKLY || entry.period == PERIOD_MONTHLY ||
                                         (IsMetaStockFormat(format) && entry.period != PERIOD_DAILY));
}
