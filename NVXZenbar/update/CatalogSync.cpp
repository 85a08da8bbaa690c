#include "NVXZenbar/update/CatalogSync.h"

#include <cstddef>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/net/InstrumentRecord.h"
#include "NVXZenbar/net/KatalogRequest.h"
#include "NVXZenbar/net/SymbolLookup.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/update/UpdateProgress.h"
#include "filelib/PlainFile.h"
#include "filelib/SafeFileTitle.h"

namespace {

// The whole field is written: the text (cut to the field), then zeros.
void CopyText(char* dst, size_t size, const char* src)
{
    const size_t length = strnlen(src, size - 1);
    std::memcpy(dst, src, length);
    std::memset(dst + length, 0, size - length);
}

// Formats whose data file is named after the symbol text: two entries with one text would
// share one file.
bool FileNamedBySymbol(int format)
{
    return IsAsciiMasterFormat(format) || format == FORMAT_HERMES;
}

// Room for `more` elements at once. A vector of thousands of entries that grows by doubling
// ends with up to twice the room it needs and leaves every smaller block it outgrew to the
// heap's cache of large blocks, which keeps them for the rest of the run: memory that grows
// with the number of symbols. A vector that already holds elements (another directory's)
// still grows by half its size at least, so that many small directories do not copy it once
// each.
template <typename T>
void MakeRoom(std::vector<T>& v, size_t more)
{
    const size_t needed = v.size() + more;
    if (needed <= v.capacity())
        return;
    const size_t grown = v.capacity() + v.capacity() / 2;
    v.reserve(needed > grown ? needed : grown);
}

}  // namespace

void SendCatalogContentRequest(CKatalogRequest& request, int32_t catalogId)
{
    CDataOutputStream& out = request.Out();
    out.writeShort(catalogId & 0xFFFF);
    out.writeShort(0);
    request.writeData();
}

void ReadCatalogList(CKatalogRequest& request, CatalogListResult& result)
{
    CDataInputStream& in = request.In();
    bool ended = false;
    while (request.IsRunning())
    {
        if (!request.readBlock())
        {
            ended = true;
            break;
        }
        while (request.IsRunning() && in.HasData())
        {
            WATCH w;
            InitSymbol(&w.sym);
            InitWatch(&w);
            if (!ReadInstrumentRecord(&w, &in))
                break;
            CatalogInstrument c;
            c.id = w.sym.id;
            CopyText(c.symbol, sizeof c.symbol, w.sym.symbol);
            CopyText(c.name, sizeof c.name, w.sym.name);
            result.records.push_back(c);
        }
    }
    result.status = ended ? in.GetSize() : 0;
    // Only a list that reached its normal end, not a stopped one nor one with an error
    // status, may remove symbols.
    result.complete = ended && result.status == 0 && request.IsRunning();
}

namespace {

// Whether an entry's data file already has the name of this symbol's. File names do not tell
// "ab" from "AB", so neither may this test: two instruments must never share one file.
bool FileNameTaken(const CExportDirectory& directory, const char* symbol)
{
    for (const ExportSymbolInfo& e : directory.m_symbols)
        if (_strnicmp(e.symbol, symbol, sizeof e.symbol) == 0)
            return true;
    return false;
}

// A record that cannot name a file of its own is not taken over: why, or "" when it can.
std::string RecordRefusal(const CExportDirectory& directory, int format, int32_t id, const std::string& symbol)
{
    if (id == 0)
        return "the catalog gives it no instrument id";
    if (symbol.empty())
        return "its symbol text is empty";
    if (symbol.size() > EXPORT_SYMBOL_LEN)
        return "its symbol text has more than " + std::to_string(EXPORT_SYMBOL_LEN) + " characters";
    if (!filelib::IsSafeFileTitle(symbol.c_str()))
        return "its symbol text cannot name a file";
    if (FileNamedBySymbol(format) && FileNameTaken(directory, symbol.c_str()))
        return "its data file would be that of another symbol of the directory";
    return std::string();
}

// Deletes the data files of the removed entries, but none that an entry still in the directory
// names: in an ASCII folder the daily and the weekly entry of one symbol name one file.
void DeleteDataFilesOfRemoved(const CExportDirectory& directory, int format, const std::vector<ExportSymbolInfo>& removed,
                              CatalogSyncStats& stats)
{
    const std::vector<int> holders = directory.EntriesNamingDataFilesOf(removed);
    for (size_t k = 0; k < removed.size(); ++k)
    {
        const ExportSymbolInfo& e = removed[k];
        CExportDataFile file;
        if (!file.MakeFileName(directory.m_directory, &e, format))
            continue;
        if (holders[k] < 0)
        {
            file.DeleteDataFile();
            continue;
        }
        stats.keptFiles.push_back(KeptDataFile{std::string(e.symbol, strnlen(e.symbol, sizeof e.symbol)),
                                               file.m_fileName, EntryDescription(directory.m_symbols[holders[k]])});
    }
}

}  // namespace

