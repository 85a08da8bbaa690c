// nvxexp.mas: the symbol list of an ASCII export directory. An 80-byte header followed by the
// raw 728-byte images of the directory's ExportSymbolInfo entries.
#include "NVXZenbar/store/ExportDirectory.h"

#include "filelib/DamagedCopy.h"
#include "NVXZenbar/store/SafeFileWrite.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t ASCII_MASTER_MAGIC = 256;

#pragma pack(push, 1)
struct AsciiMasterHeader {
    int32_t magic;         // 0: 256, written but not checked
    int32_t format;        // 4
    int32_t count;         // 8
    int32_t reserved12;    // 12: 0
    double startDate;      // 16: OLE date
    uint8_t reserved24[56];
};
#pragma pack(pop)
static_assert(sizeof(AsciiMasterHeader) == 80, "nvxexp.mas header is 80 bytes");

// The size of a master that holds exactly the entries its header counts (a count of 0 or more).
unsigned long long CountedSize(const AsciiMasterHeader& header)
{
    return sizeof(header) + (unsigned long long)header.count * sizeof(ExportSymbolInfo);
}

bool HasTerminator(const char* text, size_t size)
{
    return std::memchr(text, 0, size) != nullptr;
}

// Replaces the master with the header and the entries' images. The entries are written from
// where they are, without a copy of the whole file: a folder of thousands of symbols would
// need megabytes more for it at the end of every update.
AsciiMasterHeader MasterHeader(int32_t format, double startDate, size_t count)
{
    AsciiMasterHeader header;
    std::memset(&header, 0, sizeof(header));
    header.magic = ASCII_MASTER_MAGIC;
    header.format = format;
    header.count = (int32_t)count;
    header.startDate = startDate;
    return header;
}

// The size of the pieces in which a master is compared with the table.
constexpr size_t kComparePiece = 64 * 1024;

// Whether the rest of the open file, from its read position on, holds exactly these bytes. It
// is compared piece by piece: a second whole copy of a master of 10,000 symbols is 7 MB.
bool RestHolds(HANDLE file, const void* bytes, size_t size)
{
    const char* expected = static_cast<const char*>(bytes);
    std::vector<char> piece(size < kComparePiece ? size : kComparePiece);
    for (size_t done = 0; done < size;) {
        const DWORD want = (DWORD)(size - done < piece.size() ? size - done : piece.size());
        DWORD read = 0;
        if (!ReadFile(file, piece.data(), want, &read, nullptr) || read != want ||
            std::memcmp(piece.data(), expected + done, want) != 0)
            return false;
        done += want;
    }
    return true;
}

bool WriteMaster(const char* path, int32_t format, double startDate, const std::vector<ExportSymbolInfo>& symbols,
                 std::string* error)
{
    const AsciiMasterHeader header = MasterHeader(format, startDate, symbols.size());
    filelib::CFileReplacement replacement;
    return replacement.Begin(path, error) && replacement.Write(&header, sizeof(header), error) &&
           (symbols.empty() || replacement.Write(symbols.data(), symbols.size() * sizeof(ExportSymbolInfo), error)) &&
           replacement.Commit(error);
}

} // namespace

