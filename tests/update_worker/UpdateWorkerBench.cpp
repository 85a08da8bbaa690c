// Measures an update from the fake data server against what this machine can do for the same
// work, and prints the ratios. For measuring only: nothing here judges the numbers.
//
//   update_worker_bench [symbols=2000] [years=20] [rounds=3 | memory]
//
// With "memory" only the updates run, once, without their limits, and the memory of each step of
// them is shown: the highest working set of the step, the working set, the bytes in use on the
// heaps (and of them, the freed large blocks the program's heap cache keeps) and the bytes the
// heaps have committed at its end, and the highest working set that a sampler saw and where.
// Its "peak-megabytes" is the peak after the full updates, as in a whole run.
//
// Full update: every symbol of a linked catalog with `years` of daily bars, once into a
// MetaStock and once into an ASCII folder (catalog synchronisation, request, answer, merge,
// save, and the flushes of the saved files, which follow behind the saves; the start pause of
// a run is left out). The fake server sends an answer encoded before the clock starts, so the
// figure is the client's own work. The limit of the same work is receiving that same
// pre-encoded answer with plain recv calls, plus writing the files the update produced, under
// their names and sizes, on as many threads as the update's file work uses: each file
// created, written with one WriteFile, flushed and closed, or kept open and flushed in
// batches, whichever is faster.
//
// Incremental update: five new trading days into each file the full update wrote, against
// receiving that answer plainly and, on the same threads, reading every file whole and
// writing it over again plainly, flushed in the same two ways.
//
// Beside each plain write, the same files are also written through the file layer's atomic
// replace on the same threads, to show what keeping every file old-or-new costs by itself.
//
// Each round makes its folders anew (all of them are removed at the end) and takes every ratio
// from an update and its limit run one right after the other. The last lines are the figures alone: "ratio NAME VALUE" for each
// update against its limit, the median of the rounds, and the highest peak working set of the
// process in MB.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UpdateTestSupport.h"
#include "support/BenchFigures.h"
#include "support/PlainRead.h"
#include "fakeserver/handlers/ChartAnswerEncoder.h"
#include "fakeserver/handlers/SyntheticHistory.h"
#include "NVXZenbar/net/ChartRequest.h"
#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/update/ChartHistory.h"
#include "NVXZenbar/update/SymbolFileJobs.h"
#include "NVXZenbar/update/UpdateRun.h"
#include "filelib/FileReplace.h"
#include "winlib/LargeBlockCache.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

class NoProgress : public IUpdateProgress
{
public:
    void SetStatusText(const char*) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
};

// The working set of the process now, or (peak) the highest it has had so far, in MB. Under
// Wine the pagefile figures are the current private memory, not a peak; the working set's
// peak is a real one.
double WorkingSetMegabytes(bool peak)
{
    PROCESS_MEMORY_COUNTERS counters;
    std::memset(&counters, 0, sizeof(counters));
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0.0;
    return static_cast<double>(peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize) / 1e6;
}

double CurrentMegabytes()
{
    return WorkingSetMegabytes(false);
}

double PeakMegabytes()
{
    return WorkingSetMegabytes(true);
}

// The bytes in use and the bytes committed by the heaps of the process.
void HeapFigures(double& busy, double& committed)
{
    busy = committed = 0;
    HANDLE heaps[64];
    DWORD n = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < n && i < 64; ++i)
    {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = nullptr;
        while (HeapWalk(heaps[i], &entry))
        {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                busy += entry.cbData;
            if (entry.wFlags & PROCESS_HEAP_REGION)
                committed += entry.Region.dwCommittedSize;
        }
        HeapUnlock(heaps[i]);
    }
    busy /= 1e6;
    committed /= 1e6;
}

