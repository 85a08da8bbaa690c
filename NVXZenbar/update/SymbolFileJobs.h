// The file work of an update, one symbol at a time and several symbols side by side: reading a
// symbol's data file, merging the received bars into it (or replacing its bars) and writing it
// again. A symbol's file is its own, so the symbols of one directory can be worked on by a few
// threads at once; the directory and its master stay with the thread that hands out the jobs,
// which takes the results back in the order it handed the jobs out.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/Periode.h"

struct SymbolFileJob
{
    enum Outcome { Written, Unreadable, NotWritten, Refused };

    // What the job works on: a copy of the directory's entry, so that the directory itself is
    // touched only by the thread that hands out the jobs.
    size_t queueIndex = 0;
    int entryIndex = -1;
    std::string folder;
    ExportSymbolInfo entry;
    int format = 0;
    bool replace = false;
    // The data file's path in one case: two jobs on one file must not run side by side.
    std::string fileKey;
    bool listedMissing = false;   // the folder's listing found no file under that name
    PeriodeArray bars;     // received; the job's own

    // What it gave.
    Outcome outcome = NotWritten;
    bool keptOnEmptyReplace = false;   // a replacement without bars kept the stored ones
    std::string error;                 // Refused: the whole reason
    double firstDate = 0.0;            // of the bars the file holds now (Written)
    double lastDate = 0.0;
};

// Loads the entry's file, merges or replaces, saves. A file that cannot be read is left alone.
void RunSymbolFileJob(SymbolFileJob& job);

class CSymbolFileJobs
{
public:
    // No threads: each job runs at once in Submit.
    explicit CSymbolFileJobs(int threads);
    // Finishes every job handed out, then ends the threads (each flushes the files it wrote).
    ~CSymbolFileJobs();

    void Submit(std::unique_ptr<SymbolFileJob> job);
    // The oldest job handed out, once it is done; null when none is out.
    std::unique_ptr<SymbolFileJob> TakeOldest();
    size_t Outstanding() const { return m_Jobs.size(); }
    // Has every thread flush the files it replaced, and waits for it; for after the last job of
    // a directory was taken back, before the master that records their dates is written.
    void FlushWritten();
    // Whether a job handed out and not yet taken back works on this file.
    bool IsOut(const std::string& fileKey) const;
    // How many jobs may be out before the caller should take one back: bounds the memory of
    // the bars and file images in flight.
    size_t Capacity() const;

    // Threads for the file work of an update on this machine.
    static int DefaultThreads();

private:
    CSymbolFileJobs(const CSymbolFileJobs&) = delete;
    CSymbolFileJobs& operator=(const CSymbolFileJobs&) = delete;

    struct Slot
    {
        std::unique_ptr<SymbolFileJob> job;
        std::string fileKey;   // the job's, readable while a thread works on the job
        bool done = false;
    };

    void Work();

    const int m_nThreads;
    std::vector<std::thread> m_Threads;
    // Owned by the handing-out thread; the slots themselves are shared under the lock.
    std::deque<std::shared_ptr<Slot>> m_Jobs;
    std::mutex m_Mutex;
    std::condition_variable m_JobReady;
    std::condition_variable m_JobDone;
    std::condition_variable m_Flushed;
    unsigned m_nFlushRequest = 0;   // counts the calls of FlushWritten that reached the threads
    size_t m_nFlushesDone = 0;      // threads that flushed for the current request
    std::deque<std::shared_ptr<Slot>> m_Waiting;   // not started yet
    bool m_bEnding = false;
};
