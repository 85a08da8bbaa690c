#include "NVXZenbar/update/SymbolBarWriter.h"

#include <cstring>

#include "NVXZenbar/store/BarMerge.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/update/BarSpool.h"
#include "NVXZenbar/update/UpdateProgress.h"
#include "filelib/PathCase.h"

void SetEntryDatesFromBars(ExportSymbolInfo& entry, const PeriodeArray& bars)
{
    if (bars.empty())
    {
        entry.firstDate = 0.0;
        entry.lastDate = 0.0;
        return;
    }
    entry.firstDate = DayNumberToOleDate(bars.front().day, bars.front().time).GetValue();
    entry.lastDate = DayNumberToOleDate(bars.back().day, bars.back().time).GetValue();
}

CSymbolBarWriter::CSymbolBarWriter(const std::vector<NVXZenbaroutInfo>& directories,
                                   const RunningFlag& running, IUpdateProgress& progress,
                                   int replace, CExportDataFile* dataEditorFile)
    : m_Directories(directories), m_Running(running), m_Progress(progress), m_bReplace(replace),
      m_pDataEditorFile(dataEditorFile), m_nCurrent(-1), m_bDirectoryOpen(false),
      m_Jobs(CSymbolFileJobs::DefaultThreads()), m_pQueue(nullptr), m_pCharts(nullptr), m_pProgressCounter(nullptr),
      m_nNext(0), m_nQueueEnd(0)
{
}

CSymbolBarWriter::~CSymbolBarWriter() {}

void CSymbolBarWriter::SaveOpenDirectory()
{
    if (m_pDirectory && m_bDirectoryOpen)
    {
        // The data files go to the disk before the master that records their dates.
        m_Jobs.FlushWritten();
        if (!m_pDirectory->Save())
        {
            BarWriteSkip failed;
            failed.directoryIndex = m_nCurrent;
            failed.reason = m_pDirectory->LastError();
            failed.mastersLeftOld = m_pDirectory->MasterFilesLeftOld();
            m_Stats.unwrittenMasters.push_back(failed);
            // The master stays as it was on disk; it is not tried again behind the run's back
            // when the object goes.
            m_pDirectory->m_modified = 0;
        }
    }
}

void CSymbolBarWriter::SwitchDirectory(int index)
{
    FinishJobs();
    SaveOpenDirectory();
    m_pDirectory.reset(new CExportDirectory());
    m_pDirectory->Init(FORMAT_ASCII_COMMA);
    m_Taken.clear();
    m_nCurrent = index;
    m_bDirectoryOpen = false;
    if (index < 0 || index >= static_cast<int>(m_Directories.size()))
        return;
    const NVXZenbaroutInfo& info = m_Directories[index];
    m_bDirectoryOpen = m_pDirectory->Open(info.path, info.format, info.interval) != 0;
    m_Taken.assign(m_pDirectory->m_symbols.size(), 0);
    m_Listing.List(m_bDirectoryOpen ? std::string(m_pDirectory->m_directory) : std::string());
    if (!m_bDirectoryOpen)
    {
        BarWriteSkip skip;
        skip.directoryIndex = index;
        const std::string& why = m_pDirectory->LastError();
        skip.reason = "its master cannot be read" + (why.empty() ? std::string() : " (" + why + ")");
        m_Stats.skips.push_back(skip);
    }
    else if (!m_pDirectory->LastError().empty())
    {
        BarWriteSkip note;
        note.directoryIndex = index;
        note.reason = m_pDirectory->LastError();
        m_Stats.masterNotes.push_back(note);
    }
}

void CSymbolBarWriter::Skip(const UpdateDirSymbolInfo& queued, const std::string& reason)
{
    // The symbols of a directory that did not open are covered by the directory's entry.
    if (queued.directoryIndex >= 0 && !m_bDirectoryOpen)
        return;
    BarWriteSkip skip;
    skip.directoryIndex = queued.directoryIndex;
    skip.symbol.assign(queued.symbol.symbol, strnlen(queued.symbol.symbol, sizeof(queued.symbol.symbol)));
    skip.reason = reason;
    m_Stats.skips.push_back(skip);
}

void CSymbolBarWriter::SkipInOrder(const UpdateDirSymbolInfo& queued, const std::string& reason)
{
    // The symbols before it that are still being worked on are noted first.
    FinishJobs();
    Skip(queued, reason);
}

