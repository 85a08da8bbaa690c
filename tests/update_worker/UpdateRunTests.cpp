// Whole update runs against the fake data server, without a window: export directories
// created empty are filled, merged, replaced and follow their catalogs; failures in the
// middle of an answer leave every file and master consistent.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "UpdateTestSupport.h"
#include "fakeserver/handlers/ConnectionFaults.h"
#include "filelib/FileReplace.h"
#include "NVXZenbar/net/ServerRequest.h"
#include "NVXZenbar/net/SymbolLookup.h"
#include "NVXZenbar/store/BarMerge.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/update/UpdateRun.h"
#include "support/HeldFiles.h"

namespace {

// Whether some line of the outcome holds the text.
bool HasLine(const UpdateRunOutcome& outcome, const std::string& text)
{
    for (const std::string& line : outcome.lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::string Lines(const UpdateRunOutcome& outcome)
{
    std::string all;
    for (const std::string& line : outcome.lines)
        all += line + "\n";
    return all;
}

class UpdateRunTest : public ::testing::Test
{
protected:
    UpdateRunTest() : today(DayNumberToday()) {}

    // One run over the directories, all of them added in order.
    UpdateRunResult Run(const std::vector<NVXZenbaroutInfo>& dirs, UpdateKind kind, int replace = 0,
                        int32_t startDay = 0, int32_t endDay = 0)
    {
        data = UpdateRunData();
        data.directories = dirs;
        for (size_t i = 0; i < dirs.size(); ++i)
            data.catalogMap.push_back({static_cast<int>(i), dirs[i].catalogId});
        data.account = "4711";
        data.password = "secret";
        data.kind = kind;
        data.replace = replace;
        data.startDay = startDay;
        data.endDay = endDay;
        progress = RecordingProgress();
        running.store(1);
        CUpdateRun run(data, running, progress);
        run.SetStartPause(0);
        UpdateRunResult result = run.Run();
        report = run.Report();
        return result;
    }

    // Every entry's file holds expected(id) and its first and last date match its bars.
    template <class EXPECTED>
    void ExpectFiles(const NVXZenbaroutInfo& dir, EXPECTED expected)
    {
        CExportDirectory d;
        d.Init(dir.format);
        ASSERT_TRUE(d.Open(dir.path, dir.format, dir.interval));
        for (ExportSymbolInfo& e : d.m_symbols)
        {
            CExportDataFile file;
            file.LoadBars(d.m_directory, &e, dir.format);
            EXPECT_TRUE(SameBars(expected(IdOf(e)), file.m_bars)) << e.symbol << " in " << dir.path;
            ExpectDatesMatch(e, file.m_bars);
        }
    }

    static void ExpectDatesMatch(const ExportSymbolInfo& e, const PeriodeArray& bars)
    {
        if (bars.empty())
            return;
        EXPECT_DOUBLE_EQ(DayNumberToOleDate(bars.front().day, bars.front().time).GetValue(), e.firstDate) << e.symbol;
        EXPECT_DOUBLE_EQ(DayNumberToOleDate(bars.back().day, bars.back().time).GetValue(), e.lastDate) << e.symbol;
    }

    UpdateServer srv;
    TestFolder tmp{"updw_"};
    const int32_t today;
    UpdateRunData data;
    RecordingProgress progress;
    RunningFlag running{1};
    UpdateRunReport report;
};

// The main road: a MetaStock and an ASCII directory, created empty and linked to a catalog
// of 30 instruments sent in several blocks, are filled, merged up to yesterday, then their
// complete history is replaced.
TEST_F(UpdateRunTest, EmptyDirectoriesAreFilledMergedAndReplaced)
{
    srv.script->catalogs[7] = Instruments(101, 30);
    srv.script->catalogRecordsPerBlock = 8;
    std::vector<NVXZenbaroutInfo> dirs = {
        MakeDirectory(tmp.Sub("ms"), FORMAT_METASTOCK, OleOf(today - 400), 7),
        MakeDirectory(tmp.Sub("asc"), FORMAT_ASCII_COMMA, OleOf(today - 400), 7),
    };

    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 420, today - 100));
    EXPECT_EQ(0, report.connectionErrors);
    EXPECT_EQ(60, report.symbolsAdded);
    EXPECT_EQ(60, report.daily.storedSections);
    for (const NVXZenbaroutInfo& d : dirs)
    {
        EXPECT_EQ(30u, DirectoryIds(d).size());
        ExpectFiles(d, [&](int id) { return ExpectedDaily(id, today - 420, today - 100); });
    }

    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
    EXPECT_EQ(0, report.symbolsAdded);
    EXPECT_EQ(60, report.dailyWrite.written);
    for (const NVXZenbaroutInfo& d : dirs)
        ExpectFiles(d, [&](int id) { return ExpectedDaily(id, today - 420, today - 1); });
    // Each symbol was asked for from five days before its last stored bar.
    ASSERT_EQ(60u, srv.script->lastDaily.size());
    PeriodeArray stored = ExpectedDaily(101, today - 420, today - 100);
    EXPECT_EQ(stored.back().day - 5, srv.script->lastDaily[0].firstDay);
    EXPECT_EQ(today - 1, srv.script->lastDaily[0].lastDay);

    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 1, today - 60, today - 1));
    for (const NVXZenbaroutInfo& d : dirs)
        ExpectFiles(d, [&](int id) { return ExpectedDaily(id, today - 60, today - 1); });
}

TEST_F(UpdateRunTest, RealtimeKindRequestsUpToToday)
{
    srv.script->catalogs[3] = Instruments(201, 2);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("a"), FORMAT_ASCII_COMMA, OleOf(today - 30), 3)};
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL_REALTIME));
    ASSERT_EQ(2u, srv.script->lastDaily.size());
    // A symbol just added has first = last = the start date: asked for from five days before.
    EXPECT_EQ(today - 35, srv.script->lastDaily[0].firstDay);
    EXPECT_EQ(today, srv.script->lastDaily[0].lastDay);
    ExpectFiles(dirs[0], [&](int id) { return ExpectedDaily(id, today - 35, today); });
}

// A linked directory follows its catalog: new instruments get an entry and a file, those no
// longer listed lose both (also two neighbours), an entry without a server id stays (it cannot
// be asked for, which the run names).
TEST_F(UpdateRunTest, LinkedDirectoryGainsAndLosesSymbols)
{
    for (int format : {FORMAT_ASCII_COMMA, FORMAT_METASTOCK})
    {
        SCOPED_TRACE(format);
        srv.script->catalogs[9] = Instruments(301, 5);
        std::vector<NVXZenbaroutInfo> dirs = {
            MakeDirectory(tmp.Sub(format == FORMAT_METASTOCK ? "gms" : "gasc"), format, OleOf(today - 20), 9)};
        ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
        ASSERT_EQ((std::vector<int>{301, 302, 303, 304, 305}), DirectoryIds(dirs[0]));
        // The queue holds the room of its symbols, not twice that: it lives for the whole run.
        EXPECT_EQ(data.dailyQueue.size(), data.dailyQueue.capacity());

        // A symbol the user added by hand, unknown to the server.
        std::string removedFiles[2];
        {
            CExportDirectory d;
            d.Init(format);
            ASSERT_TRUE(d.Open(dirs[0].path, format, 10));
            LookupDirectorySymbols(d);   // MetaStock masters keep no server ids
            ExportSymbolInfo manual;
            std::strcpy(manual.symbol, "OWN");
            d.AddSymbol(&manual);
            ASSERT_EQ(1, d.Save());
            for (int k = 0; k < 2; ++k)
            {
                CExportDataFile f;
                f.MakeFileName(d.m_directory, &d.m_symbols[1 + k], format);
                removedFiles[k] = f.m_fileName;
                EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(removedFiles[k].c_str())) << removedFiles[k];
            }
        }

        srv.script->catalogs[9] = {synth::InstrumentFor(301), synth::InstrumentFor(304),
                                   synth::InstrumentFor(305), synth::InstrumentFor(306)};
        ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
        EXPECT_EQ((std::vector<int>{301, 304, 305, 0, 306}), DirectoryIds(dirs[0]));
        for (const std::string& f : removedFiles)
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(f.c_str())) << f;
        // Every entry with a server id was queued once.
        EXPECT_EQ(4u, data.dailyQueue.size());
        ASSERT_EQ(1u, report.outcome.lines.size()) << Lines(report.outcome);
        EXPECT_EQ(std::string("The export directory ") + dirs[0].path +
                      " lists symbols without a server id; 1 symbol without a server id was left without its update.",
                  report.outcome.lines[0]);
        ExpectFiles(dirs[0], [&](int id) { return id == 0 ? PeriodeArray() : ExpectedDaily(id, today - 25, today - 1); });
    }
}

// A MetaStock master keeps no server ids; when the lookup fails, the catalog's instruments
// are recognised by their symbol texts: nothing is added twice, nothing removed. The run
// reports the failed lookup: the symbols without ids could not be asked for.
TEST_F(UpdateRunTest, FailedLookupNeitherDuplicatesNorRemovesSymbols)
{
    srv.script->catalogs[13] = Instruments(1301, 3);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("lk"), FORMAT_METASTOCK, OleOf(today - 20), 13)};
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
    EXPECT_EQ(0, report.connectionErrors);
    srv.lookupFails = true;
    srv.script->catalogs[13] = Instruments(1302, 3);
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
    srv.lookupFails = false;
    EXPECT_EQ(1, report.connectionErrors);
    EXPECT_TRUE(progress.Saw(kStatusConnectionError));
    EXPECT_EQ((std::vector<int>{1301, 1302, 1303, 1304}), DirectoryIds(dirs[0]));
    ExpectFiles(dirs[0], [&](int id) { return ExpectedDaily(id, today - 25, today - 1); });
}

// One instrument in two linked directories: removed from one catalog, it stays in the other
// directory and in its queue entry.
TEST_F(UpdateRunTest, SymbolInTwoDirectoriesIsQueuedForEach)
{
    srv.script->catalogs[21] = Instruments(1401, 2);
    srv.script->catalogs[22] = Instruments(1402, 2);
    std::vector<NVXZenbaroutInfo> dirs = {
        MakeDirectory(tmp.Sub("two1"), FORMAT_ASCII_COMMA, OleOf(today - 20), 21),
        MakeDirectory(tmp.Sub("two2"), FORMAT_ASCII_TAB, OleOf(today - 20), 22),
    };
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
    EXPECT_EQ(4u, data.dailyQueue.size());

    srv.script->catalogs[21] = {synth::InstrumentFor(1401)};
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
    EXPECT_EQ((std::vector<int>{1401}), DirectoryIds(dirs[0]));
    EXPECT_EQ((std::vector<int>{1402, 1403}), DirectoryIds(dirs[1]));
    ASSERT_EQ(3u, data.dailyQueue.size());
    EXPECT_EQ(1, data.dailyQueue[1].directoryIndex);
    EXPECT_EQ(1402, data.dailyQueue[1].symbol.id);
    ExpectFiles(dirs[1], [&](int id) { return ExpectedDaily(id, today - 25, today - 1); });
}

