// The real zelk.exe started unattended against damaged files and a data server that fails in
// each way the protocol allows: the exit code, the line on the standard error output, no window
// left waiting for a person, and every file either unchanged or updated whole.
//
// Each case starts from the same state: four export directories (MetaStock, ASCII, an ASCII one
// linked to catalog 77, ASCII intraday) whose symbols hold the history up to a month ago, written
// by an update run inside this test program, and a configuration pointing at the fake server.
#include "app/AppTestSupport.h"

#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/ui/CommandLineResult.h"
#include "NVXZenbar/config/ConfigStore.h"
#include "NVXZenbar/config/PasswordStore.h"
#include "NVXZenbar/update/UpdateProgress.h"
#include "NVXZenbar/update/UpdateRun.h"
#include "fakeserver/handlers/ConnectionFaults.h"
#include "support/HeldFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

const DWORD kRunTimeoutMs = 30000;
// The client gives up on a silent server after 30 seconds.
const DWORD kStallTimeoutMs = 55000;
const int kCatalog = 77;

class SilentProgress : public IUpdateProgress
{
public:
    void SetStatusText(const char*) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
};

// Every file below a folder with its bytes.
void Snapshot(const std::string& folder, std::map<std::string, std::string>& files)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            Snapshot(path + "\\", files);
        else
            files[path] = ReadFileBytes(path);
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

synth::Instrument CatalogInstrument(int id)
{
    const fake::Instrument* demo = DemoInstrument(id);
    synth::Instrument instrument;
    instrument.id = id;
    instrument.symbol = demo ? demo->symbol : "";
    instrument.name = demo ? demo->name : "";
    return instrument;
}

std::string SymbolOf(int id)
{
    const fake::Instrument* demo = DemoInstrument(id);
    return demo ? demo->symbol : "";
}

class UnattendedRun;

