// Measures an update of many symbols from the fake data server into a MetaStock directory,
// beside the time to receive the same answer over loopback and to write the same amount of
// bar data to disk plainly. For measuring only: nothing here judges the numbers.
//
//   update_worker_bench [symbols=2000] [years=20]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "UpdateTestSupport.h"
#include "NVXZenbar/net/ChartRequest.h"
#include "NVXZenbar/net/IOException.h"
#include "NVXZenbar/net/WinSocket.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/update/ChartHistory.h"
#include "NVXZenbar/update/UpdateRun.h"

namespace {

class NoProgress : public IUpdateProgress
{
public:
    void SetStatusText(const char*) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The same daily request again, the answer received as raw bytes until the server closes.
uint64_t ReceiveRaw(const std::vector<synth::DailyRequestRecord>& records, int32_t session)
{
    std::vector<JAHRESCHARTARRAY> charts(records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        charts[i].serverId = records[i].id;
        charts[i].firstDay = records[i].firstDay;
        charts[i].lastDay = records[i].lastDay;
    }
    CWinSocket socket;
    CChartRequest request;
    RunningFlag running{1};
    uint64_t total = 0;
    try
    {
        request.Open(&socket, &running);
        request.writeHeader(Command::ChartDaily, session);
        SendDailyRequest(request, charts);
        std::vector<char> buffer(1 << 16);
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
    return total;
}

// Writes `symbols` files holding `bars` MetaStock records of 28 bytes in all.
void WritePlain(const std::string& folder, int symbols, uint64_t bars)
{
    uint64_t perSymbol = symbols ? bars / static_cast<uint64_t>(symbols) : 0;
    std::vector<char> image(static_cast<size_t>((perSymbol + 1) * 28), 'x');
    for (int i = 0; i < symbols; ++i)
    {
        std::string path = folder + "plain" + std::to_string(i) + ".dat";
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        DWORD written = 0;
        WriteFile(h, image.data(), static_cast<DWORD>(image.size()), &written, nullptr);
        CloseHandle(h);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int symbols = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int years = argc > 2 ? std::atoi(argv[2]) : 20;
    const int today = DayNumberToday();
    const int firstDay = today - years * 365;

    UpdateServer srv;
    srv.script->catalogs[1] = Instruments(1, symbols);
    srv.script->catalogRecordsPerBlock = 40;
    TestFolder tmp{"updw_"};
    NVXZenbaroutInfo dir = MakeDirectory(tmp.Sub("ms"), 4, OleOf(firstDay), 1);

    UpdateRunData data;
    data.directories.push_back(dir);
    data.catalogMap.push_back({0, 1});
    data.kind = UPDATE_KIND_DATE_RANGE;
    data.startDay = firstDay;
    data.endDay = today - 1;
    RunningFlag running{1};
    NoProgress progress;
    CUpdateRun run(data, running, progress);
    run.SetStartPause(0);

    auto t0 = std::chrono::steady_clock::now();
    run.Run();
    double update = Seconds(t0);
    const UpdateRunReport& report = run.Report();
    uint64_t bars = static_cast<uint64_t>(report.daily.bars);

    auto t1 = std::chrono::steady_clock::now();
    uint64_t bytes = ReceiveRaw(srv.script->lastDaily, report.session);
    double receive = Seconds(t1);

    auto t2 = std::chrono::steady_clock::now();
    WritePlain(tmp.Sub("plain"), symbols, bars);
    double write = Seconds(t2);

    std::printf("symbols %d, years %d, bars %llu, symbols written %d\n", symbols, years,
                static_cast<unsigned long long>(bars), report.dailyWrite.written);
    std::printf("update (sync, request, answer, merge and save): %.2f s, %.0f bars/s\n", update,
                update > 0 ? static_cast<double>(bars) / update : 0.0);
    std::printf("receive the same answer over loopback:         %.2f s, %.1f MB\n", receive,
                static_cast<double>(bytes) / 1e6);
    std::printf("write the same bars plainly (28 bytes each):   %.2f s, %.1f MB\n", write,
                static_cast<double>(bars) * 28 / 1e6);
    return 0;
}