namespace {

// How well an entry of the directory stands for a queued symbol, 0 when it does not: by the
// server id (an id of 0 names no instrument) above by the symbol text alone, which a MetaStock
// master, keeping no ids, leaves as the only match, and where an entry's own id must not name
// another instrument; at each of the two, an entry that daily bars may go into above one that
// the update leaves alone (a weekly or monthly history of the same instrument has its id and
// its text). An entry kept as it is stands for nothing: its text is cut short.
enum EntryMatch
{
    NO_MATCH = 0,
    BY_TEXT_LEFT_ALONE,
    BY_TEXT,
    BY_ID_LEFT_ALONE,
    BY_ID,
};

EntryMatch MatchOf(const ExportSymbolInfo& entry, const ExportSymbolInfo& queued, int format)
{
    if (IsKeptAsIs(entry))
        return NO_MATCH;
    const bool leftAlone = DailyUpdateLeavesEntry(entry, format);
    if (queued.id != 0 && entry.id == queued.id)
        return leftAlone ? BY_ID_LEFT_ALONE : BY_ID;
    if ((queued.id == 0 || entry.id == 0) && std::strncmp(entry.symbol, queued.symbol, sizeof entry.symbol) == 0)
        return leftAlone ? BY_TEXT_LEFT_ALONE : BY_TEXT;
    return NO_MATCH;
}

}  // namespace

int CSymbolBarWriter::FindEntry(const ExportSymbolInfo& queued, int format) const
{
    // The first entry of the best match (MatchOf) that no earlier queued symbol of this run
    // took: a symbol that the directory lists twice is queued twice, and each of its entries
    // takes the bars of one of its queued copies, in order, into its own file and dates.
    const std::vector<ExportSymbolInfo>& symbols = m_pDirectory->m_symbols;
    int found = -1;
    EntryMatch best = NO_MATCH;
    for (size_t i = 0; i < symbols.size() && best != BY_ID; ++i)
    {
        const EntryMatch match = m_Taken[i] ? NO_MATCH : MatchOf(symbols[i], queued, format);
        if (match > best)
        {
            best = match;
            found = static_cast<int>(i);
        }
    }
    return found;
}

bool CSymbolBarWriter::ReceivedBarsFit(const UpdateDirSymbolInfo& queued, const PeriodeArray& bars)
{
    int format = FORMAT_NONE;
    if (queued.directoryIndex == -1)
        format = m_pDataEditorFile ? m_pDataEditorFile->m_format : FORMAT_NONE;
    else if (queued.directoryIndex >= 0 && queued.directoryIndex < static_cast<int>(m_Directories.size()))
        format = m_Directories[queued.directoryIndex].format;
    // A damaged or hostile answer must not become a file that breaks its own format: the
    // symbol keeps the file it has.
    const std::string fault = ReceivedBarsFault(bars, format);
    if (fault.empty())
        return true;
    ++m_Stats.refused;
    SkipInOrder(queued, fault);
    return false;
}

void CSymbolBarWriter::WriteEditorSymbol(PeriodeArray& bars)
{
    CExportDataFile* file = m_pDataEditorFile;
    if (!file)
        return;
    if (m_bReplace)
    {
        if (bars.empty())
        {
            ++m_Stats.keptOnEmptyReplace;
            return;
        }
        for (PERIODE& b : bars)
            b.changed = 1;
        file->m_bars = bars;
    }
    else
    {
        file->MergeBars(&bars);
    }
    SetEntryDatesFromBars(file->m_symbolInfo, file->m_bars);
    ++m_Stats.written;
}

void CSymbolBarWriter::WriteSymbol(const UpdateDirSymbolInfo& queued, size_t queueIndex, int index, PeriodeArray& bars)
{
    if (!m_bDirectoryOpen)
    {
        ++m_Stats.missingEntry;
        return;
    }
    const int format = m_Directories[queued.directoryIndex].format;
    if (index < 0)
    {
        ++m_Stats.missingEntry;
        SkipInOrder(queued, "it is no longer listed in its directory");
        return;
    }
    const ExportSymbolInfo& entry = m_pDirectory->m_symbols[index];
    if (DailyUpdateLeavesEntry(entry, format))
    {
        // Its file holds records that received daily bars must not be merged into.
        ++m_Stats.leftAsIs;
        return;
    }

    std::unique_ptr<SymbolFileJob> job(new SymbolFileJob);
    job->queueIndex = queueIndex;
    job->entryIndex = index;
    job->folder = m_pDirectory->m_directory;
    job->entry = entry;
    job->format = format;
    job->replace = m_bReplace != 0;
    job->bars.swap(bars);
    CExportDataFile naming;
    if (naming.MakeFileName(job->folder.c_str(), &job->entry, format))
        job->fileKey = filelib::PathInOneCase(naming.m_fileName);
    job->listedMissing = !job->fileKey.empty() && m_Listing.TakeMissing(job->fileKey);
    // The same file queued twice is merged twice, one after the other.
    if (m_Jobs.IsOut(job->fileKey))
        FinishJobs();
    if (m_Jobs.Outstanding() >= m_Jobs.Capacity())
        FinishJob(m_Jobs.TakeOldest());
    m_Jobs.Submit(std::move(job));
}