struct FaultCase
{
    const char* name;
    std::string arguments;   // "%ascii%" stands for the ASCII directory's folder
    std::function<void(UnattendedRun&)> arrange;   // damages files or arms the server
    DWORD exitCode;
    std::function<std::vector<std::string>(const UnattendedRun&)> errorLines;   // each must appear
    std::vector<int> updated;    // ids whose files hold the history up to the last days
    DWORD timeoutMs = kRunTimeoutMs;
    std::vector<std::string> absentLines = {};   // none of them may appear
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnattendedRun : public ::testing::TestWithParam<FaultCase>
{
public:
    void SetUp() override
    {
        server.history->catalogs[kCatalog] = {CatalogInstrument(10005), CatalogInstrument(10006)};
        metastock = MakeDirectory(folder.Sub("metastock"), FORMAT_METASTOCK, {10001, 10002});
        ascii = MakeDirectory(folder.Sub("ascii"), FORMAT_ASCII_COMMA, {10003, 10004});
        linked = MakeDirectory(folder.Sub("linked"), FORMAT_ASCII_COMMA, {10005});
        linked.catalogId = kCatalog;
        strcpy(linked.catalogName, "Catalog 77");
        intraday = MakeDirectory(folder.Sub("intraday"), FORMAT_ASCII_COMMA_INTRADAY, {10007});
        intraday.interval = 60;
        Seed();
        WriteClientConfig("", server.server.Port(), "1000", "DEMO", Directories(),
                          {{"first", {metastock.path}}, {"second", {ascii.path, linked.path}}});
        ASSERT_TRUE(config.LocateFolder());
    }

    std::vector<NVXZenbaroutInfo> Directories() const { return {metastock, ascii, linked, intraday}; }

    // The history from three months to one month ago, written as an update run writes it.
    void Seed()
    {
        SetServerHost("127.0.0.1");
        g_ServerPort = server.server.Port();
        UpdateRunData data;
        data.directories = Directories();
        for (size_t i = 0; i < data.directories.size(); ++i)
            data.catalogMap.push_back({(int)i, data.directories[i].catalogId});
        data.account = "1000";
        data.password = "DEMO";
        data.kind = UPDATE_KIND_DATE_RANGE;
        data.startDay = DayNumberToday() - 90;
        data.endDay = DayNumberToday() - 30;
        RunningFlag running{1};
        SilentProgress progress;
        CUpdateRun run(data, running, progress);
        run.SetStartPause(0);
        ASSERT_EQ(UPDATE_RUN_FINISHED, run.Run());
        ASSERT_TRUE(run.Report().outcome.lines.empty()) << run.Report().outcome.lines.front();
        for (int id : {10001, 10002, 10003, 10004, 10005, 10006, 10007})
        {
            ASSERT_FALSE(LastDays(id).empty()) << id;
            dataFiles[id] = FindDataFile(id);
        }
    }

    const NVXZenbaroutInfo& DirectoryOf(int id) const
    {
        if (id <= 10002)
            return metastock;
        if (id <= 10004)
            return ascii;
        if (id <= 10006)
            return linked;
        return intraday;
    }
    PeriodeArray LastDays(int id) const { return StoredBars(DirectoryOf(id), id); }

    // The data file of a symbol, as the store named it before the case damaged anything.
    std::string DataFile(int id) const
    {
        auto it = dataFiles.find(id);
        return it != dataFiles.end() ? it->second : std::string();
    }
    std::string FindDataFile(int id) const
    {
        const NVXZenbaroutInfo& info = DirectoryOf(id);
        CExportDirectory directory;
        directory.Init(info.format);
        EXPECT_TRUE(directory.Open(info.path, info.format, info.interval)) << directory.LastError();
        for (ExportSymbolInfo& entry : directory.m_symbols)
            if (entry.id == id || SymbolOf(id) == entry.symbol)
            {
                CExportDataFile file;
                EXPECT_TRUE(file.MakeFileName(directory.m_directory, &entry, info.format));
                return file.m_fileName;
            }
        ADD_FAILURE() << "no entry for " << id;
        return std::string();
    }
    std::string ConfigFile(const char* name) const { return config.PathOf(name); }

    // A file of an export directory: it must be left as damaged.
    void Damage(const std::string& path, const std::function<void(std::string&)>& change)
    {
        std::string bytes = ReadFileBytes(path);
        change(bytes);
        WriteFileBytes(path, bytes);
        damaged[path] = bytes;
    }
    // The MetaStock directory's master without its last `bytes` (a whole record or a part of
    // one), its header still counting the record: the run keeps it aside before it writes the
    // master anew.
    void CutMaster(const char* file, size_t bytes)
    {
        const std::string path = std::string(metastock.path) + file;
        std::string kept = ReadFileBytes(path);
        kept.resize(kept.size() - bytes);
        WriteFileBytes(path, kept);
        keptCopies[path + ".damaged"] = kept;
    }
    // The entries of an ASCII directory without their server ids, as a master of another
    // program may hold them.
    void DropServerIds(const NVXZenbaroutInfo& info)
    {
        CExportDirectory directory;
        directory.Init(info.format);
        ASSERT_TRUE(directory.Open(info.path, info.format, info.interval)) << directory.LastError();
        for (ExportSymbolInfo& entry : directory.m_symbols)
            entry.id = 0;
        directory.m_modified = 1;
        ASSERT_EQ(1, directory.Save()) << directory.LastError();
    }
    // A configuration file: the program saves the configuration at its end, so a file it
    // reported is kept aside first; one the configuration reads as far as it reaches is not.
    void DamageConfig(const char* name, const std::function<void(std::string&)>& change, bool keptAside = true)
    {
        const std::string path = ConfigFile(name);
        std::string bytes = ReadFileBytes(path);
        change(bytes);
        WriteFileBytes(path, bytes);
        if (keptAside)
            keptCopies[path + ".damaged"] = bytes;
        configDamaged = true;
    }
    // Configuration files held open by another program while the run goes, so that every save
    // fails on them as on a full disk; the window layout is written first, as an earlier run
    // of the window leaves it.
    void HoldConfig(const std::vector<const char*>& names)
    {
        ConfigWriter layout;
        WindowLayout().Serialize(layout);
        WriteFileBytes(ConfigFile(CONFIG_WINDOW_FILE), std::string(layout.Bytes().begin(), layout.Bytes().end()));
        std::vector<std::string> paths;
        for (const char* name : names)
            paths.push_back(ConfigFile(name));
        held.reset(new HeldFiles(paths));
        ASSERT_TRUE(held->AllHeld());
    }

    TestFolder folder{"zelk-fault-"};
    AppServer server;
    CConfigStore config;
    NVXZenbaroutInfo metastock, ascii, linked, intraday;
    std::map<std::string, std::string> damaged;   // files a case damaged, with their damaged bytes
    std::map<std::string, std::string> keptCopies;   // copies of configuration files that must exist
    bool configDamaged = false;
    std::map<int, std::string> dataFiles;
    std::unique_ptr<HeldFiles> held;   // files nothing may replace while the program runs
};

TEST_P(UnattendedRun, EndsWithItsCodeAndLeavesFilesWhole)
{
    const FaultCase& c = GetParam();
    if (c.arrange)
        c.arrange(*this);
    std::map<std::string, std::string> before;
    Snapshot(folder.Path(), before);

    std::string arguments = c.arguments;
    const size_t folderAt = arguments.find("%ascii%");
    if (folderAt != std::string::npos)
        arguments.replace(folderAt, 7, "\"" + std::string(ascii.path, strlen(ascii.path) - 1) + "\"");
    bool boxSeen = false;
    ProgramRun run = RunZelk(arguments, c.timeoutMs, [&](DWORD pid) {
        // A message box of the client has the program's name as its caption.
        boxSeen = boxSeen || FindProcessWindow(pid, "zelk") != nullptr;
    });
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.ended) << "left waiting:\n" << run.windowsAtTimeOut << run.errorOutput;
    EXPECT_FALSE(boxSeen) << run.errorOutput;
    EXPECT_EQ(c.exitCode, run.exitCode) << run.errorOutput;
    if (c.errorLines)
    {
        for (const std::string& line : c.errorLines(*this))
            EXPECT_NE(std::string::npos, run.errorOutput.find(line)) << "missing: " << line << "\nin:\n" << run.errorOutput;
    }
    for (const std::string& line : c.absentLines)
        EXPECT_EQ(std::string::npos, run.errorOutput.find(line)) << "unexpected: " << line << "\nin:\n" << run.errorOutput;
    if (c.exitCode == ZELK_EXIT_OK)
    {
        EXPECT_EQ(std::string::npos, run.errorOutput.find("incomplete")) << run.errorOutput;
    }
    else if (c.exitCode == ZELK_EXIT_UPDATE_INCOMPLETE)
    {
        // One summary, once the run has ended: none before the run, none twice.
        const std::string summary = "zelk: The update is incomplete";
        const size_t first = run.errorOutput.find(summary);
        ASSERT_NE(std::string::npos, first) << run.errorOutput;
        EXPECT_EQ(std::string::npos, run.errorOutput.find(summary, first + 1)) << run.errorOutput;
    }