std::string ReceivedSymbolText(const char* symbol)
{
    std::string text(symbol);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

void CreateEmptyDataFiles(const std::vector<std::string>& paths)
{
    // Created plainly: an empty file is all or nothing by itself, and one that is already
    // there (the bars of this run, or a file of another program) keeps its bytes.
    for (const std::string& path : paths)
        filelib::CreateEmptyFileIfMissing(path.c_str());
}

void ApplyCatalogList(CExportDirectory& directory, const NVXZenbaroutInfo& info,
                      const std::vector<CatalogInstrument>& records, CatalogSyncStats& stats)
{
    const int format = info.format;
    std::unordered_set<int32_t> listed;
    for (const CatalogInstrument& r : records)
        listed.insert(r.id);
    // The entries the list may add, at most (an entry without an id may still stand for one).
    std::unordered_set<int32_t> carried;
    for (const ExportSymbolInfo& e : directory.m_symbols)
        if (e.id != 0 && !IsKeptAsIs(e))
            carried.insert(e.id);
    const size_t tableBefore = directory.m_symbols.size();
    const size_t emptyFilesBefore = stats.emptyFiles.size();
    const int addedBefore = stats.added;
    size_t newRecords = 0;
    for (const CatalogInstrument& r : records)
        if (carried.find(r.id) == carried.end())
            ++newRecords;
    MakeRoom(directory.m_symbols, newRecords);

    // Adding: every record whose id no entry carries, in the order received.
    for (const CatalogInstrument& r : records)
    {
        const std::string symbol = ReceivedSymbolText(r.symbol);
        // An entry without a server id (a MetaStock master keeps none, and the lookup may
        // have failed) stands for the record with its symbol text: adding it again would
        // give one instrument two entries.
        bool present = false;
        for (const ExportSymbolInfo& e : directory.m_symbols)
            if (!IsKeptAsIs(e) && (e.id == r.id || (e.id == 0 && symbol == e.symbol)))
            {
                present = true;
                break;
            }
        if (present)
            continue;
        std::string why = RecordRefusal(directory, format, r.id, symbol);
        ExportSymbolInfo entry = NewInstrumentEntry(r.id, symbol.c_str(), r.name, info.startDate, info.startDate, info.interval);
        const size_t before = directory.m_symbols.size();
        if (why.empty() && (!directory.AddSymbol(&entry) || directory.m_symbols.size() == before))
            why = directory.LastError().empty() ? std::string("the directory takes no further symbol") : directory.LastError();
        if (!why.empty())
        {
            stats.refused.push_back(RefusedRecord{r.symbol, why});
            continue;
        }
        ++stats.added;
        // A new ASCII symbol starts with an empty data file, made by CreateEmptyDataFiles once
        // the run knows which of them its bars did not write. MetaStock data files are written
        // only once bars arrive.
        CExportDataFile file;
        if (FileNamedBySymbol(format) && file.MakeFileName(directory.m_directory, &directory.m_symbols.back(), format))
        {
            // A Hermes directory has no master: its .asc files are its symbol list, so the new
            // symbol is listed only once its file exists. The write step opens the directory
            // again and looks its symbols up there (and names one whose file could not be made).
            if (format == FORMAT_HERMES)
                filelib::CreateEmptyFileIfMissing(file.m_fileName);
            else
                stats.emptyFiles.push_back(file.m_fileName);
        }
    }

    // Removing: entries whose server id the catalog no longer lists; entries without an id
    // were never matched against the catalog and stay. The entry examined is the one removed:
    // a weekly history of the same instrument, which the sync leaves alone, has the same id.
    std::vector<ExportSymbolInfo> removed;
    std::vector<size_t> removedAt;   // each removed entry's index in the table before the list
    for (size_t i = 0; i < directory.m_symbols.size();)
    {
        const ExportSymbolInfo& e = directory.m_symbols[i];
        if (e.id != 0 && listed.find(e.id) == listed.end() && !DailyUpdateLeavesEntry(e, format))
        {
            ExportSymbolInfo copy = e;
            if (directory.RemoveSymbolAt(static_cast<int>(i)))
            {
                removedAt.push_back(i + removed.size());
                removed.push_back(copy);
                continue;   // the entry that moved up is examined at the same index
            }
        }
        ++i;
    }

    // The master first: a data file is deleted only once no master lists it any more, so a
    // failed save leaves every listed symbol with its file.
    if (!directory.Save())
    {
        // The table goes back to what the master on disk lists: the new entries (appended
        // after every old one) go, the removed ones return to their places. Nothing is tried
        // again behind the run's back when the object goes.
        stats.masterNotWritten = true;
        stats.masterError = directory.LastError();
        directory.m_symbols.erase(directory.m_symbols.begin() + static_cast<std::ptrdiff_t>(tableBefore - removed.size()),
                                  directory.m_symbols.end());
        for (size_t k = 0; k < removed.size(); ++k)
            directory.m_symbols.insert(directory.m_symbols.begin() + static_cast<std::ptrdiff_t>(removedAt[k]), removed[k]);
        directory.m_modified = 0;
        stats.emptyFiles.resize(emptyFilesBefore);
        stats.added = addedBefore;
        return;
    }
    if (!removed.empty())
        DeleteDataFilesOfRemoved(directory, format, removed, stats);
    if (directory.m_modified == 0)
        stats.removed += static_cast<int>(removed.size());
    stats.applied = true;
}

bool SyncAndQueueDirectory(int index, int32_t catalogId, const NVXZenbaroutInfo& info,
                           int32_t session, const RunningFlag& running, IUpdateProgress& progress,
                           std::vector<UpdateDirSymbolInfo>& dailyQueue,
                           std::vector<UpdateDirSymbolInfo>& intradayQueue, CatalogSyncStats& stats)
{
    CExportDirectory directory;
    directory.Init(FORMAT_ASCII_COMMA);
    if (!directory.Open(info.path, info.format, info.interval))
    {
        stats.openError = directory.LastError();
        return false;
    }
    stats.masterNote = directory.LastError();

    // Without the ids the history of these symbols cannot be asked for: the run reports it.
    if (info.format == FORMAT_METASTOCK || info.format == FORMAT_HERMES)
    {
        stats.lookupResult = LookupDirectorySymbols(directory, &stats.lookupError);
        if (stats.lookupResult != LOOKUP_DONE)
            progress.SetStatusText(kStatusConnectionError);
    }

    if (catalogId != 0)
    {
        try
        {
            CWinSocket socket;
            CKatalogRequest request;
            request.Open(&socket, &running);
            request.writeHeader(Command::KatalogContent, session);
            SendCatalogContentRequest(request, catalogId);
            CatalogListResult list;
            ReadCatalogList(request, list);
            request.Close();
            if (list.complete && !list.records.empty())
                ApplyCatalogList(directory, info, list.records, stats);
            else if (list.status != 0)
            {
                stats.listFailed = true;
                stats.listStatus = list.status;
            }
        }
        catch (CIOException* e)
        {
            progress.SetStatusText(kStatusConnectionError);
            stats.connectionFailed = true;
            stats.connectionError = e->GetText();
            FreeIOException(e);
        }
    }

    std::vector<UpdateDirSymbolInfo>& queue = IsIntradayFormat(info.format) ? intradayQueue : dailyQueue;
    MakeRoom(queue, directory.m_symbols.size());
    for (const ExportSymbolInfo& e : directory.m_symbols)
    {
        if (DailyUpdateLeavesEntry(e, info.format))
        {
            ++stats.leftAsIs;   // its file is not one that daily bars may go into
            continue;
        }
        if (e.id == 0)
        {
            ++stats.withoutId;   // a request with id 0 names no instrument
            continue;
        }
        ++stats.queued;
        UpdateDirSymbolInfo queued(index, e);
        if (queued.symbol.firstDate == 0.0)
            queued.symbol.firstDate = info.startDate;
        queue.push_back(queued);
    }
    return true;
}