// A catalog list that is not complete changes nothing: database error, empty list, dropped
// connection. The directory's symbols are queued as they are.
TEST_F(UpdateRunTest, IncompleteCatalogListLeavesDirectoryAlone)
{
    struct Case
    {
        const char* name;
        int status;
        int dropAfter;
        bool empty;
        bool connectionError;
        const char* line;   // what the outcome names; empty for a list that is no failure
    } cases[] = {
        {"database error", -1, -1, false, false, "ended with status -1, a database error"},
        {"other error status", -5, -1, false, false, "ended with the error status -5"},
        {"empty list", 0, -1, true, false, ""},
        {"dropped connection", 0, 1, false, true, "The catalog request of "},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        srv.script->catalogs[4] = Instruments(401, 3);
        srv.script->catalogStatus = 0;
        srv.script->catalogDropAfterRecords = -1;
        srv.script->catalogRecordsPerBlock = 1;
        std::vector<NVXZenbaroutInfo> dirs = {
            MakeDirectory(tmp.Sub("inc" + std::to_string(n++)), FORMAT_ASCII_COMMA, OleOf(today - 20), 4)};
        ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));

        srv.script->catalogs[4] = c.empty ? std::vector<synth::Instrument>() : Instruments(402, 3);
        srv.script->catalogStatus = c.status;
        srv.script->catalogDropAfterRecords = c.dropAfter;
        ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
        EXPECT_EQ((std::vector<int>{401, 402, 403}), DirectoryIds(dirs[0]));
        EXPECT_EQ(3u, data.dailyQueue.size());
        EXPECT_EQ(c.connectionError, progress.Saw(kStatusConnectionError));
        ExpectFiles(dirs[0], [&](int id) { return ExpectedDaily(id, today - 25, today - 1); });
        // The unsynchronised directory is named; its symbols were updated all the same.
        const UpdateRunOutcome& outcome = report.outcome;
        EXPECT_EQ(*c.line != 0, outcome.Incomplete());
        EXPECT_EQ(0, outcome.skippedSymbols);
        if (*c.line)
        {
            ASSERT_EQ(1u, outcome.lines.size());
            EXPECT_NE(std::string::npos, outcome.lines[0].find(c.line)) << outcome.lines[0];
            EXPECT_NE(std::string::npos, outcome.lines[0].find(dirs[0].path)) << outcome.lines[0];
        }
    }
}

// A stop while the catalog list is read: nothing removed, no history requested.
TEST_F(UpdateRunTest, StopDuringCatalogListEndsTheRun)
{
    srv.script->catalogs[5] = Instruments(501, 4);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("stop"), FORMAT_ASCII_COMMA, OleOf(today - 20), 5)};
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
    int dailyRequests = srv.script->dailyRequests;

    srv.script->catalogs[5] = Instruments(502, 4);
    srv.script->catalogRecordsPerBlock = 1;
    // Cleared before the second block goes out: the client tests the flag before each block
    // and each record, so the list cannot reach its end.
    srv.script->catalogHook = [this](int block) {
        if (block == 1)
            running.store(0);
    };
    EXPECT_EQ(UPDATE_RUN_STOPPED, Run(dirs, UPDATE_KIND_NORMAL));
    srv.script->catalogHook = nullptr;
    EXPECT_EQ((std::vector<int>{501, 502, 503, 504}), DirectoryIds(dirs[0]));
    EXPECT_EQ(dailyRequests, srv.script->dailyRequests);
    ExpectFiles(dirs[0], [&](int id) { return ExpectedDaily(id, today - 25, today - 1); });
}

TEST_F(UpdateRunTest, RefusedAccountTouchesNothing)
{
    srv.session = -19;
    srv.script->catalogs[6] = Instruments(601, 2);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("acc"), FORMAT_ASCII_COMMA, OleOf(today - 20), 6)};
    EXPECT_EQ(UPDATE_RUN_ACCOUNT_FAILED, Run(dirs, UPDATE_KIND_NORMAL));
    EXPECT_TRUE(srv.script->catalogRequests.empty());
    EXPECT_EQ(0, srv.script->dailyRequests);
    EXPECT_TRUE(DirectoryIds(dirs[0]).empty());
    EXPECT_TRUE(data.dailyQueue.empty());
}

// A failure in the middle of the daily answer: the symbols whose sections arrived whole are
// written, the others keep their files, and every master agrees with its files.
TEST_F(UpdateRunTest, FailureInTheMiddleOfTheAnswerKeepsFilesConsistent)
{
    struct Case
    {
        const char* name;
        int drop, malformed, error;
        bool connectionError;
        int written;   // a failure discards the section it interrupts: the one before it
    } cases[] = {
        {"dropped connection", 3, -1, -1, true, 2},
        {"malformed block", -1, 3, -1, true, 2},
        {"error status", -1, -1, 3, false, 3},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        srv.script->catalogs[8] = Instruments(701, 6);
        srv.script->dailyFaults = synth::ChartAnswerFaults();
        for (int format : {FORMAT_METASTOCK, FORMAT_ASCII_COMMA})
        {
            std::vector<NVXZenbaroutInfo> dirs = {
                MakeDirectory(tmp.Sub("f" + std::to_string(n++)), format, OleOf(today - 300), 8)};
            srv.script->dailyFaults = synth::ChartAnswerFaults();
            ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 300, today - 100));

            srv.script->dailyFaults.dropAfterSections = c.drop;
            srv.script->dailyFaults.malformedAtSection = c.malformed;
            srv.script->dailyFaults.errorStatusAtSection = c.error;
            ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
            EXPECT_EQ(c.connectionError, progress.Saw(kStatusConnectionError));
            EXPECT_EQ(c.written, report.dailyWrite.written);
            // Every symbol whose section did not arrive is named as skipped.
            EXPECT_EQ(6 - c.written, report.outcome.skippedSymbols);
            EXPECT_EQ(c.connectionError ? 1 : 0, report.outcome.failedConnections);
            EXPECT_EQ(c.connectionError ? 0 : 1, report.outcome.failedLists);
            ExpectFiles(dirs[0], [&](int id) {
                return ExpectedDaily(id, today - 300, id < 701 + c.written ? today - 1 : today - 100);
            });
        }
    }
    srv.script->dailyFaults = synth::ChartAnswerFaults();
}

// A stop while the answer arrives hands out no more symbols: the first symbols, whose whole
// sections were written before it (the files are written while the answer arrives), keep
// their new bars; every other file stays as it was, and the master agrees with each file.
TEST_F(UpdateRunTest, StopDuringAnswerKeepsOnlyTheWholeSectionsWrittenBeforeIt)
{
    srv.script->catalogs[2] = Instruments(801, 5);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("sa"), FORMAT_ASCII_COMMA, OleOf(today - 200), 2)};
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 200, today - 100));
    // Cleared before the fourth section goes out, so the answer cannot reach its end.
    srv.script->dailyHook = [this](int section) {
        if (section == 3)
            running.store(0);
    };
    Run(dirs, UPDATE_KIND_NORMAL);
    srv.script->dailyHook = nullptr;
    // The third section ends only when the fourth begins, which the stop never lets in.
    const int written = report.dailyWrite.written;
    EXPECT_LE(written, 2);
    // What a stop leaves is left on purpose, not skipped.
    EXPECT_FALSE(report.outcome.Incomplete());
    ExpectFiles(dirs[0], [&](int id) { return ExpectedDaily(id, today - 200, id < 801 + written ? today - 1 : today - 100); });
}

// The new ASCII symbols of a catalog whose bars do not come (a dropped answer, a stop) still
// get their empty data file; those the run wrote keep their bars.
TEST_F(UpdateRunTest, NewAsciiSymbolsWithoutBarsGetAnEmptyFile)
{
    struct Case
    {
        const char* name;
        int drop;         // sections sent before the connection drops; -1 for none
        int stopAt;       // section before which the run is stopped; -1 for none
        int withBars;     // how many of the four symbols end with bars
    } cases[] = {
        {"dropped answer", 2, -1, 1},   // the section a failure interrupts is discarded
        {"stopped answer", -1, 1, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        srv.script->catalogs[9] = Instruments(901, 4);
        srv.script->dailyFaults = synth::ChartAnswerFaults();
        srv.script->dailyFaults.dropAfterSections = c.drop;
        srv.script->dailyHook = [this, c](int section) {
            if (section == c.stopAt)
                running.store(0);
        };
        std::vector<NVXZenbaroutInfo> dirs = {
            MakeDirectory(tmp.Sub("ne" + std::to_string(n++)), FORMAT_ASCII_COMMA, OleOf(today - 100), 9)};
        Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 100, today - 50);
        srv.script->dailyHook = nullptr;
        srv.script->dailyFaults = synth::ChartAnswerFaults();
        int withBars = 0;
        for (int id = 901; id <= 904; ++id)
        {
            const std::string path = std::string(dirs[0].path) + "Z" + std::to_string(id) + ".prn";
            ASSERT_TRUE(PathExists(path)) << path;
            withBars += ReadFileBytes(path).empty() ? 0 : 1;
        }
        EXPECT_EQ(c.withBars, withBars);
    }
}

// A Hermes directory has no master: its .asc files are its symbol list. A new catalog-linked
// one is filled on its first run (the new symbols' files exist before the write step looks
// them up), and merged on the second.
TEST_F(UpdateRunTest, NewLinkedHermesDirectoryIsFilledOnItsFirstRun)
{
    srv.script->catalogs[17] = Instruments(1701, 4);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("hermes"), FORMAT_HERMES, OleOf(today - 60), 17)};
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 60, today - 30));
    EXPECT_EQ(4, report.symbolsAdded);
    EXPECT_EQ(4, report.dailyWrite.written);
    EXPECT_FALSE(report.outcome.Incomplete()) << report.outcome.lines.front();
    EXPECT_EQ((std::vector<int>{1701, 1702, 1703, 1704}), DirectoryIds(dirs[0]));
    ExpectFiles(dirs[0], [&](int id) { return ExpectedDaily(id, today - 60, today - 30); });

    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
    EXPECT_EQ(0, report.symbolsAdded);
    EXPECT_EQ(4, report.dailyWrite.written);
    EXPECT_FALSE(report.outcome.Incomplete()) << report.outcome.lines.front();
    ExpectFiles(dirs[0], [&](int id) { return ExpectedDaily(id, today - 60, today - 1); });
}