    // The symbols the case names hold the recent history; every other data file is as it was.
    const std::set<int> updated(c.updated.begin(), c.updated.end());
    for (int id : {10001, 10002, 10003, 10004, 10005, 10006, 10007})
    {
        SCOPED_TRACE(id);
        const std::string file = DataFile(id);
        if (updated.count(id))
        {
            PeriodeArray bars = LastDays(id);
            ASSERT_FALSE(bars.empty());
            EXPECT_GE(bars.back().day, DayNumberToday() - 7);
        }
        else
        {
            EXPECT_EQ(before[file], ReadFileBytes(file)) << file;
        }
    }
    // Damaged files stay as they were; every master still opens whole.
    for (const auto& file : damaged)
        EXPECT_EQ(file.second, ReadFileBytes(file.first)) << file.first;
    // A damaged configuration file is kept aside once; what the run saved loads without a word.
    for (const auto& copy : keptCopies)
        EXPECT_EQ(copy.second, ReadFileBytes(copy.first)) << copy.first;
    if (configDamaged)
    {
        UserSettings settings;
        InitUserSettings(&settings);
        bool sortStateRead = false;
        std::vector<NVXZenbaroutInfo> directories;
        std::vector<CNVXDirListInfo*> lists;
        WindowLayout layout;
        CConfigStore again;
        ASSERT_TRUE(again.LocateFolder());
        again.Load(settings, sortStateRead, directories, lists, layout);
        FreeDirLists(lists);
        EXPECT_TRUE(again.Problems().empty()) << again.Problems().front();
    }
    for (const NVXZenbaroutInfo& info : Directories())
    {
        bool masterDamaged = false;
        for (const auto& file : damaged)
            masterDamaged = masterDamaged || file.first.compare(0, strlen(info.path), info.path) == 0;
        if (masterDamaged)
            continue;
        CExportDirectory directory;
        directory.Init(info.format);
        EXPECT_TRUE(directory.Open(info.path, info.format, info.interval)) << directory.LastError();
    }
}