// Samples the working set at every step of a run and keeps the highest figure of each phase.
class MemoryProgress : public IUpdateProgress
{
public:
    MemoryProgress()
        : m_Sampler([this] {
              while (!m_bEnd.load())
              {
                  const double now = CurrentMegabytes();
                  {
                      std::lock_guard<std::mutex> lock(m_Mutex);
                      if (now > m_PeakSeen)
                      {
                          m_PeakSeen = now;
                          m_PeakWhere = m_Phase + " at " + std::to_string(m_nPos.load());
                      }
                  }
                  Sleep(1);
              }
          })
    {
    }
    ~MemoryProgress()
    {
        m_bEnd = true;
        m_Sampler.join();
        std::printf("  highest working set seen by the sampler: %.1f MB, %s\n", m_PeakSeen, m_PeakWhere.c_str());
    }
    void SetStatusText(const char* text) override
    {
        Sample();
        Close();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Phase = text;
        m_Max = CurrentMegabytes();
    }
    void SetProgressRange(int) override {}
    void SetProgressPos(int pos) override
    {
        m_nPos = pos;
        Sample();
    }
    void Close()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Phase.empty())
            return;
        double busy, committed;
        HeapFigures(busy, committed);
        const winlib::LargeBlockCacheStats cache = winlib::GetLargeBlockCacheStats();
        std::printf("  %-30s max %6.1f MB, now %6.1f MB, heap busy %6.1f (cache %5.1f in %2zu) / committed %6.1f MB\n",
                    m_Phase.c_str(), m_Max, CurrentMegabytes(), busy, static_cast<double>(cache.cachedBytes) / 1e6,
                    cache.cachedBlocks, committed);
        m_Phase.clear();
    }

private:
    void Sample()
    {
        const double now = CurrentMegabytes();
        if (now > m_Max)
            m_Max = now;
    }
    std::string m_Phase;
    double m_Max = 0;
    std::mutex m_Mutex;
    std::atomic<int> m_nPos{0};
    std::atomic<bool> m_bEnd{false};
    double m_PeakSeen = 0;
    std::string m_PeakWhere;
    std::thread m_Sampler;
};

bool SameRecords(const std::vector<synth::DailyRequestRecord>& a, const std::vector<synth::DailyRequestRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].firstDay != b[i].firstDay || a[i].lastDay != b[i].lastDay)
            return false;
    return true;
}

// A daily answer encoded into a file before anything is timed.
struct EncodedAnswer
{
    std::vector<synth::DailyRequestRecord> records;
    std::string path;
    uint64_t size = 0;
};

bool EncodeAnswer(EncodedAnswer& answer)
{
    FILE* file = std::fopen(answer.path.c_str(), "wb");
    if (!file)
        return false;
    std::vector<char> buffer(1 << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    uint64_t size = 0;
    synth::FrameWriter w([&](const uint8_t* data, size_t n) {
        size += n;
        return std::fwrite(data, 1, n, file) == n;
    });
    bool ok = synth::WriteDailyAnswer(w, answer.records, [](int32_t) { return true; }, synth::ChartAnswerFaults(),
                                      synth::SectionHook());
    ok = std::fclose(file) == 0 && ok;
    answer.size = size;
    return ok;
}

// The daily history handler of the benchmark: the body is read as the client sends it, and a
// request equal to a pre-encoded one is answered from its file in 1-MB pieces; any other
// request is encoded while it is sent (and counted, so the figures can say so).
class PreEncodedDaily
{
public:
    void Register(fake::FakeServer& server)
    {
        server.Handle(4, [this](fake::FakeSession& s) { Serve(s); });
    }
    void Add(const EncodedAnswer& answer)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Answers.push_back(answer);
    }
    int LiveAnswers() const { return m_nLive; }

private:
    void Serve(fake::FakeSession& s)
    {
        std::vector<synth::DailyRequestRecord> records;
        fake::WireReader first;
        if (!s.SendStatus(1) || !s.ReadBlock(first))
            return;
        const int32_t n = first.Long();
        while (static_cast<int32_t>(records.size()) < n)
        {
            fake::WireReader block;
            if (!s.ReadBlock(block) || block.AtEnd())
                return;
            while (!block.AtEnd())
            {
                synth::DailyRequestRecord r;
                r.id = block.Long();
                r.firstDay = block.Long();
                r.lastDay = block.Long();
                for (int i = 0; i < 3; ++i)
                    block.Long();
                records.push_back(r);
            }
        }
        std::string path;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (const EncodedAnswer& a : m_Answers)
                if (SameRecords(a.records, records))
                    path = a.path;
        }
        if (path.empty())
        {
            ++m_nLive;
            synth::FrameWriter w([&s](const uint8_t* data, size_t size) { return s.SendRaw(data, size); });
            synth::WriteDailyAnswer(w, records, [](int32_t) { return true; }, synth::ChartAnswerFaults(),
                                    synth::SectionHook());
            return;
        }
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return;
        std::vector<char> piece(1 << 20);
        size_t got;
        while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0)
            if (!s.SendRaw(piece.data(), got))
                break;
        std::fclose(file);
    }

    std::mutex m_Mutex;
    std::vector<EncodedAnswer> m_Answers;
    std::atomic<int> m_nLive{0};
};