// A catalog symbol that ends in blanks is compared and stored without them, so it is found
// again on the next run instead of being added once more; one that is blank, or that names a
// device, is refused and named on every run and never added.
TEST_F(UpdateRunTest, CatalogSymbolsAreTakenInOneFormOrRefused)
{
    int n = 0;
    for (int format : {FORMAT_METASTOCK, FORMAT_ASCII_COMMA})
    {
        SCOPED_TRACE(format);
        std::vector<synth::Instrument> catalog = Instruments(1901, 4);
        catalog[1].symbol += "  ";
        catalog[2].symbol = " ";
        catalog[3].symbol = "COM\xB9";
        srv.script->catalogs[19] = catalog;
        std::vector<NVXZenbaroutInfo> dirs = {
            MakeDirectory(tmp.Sub("form" + std::to_string(n++)), format, OleOf(today - 30), 19)};
        for (int run = 0; run < 2; ++run)
        {
            SCOPED_TRACE(run);
            ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
            EXPECT_EQ(run == 0 ? 2 : 0, report.symbolsAdded);
            EXPECT_EQ((std::vector<int>{1901, 1902}), DirectoryIds(dirs[0]));
            EXPECT_EQ(2, report.dailyWrite.written);
            ExpectFiles(dirs[0], [&](int id) { return ExpectedDaily(id, today - 35, today - 1); });
            const UpdateRunOutcome& outcome = report.outcome;
            EXPECT_EQ(2, outcome.skippedSymbols);
            ASSERT_EQ(2u, outcome.lines.size());
            EXPECT_EQ(std::string("The symbol \" \" of ") + dirs[0].path + " was skipped: its symbol text is empty",
                      outcome.lines[0]);
            EXPECT_EQ(std::string("The symbol \"COM\xB9\" of ") + dirs[0].path +
                          " was skipped: its symbol text cannot name a file",
                      outcome.lines[1]);
        }
    }
}

// The data file of the entry with that server id.
std::string DataFileOf(const NVXZenbaroutInfo& info, int id)
{
    CExportDirectory dir;
    dir.Init(info.format);
    if (dir.Open(info.path, info.format, info.interval))
        for (ExportSymbolInfo& e : dir.m_symbols)
        {
            CExportDataFile file;
            if (IdOf(e) == id && file.MakeFileName(dir.m_directory, &e, info.format))
                return file.m_fileName;
        }
    return std::string();
}

// A damaged or hostile daily answer never turns into a file against its own rules: the symbol
// whose bars break one keeps its file (and its master entry) byte for byte and is named; the
// others are written, and a good answer later writes it too. A stored file that breaks the
// rule itself (two bars of one day) is not merged into either.
TEST_F(UpdateRunTest, BarsThatBreakTheFilesRulesLeaveTheFileAsItWas)
{
    struct Case
    {
        const char* name;
        std::function<void(int format, std::vector<synth::Bar>&)> damage;   // of the answer
        bool damageStoredFile;   // two bars of one day in the file instead
        const char* line;
    } cases[] = {
        {"two bars of one day",
         [](int, std::vector<synth::Bar>& bars) {
             synth::Bar again = bars[1];
             again.close += 7;
             bars.insert(bars.begin() + 2, again);
         },
         false, "the data server sent two bars of "},
        {"a date past the years of the file",
         [](int format, std::vector<synth::Bar>& bars) {
             synth::Bar late = bars.back();
             late.day = format == FORMAT_METASTOCK ? synth::DayNumber(2100, 1, 4) : synth::DayNumber(2050, 1, 4);
             bars.push_back(late);
         },
         false, "; its file holds the years "},
        {"a negative volume", [](int, std::vector<synth::Bar>& bars) { bars[2].volume = -5; }, false,
         "with the negative volume -5"},
        {"two bars of one day in the stored file", nullptr, true, "its data file holds two bars of "},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        for (int format : {FORMAT_METASTOCK, FORMAT_ASCII_COMMA})
        {
            SCOPED_TRACE(std::string(c.name) + " in format " + std::to_string(format));
            srv.script->catalogs[18] = Instruments(1801, 3);
            std::vector<NVXZenbaroutInfo> dirs = {
                MakeDirectory(tmp.Sub("rule" + std::to_string(n++)), format, OleOf(today - 200), 18)};
            ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 200, today - 100));
            PeriodeArray stored = ExpectedDaily(1802, today - 200, today - 100);
            const std::string path = DataFileOf(dirs[0], 1802);
            if (c.damageStoredFile)
            {
                CExportDirectory d;
                d.Init(format);
                ASSERT_TRUE(d.Open(dirs[0].path, format, 10));
                ExportSymbolInfo e = d.m_symbols[1];
                CExportDataFile file;
                ASSERT_TRUE(file.LoadBars(d.m_directory, &e, format));
                PERIODE again = file.m_bars[1];
                again.close += 7;
                again.changed = 1;
                file.m_bars.insert(file.m_bars.begin() + 2, again);
                ASSERT_EQ(1, file.SaveBars(1));
                CExportDataFile readBack;
                ASSERT_TRUE(readBack.LoadBars(d.m_directory, &e, format));
                stored = readBack.m_bars;
            }
            const std::string before = ReadFileBytes(path);
            ASSERT_FALSE(before.empty()) << path;
            const std::string masterPath = std::string(dirs[0].path) + (format == FORMAT_METASTOCK ? "MASTER" : "nvxexp.mas");
            const std::string masterBefore = ReadFileBytes(masterPath);

            if (c.damage)
                srv.script->dailyFaults.damageBars = [&c, format](int32_t id, std::vector<synth::Bar>& bars) {
                    if (id == 1802 && bars.size() > 3)
                        c.damage(format, bars);
                };
            ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
            srv.script->dailyFaults = synth::ChartAnswerFaults();
            EXPECT_EQ(before, ReadFileBytes(path));
            EXPECT_EQ(2, report.dailyWrite.written);
            EXPECT_EQ(1, report.outcome.skippedSymbols);
            EXPECT_EQ(1u, report.outcome.lines.size());
            const std::string line = report.outcome.lines.empty() ? std::string() : report.outcome.lines[0];
            EXPECT_NE(std::string::npos, line.find(std::string("The symbol Z1802 of ") + dirs[0].path + " was skipped: "))
                << line;
            EXPECT_NE(std::string::npos, line.find(c.line)) << line;
            ExpectFiles(dirs[0], [&](int id) {
                return id == 1802 ? stored : ExpectedDaily(id, today - 200, today - 1);
            });
            if (format == FORMAT_METASTOCK)
            {
                // Only the other two entries' dates changed.
                const std::string masterAfter = ReadFileBytes(masterPath);
                ASSERT_EQ(masterBefore.size(), masterAfter.size());
                EXPECT_EQ(masterBefore.substr(2 * 53, 53), masterAfter.substr(2 * 53, 53));
            }
            if (c.damageStoredFile)
                continue;

            ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
            EXPECT_FALSE(report.outcome.Incomplete()) << report.outcome.lines.front();
            ExpectFiles(dirs[0], [&](int id) { return ExpectedDaily(id, today - 200, today - 1); });
        }
    }
}

// Two entries of another program's master that name one file (their symbols differ only in
// case) are merged into it one after the other: neither write is lost or refused.
TEST_F(UpdateRunTest, EntriesNamingOneFileAreWrittenOneAfterTheOther)
{
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("one"), FORMAT_ASCII_COMMA, OleOf(today - 40), 0)};
    {
        CExportDirectory d;
        d.Init(FORMAT_ASCII_COMMA);
        ASSERT_TRUE(d.Open(dirs[0].path, dirs[0].format, dirs[0].interval));
        for (int id : {1601, 1602, 1603})
        {
            ExportSymbolInfo e;
            e.Clear();
            std::strcpy(e.symbol, id == 1603 ? "QR" : id == 1601 ? "QQ" : "qq");
            e.id = id;
            e.firstDate = e.lastDate = OleOf(today - 40);
            e.period = PERIOD_DAILY;
            e.fieldCount = DEFAULT_FIELD_COUNT;
            ASSERT_TRUE(d.AddSymbol(&e));
        }
        ASSERT_TRUE(d.Save());
    }
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 40, today - 1));
    EXPECT_EQ(3, report.dailyWrite.written);
    EXPECT_FALSE(report.outcome.Incomplete());
    // The shared file holds the bars of both, those of the entry written last where both have
    // a bar.
    PeriodeArray expected = ExpectedDaily(1601, today - 40, today - 1);
    PeriodeArray second = ExpectedDaily(1602, today - 40, today - 1);
    MergePeriodes(expected, &second);
    CExportDataFile file;
    ExportSymbolInfo shared;
    shared.Clear();
    std::strcpy(shared.symbol, "QQ");
    file.LoadBars(dirs[0].path, &shared, FORMAT_ASCII_COMMA);
    EXPECT_TRUE(SameBars(expected, file.m_bars));
}

// Replacing with an answer that holds no bars keeps the stored history; sections beyond the
// requested symbols are skipped, not written anywhere.
TEST_F(UpdateRunTest, EmptyReplacementKeepsBarsAndExtraSectionsAreSkipped)
{
    srv.script->catalogs[1] = Instruments(901, 3);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("er"), FORMAT_METASTOCK, OleOf(today - 200), 1)};
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 200, today - 100));

    srv.script->unknownIds = {902};
    srv.script->dailyFaults.extraSections = 2;
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 1, today - 50, today - 1));
    srv.script->unknownIds.clear();
    srv.script->dailyFaults = synth::ChartAnswerFaults();
    EXPECT_EQ(2, report.daily.skippedSections);
    EXPECT_EQ(1, report.dailyWrite.keptOnEmptyReplace);
    // A symbol the server has no history for did arrive, empty: nothing was skipped.
    EXPECT_FALSE(report.outcome.Incomplete());
    ExpectFiles(dirs[0], [&](int id) {
        return id == 902 ? ExpectedDaily(id, today - 200, today - 100) : ExpectedDaily(id, today - 50, today - 1);
    });
}