void CSymbolBarWriter::FinishJob(std::unique_ptr<SymbolFileJob> job)
{
    const UpdateDirSymbolInfo& queued = (*m_pQueue)[job->queueIndex];
    if (job->keptOnEmptyReplace)
        ++m_Stats.keptOnEmptyReplace;
    switch (job->outcome)
    {
    case SymbolFileJob::Unreadable:
        ++m_Stats.failed;
        Skip(queued, "its data file cannot be read (" + job->error + ")");
        return;
    case SymbolFileJob::NotWritten:
        ++m_Stats.failed;
        Skip(queued, "its data file cannot be written (" + job->error + ")");
        return;
    case SymbolFileJob::Refused:
        ++m_Stats.refused;
        Skip(queued, job->error);
        return;
    case SymbolFileJob::Written:
        break;
    }
    ExportSymbolInfo& entry = m_pDirectory->m_symbols[job->entryIndex];
    entry.firstDate = job->firstDate;
    entry.lastDate = job->lastDate;
    ++m_Stats.written;
}

void CSymbolBarWriter::FinishJobs()
{
    while (m_Jobs.Outstanding() > 0)
        FinishJob(m_Jobs.TakeOldest());
}

void CSymbolBarWriter::WriteQueue(const std::vector<UpdateDirSymbolInfo>& queue,
                                  std::vector<JAHRESCHARTARRAY>& charts, CBarSpool& spool,
                                  int& progressCounter)
{
    BeginQueue(queue, charts, progressCounter);
    EndQueue(&spool);
}

void CSymbolBarWriter::BeginQueue(const std::vector<UpdateDirSymbolInfo>& queue,
                                  std::vector<JAHRESCHARTARRAY>& charts, int& progressCounter)
{
    m_pQueue = &queue;
    m_pCharts = &charts;
    m_pProgressCounter = &progressCounter;
    m_nNext = 0;
    m_nQueueEnd = queue.size();
}

void CSymbolBarWriter::WriteArrived(size_t index, PeriodeArray& bars)
{
    while (m_nNext < index && m_nNext < m_nQueueEnd)
        WriteNext(nullptr, nullptr);
    if (m_nNext == index && index < m_nQueueEnd)
        WriteNext(nullptr, &bars);
}

void CSymbolBarWriter::EndQueue(CBarSpool* spool)
{
    const size_t end = m_pCharts->size() < m_nQueueEnd ? m_pCharts->size() : m_nQueueEnd;
    while (m_nNext < end && WriteNext(spool, nullptr))
    {
    }
    // Also after a stop: what was handed out is finished and goes into the master.
    FinishJobs();
    SaveOpenDirectory();
    m_pQueue = nullptr;
    m_pCharts = nullptr;
}

bool CSymbolBarWriter::WriteNext(CBarSpool* spool, PeriodeArray* arrived)
{
    const size_t i = m_nNext++;
    if (!m_Running.load())
        return false;
    int& progressCounter = *m_pProgressCounter;
    m_Progress.SetProgressPos(progressCounter);
    ++progressCounter;

    const UpdateDirSymbolInfo& queued = (*m_pQueue)[i];
    if (queued.directoryIndex != m_nCurrent && queued.directoryIndex != -1)
        SwitchDirectory(queued.directoryIndex);
    // Each queued symbol takes its entry, also one whose bars are not written: the entries of
    // a symbol listed twice then go to its queued copies in order.
    int entry = -1;
    if (queued.directoryIndex >= 0 && m_bDirectoryOpen)
    {
        entry = FindEntry(queued.symbol, m_Directories[queued.directoryIndex].format);
        if (entry >= 0)
            m_Taken[static_cast<size_t>(entry)] = 1;
    }

    JAHRESCHARTARRAY& chart = (*m_pCharts)[i];
    if (!chart.received)
    {
        ++m_Stats.notReceived;
        SkipInOrder(queued, "no history arrived for it");
        return true;
    }
    PeriodeArray& bars = arrived ? *arrived : m_Bars;
    if (!arrived && (!spool || !spool->Read(chart.spoolOffset, static_cast<size_t>(chart.barCount), bars)))
    {
        ++m_Stats.failed;
        SkipInOrder(queued, "its received bars could not be read back");
        chart.written = 1;
        return true;
    }
    if (!ReceivedBarsFit(queued, bars))
    {
        chart.written = 1;
        bars.clear();
        return true;
    }
    if (queued.directoryIndex == -1)
        WriteEditorSymbol(bars);
    else
        WriteSymbol(queued, i, entry, bars);
    chart.written = 1;
    bars.clear();
    return true;
}