// The same daily request as the update sends, its answer received with plain recv calls of up
// to `piece` bytes until the server closes. Returns the bytes received.
uint64_t ReceivePlain(const std::vector<synth::DailyRequestRecord>& records, int32_t session, size_t piece,
                      double& seconds)
{
    std::vector<JAHRESCHARTARRAY> charts(records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        charts[i].serverId = records[i].id;
        charts[i].firstDay = records[i].firstDay;
        charts[i].lastDay = records[i].lastDay;
    }
    std::vector<char> buffer(piece);
    uint64_t total = 0;
    Clock::time_point t0 = Clock::now();
    CWinSocket socket;
    CChartRequest request;
    RunningFlag running{1};
    try
    {
        request.Open(&socket, &running);
        request.writeHeader(Command::ChartDaily, session);
        SendDailyRequest(request, charts);
        for (;;)
        {
            int n = recv(socket.GetHandle(), buffer.data(), static_cast<int>(buffer.size()), 0);
            if (n <= 0)
                break;
            total += static_cast<uint64_t>(n);
        }
    }
    catch (CIOException* e)
    {
        std::fprintf(stderr, "receive: %s\n", e->GetText());
        FreeIOException(e);
    }
    seconds = Seconds(t0);
    return total;
}

// The plain receive of the answer, the faster of 64-KB and 1-MB recv calls.
uint64_t ReceivePlainBest(const std::vector<synth::DailyRequestRecord>& records, int32_t session, double& seconds)
{
    double small = 0.0, large = 0.0;
    const uint64_t bytes = ReceivePlain(records, session, 1 << 16, small);
    ReceivePlain(records, session, 1 << 20, large);
    seconds = small < large ? small : large;
    return bytes;
}

// The files of a folder and their sizes, as the update left them.
struct FileSet
{
    std::vector<std::string> names;
    std::vector<uint64_t> sizes;
    uint64_t largest = 0;
    uint64_t bytes = 0;
};

FileSet FilesOf(const std::string& folder)
{
    FileSet set;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return set;
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        set.names.push_back(found.cFileName);
        set.sizes.push_back(size);
        set.bytes += size;
        if (size > set.largest)
            set.largest = size;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return set;
}

// The bytes the limits write for a file. With `readFirst` the file is read whole from where it
// is written and written over with its own bytes (an incremental update reads every file it
// writes); otherwise they are a buffer of the file's size, held once, so that the limits
// themselves need no memory that would show in the update's peak.
class FileBytes
{
public:
    FileBytes(const FileSet& files, int threads, bool readFirst)
        : m_Files(files), m_bReadFirst(readFirst), m_Filler(readFirst ? 0 : static_cast<size_t>(files.largest), 'x'),
          m_Buffers(static_cast<size_t>(threads))
    {
    }
    bool Get(int thread, size_t file, const std::string& path, const char*& data, size_t& size)
    {
        if (!m_bReadFirst)
        {
            data = m_Filler.data();
            size = static_cast<size_t>(m_Files.sizes[file]);
            return true;
        }
        std::vector<char>& bytes = m_Buffers[static_cast<size_t>(thread)];
        if (!ReadPlain(path, bytes))
            return false;
        data = bytes.data();
        size = bytes.size();
        return true;
    }

private:
    const FileSet& m_Files;
    const bool m_bReadFirst;
    std::vector<char> m_Filler;
    std::vector<std::vector<char>> m_Buffers;
};