// Intraday directories get the second request: keyed sections, continuation headers, a
// header with key 0 that belongs to nobody; the progress bar ends at twice the symbols.
TEST_F(UpdateRunTest, IntradayDirectoryIsUpdatedAfterTheDailyOne)
{
    srv.script->catalogs[11] = Instruments(1001, 3);
    srv.script->catalogs[12] = Instruments(1101, 2);
    srv.script->intradayFaults.intradayDaysPerHeader = 2;
    srv.script->intradayFaults.zeroKeyFirst = true;
    std::vector<NVXZenbaroutInfo> dirs = {
        MakeDirectory(tmp.Sub("day"), FORMAT_ASCII_COMMA, OleOf(today - 30), 11),
        MakeDirectory(tmp.Sub("intra"), FORMAT_ASCII_COMMA_INTRADAY, OleOf(today - 8), 12, 30),
    };
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
    srv.script->intradayFaults = synth::ChartAnswerFaults();
    EXPECT_EQ(3, data.dailySymbols);
    EXPECT_EQ(2, data.intradaySymbols);
    ASSERT_EQ(2u, srv.script->lastIntraday.size());
    EXPECT_EQ(13, srv.script->lastIntraday[0].daysBack);   // from the start date - 5
    EXPECT_EQ(30, srv.script->lastIntraday[0].interval);
    EXPECT_EQ(1, report.intraday.skippedSections);
    EXPECT_EQ(2, report.intradayWrite.written);
    ExpectFiles(dirs[0], [&](int id) { return ExpectedDaily(id, today - 35, today - 1); });
    ExpectFiles(dirs[1], [&](int id) { return ExpectedIntraday(id, 30, today - 13, today - 1); });

    EXPECT_EQ(10, progress.range);
    EXPECT_EQ(9, progress.maxPos);
    std::vector<std::string> expectedTexts = {kStatusInitializing, kStatusConnecting, kStatusSyncKatalog,
                                              kStatusSendingRequest, kStatusLoadingData, kStatusUpdatingFiles,
                                              kStatusLoadingData, kStatusUpdatingFiles};
    EXPECT_EQ(expectedTexts, progress.texts);

    // The intraday answer breaks off in its second section: the first symbol's bars are
    // written, the second keeps its file.
    PeriodeArray before = StoredBars(dirs[1], 1102);
    srv.script->intradayFaults.dropAfterSections = 2;
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL_REALTIME));
    srv.script->intradayFaults = synth::ChartAnswerFaults();
    EXPECT_TRUE(progress.Saw(kStatusConnectionError));
    EXPECT_EQ(1, report.intradayWrite.written);
    EXPECT_TRUE(SameBars(before, StoredBars(dirs[1], 1102)));
}

// The symbol of the data editor goes into the editor's file object only.
TEST_F(UpdateRunTest, DataEditorSymbolIsMergedIntoTheEditorsFile)
{
    CExportDataFile editor;
    editor.m_symbolInfo.id = 1201;
    std::strcpy(editor.m_symbolInfo.symbol, "Z1201");
    editor.m_symbolInfo.lastDate = OleOf(today - 40);
    editor.m_bars = ExpectedDaily(1201, today - 90, today - 40);
    data = UpdateRunData();
    data.dataEditorFile = &editor;
    data.dailyQueue.push_back(UpdateDirSymbolInfo(-1, editor.m_symbolInfo));
    data.kind = UPDATE_KIND_NORMAL;
    CUpdateRun run(data, running, progress);
    run.SetStartPause(0);
    ASSERT_EQ(UPDATE_RUN_FINISHED, run.Run());
    EXPECT_TRUE(SameBars(ExpectedDaily(1201, today - 90, today - 1), editor.m_bars));
    ExpectDatesMatch(editor.m_symbolInfo, editor.m_bars);
}

// The request records are packed 167 to a block; a run without symbols still sends the
// daily request with the count 0, and no intraday request.
TEST_F(UpdateRunTest, RequestRecordsArePacked167ToABlock)
{
    for (int count : {0, 167, 168})
    {
        data = UpdateRunData();
        for (int i = 0; i < count; ++i)
        {
            ExportSymbolInfo e;
            e.id = 5000 + i;
            e.firstDate = OleOf(today - 3);
            data.dailyQueue.push_back(UpdateDirSymbolInfo(0, e));   // directory 0 does not exist
        }
        CUpdateRun run(data, running, progress);
        run.SetStartPause(0);
        ASSERT_EQ(UPDATE_RUN_FINISHED, run.Run());
        EXPECT_EQ(static_cast<size_t>(count), srv.script->lastDaily.size());
        std::vector<int> blocks = count == 0 ? std::vector<int>() : count == 167 ? std::vector<int>{167} : std::vector<int>{167, 1};
        EXPECT_EQ(blocks, srv.script->dailyBlockRecordCounts);
        EXPECT_EQ(count, run.Report().daily.storedSections);
        EXPECT_EQ(0, srv.script->intradayRequests);
    }
}

// The intraday records are packed 160 to a block when every day count takes one byte
// (25 bytes a record).
TEST_F(UpdateRunTest, IntradayRecordsArePacked160ToABlock)
{
    for (int count : {160, 161})
    {
        data = UpdateRunData();
        for (int i = 0; i < count; ++i)
        {
            ExportSymbolInfo e;
            e.id = 6000 + i;
            e.lastDate = OleOf(today - 1);
            e.interval = 10;
            data.intradayQueue.push_back(UpdateDirSymbolInfo(0, e));
            srv.script->unknownIds.insert(e.id);
        }
        CUpdateRun run(data, running, progress);
        run.SetStartPause(0);
        ASSERT_EQ(UPDATE_RUN_FINISHED, run.Run());
        ASSERT_EQ(static_cast<size_t>(count), srv.script->lastIntraday.size());
        EXPECT_EQ(6, srv.script->lastIntraday[0].daysBack);
        std::vector<int> blocks = count == 160 ? std::vector<int>{160} : std::vector<int>{160, 1};
        EXPECT_EQ(blocks, srv.script->intradayBlockRecordCounts);
        EXPECT_EQ(count, run.Report().intraday.sections);
    }
    srv.script->unknownIds.clear();
}

void Be32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        v.push_back(static_cast<uint8_t>(x >> shift));
}

void Put(std::vector<uint8_t>& v, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        v.push_back(static_cast<uint8_t>(b));
}

void Zeros(std::vector<uint8_t>& v, int n) { v.insert(v.end(), static_cast<size_t>(n), 0); }

struct CapturedRequest
{
    std::vector<uint8_t> header;
    std::vector<uint8_t> body;
    bool more = true;   // the client sent anything after the expected body
};

// Takes exactly `size` bytes of the body, answers, and checks that nothing else followed.
void Capture(fake::FakeServer& server, int command, size_t size, CapturedRequest& into,
             std::function<void(fake::FakeSession&)> answer)
{
    server.Handle(command, [&into, size, answer](fake::FakeSession& s) {
        into.header.assign(s.Header().raw, s.Header().raw + 8);
        if (!s.SendStatus(1))
            return;
        std::vector<uint8_t> body(size);
        if (!s.ReadRaw(body.data(), size))
            return;
        into.body = body;
        answer(s);
        uint8_t extra = 0;
        into.more = s.ReadRaw(&extra, 1);
    });
}

std::string Hex(const std::vector<uint8_t>& v)
{
    std::string out;
    char b[4];
    for (uint8_t x : v)
    {
        std::snprintf(b, sizeof b, "%02X ", x);
        out += b;
    }
    return out;
}

// The bodies of the catalog content (11), daily (4) and intraday (7) requests, every byte
// written out here by hand: headers with the account session, the catalog id cut to 16 bits,
// the 24-byte daily records, the intraday records with one-, two- and three-byte negative
// day counts and the interval sign-extended from 16 bits.
TEST_F(UpdateRunTest, RequestBodiesByteByByte)
{
    CapturedRequest katalog, daily, intraday;
    auto emptyList = [](fake::FakeSession& s) { s.SendEndOfList(0); };
    auto noSections = [](fake::FakeSession& s) {
        s.SendBlock(fake::WireWriter().Long(0));
        s.SendEndOfList(0);
    };
    Capture(srv.server, 11, 8, katalog, emptyList);
    Capture(srv.server, 4, 60, daily, noSections);
    Capture(srv.server, 7, 115, intraday, noSections);

    const int32_t t = DayNumberToday();
    data = UpdateRunData();
    data.directories = {MakeDirectory(tmp.Sub("bytes"), FORMAT_ASCII_COMMA, OleOf(t - 20), 0x12345)};
    data.catalogMap = {{0, 0x12345}};
    data.kind = UPDATE_KIND_NORMAL;
    auto entry = [](int32_t id, double firstDate, double lastDate, int16_t interval) {
        ExportSymbolInfo e;
        e.id = id;
        e.firstDate = firstDate;
        e.lastDate = lastDate;
        e.interval = interval;
        return UpdateDirSymbolInfo(1, e);   // directory 1 does not exist: nothing is written
    };
    data.dailyQueue = {entry(0x01020304, OleOf(t - 50), OleOf(t - 1), 0),
                       entry(258, OleOf(t - 100), 0.0, 0)};
    data.intradayQueue = {entry(0x0A0B0C0D, OleOf(t - 50), OleOf(t - 1) + 0.75, 15),  // 18:00
                          entry(7, OleOf(t - 50), OleOf(t - 35), -1),
                          entry(8, OleOf(t), 0.0, 60),
                          entry(9, OleOf(t - 10000), OleOf(t - 9995), 1)};
    CUpdateRun run(data, running, progress);
    run.SetStartPause(0);
    ASSERT_EQ(UPDATE_RUN_FINISHED, run.Run());
    ASSERT_EQ(t, DayNumberToday()) << "the day changed during the test";
    EXPECT_TRUE(srv.server.WaitForFinished(4, 10000));   // 55, 11, 4, 7

    std::vector<uint8_t> h11, b11, h4, b4, h7, b7;
    Put(h11, {0x56, 0x60, 0x03, 0x0B, 0x00, 0x00, 0x12, 0x67});   // session 4711
    Put(b11, {0x00, 0x00, 0x00, 0x04, 0x23, 0x45, 0x00, 0x00});   // 0x12345 cut to 0x2345

    Put(h4, {0x56, 0x60, 0x09, 0x04, 0x00, 0x00, 0x12, 0x67});
    Put(b4, {0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02});   // the count block alone
    Put(b4, {0x00, 0x00, 0x00, 0x30});                           // 2 records of 24 bytes
    Put(b4, {0x01, 0x02, 0x03, 0x04});
    Be32(b4, t - 6);     // five days before the last stored bar
    Be32(b4, t - 1);     // "Normal Update": up to yesterday
    Zeros(b4, 12);
    Put(b4, {0x00, 0x00, 0x01, 0x02});
    Be32(b4, t - 100);   // nothing stored: from the first date itself
    Be32(b4, t - 1);
    Zeros(b4, 12);

    Put(h7, {0x56, 0x60, 0x09, 0x07, 0x00, 0x00, 0x12, 0x67});
    Put(b7, {0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04});
    Put(b7, {0x00, 0x00, 0x00, 0x67});                           // 25 + 26 + 25 + 27 bytes
    Put(b7, {0x0A, 0x0B, 0x0C, 0x0D, 0x26, 0x00, 0x00, 0x00, 0x0F});          // -6, 15 min
    Zeros(b7, 16);
    Put(b7, {0x00, 0x00, 0x00, 0x07, 0x60, 0x28, 0xFF, 0xFF, 0xFF, 0xFF});    // -40, -1
    Zeros(b7, 16);
    Put(b7, {0x00, 0x00, 0x00, 0x08, 0x21, 0x00, 0x00, 0x00, 0x3C});          // today: -1
    Zeros(b7, 16);
    Put(b7, {0x00, 0x00, 0x00, 0x09, 0xA0, 0x27, 0x10, 0x00, 0x00, 0x00, 0x01});  // -10000
    Zeros(b7, 16);

    EXPECT_EQ(Hex(h11), Hex(katalog.header));
    EXPECT_EQ(Hex(b11), Hex(katalog.body));
    EXPECT_FALSE(katalog.more);
    EXPECT_EQ(Hex(h4), Hex(daily.header));
    EXPECT_EQ(Hex(b4), Hex(daily.body));
    EXPECT_FALSE(daily.more);
    EXPECT_EQ(Hex(h7), Hex(intraday.header));
    EXPECT_EQ(Hex(b7), Hex(intraday.body));
    EXPECT_FALSE(intraday.more);
}

