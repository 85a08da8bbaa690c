#include "NVXZenbar/store/MetaStockMaster.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/store/MetaStockRecords.h"
#include "NVXZenbar/store/SafeFileWrite.h"

namespace {

const uint8_t kXMasterSignature[6] = {0x5D, 0xFE, 0x58, 0x4D, 0x8B, 0x02};
const uint8_t kXMasterTemplate80[8] = {0xA8, 0x55, 0x31, 0x01, 0xA8, 0x55, 0x41, 0x00};

// One master file as found on disk.
struct MasterFile {
    bool present = false;     // exists with at least one byte
    std::string bytes;
};

// Reads a master file whole. A missing or empty file is no master; a file that exists but
// cannot be read, is shorter than its header or ends in a part of a record is refused.
bool ReadMasterFile(const char* path, const char* title, size_t recordSize, MasterFile& out, std::string& error)
{
    out = MasterFile();
    if (!FileExists(path))
        return true;
    std::string readError;
    if (!ReadWholeFile(path, out.bytes, &readError)) {
        error = readError;
        return false;
    }
    if (out.bytes.empty())
        return true;
    if (out.bytes.size() < recordSize) {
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

size_t RecordCount(const MasterFile& file, size_t recordSize)
{
    return file.present ? file.bytes.size() / recordSize - 1 : 0;
}

// Copies up to n bytes of a fixed field into a NUL-terminated text, cutting trailing blanks
// (and the zero padding) when asked.
void CopyField(char* out, size_t outSize, const char* field, size_t n, bool trim)
{
    size_t len = 0;
    while (len < n && len + 1 < outSize && field[len])
        ++len;
    std::memcpy(out, field, len);
    out[len] = 0;
    if (trim) {
        while (len > 0 && out[len - 1] == ' ')
            out[--len] = 0;
    }
}

// OLE date (midnight) of a YmdDate; 0.0 for no date.
double YmdToOle(const YmdDate& ymd)
{
    if (ymd.value == 0)
        return 0.0;
    COleDateTime date(ymd.value / 10000, ymd.value / 100 % 100, ymd.value % 100, 0, 0, 0);
    return date.GetStatus() == COleDateTime::valid ? date.GetValue() : 0.0;
}

double YmdValueToOle(int32_t value)
{
    YmdDate ymd;
    ymd.Set(value / 10000, value / 100 % 100, value % 100);
    return YmdToOle(ymd);
}

int32_t OleToYmdValue(double date)
{
    YmdDate ymd;
    OleDateToYmd(ymd, date);
    return ymd.value;
}

void ApplyPeriod(ExportSymbolInfo& entry, char letter, uint8_t interval)
{
    switch (letter) {
    case 'W': entry.period = PERIOD_WEEKLY; break;
    case 'M': entry.period = PERIOD_MONTHLY; break;
    case 'I':
        entry.period = PERIOD_INTRADAY;
        entry.interval = interval;
        break;
    default: entry.period = PERIOD_DAILY; break;
    }
}

void TakeStartDate(double firstDate, double& startDate)
{
    if (firstDate > 0.0 && (startDate == 0.0 || firstDate < startDate))
        startDate = firstDate;
}

int FieldCountFromMask(uint8_t mask)
{
    switch (mask) {
    case 0x1F: return 5;
    case 0x3F: return 6;
    case 0x7F: return 7;
    case 0xFF: return 8;
    default: return 0;
    }
}

// The symbol's first 8 characters, padded with zero bytes.
void Symbol8(const ExportSymbolInfo& entry, char out[8])
{
    std::memset(out, 0, 8);
    for (int i = 0; i < 8 && entry.symbol[i]; ++i)
        out[i] = entry.symbol[i];
}

// Copies the text into a fixed field of n bytes, padded with `pad`.
void PutText(char* field, size_t n, const char* text, size_t textMax, char pad)
{
    size_t i = 0;
    for (; i < n && i < textMax && text[i]; ++i)
        field[i] = text[i];
    for (; i < n; ++i)
        field[i] = pad;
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
    return ReadMasterFile(dir.m_masterPath, "MASTER", METASTOCK_MASTER_SIZE, master, error) &&
           ReadMasterFile(dir.m_emasterPath, "EMASTER", METASTOCK_EMASTER_SIZE, emaster, error) &&
           ReadMasterFile(dir.m_xmasterPath, "XMASTER", METASTOCK_XMASTER_SIZE, xmaster, error);
}

} // namespace

bool LivesInXMaster(const ExportSymbolInfo& entry)
{
    return entry.inXMaster != 0 || entry.fileNumber > METASTOCK_MASTER_MAX_FILE_NUMBER;
}

void SetMetaStockTemplates(ExportSymbolInfo& entry)
{
    uint8_t* m = entry.masterRecord;
    std::memset(m, 0, METASTOCK_MASTER_SIZE);
    m[1] = 0x65;
    m[3] = 0x1C;
    m[4] = 7;
    std::memset(m + 7, ' ', 16);
    m[33] = 'D';
    std::memset(m + 36, ' ', 16);

    uint8_t* e = entry.emasterRecord;
    std::memset(e, 0, METASTOCK_EMASTER_SIZE);
    e[0] = '6';
    e[1] = '6';
    e[6] = 7;
    e[7] = 0x7F;
    e[9] = ' ';
    e[60] = 'D';
    e[126] = 0x87;
    e[127] = 0x7B;
    e[128] = 0x31;
    e[129] = 0x01;

    uint8_t* x = entry.xmasterRecord;
    std::memset(x, 0, METASTOCK_XMASTER_SIZE);
    x[0] = 0x01;
    x[9] = ' ';
    x[62] = 'D';
    x[70] = 0x7F;
    std::memcpy(x + 80, kXMasterTemplate80, sizeof(kXMasterTemplate80));
}

void BuildMasterRecords(ExportSymbolInfo& entry)
{
    char symbol8[8];
    Symbol8(entry, symbol8);
    const bool noName = entry.name[0] == 0;
    const int32_t firstYmd = OleToYmdValue(entry.firstDate);
    const int32_t lastYmd = OleToYmdValue(entry.lastDate);

    if (!LivesInXMaster(entry)) {
        MSMASTERRECORD m;
        std::memcpy(&m, entry.masterRecord, sizeof(m));
        m.fileNumber = (uint8_t)entry.fileNumber;
        std::memcpy(m.symbol, symbol8, 8);
        if (noName) {
            std::memcpy(m.name, symbol8, 8);
            std::memset(m.name + 8, ' ', 8);
        } else {
            PutText(m.name, sizeof(m.name), entry.name, sizeof(entry.name), ' ');
        }
        m.fieldCount = (uint8_t)entry.fieldCount;
        YmdDate ymd;
        ymd.value = firstYmd;
        DateToMbf(&ymd, m.firstDate);
        ymd.value = lastYmd;
        DateToMbf(&ymd, m.lastDate);
        std::memcpy(entry.masterRecord, &m, sizeof(m));

        MSEMASTERRECORD e;
        std::memcpy(&e, entry.emasterRecord, sizeof(e));
        e.fileNumber = (uint8_t)entry.fileNumber;
        e.fieldCount = (uint8_t)entry.fieldCount;
        std::memcpy(e.symbol, symbol8, 8);
        if (noName) {
            std::memset(e.name, 0, sizeof(e.name));
            std::memcpy(e.name, symbol8, 8);
            std::memset(e.longName, 0, sizeof(e.longName));
            std::memcpy(e.longName, symbol8, 8);
        } else {
            PutText(e.name, sizeof(e.name), entry.name, sizeof(entry.name), 0);
            PutText(e.longName, sizeof(e.longName), entry.name, sizeof(entry.name), 0);
        }
        float value;
        ymd.value = firstYmd;
        DateToFloat(&ymd, &value);
        e.firstDate = value;
        ymd.value = lastYmd;
        DateToFloat(&ymd, &value);
        e.lastDate = value;
        e.firstDateYmd = firstYmd;
        std::memcpy(entry.emasterRecord, &e, sizeof(e));
        return;
    }

    MSXMASTERRECORD x;
    std::memcpy(&x, entry.xmasterRecord, sizeof(x));
    x.fileNumber = (uint16_t)entry.fileNumber;
    switch (entry.fieldCount) {
    case 5: x.fieldMask = 0x1F; break;
    case 6: x.fieldMask = 0x3F; break;
    case 7: x.fieldMask = 0x7F; break;
    case 8: x.fieldMask = 0xFF; break;
    default: break;
    }
    // The long name is taken over only with a new symbol text, as the stored name may hold
    // more than the entry's name field shows.
    if (std::memcmp(x.symbol, symbol8, 8) != 0) {
        std::memcpy(x.symbol, symbol8, 8);
        PutText(x.name, sizeof(x.name), entry.name, sizeof(entry.name), 0);
    }
    x.firstDate = firstYmd;
    x.firstDate2 = firstYmd;
    x.lastDate = lastYmd;
    std::memcpy(entry.xmasterRecord, &x, sizeof(x));
}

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
    const size_t masterCount = RecordCount(master, METASTOCK_MASTER_SIZE);
    const size_t emasterCount = RecordCount(emaster, METASTOCK_EMASTER_SIZE);
    for (size_t i = 0; i < masterCount; ++i) {
        ExportSymbolInfo entry;
        const size_t offset = (i + 1) * METASTOCK_MASTER_SIZE;
        std::memcpy(entry.masterRecord, master.bytes.data() + offset, METASTOCK_MASTER_SIZE);
        entry.masterOffset = (int32_t)offset;
        MSMASTERRECORD m;
        std::memcpy(&m, entry.masterRecord, sizeof(m));

        CopyField(entry.symbol, sizeof(entry.symbol), m.symbol, sizeof(m.symbol), true);
        bool named = false;
        if (i < emasterCount) {
            std::memcpy(entry.emasterRecord, emaster.bytes.data() + (i + 1) * METASTOCK_EMASTER_SIZE,
                        METASTOCK_EMASTER_SIZE);
            entry.emasterRead = 1;
            MSEMASTERRECORD e;
            std::memcpy(&e, entry.emasterRecord, sizeof(e));
            if (e.longName[0] != 0) {
                CopyField(entry.name, sizeof(entry.name), e.longName, sizeof(e.longName), true);
                named = true;
            }
        }
        if (!named)
            CopyField(entry.name, sizeof(entry.name), m.name, sizeof(m.name), true);

        ApplyPeriod(entry, m.period, m.interval);
        entry.fieldCount = m.fieldCount;
        entry.fileNumber = m.fileNumber;
        YmdDate ymd;
        MbfToDate(ymd, m.firstDate);
        entry.firstDate = YmdToOle(ymd);
        MbfToDate(ymd, m.lastDate);
        entry.lastDate = YmdToOle(ymd);
        TakeStartDate(entry.firstDate, startDate);
        dir.m_symbols.push_back(entry);
    }

    const size_t xmasterCount = RecordCount(xmaster, METASTOCK_XMASTER_SIZE);
    for (size_t i = 0; i < xmasterCount; ++i) {
        ExportSymbolInfo entry;
        const size_t offset = (i + 1) * METASTOCK_XMASTER_SIZE;
        std::memcpy(entry.xmasterRecord, xmaster.bytes.data() + offset, METASTOCK_XMASTER_SIZE);
        entry.xmasterOffset = (int32_t)offset;
        MSXMASTERRECORD x;
        std::memcpy(&x, entry.xmasterRecord, sizeof(x));

        entry.fieldCount = FieldCountFromMask(x.fieldMask);
        ApplyPeriod(entry, x.period, x.interval);
        entry.fileNumber = x.fileNumber;
        entry.firstDate = YmdValueToOle(x.firstDate);
        entry.lastDate = YmdValueToOle(x.lastDate);
        TakeStartDate(entry.firstDate, startDate);
        CopyField(entry.symbol, sizeof(entry.symbol), x.symbol, sizeof(x.symbol), false);
        CopyField(entry.name, sizeof(entry.name), x.name, sizeof(x.name), false);
        entry.inXMaster = 1;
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

    std::string masterImage(METASTOCK_MASTER_SIZE, '\0');
    std::string emasterImage(METASTOCK_EMASTER_SIZE, '\0');
    std::string xmasterImage;
    if (master.present)
        masterImage.assign(master.bytes, 0, METASTOCK_MASTER_SIZE);
    if (emaster.present)
        emasterImage.assign(emaster.bytes, 0, METASTOCK_EMASTER_SIZE);

    size_t masterCount = 0, xmasterCount = 0;
    for (const ExportSymbolInfo& stored : dir.m_symbols) {
        ExportSymbolInfo entry = stored;
        if (!EntryFits(entry, error)) {
            dir.SetError(error + "; the master files were not written");
            return 0;
        }
        BuildMasterRecords(entry);
        if (!LivesInXMaster(entry)) {
            masterImage.append(reinterpret_cast<const char*>(entry.masterRecord), METASTOCK_MASTER_SIZE);
            emasterImage.append(reinterpret_cast<const char*>(entry.emasterRecord), METASTOCK_EMASTER_SIZE);
            ++masterCount;
        } else {
            if (xmasterImage.empty()) {
                if (xmaster.present) {
                    xmasterImage.assign(xmaster.bytes, 0, METASTOCK_XMASTER_SIZE);
                } else {
                    ExportSymbolInfo blank;
                    SetMetaStockTemplates(blank);
                    xmasterImage.assign(reinterpret_cast<const char*>(blank.xmasterRecord), METASTOCK_XMASTER_SIZE);
                    std::memcpy(&xmasterImage[0], kXMasterSignature, sizeof(kXMasterSignature));
                }
            }
            xmasterImage.append(reinterpret_cast<const char*>(entry.xmasterRecord), METASTOCK_XMASTER_SIZE);
            ++xmasterCount;
        }
    }
    if (masterCount > 0xFFFF || xmasterCount > 0xFFFF) {
        dir.SetError("Too many symbols for the master files; they were not written");
        return 0;
    }

    MSMASTERHEADER mh;
    std::memcpy(&mh, masterImage.data(), sizeof(mh));
    mh.nRecords = mh.nRecords2 = (uint16_t)masterCount;
    std::memcpy(&masterImage[0], &mh, sizeof(mh));
    MSEMASTERHEADER eh;
    std::memcpy(&eh, emasterImage.data(), sizeof(eh));
    eh.nRecords = eh.nRecords2 = (uint16_t)masterCount;
    std::memcpy(&emasterImage[0], &eh, sizeof(eh));

    if (!WriteFileReplacing(dir.m_masterPath, masterImage.data(), masterImage.size(), &error) ||
        !WriteFileReplacing(dir.m_emasterPath, emasterImage.data(), emasterImage.size(), &error)) {
        dir.SetError(error);
        return 0;
    }
    if (xmasterCount > 0) {
        MSXMASTERHEADER xh;
        std::memcpy(&xh, xmasterImage.data(), sizeof(xh));
        xh.nRecords = xh.nRecords2 = (uint16_t)xmasterCount;
        std::memcpy(&xmasterImage[0], &xh, sizeof(xh));
        if (!WriteFileReplacing(dir.m_xmasterPath, xmasterImage.data(), xmasterImage.size(), &error)) {
            dir.SetError(error);
            return 0;
        }
    } else if (FileExists(dir.m_xmasterPath) && !DeleteFileA(dir.m_xmasterPath)) {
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