// Waits until what earlier steps left for the disk is done, so that no timed step pays for the
// step before it: the files that a step replaced or wrote over free their blocks, which the
// disk discards. A flush of a file of its own waits for the disk's queue.
void SettleDisk(const std::string& folder)
{
    const std::string path = folder + "settle.tmp";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(h, "settle", 6, &written, nullptr);
    FlushFileBuffers(h);
    CloseHandle(h);
    DeleteFileA(path.c_str());
}

// Runs work(thread, file) for every file on `threads` threads, each taking the next file not
// yet taken, then done(thread) on each thread; returns the wall-clock seconds of it all.
double OnThreads(int threads, size_t files, const std::function<void(int, size_t)>& work,
                 const std::function<void(int)>& done)
{
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    Clock::time_point t0 = Clock::now();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (size_t i = next++; i < files; i = next++)
                work(t, i);
            done(t);
        });
    for (std::thread& t : pool)
        t.join();
    return Seconds(t0);
}

// The files waiting for their flush on one thread of the batched plain write.
const size_t kFlushBatch = 64;

void FlushAndClose(std::vector<HANDLE>& open)
{
    for (HANDLE h : open)
    {
        FlushFileBuffers(h);
        CloseHandle(h);
    }
    open.clear();
}

// How the plain limit writes a file: flushed and closed at once, or kept open and flushed with
// the others of its thread in batches (as the file layer's flushes follow its saves).
enum class FlushKind { EachFile, Batched };

// Every file of `files` written under its name in `target` on `threads` threads by
// write(thread, path, bytes, size), then done(thread) on each thread; the wall-clock seconds.
double WriteOnThreads(const FileSet& files, const std::string& target, int threads, bool readFirst,
                      const std::function<void(int, const std::string&, const char*, size_t)>& write,
                      const std::function<void(int)>& done)
{
    FileBytes source(files, threads, readFirst);
    SettleDisk(target);
    return OnThreads(
        threads, files.names.size(),
        [&](int t, size_t i) {
            const std::string path = target + files.names[i];
            const char* data = nullptr;
            size_t size = 0;
            if (source.Get(t, i, path, data, size))
                write(t, path, data, size);
        },
        done);
}

// The plain writes of the update's files on `threads` threads: each file of `files` created
// (or opened over) in `target` under its own name, written whole with one WriteFile, flushed
// and closed.
double WritePlain(const FileSet& files, const std::string& target, int threads, bool readFirst, FlushKind kind)
{
    std::vector<std::vector<HANDLE>> open(static_cast<size_t>(threads));
    return WriteOnThreads(
        files, target, threads, readFirst,
        [&](int t, const std::string& path, const char* data, size_t size) {
            HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
            if (h == INVALID_HANDLE_VALUE)
                return;
            DWORD written = 0;
            if (size)
                WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
            std::vector<HANDLE>& mine = open[static_cast<size_t>(t)];
            mine.push_back(h);
            if (kind == FlushKind::EachFile || mine.size() >= kFlushBatch)
                FlushAndClose(mine);
        },
        [&](int t) { FlushAndClose(open[static_cast<size_t>(t)]); });
}

// The faster of the two plain writes: the limit the update is measured against.
double WritePlainBest(const FileSet& files, const std::string& target, int threads, bool readFirst)
{
    const double each = WritePlain(files, target, threads, readFirst, FlushKind::EachFile);
    const double batched = WritePlain(files, target, threads, readFirst, FlushKind::Batched);
    return each < batched ? each : batched;
}

// The same files through the file layer's atomic replace on the same threads, to show what
// keeping every file old-or-new costs by itself beside the plain write; each thread's flushes,
// which follow its replaces, are counted.
double ReplaceAtomically(const FileSet& files, const std::string& target, int threads, bool readFirst)
{
    return WriteOnThreads(
        files, target, threads, readFirst,
        [readFirst](int, const std::string& path, const char* data, size_t size) {
            // Told what the update's load tells it: the full update's files are new.
            filelib::ReplaceFileContents(path.c_str(), data, size, nullptr,
                                         readFirst ? filelib::ReplaceTarget::Unknown
                                                   : filelib::ReplaceTarget::SeenMissing);
        },
        [](int) { filelib::FlushReplacedFiles(); });
}

struct RunFigures
{
    double seconds = 0.0;
    int64_t bars = 0;
    int written = 0;
    int32_t session = 0;
};