// A directory that no longer opens and a symbol whose file cannot be read are skipped and
// named; the other symbols are written as usual.
TEST_F(UpdateRunTest, SkippedDirectoriesAndSymbolsAreNamed)
{
    srv.script->catalogs[12] = Instruments(1201, 3);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("sk0"), FORMAT_ASCII_COMMA, OleOf(today - 200), 12),
                                          MakeDirectory(tmp.Sub("sk1"), FORMAT_ASCII_COMMA, OleOf(today - 200), 0)};
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 200, today - 100));
    EXPECT_FALSE(report.outcome.Incomplete()) << report.outcome.lines.front();

    // The second symbol's file turns into text that is no price line (a first line that is no
    // bar is a column header; the second one is damage); the second directory loses its master.
    std::string unreadable = std::string(dirs[0].path) + "Z1202.prn";
    ASSERT_TRUE(PathExists(unreadable));
    WriteFileBytes(unreadable, "not a price line\r\nnor this one\r\n");
    ASSERT_TRUE(DeleteFileA((std::string(dirs[1].path) + "nvxexp.mas").c_str()));
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));

    const UpdateRunOutcome& outcome = report.outcome;
    EXPECT_EQ(1, outcome.skippedDirectories);
    EXPECT_EQ(1, outcome.skippedSymbols);
    EXPECT_EQ(2, report.dailyWrite.written);
    ASSERT_EQ(2u, outcome.lines.size());
    EXPECT_NE(std::string::npos, outcome.lines[0].find(std::string("The export directory ") + dirs[1].path + " was skipped"))
        << outcome.lines[0];
    EXPECT_NE(std::string::npos, outcome.lines[1].find(std::string("The symbol Z1202 of ") + dirs[0].path +
                                                       " was skipped: its data file cannot be read"))
        << outcome.lines[1];
    EXPECT_EQ("1 directory and 1 symbol skipped", outcome.Summary());
    EXPECT_EQ("not a price line\r\nnor this one\r\n", ReadFileBytes(unreadable));
}

// The entries of a folder filled by hand: the symbols "Z<id>" (which the symbol lookup knows)
// with the periods given. A MetaStock entry's data file holds its header alone; an ASCII entry's
// holds `asciiLine` (none for a daily entry).
NVXZenbaroutInfo MakeFolderWithPeriods(const std::string& folder, int format, double startDate,
                                       const std::vector<std::pair<int, int32_t>>& symbols,
                                       const std::string& asciiLine = std::string())
{
    NVXZenbaroutInfo info = MakeDirectory(folder, format, startDate, 0);
    CExportDirectory d;
    d.Init(format);
    EXPECT_TRUE(d.Open(info.path, info.format, info.interval));
    int added = 0;
    for (const auto& symbol : symbols)
    {
        ExportSymbolInfo e;
        e.Clear();
        std::snprintf(e.symbol, sizeof e.symbol, "Z%d", symbol.first);
        // A MetaStock master keeps no server id, so an id of each entry's own lets it take two
        // histories (daily and weekly) of one symbol; the lookup gives both the symbol's id.
        e.id = format == FORMAT_METASTOCK ? -(++added) : symbol.first;
        e.firstDate = e.lastDate = startDate;
        e.period = symbol.second;
        e.interval = symbol.second == PERIOD_INTRADAY ? 5 : 0;
        EXPECT_TRUE(d.AddSymbol(&e));
        if (format == FORMAT_METASTOCK)
        {
            std::string header(28, '\0');
            header[2] = 1;
            WriteFileBytes(folder + "f" + std::to_string(e.fileNumber) + ".DAT", header);
        }
        else
        {
            CExportDataFile file;
            EXPECT_TRUE(file.MakeFileName(d.m_directory, &e, format));
            WriteFileBytes(file.m_fileName, symbol.second == PERIOD_DAILY ? std::string() : asciiLine);
        }
    }
    EXPECT_TRUE(d.Save()) << d.LastError();
    return info;
}

NVXZenbaroutInfo MakeMetaStockFolder(const std::string& folder, double startDate,
                                     const std::vector<std::pair<int, int32_t>>& symbols)
{
    return MakeFolderWithPeriods(folder, FORMAT_METASTOCK, startDate, symbols);
}

// A daily update leaves the entries whose period is weekly or monthly, in every format, and the
// intraday ones of a MetaStock folder: listed, their files unchanged.
TEST_F(UpdateRunTest, EntriesThatAreNotDailyAreLeftByTheDailyUpdate)
{
    const struct
    {
        int format;
        std::vector<std::pair<int, int32_t>> symbols;   // the first one is daily
        const char* line;                                 // of the ASCII weekly and monthly files
    } cases[] = {
        {FORMAT_METASTOCK, {{1701, PERIOD_DAILY}, {1702, PERIOD_WEEKLY}, {1703, PERIOD_MONTHLY}, {1704, PERIOD_INTRADAY}}, ""},
        {FORMAT_ASCII_COMMA, {{1711, PERIOD_DAILY}, {1712, PERIOD_WEEKLY}, {1713, PERIOD_MONTHLY}},
         "230102,10.000,11.000,9.000,10.500,100\r\n"},
        {FORMAT_ASCII_COMMA_YYYYMMDD, {{1721, PERIOD_DAILY}, {1722, PERIOD_WEEKLY}, {1723, PERIOD_MONTHLY}},
         "20230102,10.000,11.000,9.000,10.500,100\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        std::vector<NVXZenbaroutInfo> dirs = {MakeFolderWithPeriods(tmp.Sub("wm" + std::to_string(c.format)), c.format,
                                                                    OleOf(today - 40), c.symbols, c.line)};
        std::vector<std::string> before;
        for (const auto& symbol : c.symbols)
            before.push_back(ReadFileBytes(DataFileOf(dirs[0], symbol.first)));
        ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 40, today - 1));
        EXPECT_FALSE(report.outcome.Incomplete()) << report.outcome.lines.front();
        EXPECT_EQ(1, report.dailyWrite.written);
        ASSERT_EQ(1u, data.dailyQueue.size());
        EXPECT_EQ(c.symbols[0].first, data.dailyQueue[0].symbol.id == 0 ? IdOf(data.dailyQueue[0].symbol)
                                                                        : data.dailyQueue[0].symbol.id);
        EXPECT_TRUE(SameBars(ExpectedDaily(c.symbols[0].first, today - 40, today - 1), StoredBars(dirs[0], c.symbols[0].first)));
        for (size_t n = 1; n < c.symbols.size(); ++n)
            EXPECT_EQ(before[n], ReadFileBytes(DataFileOf(dirs[0], c.symbols[n].first))) << c.symbols[n].first;
        CExportDirectory d;
        d.Init(c.format);
        ASSERT_TRUE(d.Open(dirs[0].path, c.format, 10));
        ASSERT_EQ(static_cast<int>(c.symbols.size()), d.GetSymbolCount());
        for (size_t n = 0; n < c.symbols.size(); ++n)
            EXPECT_EQ(c.symbols[n].second, d.m_symbols[n].period) << n;
    }
}

// The entries of a directory as its master lists them now.
std::vector<ExportSymbolInfo> EntriesOf(const NVXZenbaroutInfo& info)
{
    CExportDirectory d;
    d.Init(info.format);
    EXPECT_TRUE(d.Open(info.path, info.format, info.interval)) << d.LastError();
    return d.m_symbols;
}

std::string DataFileOfEntry(const NVXZenbaroutInfo& info, const ExportSymbolInfo& entry)
{
    CExportDataFile file;
    EXPECT_TRUE(file.MakeFileName(info.path, &entry, info.format));
    return file.m_fileName;
}

// A linked MetaStock folder holding a daily and a weekly or monthly history of one symbol, to
// which the lookup gives one server id. When the catalog no longer lists the symbol, the daily
// entry goes with its own data file; when it still does, the daily entry gets the bars. Either
// way the entries the daily update leaves alone stay listed in their places with their files.
TEST_F(UpdateRunTest, ADailyAndAWeeklyEntryOfOneSymbolAreToldApartByTheSyncAndTheWrite)
{
    const struct
    {
        const char* name;
        std::vector<int32_t> periods;   // of the entries of Z2401, in master order
        bool listed;                    // the catalog still lists Z2401
    } cases[] = {
        {"weekly before daily", {PERIOD_WEEKLY, PERIOD_DAILY}, false},
        {"monthly and weekly before daily", {PERIOD_MONTHLY, PERIOD_WEEKLY, PERIOD_DAILY}, false},
        {"daily between weekly and monthly", {PERIOD_WEEKLY, PERIOD_DAILY, PERIOD_MONTHLY}, false},
        {"daily before weekly", {PERIOD_DAILY, PERIOD_WEEKLY}, false},
        {"weekly before daily, still listed", {PERIOD_WEEKLY, PERIOD_DAILY}, true},
        {"monthly before daily, still listed", {PERIOD_MONTHLY, PERIOD_DAILY}, true},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int, int32_t>> symbols;
        for (int32_t period : c.periods)
            symbols.push_back({2401, period});
        symbols.push_back({2402, PERIOD_DAILY});
        NVXZenbaroutInfo dir =
            MakeFolderWithPeriods(tmp.Sub("twin" + std::to_string(++n)), FORMAT_METASTOCK, OleOf(today - 40), symbols);
        dir.catalogId = 26;
        srv.script->catalogs[26] = {synth::InstrumentFor(2402)};
        if (c.listed)
            srv.script->catalogs[26].push_back(synth::InstrumentFor(2401));
        const std::vector<ExportSymbolInfo> before = EntriesOf(dir);
        std::vector<std::string> files, bytes;
        for (const ExportSymbolInfo& e : before)
        {
            files.push_back(DataFileOfEntry(dir, e));
            bytes.push_back(ReadFileBytes(files.back()));
        }
        const size_t daily = static_cast<size_t>(
            std::find(c.periods.begin(), c.periods.end(), static_cast<int32_t>(PERIOD_DAILY)) - c.periods.begin());

        ASSERT_EQ(UPDATE_RUN_FINISHED, Run({dir}, UPDATE_KIND_DATE_RANGE, 0, today - 40, today - 1));
        EXPECT_FALSE(report.outcome.Incomplete()) << Lines(report.outcome);
        EXPECT_EQ(c.listed ? 0 : 1, report.symbolsRemoved);
        EXPECT_EQ(c.listed ? 2 : 1, report.dailyWrite.written);

        std::vector<ExportSymbolInfo> expected = before;
        if (!c.listed)
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(daily));
        const std::vector<ExportSymbolInfo> after = EntriesOf(dir);
        ASSERT_EQ(expected.size(), after.size());
        for (size_t i = 0; i < after.size(); ++i)
        {
            EXPECT_STREQ(expected[i].symbol, after[i].symbol) << i;
            EXPECT_EQ(expected[i].period, after[i].period) << i;
            EXPECT_EQ(expected[i].fileNumber, after[i].fileNumber) << i;
        }
        for (size_t i = 0; i < before.size(); ++i)
        {
            SCOPED_TRACE(files[i]);
            if (i == daily && !c.listed)
                EXPECT_FALSE(PathExists(files[i]));
            else if (i == daily || before[i].period == PERIOD_DAILY)
            {
                CExportDataFile file;
                file.LoadBars(dir.path, &before[i], FORMAT_METASTOCK);
                EXPECT_TRUE(SameBars(ExpectedDaily(IdOf(before[i]), today - 40, today - 1), file.m_bars));
            }
            else
                EXPECT_EQ(bytes[i], ReadFileBytes(files[i]));
        }
    }
}

