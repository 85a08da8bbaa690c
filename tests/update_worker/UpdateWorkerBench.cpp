// Measures an update from the fake data server against what this machine can do for the same
// work, and prints the ratios. For measuring only: nothing here judges the numbers.
//
//   update_worker_bench [symbols=2000] [years=20]
//
// Full update: every symbol of a linked catalog with `years` of daily bars, once into a
// MetaStock and once into an ASCII folder (catalog synchronisation, request, answer, merge,
// save, and the flushes of the saved files, which follow behind the saves; the start pause of
// a run is left out). The fake server sends an answer encoded before the clock starts, so the
// figure is the client's own work. The limit of the same work is receiving that same
// pre-encoded answer with plain 64-KB recv calls, plus writing the files the update produced
// with one plain WriteFile and one FlushFileBuffers each.
//
// Incremental update: five new trading days into each file the full update wrote, against
// receiving that answer plainly, reading every file whole and writing it over again plainly
// with one flush each.
//
// Beside each plain write, the same files are also written through the file layer's atomic
// replace, to show what keeping every file old-or-new costs by itself.
#include <windows.h>
#include <psapi.h>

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
// to 64 KB until the server closes. Returns the bytes received.
uint64_t ReceivePlain(const std::vector<synth::DailyRequestRecord>& records, int32_t session, double& seconds)
{
    std::vector<JAHRESCHARTARRAY> charts(records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        charts[i].serverId = records[i].id;
        charts[i].firstDay = records[i].firstDay;
        charts[i].lastDay = records[i].lastDay;
    }
    std::vector<char> buffer(1 << 16);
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

std::vector<std::string> FilesOf(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

bool ReadWhole(const std::string& path, std::vector<char>& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    bool ok = bytes.empty() || (ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                                got == bytes.size());
    CloseHandle(h);
    return ok;
}

struct PlainFigures
{
    double read = 0.0;    // seconds spent opening and reading the files whole
    double write = 0.0;   // seconds spent creating, writing, flushing and closing the copies
    uint64_t bytes = 0;
    int files = 0;
};

// Every file of `folder` read whole and written into `target` (new files there, or the same
// files again when it is `folder` itself) by `write`. Only the reads are timed for `read` and
// only the writes for `write`, so both figures come from one pass; one file is in memory at a
// time.
PlainFigures CopyFiles(const std::string& folder, const std::string& target,
                       const std::function<bool(const std::string&, const std::vector<char>&)>& write)
{
    PlainFigures f;
    std::vector<char> bytes;
    for (const std::string& name : FilesOf(folder))
    {
        Clock::time_point t0 = Clock::now();
        if (!ReadWhole(folder + name, bytes))
            continue;
        f.read += Seconds(t0);
        Clock::time_point t1 = Clock::now();
        if (!write(target + name, bytes))
            continue;
        f.write += Seconds(t1);
        f.bytes += bytes.size();
        ++f.files;
    }
    return f;
}

// The copy with one plain WriteFile and one FlushFileBuffers per file.
PlainFigures WritePlain(const std::string& folder, const std::string& target)
{
    return CopyFiles(folder, target, [](const std::string& path, const std::vector<char>& bytes) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        if (!bytes.empty())
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        FlushFileBuffers(h);
        CloseHandle(h);
        return true;
    });
}

// The same copy with the file layer's atomic replace instead of the plain write, to show what
// the replace itself costs beside a plain write of the same files; the flushes that follow
// the replaces are waited for at the end and counted.
PlainFigures ReplaceAtomically(const std::string& folder, const std::string& target)
{
    PlainFigures f = CopyFiles(folder, target, [](const std::string& path, const std::vector<char>& bytes) {
        return filelib::ReplaceFileContents(path.c_str(), bytes.data(), bytes.size());
    });
    Clock::time_point t2 = Clock::now();
    filelib::FlushReplacedFiles();
    f.write += Seconds(t2);
    return f;
}

double PeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters;
    std::memset(&counters, 0, sizeof(counters));
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0.0;
    return static_cast<double>(counters.PeakPagefileUsage) / 1e6;
}

struct RunFigures
{
    double seconds = 0.0;
    int64_t bars = 0;
    int written = 0;
    int32_t session = 0;
};

RunFigures RunUpdate(const NVXZenbaroutInfo& dir, UpdateKind kind, int32_t startDay, int32_t endDay)
{
    UpdateRunData data;
    data.directories.push_back(dir);
    data.catalogMap.push_back({0, 1});
    data.kind = kind;
    data.startDay = startDay;
    data.endDay = endDay;
    RunningFlag running{1};
    NoProgress progress;
    CUpdateRun run(data, running, progress);
    run.SetStartPause(0);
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

}  // namespace