RunFigures RunUpdate(const NVXZenbaroutInfo& dir, UpdateKind kind, int32_t startDay, int32_t endDay,
                     IUpdateProgress& progress)
{
    UpdateRunData data;
    data.directories.push_back(dir);
    data.catalogMap.push_back({0, 1});
    data.kind = kind;
    data.startDay = startDay;
    data.endDay = endDay;
    RunningFlag running{1};
    CUpdateRun run(data, running, progress);
    run.SetStartPause(0);
    SettleDisk(dir.path);
    Clock::time_point t0 = Clock::now();
    run.Run();
    // The files' flushes follow behind the replaces; they are part of the update's work.
    filelib::FlushReplacedFiles();
    RunFigures f;
    f.seconds = Seconds(t0);
    f.bars = run.Report().daily.bars;
    f.written = run.Report().dailyWrite.written;
    f.session = run.Report().session;
    // What the run left undone is shown: a figure of a run that skipped symbols is no figure.
    const UpdateRunOutcome& outcome = run.Report().outcome;
    for (size_t i = 0; i < outcome.lines.size() && i < 10; ++i)
        std::printf("  left undone: %s\n", outcome.lines[i].c_str());
    return f;
}

// The request a normal update sends for files whose last bar is the last trading day up to
// `lastStored`: from five days before that bar to yesterday.
std::vector<synth::DailyRequestRecord> IncrementalRecords(int symbols, int32_t lastStored, int32_t yesterday)
{
    std::vector<synth::DailyRequestRecord> records;
    for (int id = 1; id <= symbols; ++id)
    {
        int32_t last = lastStored;
        while (!synth::IsTradingDay(id, last))
            --last;
        synth::DailyRequestRecord r;
        r.id = id;
        r.firstDay = last - 5;
        r.lastDay = yesterday;
        records.push_back(r);
    }
    return records;
}

const char* FormatName(int format)
{
    return format == FORMAT_METASTOCK ? "MetaStock" : "ASCII";
}

// The figures of one round: each update beside its limits, taken one right after the other.
struct RoundFigures
{
    RunFigures runs[2][2];
    FileSet files[2];
    double plain[2][2] = {};
    double atomic[2][2] = {};
    double receive[2] = {};
    uint64_t received[2] = {};
    double ratios[2][2] = {};
    double peak = 0.0;
};

const int kFormats[2] = {FORMAT_METASTOCK, FORMAT_ASCII_COMMA};

// One full update into new folders and one incremental update over what it wrote, each
// followed at once by its limit, so that both figures of a ratio are taken under the same
// load of the machine. The peak memory is taken after each full update; the MetaStock limits
// run before the ASCII update, so the peak after them is shown as well (they need less memory
// than the updates).
//
// No folder is removed before the end of the whole run. A file system without a journal (as
// here) passes over every file freed in the last minute or so each time it makes a new file,
// so thousands of files removed between the steps made each new file of the next step slower:
// the updates, which make a new file for every replace, paid for that, and a plain write over
// a file in place did not.
RoundFigures RunRound(const TestFolder& tmp, int round, const EncodedAnswer& full, const EncodedAnswer& incremental,
                      int32_t firstDay, int32_t fullEnd, int threads)
{
    RoundFigures r;
    NoProgress quiet;
    const std::string tag = std::to_string(round);
    NVXZenbaroutInfo dirs[2];
    for (int f = 0; f < 2; ++f)
    {
        dirs[f] = MakeDirectory(tmp.Sub((f == 0 ? "ms" : "ascii") + tag), kFormats[f], OleOf(firstDay), 1);
        r.runs[0][f] = RunUpdate(dirs[f], UPDATE_KIND_DATE_RANGE, firstDay, fullEnd, quiet);
        r.peak = PeakMegabytes();
        std::printf("round %d: peak working set after the full %s update: %.1f MB (now %.1f MB)\n", round,
                    FormatName(kFormats[f]), r.peak, CurrentMegabytes());
        if (f == 0)
            r.received[0] = ReceivePlainBest(full.records, r.runs[0][0].session, r.receive[0]);
        r.files[f] = FilesOf(dirs[f].path);
        const std::string target = tmp.Sub((f == 0 ? "ms_plain" : "ascii_plain") + tag);
        r.plain[0][f] = WritePlainBest(r.files[f], target, threads, false);
        const std::string replaced = tmp.Sub((f == 0 ? "ms_atomic" : "ascii_atomic") + tag);
        r.atomic[0][f] = ReplaceAtomically(r.files[f], replaced, threads, false);
        if (f == 0)
            std::printf("round %d: peak working set after the MetaStock limits: %.1f MB (now %.1f MB)\n", round,
                        PeakMegabytes(), CurrentMegabytes());
    }
    for (int f = 0; f < 2; ++f)
    {
        r.runs[1][f] = RunUpdate(dirs[f], UPDATE_KIND_NORMAL, 0, 0, quiet);
        if (f == 0)
            r.received[1] = ReceivePlainBest(incremental.records, r.runs[1][0].session, r.receive[1]);
        // The same files read and written over again, as the update reads and replaces them.
        r.files[f] = FilesOf(dirs[f].path);
        r.plain[1][f] = WritePlainBest(r.files[f], dirs[f].path, threads, true);
    }
    // Each replace frees the file it replaced; they come after both updates (see above).
    for (int f = 0; f < 2; ++f)
        r.atomic[1][f] = ReplaceAtomically(r.files[f], dirs[f].path, threads, true);
    for (int k = 0; k < 2; ++k)
        for (int f = 0; f < 2; ++f)
        {
            const double limit = r.receive[k] + r.plain[k][f];
            r.ratios[k][f] = limit > 0 ? r.runs[k][f].seconds / limit : 0.0;
        }
    return r;
}