// An ASCII entry with its own symbol text, server id and period.
ExportSymbolInfo AsciiEntry(const char* symbol, int32_t id, int32_t period, double date)
{
    ExportSymbolInfo e;
    e.Clear();
    std::strcpy(e.symbol, symbol);
    e.id = id;
    e.firstDate = e.lastDate = date;
    e.period = period;
    return e;
}

// An ASCII folder whose master lists these entries as they are, also two with one id (which
// AddSymbol would refuse, but other programs' masters hold); each entry's data file is made
// empty when it is missing.
NVXZenbaroutInfo MakeAsciiFolderOfEntries(const std::string& folder, double startDate, int catalogId,
                                          const std::vector<ExportSymbolInfo>& entries)
{
    NVXZenbaroutInfo info = MakeDirectory(folder, FORMAT_ASCII_COMMA, startDate, catalogId);
    CExportDirectory d;
    d.Init(FORMAT_ASCII_COMMA);
    EXPECT_TRUE(d.Open(info.path, info.format, info.interval));
    d.m_symbols = entries;
    d.m_modified = 1;
    EXPECT_TRUE(d.Save()) << d.LastError();
    for (const ExportSymbolInfo& e : entries)
        if (!PathExists(DataFileOfEntry(info, e)))
            WriteFileBytes(DataFileOfEntry(info, e), std::string());
    return info;
}

// A folder that lists one symbol twice: a MetaStock folder of another program with "Z2501" and
// "Z2501 " (the blank is read away, so both stand for one symbol, and the lookup gives both one
// id), or with the same symbol twice, and an ASCII master with an exact duplicate entry. The
// symbol is asked for twice, and each entry gets the bars in its own file (the shared file of
// the ASCII entries) and its own dates; the MASTER keeps the second symbol as it was spelt.
TEST_F(UpdateRunTest, EachEntryOfASymbolListedTwiceGetsItsBarsAndDates)
{
    const struct
    {
        const char* name;
        int format;
        bool blank;   // the second MetaStock symbol ends in a blank
    } cases[] = {
        {"MetaStock, the second one with a trailing blank", FORMAT_METASTOCK, true},
        {"MetaStock, the same symbol twice", FORMAT_METASTOCK, false},
        {"ASCII, an exact duplicate", FORMAT_ASCII_COMMA, false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = tmp.Sub("twice" + std::to_string(++n));
        const double start = OleOf(today - 40);
        NVXZenbaroutInfo dir;
        std::string secondSymbolField;
        if (c.format == FORMAT_METASTOCK)
        {
            dir = MakeFolderWithPeriods(folder, FORMAT_METASTOCK, start,
                                        {{2501, PERIOD_DAILY}, {2501, PERIOD_DAILY}, {2502, PERIOD_DAILY}});
            if (c.blank)
            {
                // The symbol fields of the second records: MASTER byte 36, EMASTER byte 11.
                std::string master = ReadFileBytes(folder + "MASTER");
                std::string emaster = ReadFileBytes(folder + "EMASTER");
                master[53 + 53 + 36 + 5] = ' ';
                emaster[192 + 192 + 11 + 5] = ' ';
                WriteFileBytes(folder + "MASTER", master);
                WriteFileBytes(folder + "EMASTER", emaster);
            }
            secondSymbolField = ReadFileBytes(folder + "MASTER").substr(53 + 53 + 36, 8);
        }
        else
        {
            const ExportSymbolInfo twin = AsciiEntry("Z2501", 2501, PERIOD_DAILY, start);
            dir = MakeAsciiFolderOfEntries(folder, start, 0, {twin, twin, AsciiEntry("Z2502", 2502, PERIOD_DAILY, start)});
        }
        ASSERT_EQ(3u, EntriesOf(dir).size());

        ASSERT_EQ(UPDATE_RUN_FINISHED, Run({dir}, UPDATE_KIND_DATE_RANGE, 0, today - 40, today - 1));
        EXPECT_FALSE(report.outcome.Incomplete()) << Lines(report.outcome);
        EXPECT_EQ(3, report.dailyWrite.written);
        const std::vector<ExportSymbolInfo> after = EntriesOf(dir);
        ASSERT_EQ(3u, after.size());
        for (const ExportSymbolInfo& e : after)
        {
            SCOPED_TRACE(DataFileOfEntry(dir, e));
            CExportDataFile file;
            file.LoadBars(dir.path, &e, dir.format);
            EXPECT_TRUE(SameBars(ExpectedDaily(IdOf(e), today - 40, today - 1), file.m_bars));
            ExpectDatesMatch(e, file.m_bars);
        }
        if (c.format == FORMAT_METASTOCK)
        {
            EXPECT_EQ(secondSymbolField, ReadFileBytes(folder + "MASTER").substr(53 + 53 + 36, 8));
        }
    }
}

// In an ASCII master, which keeps server ids, the daily entry of an id takes the daily bars, also
// when a weekly entry of that id with a text of its own comes first; the weekly file stays.
TEST_F(UpdateRunTest, TheDailyEntryOfAnIdTakesTheBarsBeforeAWeeklyOne)
{
    const double start = OleOf(today - 40);
    const NVXZenbaroutInfo dir =
        MakeAsciiFolderOfEntries(tmp.Sub("byid"), start, 0,
                                 {AsciiEntry("Z2431W", 2431, PERIOD_WEEKLY, start), AsciiEntry("Z2431", 2431, PERIOD_DAILY, start)});
    const std::vector<ExportSymbolInfo> before = EntriesOf(dir);
    const std::string weeklyFile = DataFileOfEntry(dir, before[0]);
    const std::string weeklyBytes = "230102,10.000,11.000,9.000,10.500,100\r\n";
    WriteFileBytes(weeklyFile, weeklyBytes);

    ASSERT_EQ(UPDATE_RUN_FINISHED, Run({dir}, UPDATE_KIND_DATE_RANGE, 0, today - 40, today - 1));
    EXPECT_FALSE(report.outcome.Incomplete()) << Lines(report.outcome);
    EXPECT_EQ(1, report.dailyWrite.written);
    EXPECT_EQ(weeklyBytes, ReadFileBytes(weeklyFile));
    const std::vector<ExportSymbolInfo> after = EntriesOf(dir);
    ASSERT_EQ(2u, after.size());
    EXPECT_EQ(before[0].lastDate, after[0].lastDate);
    CExportDataFile daily;
    daily.LoadBars(dir.path, &after[1], dir.format);
    EXPECT_TRUE(SameBars(ExpectedDaily(2431, today - 40, today - 1), daily.m_bars));
    ExpectDatesMatch(after[1], daily.m_bars);
}

// A linked ASCII folder that lists a daily and a weekly entry of one symbol, which name one data
// file, when the catalog no longer lists the symbol: the daily entry goes, but the file stays for
// the weekly entry, and a line names the removal (the run is incomplete). Two daily entries of
// the symbol both go, and so does their file.
TEST_F(UpdateRunTest, ARemovedEntryLeavesTheDataFileAnotherEntryStillNames)
{
    const struct
    {
        const char* name;
        std::vector<int32_t> periods;   // of the entries of Z2421, in master order
    } cases[] = {
        {"daily before weekly", {PERIOD_DAILY, PERIOD_WEEKLY}},
        {"weekly before daily", {PERIOD_WEEKLY, PERIOD_DAILY}},
        {"two daily entries", {PERIOD_DAILY, PERIOD_DAILY}},
    };
    srv.script->catalogs[28] = {synth::InstrumentFor(2422)};
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const double start = OleOf(today - 40);
        std::vector<ExportSymbolInfo> entries;
        for (int32_t period : c.periods)
            entries.push_back(AsciiEntry("Z2421", 2421, period, start));
        entries.push_back(AsciiEntry("Z2422", 2422, PERIOD_DAILY, start));
        const NVXZenbaroutInfo dir = MakeAsciiFolderOfEntries(tmp.Sub("kept" + std::to_string(++n)), start, 28, entries);
        const std::string shared = DataFileOfEntry(dir, entries[0]);
        const std::string bytes = "230102,10.000,11.000,9.000,10.500,100\r\n";
        WriteFileBytes(shared, bytes);
        const bool weekly = std::count(c.periods.begin(), c.periods.end(), static_cast<int32_t>(PERIOD_WEEKLY)) > 0;

        ASSERT_EQ(UPDATE_RUN_FINISHED, Run({dir}, UPDATE_KIND_DATE_RANGE, 0, today - 40, today - 1));
        std::vector<int32_t> left;
        for (const ExportSymbolInfo& e : EntriesOf(dir))
            left.push_back(e.id == 2421 ? e.period : -1);
        if (weekly)
        {
            EXPECT_EQ((std::vector<int32_t>{PERIOD_WEEKLY, -1}), left);
            EXPECT_EQ(1, report.symbolsRemoved);
            EXPECT_EQ(bytes, ReadFileBytes(shared));
            EXPECT_TRUE(report.outcome.Incomplete());
            ASSERT_EQ(1u, report.outcome.lines.size()) << Lines(report.outcome);
            EXPECT_EQ("The symbol Z2421 of " + std::string(dir.path) +
                          " was removed, as its catalog no longer lists it; its data file " + shared +
                          " was kept, as the weekly entry of Z2421 still names it.",
                      report.outcome.lines[0]);
        }
        else
        {
            EXPECT_EQ((std::vector<int32_t>{-1}), left);
            EXPECT_EQ(2, report.symbolsRemoved);
            EXPECT_FALSE(PathExists(shared));
            EXPECT_FALSE(report.outcome.Incomplete()) << Lines(report.outcome);
        }
        EXPECT_EQ(1, report.dailyWrite.written);
    }
}