// The last line of an ASCII file cut inside its first price.
void CutLastLine(std::string& bytes)
{
    size_t end = bytes.size() >= 2 ? bytes.size() - 2 : 0;
    size_t start = bytes.rfind('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    bytes.resize(start + 9);
}

const std::vector<int> kAll = {10001, 10002, 10003, 10004, 10005, 10006, 10007};

std::vector<int> AllBut(std::initializer_list<int> skipped)
{
    std::vector<int> ids;
    for (int id : kAll)
        if (std::find(skipped.begin(), skipped.end(), id) == skipped.end())
            ids.push_back(id);
    return ids;
}

std::string Skipped(const NVXZenbaroutInfo& info)
{
    return std::string("The export directory ") + info.path + " was skipped";
}

std::string SymbolSkipped(int id, const NVXZenbaroutInfo& info, const char* why)
{
    return "The symbol " + SymbolOf(id) + " of " + info.path + " was skipped: " + why;
}

const char* const kIncomplete = "The update is incomplete";
const char* const kDirectoryRecordLost = "The update is incomplete: a directory record of NVXExpDir.cfg was not loaded.";

std::string MasterDamaged(const NVXZenbaroutInfo& info, const char* file)
{
    return std::string("A master of the export directory ") + info.path + " was damaged: " + file + " \"" + info.path + file +
           "\"";
}

INSTANTIATE_TEST_SUITE_P(Damage, UnattendedRun, ::testing::Values(
    // A master whose header counts more records than it holds, or that ends inside a record, is
    // named, kept aside in the file's own spelling before the save replaces it, and written with
    // the records it holds; a symbol that only EMASTER still lists keeps its MASTER record, so
    // every symbol is updated.
    FaultCase{"MetaStockMasterCutInsideARecord", "-updateall",
              [](UnattendedRun& t) { t.CutMaster("MASTER", 20); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{MasterDamaged(t.metastock, "MASTER") + " is cut short", kIncomplete,
                                                  "1 damaged master kept aside"};
              },
              kAll, kRunTimeoutMs, {"skipped"}},
    FaultCase{"MetaStockEMasterCutShort", "-updateall",
              [](UnattendedRun& t) { t.CutMaster("EMASTER", 192); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{MasterDamaged(t.metastock, "EMASTER") + " is cut short", kIncomplete,
                                                  "1 damaged master kept aside"};
              },
              kAll},
    FaultCase{"MetaStockEMasterCutInsideARecord", "-updateall",
              [](UnattendedRun& t) { t.CutMaster("EMASTER", 100); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{MasterDamaged(t.metastock, "EMASTER") + " is cut short", kIncomplete,
                                                  "1 damaged master kept aside"};
              },
              kAll},
    FaultCase{"MetaStockMasterCutAfterAWholeRecord", "-updateall",
              [](UnattendedRun& t) { t.CutMaster("MASTER", 53); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{MasterDamaged(t.metastock, "MASTER") + " is cut short", kIncomplete,
                                                  "1 damaged master kept aside"};
              },
              kAll, kRunTimeoutMs, {"skipped"}},
    // A MASTER shorter than its header is a cut master without records: the symbols EMASTER
    // still lists come back, so every symbol is updated.
    FaultCase{"MetaStockMasterEmpty", "-updateall",
              [](UnattendedRun& t) {
                  t.CutMaster("MASTER", ReadFileBytes(std::string(t.metastock.path) + "MASTER").size());
              },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{MasterDamaged(t.metastock, "MASTER") + " is cut short: it is empty",
                                                  "and the 2 that EMASTER still lists", kIncomplete,
                                                  "1 damaged master kept aside"};
              },
              kAll, kRunTimeoutMs, {"skipped"}},
    // An EMASTER record of a symbol that the cut MASTER lost, carrying the file number of the
    // symbol MASTER still holds, takes nothing back: the line names it, EMASTER is kept aside,
    // and the other symbol's data file is never given to it.
    FaultCase{"MetaStockMasterCutBesideAnEMasterRecordOfAnotherFile", "-updateall",
              [](UnattendedRun& t) {
                  t.CutMaster("MASTER", 53);
                  const std::string emaster = std::string(t.metastock.path) + "EMASTER";
                  std::string bytes = ReadFileBytes(emaster);
                  bytes[2 * 192 + 2] = ReadFileBytes(std::string(t.metastock.path) + "MASTER")[53];
                  WriteFileBytes(emaster, bytes);
                  t.keptCopies[emaster + ".damaged"] = bytes;
              },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{MasterDamaged(t.metastock, "MASTER") + " is cut short",
                                                  "not taken back from EMASTER: record 2 \"" + SymbolOf(10002) +
                                                      "\" (the file number 1, which another record claims too)",
                                                  kIncomplete};
              },
              AllBut({10002}), kRunTimeoutMs, {"skipped"}},
    FaultCase{"AsciiMasterGarbage", "-updateall",
              [](UnattendedRun& t) {
                  t.Damage(std::string(t.ascii.path) + "nvxexp.mas", [](std::string& b) {
                      for (size_t i = 0; i < b.size(); ++i)
                          b[i] = (char)(i * 131 + 7);
                  });
              },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) { return std::vector<std::string>{Skipped(t.ascii), kIncomplete}; },
              AllBut({10003, 10004})},
    FaultCase{"MetaStockDataFileCut", "-updateall",
              [](UnattendedRun& t) { t.Damage(t.DataFile(10002), [](std::string& b) { b.resize(b.size() - 3); }); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{SymbolSkipped(10002, t.metastock, "its data file cannot be read"),
                                                  "1 symbol skipped"};
              },
              AllBut({10002})},
    FaultCase{"AsciiDataFileCut", "-updateall",
              [](UnattendedRun& t) { t.Damage(t.DataFile(10003), CutLastLine); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{SymbolSkipped(10003, t.ascii, "its data file cannot be read")};
              },
              AllBut({10003})},
    FaultCase{"AsciiDataFileGarbage", "-updateall",
              [](UnattendedRun& t) { t.Damage(t.DataFile(10004), [](std::string& b) { b = "\x01\x02garbage;;;\r\nmore garbage\r\n"; }); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{SymbolSkipped(10004, t.ascii, "its data file cannot be read")};
              },
              AllBut({10004})},
    // A master that cannot be replaced: the data files hold the new bars, the master set stays as
    // it was, and the master is named with the file.
    FaultCase{"MetaStockEMasterCannotBeWritten", "-updateall",
              [](UnattendedRun& t) { t.held.reset(new HeldFiles({std::string(t.metastock.path) + "EMASTER"})); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{std::string("The master of the export directory ") + t.metastock.path +
                                                      " could not be written: ",
                                                  std::string(t.metastock.path) + "EMASTER", "1 master not written"};
              },
              kAll, kRunTimeoutMs, {"was skipped"}},
    FaultCase{"LinkedAsciiMasterCannotBeWritten", "-updateall",
              [](UnattendedRun& t) { t.held.reset(new HeldFiles({std::string(t.linked.path) + "nvxexp.mas"})); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{std::string("The master of the export directory ") + t.linked.path +
                                                      " could not be written: ",
                                                  "the directory was not synchronised with its catalog."};
              },
              kAll, kRunTimeoutMs, {"was skipped"}},
    // Symbols that store no server id are not asked for: one line names the directory and how
    // many symbols were left without their update.
    FaultCase{"AsciiSymbolsWithoutServerIds", "-updateall",
              [](UnattendedRun& t) { t.DropServerIds(t.ascii); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{std::string("The export directory ") + t.ascii.path +
                                                      " lists symbols without a server id; the directory was left "
                                                      "without its update (its 2 symbols have no server id).",
                                                  kIncomplete, "2 symbols skipped"};
              },
              AllBut({10003, 10004})},
    // A directory record the configuration lost was not updated: the rest is, and the run ends
    // with 7, with every switch; a fragment after the last whole record may be all that is left
    // of one.
    FaultCase{"DirectoryConfigWithATail", "-updateallrt",
              [](UnattendedRun& t) { t.DamageConfig(CONFIG_DIR_FILE, [](std::string& b) { b += std::string(100, 'x'); }); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{t.ConfigFile(CONFIG_DIR_FILE) + " is damaged", "4 whole directory records loaded",
                                                  kDirectoryRecordLost};
              },
              kAll},
    FaultCase{"DirectoryConfigCutInItsLastRecord", "-updateall",
              [](UnattendedRun& t) { t.DamageConfig(CONFIG_DIR_FILE, [](std::string& b) { b.resize(3 * 544 + 200); }); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{t.ConfigFile(CONFIG_DIR_FILE) + " is damaged (its last 200 bytes are no "
                                                                                  "whole directory record): 3 whole "
                                                                                  "directory records loaded",
                                                  kDirectoryRecordLost};
              },
              AllBut({10007})},
    FaultCase{"DirectoryConfigCutOnADirUpdate", "-dirupdate %ascii%",
              [](UnattendedRun& t) { t.DamageConfig(CONFIG_DIR_FILE, [](std::string& b) { b.resize(3 * 544 + 200); }); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun&) { return std::vector<std::string>{kDirectoryRecordLost}; },
              {10003, 10004}},
    // A failure the run names with a code of its own keeps it.
    FaultCase{"DirectoryConfigCutAndTheAccountRefused", "-updateall",
              [](UnattendedRun& t) {
                  t.DamageConfig(CONFIG_DIR_FILE, [](std::string& b) { b.resize(3 * 544 + 200); });
                  t.server.account->result = -19;
              },
              ZELK_EXIT_ACCOUNT_REFUSED,
              [](const UnattendedRun&) {
                  return std::vector<std::string>{"3 whole directory records loaded", "The data server refused the account"};
              },
              {}},
    FaultCase{"DirectoryConfigGarbage", "-updateall",
              [](UnattendedRun& t) { t.DamageConfig(CONFIG_DIR_FILE, [](std::string& b) { memset(&b[544], 'p', 260); }); },
              ZELK_EXIT_NOTHING_TO_UPDATE,
              [](const UnattendedRun& t) { return std::vector<std::string>{"was not loaded", "Nothing was updated"}; },
              {}},
    // Bytes after the lists the count promises lose no list: they are named, and change no code.
    FaultCase{"ListConfigWithATail", "-listupdate second",
              [](UnattendedRun& t) { t.DamageConfig(CONFIG_LIST_FILE, [](std::string& b) { b += "tail"; }); },
              ZELK_EXIT_OK,
              [](const UnattendedRun& t) { return std::vector<std::string>{"4 bytes follow its last list", "2 whole lists loaded"}; },
              {10003, 10004, 10005, 10006}},
    FaultCase{"ListConfigCutInTheSecondList", "-listupdate second",
              [](UnattendedRun& t) { t.DamageConfig(CONFIG_LIST_FILE, [](std::string& b) { b.resize(b.size() - 100); }); },
              ZELK_EXIT_NOTHING_TO_UPDATE,
              [](const UnattendedRun& t) { return std::vector<std::string>{"inside list 2", "1 whole list loaded"}; },
              {}},
    // A list the configuration lost ends the run with 7 also when the lists asked for were there.
    FaultCase{"ListConfigCutWhileTheFirstListIsUpdated", "-listupdate first",
              [](UnattendedRun& t) { t.DamageConfig(CONFIG_LIST_FILE, [](std::string& b) { b.resize(b.size() - 100); }); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun&) {
                  return std::vector<std::string>{
                      "1 whole list loaded",
                      "The update is incomplete: the lists of NVXLstDir.cfg after its first one were not loaded."};
              },
              {10001, 10002}},
    FaultCase{"ListConfigGarbageWhileAllAreUpdated", "-updateall",
              [](UnattendedRun& t) { t.DamageConfig(CONFIG_LIST_FILE, [](std::string& b) { memset(&b[4], 'n', 260); }); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{t.ConfigFile(CONFIG_LIST_FILE) + " is damaged",
                                                  "The update is incomplete: the lists of NVXLstDir.cfg were not loaded."};
              },
              kAll},
    FaultCase{"UserConfigCut", "-updateall",
              [](UnattendedRun& t) { t.DamageConfig(CONFIG_USER_FILE, [](std::string& b) { b.resize(3); }, false); },
              ZELK_EXIT_NOT_RUN,
              [](const UnattendedRun& t) { return std::vector<std::string>{"No account is stored"}; },
              {}},
    FaultCase{"UserConfigWithATail", "-updateall",
              [](UnattendedRun& t) { t.DamageConfig(CONFIG_USER_FILE, [](std::string& b) { b += std::string(50, 'u'); }, false); },
              ZELK_EXIT_OK, nullptr, kAll},
    FaultCase{"WindowConfigCut", "-updateall",
              [](UnattendedRun& t) { t.DamageConfig(CONFIG_WINDOW_FILE, [](std::string& b) { b = std::string(20, 'w'); }, false); },
              ZELK_EXIT_OK, nullptr, kAll},
    FaultCase{"WindowConfigGarbage", "-updateall",
              [](UnattendedRun& t) {
                  t.DamageConfig(CONFIG_WINDOW_FILE, [](std::string& b) { b = std::string(48, '\0') + "\xff\xff\xff\x7f"; });
              },
              ZELK_EXIT_OK,
              [](const UnattendedRun& t) { return std::vector<std::string>{t.ConfigFile(CONFIG_WINDOW_FILE) + " is damaged"}; },
              kAll},
    // As on a full disk: every price file is updated, each configuration file the saves could
    // not write is named, and the run ends with 7.
    FaultCase{"ConfigurationCannotBeWritten", "-updateall",
              [](UnattendedRun& t) {
                  t.HoldConfig({CONFIG_DIR_FILE, CONFIG_LIST_FILE, CONFIG_USER_FILE, CONFIG_WINDOW_FILE, PASSWORD_STORE_FILE});
              },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  std::vector<std::string> lines;
                  for (const char* name : {CONFIG_DIR_FILE, CONFIG_LIST_FILE, CONFIG_USER_FILE, CONFIG_WINDOW_FILE})
                      lines.push_back(t.ConfigFile(name));
                  lines.push_back("The update is incomplete: NVXExpDir.cfg could not be written; NVXLstDir.cfg could not "
                                  "be written; NVXExpUsr.cfg could not be written.");
                  return lines;
              },
              kAll},
    FaultCase{"DirectoryConfigCannotBeWrittenOnADirUpdate", "-dirupdate %ascii%",
              [](UnattendedRun& t) { t.HoldConfig({CONFIG_DIR_FILE}); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{t.ConfigFile(CONFIG_DIR_FILE),
                                                  "The update is incomplete: NVXExpDir.cfg could not be written."};
              },
              {10003, 10004}},
    // The window layout alone is no work a run leaves undone: it is named and changes no code.
    FaultCase{"WindowConfigCannotBeWritten", "-updateall",
              [](UnattendedRun& t) { t.HoldConfig({CONFIG_WINDOW_FILE}); },
              ZELK_EXIT_OK,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{t.ConfigFile(CONFIG_WINDOW_FILE), "the file keeps its previous content"};
              },
              kAll}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Server, UnattendedRun, ::testing::Values(
    FaultCase{"Undisturbed", "-updateall", nullptr, ZELK_EXIT_OK, nullptr, kAll},
    FaultCase{"DailyClosedAtItsHeader", "-updateall",
              [](UnattendedRun& t) { fake::ArmConnectionFault(t.server.server, 4, fake::ConnectionFault::Close); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun&) {
                  return std::vector<std::string>{"The daily history request failed", "6 symbols skipped"};
              },
              {10007}},
    FaultCase{"DailyClosedInTheAnswer", "-updateall",
              [](UnattendedRun& t) { t.server.history->dailyFaults.dropAfterSections = 3; },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{"The daily history request failed",
                                                  SymbolSkipped(10004, t.ascii, "no history arrived for it")};
              },
              {10001, 10002, 10007}},
    FaultCase{"DailyStalls", "-updateall",
              [](UnattendedRun& t) { fake::ArmConnectionFault(t.server.server, 4, fake::ConnectionFault::Stall); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun&) {
                  return std::vector<std::string>{"The daily history request failed: readBlock Receive Size", "WSAETIMEDOUT"};
              },
              {10007}, kStallTimeoutMs},
    FaultCase{"DailyOversizeBlock", "-updateall",
              [](UnattendedRun& t) { t.server.history->dailyFaults.malformedAtSection = 3; },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun&) { return std::vector<std::string>{"The daily history request failed: readSize"}; },
              {10001, 10002, 10007}},
    FaultCase{"DailyOversizeFirstBlock", "-updateall",
              [](UnattendedRun& t) { fake::ArmConnectionFault(t.server.server, 4, fake::ConnectionFault::OversizeBlock); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun&) { return std::vector<std::string>{"The daily history request failed: readSize"}; },
              {10007}},
    FaultCase{"DailyDatabaseError", "-updateall",
              [](UnattendedRun& t) { t.server.history->dailyFaults.errorStatusAtSection = 3; },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun&) {
                  return std::vector<std::string>{"The daily history ended with status -1, a database error"};
              },
              {10001, 10002, 10003, 10007}},
    FaultCase{"IntradayDatabaseError", "-updateall",
              [](UnattendedRun& t) { t.server.history->intradayFaults.errorStatusAtSection = 0; },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{"The intraday history ended with status -1",
                                                  SymbolSkipped(10007, t.intraday, "no history arrived for it")};
              },
              AllBut({10007})},
    FaultCase{"CatalogDatabaseError", "-updateall",
              [](UnattendedRun& t) {
                  // The catalog has changed meanwhile; a list that ends with an error changes nothing.
                  t.server.history->catalogs[kCatalog] = {CatalogInstrument(10005), CatalogInstrument(10008)};
                  t.server.history->catalogStatus = -1;
              },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{std::string("The catalog list of ") + t.linked.path +
                                                  " ended with status -1, a database error of the server; the "
                                                  "directory was not synchronised."};
              },
              kAll},
    FaultCase{"CatalogClosedAtItsHeader", "-updateall",
              [](UnattendedRun& t) { fake::ArmConnectionFault(t.server.server, 11, fake::ConnectionFault::Close); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{std::string("The catalog request of ") + t.linked.path + " failed"};
              },
              kAll},
    FaultCase{"DailyBusy", "-updateall",
              [](UnattendedRun& t) { fake::ArmConnectionFault(t.server.server, 4, fake::ConnectionFault::Busy); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun&) {
                  return std::vector<std::string>{"The daily history request failed: writeHeader|cRequestRunning"};
              },
              {10007}},
    FaultCase{"AccountCheckRefused", "-updateall",
              [](UnattendedRun& t) { t.server.account->result = -19; },
              ZELK_EXIT_ACCOUNT_REFUSED,
              [](const UnattendedRun&) {
                  return std::vector<std::string>{"The data server refused the account (answer -19: Your access has been blocked!"};
              },
              {}},
    // A check that never reached the server is a failed connection, not a refused account.
    FaultCase{"AccountCheckBusy", "-updateall",
              [](UnattendedRun& t) { fake::ArmConnectionFault(t.server.server, 55, fake::ConnectionFault::Busy); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun&) {
                  return std::vector<std::string>{"The account check failed: writeHeader|cRequestRunning", kIncomplete,
                                                  "1 connection failed"};
              },
              {}, kRunTimeoutMs, {"refused"}},
    FaultCase{"AccountCheckClosedAtItsHeader", "-updateall",
              [](UnattendedRun& t) { fake::ArmConnectionFault(t.server.server, 55, fake::ConnectionFault::Close); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun&) { return std::vector<std::string>{"The account check failed: readBlock", kIncomplete}; },
              {}, kRunTimeoutMs, {"refused"}},
    // The directory whose ids the lookup refreshes is named, with the reason.
    FaultCase{"LookupClosedAtItsHeader", "-updateall",
              [](UnattendedRun& t) { fake::ArmConnectionFault(t.server.server, 131, fake::ConnectionFault::Close); },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{std::string("The symbol lookup of ") + t.metastock.path + " failed: readBlock",
                                                  "; the directory was left without its update (its 2 symbols have no server id)."};
              },
              AllBut({10001, 10002}), kRunTimeoutMs, {"The catalog request of"}},
    FaultCase{"LookupDatabaseError", "-updateall",
              [](UnattendedRun& t) { t.server.lookup->faults.endStatus = -1; },
              ZELK_EXIT_UPDATE_INCOMPLETE,
              [](const UnattendedRun& t) {
                  return std::vector<std::string>{std::string("The symbol lookup of ") + t.metastock.path +
                                                  " failed: its answer ended with status -1: The server reported a "
                                                  "database error!; the directory was left without its update (its 2 "
                                                  "symbols have no server id)."};
              },
              AllBut({10001, 10002}), kRunTimeoutMs, {"The catalog request of"}},
    FaultCase{"DailyWaitsThenAnswers", "-updateall",
              [](UnattendedRun& t) { fake::ArmConnectionFault(t.server.server, 4, fake::ConnectionFault::WaitThenServe); },
              ZELK_EXIT_OK, nullptr, kAll}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The client identification is the first request of every start: whatever way it fails, a run
