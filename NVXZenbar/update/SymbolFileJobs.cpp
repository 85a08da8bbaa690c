#include "NVXZenbar/update/SymbolFileJobs.h"

#include <exception>

#include "NVXZenbar/store/BarMerge.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/update/SymbolBarWriter.h"
#include "filelib/FileReplace.h"

namespace {

// One bar per key, ascending: what a file whose stored bars break that (another program's,
// or damaged) would become is not written; the file stays as it was.
bool MergedBarsInOrder(const PeriodeArray& bars, SymbolFileJob& job)
{
    const std::string fault = BarOrderFault(bars);
    if (fault.empty())
        return true;
    job.outcome = SymbolFileJob::Refused;
    job.error = "its data file holds " + fault + "; it was left as it was";
    return false;
}

}  // namespace

void RunSymbolFileJob(SymbolFileJob& job)
{
    CExportDataFile file;
    if (job.listedMissing)
        file.NoteListedMissing(job.fileKey);
    file.LoadBars(job.folder.c_str(), &job.entry, job.format);
    if (file.LoadStatus() == DATAFILE_UNREADABLE)
    {
        // A file that cannot be read is left alone rather than overwritten.
        job.outcome = SymbolFileJob::Unreadable;
        job.error = file.LastError();
        return;
    }
    bool force = false;
    if (job.replace && !job.bars.empty())
    {
        for (PERIODE& b : job.bars)
            b.changed = 1;
        file.m_bars.swap(job.bars);
        force = true;
    }
    else
    {
        // Also a replacement that brought no bars: the stored history stays.
        job.keptOnEmptyReplace = job.replace;
        file.MergeBars(&job.bars);
    }
    job.bars = PeriodeArray();
    if (!MergedBarsInOrder(file.m_bars, job))
        return;
    if (!file.SaveBars(force ? 1 : 0))
    {
        // The file keeps its previous bars, so the entry keeps its previous dates.
        job.outcome = SymbolFileJob::NotWritten;
        job.error = file.LastError();
        return;
    }
    ExportSymbolInfo dates = job.entry;
    SetEntryDatesFromBars(dates, file.m_bars);
    job.firstDate = dates.firstDate;
    job.lastDate = dates.lastDate;
    job.outcome = SymbolFileJob::Written;
}

namespace {

void RunGuarded(SymbolFileJob& job)
{
    try
    {
        RunSymbolFileJob(job);
    }
    catch (const std::exception& e)
    {
        // Out of memory for one long history: that symbol stays as it was.
        job.outcome = SymbolFileJob::NotWritten;
        job.error = std::string("it could not be worked on (") + e.what() + ")";
    }
}

}  // namespace

CSymbolFileJobs::CSymbolFileJobs(int threads) : m_nThreads(threads > 0 ? threads : 0) {}

CSymbolFileJobs::~CSymbolFileJobs()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bEnding = true;
    }
    m_JobReady.notify_all();
    for (std::thread& t : m_Threads)
        t.join();
}

int CSymbolFileJobs::DefaultThreads()
{
    // The work is mostly waiting for the file system; a few threads keep it busy without
    // crowding out the rest of the machine.
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores <= 1)
        return 0;
    return cores >= 4 ? 4 : static_cast<int>(cores);
}

size_t CSymbolFileJobs::Capacity() const
{
    // The results are taken back in order, so one slow file holds up the handing out of new
    // jobs once this many are out; a job holds one symbol's bars (a few hundred KB for decades
    // of daily bars), so a few dozen stay well within the memory an update may use.
    return m_nThreads == 0 ? 1 : 8 * static_cast<size_t>(m_nThreads);
}

void CSymbolFileJobs::Submit(std::unique_ptr<SymbolFileJob> job)
{
    std::shared_ptr<Slot> slot = std::make_shared<Slot>();
    slot->job = std::move(job);
    slot->fileKey = slot->job->fileKey;
    if (m_nThreads == 0)
    {
        RunGuarded(*slot->job);
        slot->done = true;
        m_Jobs.push_back(slot);
        return;
    }
    if (m_Threads.empty())
    {
        for (int i = 0; i < m_nThreads; ++i)
            m_Threads.emplace_back([this] { Work(); });
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Waiting.push_back(slot);
    }
    m_Jobs.push_back(slot);
    m_JobReady.notify_one();
}

bool CSymbolFileJobs::IsOut(const std::string& fileKey) const
{
    for (const std::shared_ptr<Slot>& slot : m_Jobs)
        if (slot->fileKey == fileKey)
            return true;
    return false;
}

std::unique_ptr<SymbolFileJob> CSymbolFileJobs::TakeOldest()
{
    if (m_Jobs.empty())
        return nullptr;
    std::shared_ptr<Slot> slot = m_Jobs.front();
    m_Jobs.pop_front();
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_JobDone.wait(lock, [&] { return slot->done; });
    return std::move(slot->job);
}

void CSymbolFileJobs::FlushWritten()
{
    if (m_Threads.empty())
    {
        filelib::FlushReplacedFiles();   // the jobs ran on this thread
        return;
    }
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        ++m_nFlushRequest;
        m_nFlushesDone = 0;
        m_JobReady.notify_all();
        m_Flushed.wait(lock, [&] { return m_nFlushesDone == m_Threads.size(); });
    }
}

void CSymbolFileJobs::Work()
{
    unsigned flushed = 0;   // the last flush request this thread answered
    for (;;)
    {
        std::shared_ptr<Slot> slot;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_JobReady.wait(lock,
                            [&] { return m_bEnding || !m_Waiting.empty() || flushed != m_nFlushRequest; });
            if (flushed != m_nFlushRequest)
            {
                flushed = m_nFlushRequest;
                lock.unlock();
                filelib::FlushReplacedFiles();
                lock.lock();
                ++m_nFlushesDone;
                m_Flushed.notify_all();
                continue;
            }
            if (m_Waiting.empty())
                break;   // ending, and nothing left to do
            slot = m_Waiting.front();
            m_Waiting.pop_front();
        }
        RunGuarded(*slot->job);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            slot->done = true;
        }
        m_JobDone.notify_all();
    }
    // The flushes of what this thread replaced are not left to the end of the thread.
    filelib::FlushReplacedFiles();
}