// A master save that fails after the catalog list removed entries puts the table back as the
// master on disk lists it: each removed entry in its own place, also the daily one of a symbol
// whose weekly history has the same id, and the new entries gone. No data file is deleted.
TEST_F(UpdateRunTest, ATableTakenBackAfterAFailedMasterSaveHasEachEntryInItsPlace)
{
    const NVXZenbaroutInfo dir =
        MakeFolderWithPeriods(tmp.Sub("back"), FORMAT_METASTOCK, OleOf(today - 40),
                              {{2411, PERIOD_WEEKLY}, {2411, PERIOD_DAILY}, {2412, PERIOD_DAILY}, {2413, PERIOD_DAILY}});
    const std::string folder = dir.path;
    CExportDirectory d;
    d.Init(FORMAT_METASTOCK);
    ASSERT_TRUE(d.Open(dir.path, dir.format, dir.interval));
    for (ExportSymbolInfo& e : d.m_symbols)
        e.id = IdOf(e);   // as the lookup gives them
    const std::vector<ExportSymbolInfo> before = d.m_symbols;
    const FolderSnapshot files = SnapshotFolder(folder);

    CatalogSyncStats stats;
    {
        HeldFiles held({folder + "MASTER"});
        ASSERT_TRUE(held.AllHeld());
        ApplyCatalogList(d, dir, {CatalogRecord(2413), CatalogRecord(2414)}, stats);
    }
    EXPECT_TRUE(stats.masterNotWritten);
    EXPECT_FALSE(stats.applied);
    EXPECT_EQ(0, stats.added);
    EXPECT_EQ(0, stats.removed);
    EXPECT_EQ(0, d.m_modified);
    ASSERT_EQ(before.size(), d.m_symbols.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&before[i], &d.m_symbols[i], sizeof(ExportSymbolInfo)))
            << i << ": " << d.m_symbols[i].symbol << " period " << d.m_symbols[i].period;
    EXPECT_EQ(files, SnapshotFolder(folder));
}

// A garbage EMASTER and a garbage data file: the run names both, keeps the EMASTER aside and
// writes it anew, leaves the data file as it is, and is incomplete (an unattended run ends with 7).
TEST_F(UpdateRunTest, DamagedEMasterAndDataFileAreNamedAndTheRunIsIncomplete)
{
    std::vector<NVXZenbaroutInfo> dirs = {
        MakeMetaStockFolder(tmp.Sub("dm"), OleOf(today - 40), {{1801, PERIOD_DAILY}, {1802, PERIOD_DAILY}})};
    const std::string folder = dirs[0].path;
    std::string garbage(192 * 3, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 131 + 7);
    WriteFileBytes(folder + "EMASTER", garbage);
    std::string damagedData(28 * 4, '\0');
    for (size_t i = 0; i < damagedData.size(); ++i)
        damagedData[i] = static_cast<char>(i * 29 + 3);
    WriteFileBytes(folder + "f2.DAT", damagedData);

    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 40, today - 1));
    const UpdateRunOutcome& outcome = report.outcome;
    EXPECT_TRUE(outcome.Incomplete());
    EXPECT_EQ(1, outcome.repairedMasters);
    EXPECT_EQ(1, outcome.skippedSymbols);
    ASSERT_EQ(2u, outcome.lines.size());
    EXPECT_NE(std::string::npos, outcome.lines[0].find("A master of the export directory " + folder + " was damaged: EMASTER"))
        << outcome.lines[0];
    EXPECT_NE(std::string::npos, outcome.lines[1].find("The symbol Z1802 of " + folder +
                                                       " was skipped: its data file cannot be read"))
        << outcome.lines[1];
    EXPECT_EQ("1 symbol skipped, 1 damaged master kept aside", outcome.Summary());
    EXPECT_EQ(garbage, ReadFileBytes(folder + "EMASTER.damaged"));
    EXPECT_EQ(damagedData, ReadFileBytes(folder + "f2.DAT"));
    EXPECT_TRUE(SameBars(ExpectedDaily(1801, today - 40, today - 1), StoredBars(dirs[0], 1801)));
    // EMASTER now holds the two entries' records.
    const std::string emaster = ReadFileBytes(folder + "EMASTER");
    ASSERT_EQ(3u * 192, emaster.size());
    EXPECT_EQ("Z1801", std::string(emaster.data() + 192 + 11));
    EXPECT_EQ("Z1802", std::string(emaster.data() + 2 * 192 + 11));
}

// A failed symbol lookup leaves the entries of a MetaStock folder without server ids: none of
// them is asked for (an id of 0 names no instrument), their files stay as they are, and the
// line names the failed lookup and the directory left without its update. The other
// directories are updated as usual. Whatever way the lookup fails.
TEST_F(UpdateRunTest, FailedLookupAsksForNoSymbolWithoutAnId)
{
    const fake::FakeServer::Handler lookup = srv.server.HandlerFor(131);
    const struct
    {
        const char* name;
        std::function<void()> arm;
        const char* why;
    } cases[] = {
        {"closed", [&] { srv.lookupFails = true; }, "failed: readBlock"},
        {"error status", [&] { srv.lookupEndStatus = -1; }, "failed: its answer ended with status -1"},
        {"oversize block", [&] { fake::ArmConnectionFault(srv.server, 131, fake::ConnectionFault::OversizeBlock); },
         "failed: readSize"},
        {"busy", [&] { fake::ArmConnectionFault(srv.server, 131, fake::ConnectionFault::Busy); },
         "failed: writeHeader|cRequestRunning"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++n;
        std::vector<NVXZenbaroutInfo> dirs = {
            MakeMetaStockFolder(tmp.Sub("nolk" + std::to_string(n)), OleOf(today - 40), {{1901, PERIOD_DAILY}, {1902, PERIOD_DAILY}}),
            MakeFolderWithPeriods(tmp.Sub("lkasc" + std::to_string(n)), FORMAT_ASCII_COMMA, OleOf(today - 40), {{1905, PERIOD_DAILY}}),
        };
        const std::string f1 = ReadFileBytes(DataFileOf(dirs[0], 1901));
        const std::string f2 = ReadFileBytes(DataFileOf(dirs[0], 1902));
        c.arm();
        ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 40, today - 1));
        srv.lookupFails = false;
        srv.lookupEndStatus = 0;
        srv.server.Handle(131, lookup);

        ASSERT_EQ(1u, srv.script->lastDaily.size());
        EXPECT_EQ(1905, srv.script->lastDaily[0].id);
        EXPECT_EQ(1, report.dailyWrite.written);
        EXPECT_EQ(0, report.dailyWrite.notReceived);
        EXPECT_TRUE(report.outcome.Incomplete());
        EXPECT_TRUE(HasLine(report.outcome, std::string("The symbol lookup of ") + dirs[0].path + " " + c.why))
            << Lines(report.outcome);
        EXPECT_TRUE(HasLine(report.outcome, "; the directory was left without its update (its 2 symbols have no server id)."))
            << Lines(report.outcome);
        EXPECT_FALSE(HasLine(report.outcome, "no history arrived")) << Lines(report.outcome);
        EXPECT_EQ(f1, ReadFileBytes(DataFileOf(dirs[0], 1901)));
        EXPECT_EQ(f2, ReadFileBytes(DataFileOf(dirs[0], 1902)));
        EXPECT_TRUE(SameBars(ExpectedDaily(1905, today - 40, today - 1), StoredBars(dirs[1], 1905)));
    }
}

// A master that cannot be written after the bars went into the data files: the run names it
// with the store's reason (the file) on a line of its own and is incomplete (an unattended run
// ends with 7); the master set stays as it was and no symbol is said to be skipped.
TEST_F(UpdateRunTest, AMasterThatCannotBeWrittenIsNamedAndTheRunIsIncomplete)
{
    const struct
    {
        int format;
        const char* held;
    } cases[] = {
        {FORMAT_METASTOCK, "EMASTER"},
        {FORMAT_METASTOCK, "MASTER"},
        {FORMAT_ASCII_COMMA, "nvxexp.mas"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.held);
        ++n;
        std::vector<NVXZenbaroutInfo> dirs = {MakeFolderWithPeriods(tmp.Sub("ro" + std::to_string(n)), c.format, OleOf(today - 40),
                                                                    {{2001, PERIOD_DAILY}, {2002, PERIOD_DAILY}})};
        const std::string folder = dirs[0].path;
        std::vector<std::string> masters = {folder + "MASTER", folder + "EMASTER"};
        if (c.format != FORMAT_METASTOCK)
            masters = {folder + "nvxexp.mas"};
        std::vector<std::string> before;
        for (const std::string& m : masters)
            before.push_back(ReadFileBytes(m));
        {
            HeldFiles held({folder + c.held});
            ASSERT_TRUE(held.AllHeld());
            ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 40, today - 1));
        }
        const UpdateRunOutcome& outcome = report.outcome;
        EXPECT_TRUE(outcome.Incomplete());
        EXPECT_EQ(1, outcome.unwrittenMasters);
        EXPECT_EQ(0, outcome.skippedSymbols);
        ASSERT_EQ(1u, outcome.lines.size()) << Lines(outcome);
        EXPECT_EQ(0u, outcome.lines[0].find("The master of the export directory " + folder + " could not be written: "))
            << outcome.lines[0];
        EXPECT_NE(std::string::npos, outcome.lines[0].find(folder + c.held)) << outcome.lines[0];
        EXPECT_NE(std::string::npos, outcome.lines[0].find("; the data files written hold their new bars, but the master "
                                                           "does not record their dates."))
            << outcome.lines[0];
        EXPECT_EQ("1 master not written", outcome.Summary());
        for (size_t i = 0; i < masters.size(); ++i)
            EXPECT_EQ(before[i], ReadFileBytes(masters[i])) << masters[i];
        EXPECT_EQ(2, report.dailyWrite.written);
        EXPECT_TRUE(SameBars(ExpectedDaily(2001, today - 40, today - 1), StoredBars(dirs[0], 2001)));
    }
}

namespace {

// The MASTER made read-only as soon as its replacement is renamed into place, so that a save
// that fails after it cannot put it back.
std::string g_MasterLockedAfterRename;

void LockMasterAfterRename(filelib::ReplaceStep step, const char* path)
{
    if (step == filelib::ReplaceStep::Renamed && g_MasterLockedAfterRename == path)
        SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY);
}

} // namespace