int CExportDirectory::LoadAsciiMaster()
{
    std::string contents;
    if (!ReadWholeFile(m_masterPath, contents, &m_lastError))
        return 0;

    AsciiMasterHeader header;
    std::memset(&header, 0, sizeof(header));
    header.magic = ASCII_MASTER_MAGIC;
    std::memcpy(&header, contents.data(), contents.size() < sizeof(header) ? contents.size() : sizeof(header));
    char detail[200];

    // Each check below refuses a master that does not hold exactly what its header says, so
    // that a save never writes fewer symbols over it than it really holds.
    if (contents.size() < sizeof(header)) {
        std::snprintf(detail, sizeof(detail), "the file is %u bytes long, shorter than its 80-byte header",
                      (unsigned)contents.size());
    } else if (header.format != m_format) {
        std::snprintf(detail, sizeof(detail), "it belongs to a directory of format %ld (%s), not %ld (%s)",
                      (long)header.format, GetFormatName(header.format), (long)m_format, GetFormatName(m_format));
    } else if (header.count < 0 || CountedSize(header) > contents.size()) {
        std::snprintf(detail, sizeof(detail), "its header counts %ld symbols but the file is %u bytes long",
                      (long)header.count, (unsigned)contents.size());
    } else {
        detail[0] = 0;
    }
    // The start date is taken even from a refused header: it is shown, never written back.
    if (contents.size() >= 24)
        m_startDate = header.startDate;
    if (detail[0]) {
        m_lastError = std::string("The symbol list \"") + m_masterPath + "\" is damaged: " + detail;
        return 0;
    }

    std::vector<ExportSymbolInfo> symbols((size_t)header.count);
    if (header.count > 0)
        std::memcpy(symbols.data(), contents.data() + sizeof(header), symbols.size() * sizeof(ExportSymbolInfo));
    for (size_t i = 0; i < symbols.size(); ++i) {
        if (!HasTerminator(symbols[i].symbol, sizeof(symbols[i].symbol)) ||
            !HasTerminator(symbols[i].name, sizeof(symbols[i].name))) {
            std::snprintf(detail, sizeof(detail), "the symbol or name of entry %u has no end", (unsigned)(i + 1));
            m_lastError = std::string("The symbol list \"") + m_masterPath + "\" is damaged: " + detail;
            return 0;
        }
    }
    m_symbols.swap(symbols);

    // Bytes after the last record the count promises hold no entry: the entries are read, and
    // a save keeps the file aside before it writes it without them. Opening writes nothing.
    const size_t expected = (size_t)CountedSize(header);
    if (contents.size() > expected) {
        const std::string copy = filelib::DamagedFileCopyPath(m_masterPath);
        std::snprintf(detail, sizeof(detail), "%u bytes after its last entry were ignored",
                      (unsigned)(contents.size() - expected));
        m_lastError = std::string("The symbol list \"") + m_masterPath + "\" is damaged: " + detail +
                      (copy.empty() ? std::string("; no copy of it can be kept, so no save writes over it")
                                    : "; the next save keeps it as \"" + copy + "\"");
    }
    return 1;
}

int CExportDirectory::SaveAsciiMaster()
{
    // The master is rewritten only where it exists and may be written; a new one is made by
    // CreateMaster alone.
    HANDLE file = CreateFileA(m_masterPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_lastError = std::string("Cannot open \"") + m_masterPath + "\" for writing: " + WindowsErrorText(GetLastError());
        return 0;
    }
    // A file with bytes after the last entry its header counts is kept aside before it is
    // replaced: those bytes are no entry, but they were another program's or the user's.
    AsciiMasterHeader header;
    std::memset(&header, 0, sizeof(header));
    DWORD read = 0;
    LARGE_INTEGER size;
    const bool headerRead = ReadFile(file, &header, sizeof(header), &read, nullptr) && read == sizeof(header);
    const bool sized = GetFileSizeEx(file, &size) != 0;
    const bool tail =
        headerRead && sized && header.count >= 0 && (unsigned long long)size.QuadPart > CountedSize(header);
    // A master that holds what the save would write is left alone, its time included.
    const AsciiMasterHeader written = MasterHeader(m_format, m_startDate, m_symbols.size());
    const bool unchanged = headerRead && sized && std::memcmp(&header, &written, sizeof(header)) == 0 &&
                           (unsigned long long)size.QuadPart == CountedSize(written) &&
                           RestHolds(file, m_symbols.data(), m_symbols.size() * sizeof(ExportSymbolInfo));
    CloseHandle(file);
    if (unchanged)
        return 1;
    if (tail && filelib::KeepDamagedFileCopy(m_masterPath).empty()) {
        m_lastError = std::string("No copy of the damaged symbol list \"") + m_masterPath +
                      "\" could be kept; it was not written";
        return 0;
    }
    if (!WriteMaster(m_masterPath, m_format, m_startDate, m_symbols, &m_lastError))
        return 0;
    return 1;
}

int CExportDirectory::CreateAsciiMaster()
{
    if (!WriteMaster(m_masterPath, m_format, m_startDate, std::vector<ExportSymbolInfo>(), &m_lastError))
        return 0;
    return 1;
}