void PrintRound(const RoundFigures& r, int round)
{
    const char* const kindNames[2] = {"full update", "incremental update"};
    for (int k = 0; k < 2; ++k)
    {
        std::printf("\nround %d, %s, %lld bars received per format\n", round, kindNames[k],
                    static_cast<long long>(r.runs[k][0].bars));
        std::printf("  %-47s %6.2f s  (%.2f MB)\n", "receive the pre-encoded answer, plain recv:", r.receive[k],
                    static_cast<double>(r.received[k]) / 1e6);
        for (int f = 0; f < 2; ++f)
        {
            std::printf("  %-9s %-37s %6.2f s  (%d symbols written; %.2f x the limit)\n", FormatName(kFormats[f]),
                        "update:", r.runs[k][f].seconds, r.runs[k][f].written, r.ratios[k][f]);
            std::printf("  %-9s %-37s %6.2f s  (%zu files, %.1f MB)\n", FormatName(kFormats[f]),
                        k == 0 ? "plain write on the same threads:" : "plain read + write on the same threads:",
                        r.plain[k][f], r.files[f].names.size(), static_cast<double>(r.files[f].bytes) / 1e6);
            std::printf("  %-9s %-37s %6.2f s  (%.2f x the plain write)\n", FormatName(kFormats[f]),
                        "atomic replace of the same files:", r.atomic[k][f],
                        r.plain[k][f] > 0 ? r.atomic[k][f] / r.plain[k][f] : 0.0);
        }
    }
    std::printf("  peak working set of the process after the full updates: %.1f MB\n", r.peak);
}

// The updates alone, with the memory of each of their steps; the peak after the full updates.
double RunMemoryOnly(const TestFolder& tmp, int32_t firstDay, int32_t fullEnd)
{
    NVXZenbaroutInfo dirs[2];
    for (int f = 0; f < 2; ++f)
    {
        dirs[f] = MakeDirectory(tmp.Sub(f == 0 ? "ms" : "ascii"), kFormats[f], OleOf(firstDay), 1);
        MemoryProgress sampled;
        std::printf("%s full update:\n", FormatName(kFormats[f]));
        RunUpdate(dirs[f], UPDATE_KIND_DATE_RANGE, firstDay, fullEnd, sampled);
        sampled.Close();
        std::printf("  peak so far %.1f MB\n", PeakMegabytes());
    }
    const double fullPeak = PeakMegabytes();
    for (int f = 0; f < 2; ++f)
    {
        MemoryProgress sampled;
        std::printf("%s incremental update:\n", FormatName(kFormats[f]));
        RunUpdate(dirs[f], UPDATE_KIND_NORMAL, 0, 0, sampled);
        sampled.Close();
        std::printf("  peak so far %.1f MB\n", PeakMegabytes());
    }
    return fullPeak;
}

}  // namespace