int main(int argc, char** argv)
{
    const int symbols = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int years = argc > 2 ? std::atoi(argv[2]) : 20;
    const int32_t today = DayNumberToday();
    const int32_t firstDay = today - years * 365;
    // The full update stops a week short of yesterday, so that the incremental update finds
    // about five new trading days for every symbol.
    const int32_t fullEnd = today - 8;
    const int formats[2] = {FORMAT_METASTOCK, FORMAT_ASCII_COMMA};

    UpdateServer srv;
    srv.script->catalogs[1] = Instruments(1, symbols);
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

    std::printf("symbols %d, years %d; answers of %.1f MB (full) and %.2f MB (incremental)\n", symbols, years,
                static_cast<double>(full.size) / 1e6, static_cast<double>(incremental.size) / 1e6);
    // The limits below are one thread's plain work; the update's file work runs on this many.
    std::printf("the update reads and writes the symbols' files on %d threads beside its own (%u cores)\n",
                CSymbolFileJobs::DefaultThreads(), std::thread::hardware_concurrency());

    // Each update is followed at once by the plain writing of its files, so that both figures
    // of a ratio are taken under the same load of the machine.
    NVXZenbaroutInfo dirs[2];
    RunFigures fullRuns[2];
    PlainFigures plainFull[2];
    PlainFigures atomicFull[2];
    for (int f = 0; f < 2; ++f)
    {
        dirs[f] = MakeDirectory(tmp.Sub(f == 0 ? "ms" : "ascii"), formats[f], OleOf(firstDay), 1);
        fullRuns[f] = RunUpdate(dirs[f], UPDATE_KIND_DATE_RANGE, firstDay, fullEnd);
        const std::string target = tmp.Sub(f == 0 ? "ms_plain" : "ascii_plain");
        plainFull[f] = WritePlain(dirs[f].path, target);
        RemoveTree(target);
        const std::string atomic = tmp.Sub(f == 0 ? "ms_atomic" : "ascii_atomic");
        atomicFull[f] = ReplaceAtomically(dirs[f].path, atomic);
        RemoveTree(atomic);
    }
    const double peak = PeakMegabytes();
    double receiveFull = 0.0;
    const uint64_t receivedFull = ReceivePlain(full.records, fullRuns[0].session, receiveFull);

    RunFigures incRuns[2];
    PlainFigures plainInc[2];
    PlainFigures atomicInc[2];
    for (int f = 0; f < 2; ++f)
    {
        incRuns[f] = RunUpdate(dirs[f], UPDATE_KIND_NORMAL, 0, 0);
        // The same files read and written over again, as the update reads and replaces them.
        plainInc[f] = WritePlain(dirs[f].path, dirs[f].path);
        atomicInc[f] = ReplaceAtomically(dirs[f].path, dirs[f].path);
    }
    double receiveInc = 0.0;
    const uint64_t receivedInc = ReceivePlain(incremental.records, incRuns[0].session, receiveInc);

    std::printf("\nfull update, %lld bars per format\n", static_cast<long long>(fullRuns[0].bars));
    std::printf("  receive the pre-encoded answer, plain recv:  %6.2f s  (%.1f MB)\n", receiveFull,
                static_cast<double>(receivedFull) / 1e6);
    for (int f = 0; f < 2; ++f)
    {
        const double limit = receiveFull + plainFull[f].write;
        std::printf("  %-9s update:                          %6.2f s  (%d symbols written, %lld bars)\n",
                    FormatName(formats[f]), fullRuns[f].seconds, fullRuns[f].written,
                    static_cast<long long>(fullRuns[f].bars));
        std::printf("  %-9s plain write, one flush per file: %6.2f s  (%d files, %.1f MB)\n", FormatName(formats[f]),
                    plainFull[f].write, plainFull[f].files, static_cast<double>(plainFull[f].bytes) / 1e6);
        std::printf("  %-9s ratio update / (receive + write): %5.2f   (goal 2.00 or below)\n",
                    FormatName(formats[f]), limit > 0 ? fullRuns[f].seconds / limit : 0.0);
        std::printf("  %-9s the same files by atomic replace: %6.2f s  (%.2f x the plain write)\n",
                    FormatName(formats[f]), atomicFull[f].write,
                    plainFull[f].write > 0 ? atomicFull[f].write / plainFull[f].write : 0.0);
    }
    std::printf("  peak memory of the process after both full updates: %.1f MB\n", peak);
    std::printf("  (the run's start pause of one second is left out of every update figure)\n");

    std::printf("\nincremental update, %lld bars received per format\n", static_cast<long long>(incRuns[0].bars));
    std::printf("  receive the pre-encoded answer, plain recv:  %6.2f s  (%.2f MB)\n", receiveInc,
                static_cast<double>(receivedInc) / 1e6);
    for (int f = 0; f < 2; ++f)
    {
        const double limit = receiveInc + plainInc[f].read + plainInc[f].write;
        std::printf("  %-9s update:                          %6.2f s  (%d symbols written)\n",
                    FormatName(formats[f]), incRuns[f].seconds, incRuns[f].written);
        std::printf("  %-9s plain read + write with flush:   %6.2f s  (%.2f s read, %.2f s write, %d files)\n",
                    FormatName(formats[f]), plainInc[f].read + plainInc[f].write, plainInc[f].read,
                    plainInc[f].write, plainInc[f].files);
        std::printf("  %-9s ratio update / (receive + read + write): %5.2f   (goal 2.00 or below)\n",
                    FormatName(formats[f]), limit > 0 ? incRuns[f].seconds / limit : 0.0);
        std::printf("  %-9s the same files by atomic replace: %6.2f s  (%.2f x the plain write)\n",
                    FormatName(formats[f]), atomicInc[f].write,
                    plainInc[f].write > 0 ? atomicInc[f].write / plainInc[f].write : 0.0);
    }
    if (daily.LiveAnswers())
        std::printf("\nnote: %d daily request(s) differed from the pre-encoded ones; their answers were "
                    "encoded while sent, which those update figures include\n",
                    daily.LiveAnswers());
    return 0;
}