// A master save that replaced MASTER, could not replace EMASTER and then could not put MASTER
// back leaves a mixed set: the run's line names the file it could not put back and says which
// master files were left old, instead of a master that records none of the new dates.
TEST_F(UpdateRunTest, AMasterSetLeftMixedByAFailedSaveNamesTheFilesLeftOld)
{
    std::vector<NVXZenbaroutInfo> dirs = {MakeFolderWithPeriods(tmp.Sub("mixed"), FORMAT_METASTOCK, OleOf(today - 40),
                                                                {{2001, PERIOD_DAILY}, {2002, PERIOD_DAILY}})};
    const std::string folder = dirs[0].path;
    const std::string master0 = ReadFileBytes(folder + "MASTER"), emaster0 = ReadFileBytes(folder + "EMASTER");
    g_MasterLockedAfterRename = folder + "MASTER";
    filelib::SetReplaceStepHook(LockMasterAfterRename);
    {
        HeldFiles held({folder + "EMASTER"});
        ASSERT_TRUE(held.AllHeld());
        ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_DATE_RANGE, 0, today - 40, today - 1));
    }
    filelib::SetReplaceStepHook(nullptr);
    SetFileAttributesA((folder + "MASTER").c_str(), FILE_ATTRIBUTE_NORMAL);

    const UpdateRunOutcome& outcome = report.outcome;
    EXPECT_TRUE(outcome.Incomplete());
    EXPECT_EQ(1, outcome.unwrittenMasters);
    ASSERT_EQ(1u, outcome.lines.size()) << Lines(outcome);
    const std::string& line = outcome.lines[0];
    EXPECT_EQ(0u, line.find("The master of the export directory " + folder + " could not be written: ")) << line;
    EXPECT_NE(std::string::npos, line.find("\"" + folder + "MASTER\" could not be put back as it was")) << line;
    EXPECT_NE(std::string::npos, line.find("; the data files written hold their new bars, and the master records their "
                                           "dates but for EMASTER, which was left old."))
        << line;
    EXPECT_EQ(std::string::npos, line.find("the master does not record their dates")) << line;
    // As the line says: MASTER holds the new dates, EMASTER the old ones.
    EXPECT_NE(master0, ReadFileBytes(folder + "MASTER"));
    EXPECT_EQ(emaster0, ReadFileBytes(folder + "EMASTER"));
    EXPECT_TRUE(SameBars(ExpectedDaily(2001, today - 40, today - 1), StoredBars(dirs[0], 2001)));
}

// A new linked directory whose master cannot be written: the catalog's symbols cannot be
// listed, so none of them is queued or said to be missing, no file is made for them, and the
// line names the master with its reason.
TEST_F(UpdateRunTest, ANewLinkedDirectoryWhoseMasterCannotBeWrittenGetsNoSymbols)
{
    srv.script->catalogs[23] = Instruments(2101, 3);
    const struct
    {
        int format;
        std::vector<std::string> held;
    } cases[] = {
        {FORMAT_METASTOCK, {"MASTER", "EMASTER"}},
        {FORMAT_ASCII_COMMA, {"nvxexp.mas"}},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        ++n;
        std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("newro" + std::to_string(n)), c.format, OleOf(today - 40), 23)};
        const std::string folder = dirs[0].path;
        std::vector<std::string> paths;
        for (const std::string& name : c.held)
            paths.push_back(folder + name);
        std::vector<std::string> files;
        for (const std::string& p : paths)
            files.push_back(ReadFileBytes(p));
        {
            HeldFiles held(paths);
            ASSERT_TRUE(held.AllHeld());
            ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
        }
        const UpdateRunOutcome& outcome = report.outcome;
        EXPECT_TRUE(outcome.Incomplete());
        ASSERT_EQ(1u, outcome.lines.size()) << Lines(outcome);
        EXPECT_EQ(0u, outcome.lines[0].find("The master of the export directory " + folder + " could not be written: "))
            << outcome.lines[0];
        EXPECT_NE(std::string::npos, outcome.lines[0].find(folder + c.held[0])) << outcome.lines[0];
        EXPECT_NE(std::string::npos, outcome.lines[0].find("the directory was not synchronised with its catalog"))
            << outcome.lines[0];
        EXPECT_EQ(0, report.symbolsAdded);
        EXPECT_EQ(0, report.catalogsApplied);
        EXPECT_TRUE(data.dailyQueue.empty());
        EXPECT_TRUE(srv.script->lastDaily.empty());
        for (size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(files[i], ReadFileBytes(paths[i])) << paths[i];
        for (int id = 2101; id <= 2103; ++id)
            EXPECT_FALSE(PathExists(folder + "Z" + std::to_string(id) + ".prn")) << id;
        EXPECT_TRUE(DirectoryIds(dirs[0]).empty());
    }
}

// A second update that brings no new bars writes no file, in every format the store writes:
// each price file and master keeps its bytes and its time (made old first, so that a write
// within the same second would show).
TEST_F(UpdateRunTest, AnUpdateWithoutNewBarsLeavesEveryFileAsItWas)
{
    const int formats[] = {FORMAT_ASCII_COMMA,          FORMAT_ASCII_TAB, FORMAT_ASCII_EXCEL_DASH,
                           FORMAT_ASCII_EXCEL_SLASH,    FORMAT_ASCII_COMMA_YYYYMMDD,
                           FORMAT_ASCII_COMMA_INTRADAY, FORMAT_HERMES,    FORMAT_METASTOCK};
    srv.script->catalogs[27] = Instruments(2501, 2);
    for (int format : formats)
    {
        SCOPED_TRACE(format);
        const std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("same" + std::to_string(format)), format,
                                                                  OleOf(today - 20), 27, 60)};
        const std::string folder = dirs[0].path;
        ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
        ASSERT_FALSE(report.outcome.Incomplete()) << Lines(report.outcome);
        const BarWriteStats& written = IsIntradayFormat(format) ? report.intradayWrite : report.dailyWrite;
        ASSERT_EQ(2, written.written);
        ASSERT_EQ(2u, DirectoryIds(dirs[0]).size());
        ASSERT_TRUE(AgeFilesOfFolder(folder));
        const FolderSnapshot files = SnapshotFolder(folder);
        const FolderWriteTimes times = WriteTimesOfFolder(folder);

        ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
        EXPECT_FALSE(report.outcome.Incomplete()) << Lines(report.outcome);
        EXPECT_EQ(2, (IsIntradayFormat(format) ? report.intradayWrite : report.dailyWrite).written);
        EXPECT_EQ(files, SnapshotFolder(folder));
        EXPECT_EQ(times, WriteTimesOfFolder(folder));
    }
}

// Entries of an ASCII folder that store no server id cannot be asked for: they are not, their
// files stay as they are, and one line names the directory and how many symbols were left
// without their update, as after a failed lookup. The run is incomplete.
TEST_F(UpdateRunTest, SymbolsWithoutAServerIdAreNamedAndNotAskedFor)
{
    const struct
    {
        int format;
        std::vector<int> ids;        // of the entries Z<id>
        std::vector<int> withoutId;  // the ids the master loses
        const char* tail;            // of the line
    } cases[] = {
        {FORMAT_ASCII_COMMA, {2601, 2602}, {2601, 2602},
         "; the directory was left without its update (its 2 symbols have no server id)."},
        {FORMAT_ASCII_TAB, {2611, 2612, 2613}, {2612},
         "; 1 symbol without a server id was left without its update."},
        {FORMAT_ASCII_COMMA_YYYYMMDD, {2621, 2622, 2623}, {2621, 2623},
         "; 2 symbols without a server id were left without their update."},
        {FORMAT_ASCII_COMMA_INTRADAY, {2631}, {2631},
         "; the directory was left without its update (its symbol has no server id)."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        std::vector<std::pair<int, int32_t>> symbols;
        for (int id : c.ids)
            symbols.push_back({id, PERIOD_DAILY});
        const std::vector<NVXZenbaroutInfo> dirs = {
            MakeFolderWithPeriods(tmp.Sub("noid" + std::to_string(c.format)), c.format, OleOf(today - 40), symbols)};
        srv.script->lastDaily.clear();
        srv.script->lastIntraday.clear();
        std::vector<std::string> files;
        {
            CExportDirectory d;
            d.Init(c.format);
            ASSERT_TRUE(d.Open(dirs[0].path, c.format, 10));
            for (ExportSymbolInfo& e : d.m_symbols)
                if (std::find(c.withoutId.begin(), c.withoutId.end(), e.id) != c.withoutId.end())
                {
                    files.push_back(DataFileOfEntry(dirs[0], e));
                    WriteFileBytes(files.back(), "");
                    e.id = 0;
                    d.m_modified = 1;
                }
            ASSERT_EQ(1, d.Save());
        }

        ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
        std::vector<int> asked;
        for (const auto& record : srv.script->lastDaily)
            asked.push_back(record.id);
        for (const auto& record : srv.script->lastIntraday)
            asked.push_back(record.id);
        EXPECT_EQ(c.ids.size() - c.withoutId.size(), asked.size());
        EXPECT_EQ(asked.end(), std::find(asked.begin(), asked.end(), 0));
        const UpdateRunOutcome& outcome = report.outcome;
        EXPECT_TRUE(outcome.Incomplete());
        EXPECT_EQ(static_cast<int>(c.withoutId.size()), outcome.skippedSymbols);
        ASSERT_EQ(1u, outcome.lines.size()) << Lines(outcome);
        EXPECT_EQ(std::string("The export directory ") + dirs[0].path + " lists symbols without a server id" + c.tail,
                  outcome.lines[0]);
        EXPECT_EQ(std::to_string(c.withoutId.size()) + (c.withoutId.size() == 1 ? " symbol skipped" : " symbols skipped"),
                  outcome.Summary());
        for (const std::string& file : files)
            EXPECT_EQ("", ReadFileBytes(file)) << file;
    }
}

// A server that sends wait bytes for ever ends the daily request at the wait-byte limit: a
// failed connection, named on its line, and the run goes on to its end.
TEST_F(UpdateRunTest, WaitBytesForEverEndTheRequestAtTheirLimit)
{
    srv.script->catalogs[24] = Instruments(2201, 2);
    std::vector<NVXZenbaroutInfo> dirs = {MakeDirectory(tmp.Sub("wait"), FORMAT_ASCII_COMMA, OleOf(today - 40), 24)};
    fake::ArmConnectionFault(srv.server, 4, fake::ConnectionFault::WaitForever);
    ScopedWaitByteLimit limit(3000);
    ASSERT_EQ(UPDATE_RUN_FINISHED, Run(dirs, UPDATE_KIND_NORMAL));
    EXPECT_EQ(1, report.connectionErrors);
    EXPECT_TRUE(report.outcome.Incomplete());
    EXPECT_TRUE(HasLine(report.outcome, "The daily history request failed: writeHeader: the server kept the request "
                                        "waiting for more than 3 seconds"))
        << Lines(report.outcome);
    EXPECT_EQ(2, report.symbolsAdded);
}

}  // namespace