int main(int argc, char** argv)
{
    const int symbols = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int years = argc > 2 ? std::atoi(argv[2]) : 20;
    // The machine's load changes from second to second; the median of a few rounds, each
    // ratio taken from an update and its limit side by side, says more than one round.
    const bool memoryOnly = argc > 3 && std::strcmp(argv[3], "memory") == 0;
    const int rounds = argc > 3 && std::atoi(argv[3]) > 0 ? std::atoi(argv[3]) : 3;
    const int32_t today = DayNumberToday();
    const int32_t firstDay = today - years * 365;
    // The full update stops a week short of yesterday, so that the incremental update finds
    // about five new trading days for every symbol.
    const int32_t fullEnd = today - 8;
    const char* const ratioNames[2][2] = {{"full-metastock", "full-ascii"},
                                          {"incremental-metastock", "incremental-ascii"}};

    UpdateServer srv;
    srv.script->syntheticCatalogs[1] = {1, symbols};
    srv.script->catalogRecordsPerBlock = 40;
    PreEncodedDaily daily;
    daily.Register(srv.server);
    TestFolder tmp{"updw_"};

    // The answers, encoded before anything is timed.
    EncodedAnswer full;
    full.path = tmp.File("full.answer");
    for (int id = 1; id <= symbols; ++id)
        full.records.push_back({id, firstDay, fullEnd});
    EncodedAnswer incremental;
    incremental.path = tmp.File("incremental.answer");
    incremental.records = IncrementalRecords(symbols, fullEnd, today - 1);
    if (!EncodeAnswer(full) || !EncodeAnswer(incremental))
    {
        std::fprintf(stderr, "cannot encode the answers in %s\n", tmp.Path().c_str());
        return 1;
    }
    daily.Add(full);
    daily.Add(incremental);

    // The limits write on as many threads as the update's file work uses (at least one); the
    // update receives on its own thread beside them, the limit receives first.
    const int threads = CSymbolFileJobs::DefaultThreads() > 0 ? CSymbolFileJobs::DefaultThreads() : 1;
    std::printf("symbols %d, years %d, rounds %d; answers of %.1f MB (full) and %.2f MB (incremental)\n", symbols,
                years, rounds, static_cast<double>(full.size) / 1e6, static_cast<double>(incremental.size) / 1e6);
    std::printf("the update works on the symbols' files on %d threads (%u cores); the limits write on as many\n",
                threads, std::thread::hardware_concurrency());

    if (memoryOnly)
    {
        std::printf("peak-megabytes %.1f\n", RunMemoryOnly(tmp, firstDay, fullEnd));
        return 0;
    }

    std::vector<double> ratios[2][2];
    double peak = 0.0;
    for (int round = 1; round <= rounds; ++round)
    {
        const RoundFigures r = RunRound(tmp, round, full, incremental, firstDay, fullEnd, threads);
        PrintRound(r, round);
        for (int k = 0; k < 2; ++k)
            for (int f = 0; f < 2; ++f)
                ratios[k][f].push_back(r.ratios[k][f]);
        peak = r.peak > peak ? r.peak : peak;
    }

    std::printf("\n(the run's start pause of one second is left out of every update figure; each limit is the\n"
                " plain receive plus the faster of flushing each file and flushing in batches of %zu; the\n"
                " ratios below are the medians of the rounds, the peak is the highest of them)\n",
                kFlushBatch);
    if (daily.LiveAnswers())
        std::printf("\nnote: %d daily request(s) differed from the pre-encoded ones; their answers were "
                    "encoded while sent, which those update figures include\n",
                    daily.LiveAnswers());
    std::printf("\n");
    for (int k = 0; k < 2; ++k)
        for (int f = 0; f < 2; ++f)
            std::printf("ratio %s %.2f\n", ratioNames[k][f], bench::Median(ratios[k][f]));
    std::printf("peak-megabytes %.1f\n", peak);
    return 0;
}