// started with a switch ends with "not run" and says why, instead of waiting for an answer.
FaultCase ClientInfoFails(const char* name, fake::ConnectionFault fault, const char* failedStep,
                          DWORD timeoutMs = kRunTimeoutMs)
{
    return FaultCase{name, "-updateall",
                     [fault](UnattendedRun& t) { fake::ArmConnectionFault(t.server.server, 43, fault); },
                     ZELK_EXIT_NOT_RUN,
                     [failedStep](const UnattendedRun&) {
                         return std::vector<std::string>{
                             std::string("The data server did not answer the client identification (") + failedStep,
                             "\"-updateall\" did not run."};
                     },
                     {}, timeoutMs};
}

INSTANTIATE_TEST_SUITE_P(ClientInfo, UnattendedRun, ::testing::Values(
    ClientInfoFails("Closed", fake::ConnectionFault::Close, "readBlock"),
    ClientInfoFails("Stalls", fake::ConnectionFault::Stall, "readBlock Receive Size", kStallTimeoutMs),
    ClientInfoFails("OversizeBlock", fake::ConnectionFault::OversizeBlock, "readSize"),
    ClientInfoFails("Busy", fake::ConnectionFault::Busy, "writeHeader|cRequestRunning"),
    ClientInfoFails("WaitsThenCloses", fake::ConnectionFault::WaitThenClose, "writeHeader|cRequestRunning"),
    ClientInfoFails("WaitsThenStalls", fake::ConnectionFault::WaitThenStall, "writeHeader|cRequestRunning",
                    kStallTimeoutMs)),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
