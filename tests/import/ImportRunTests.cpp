// The import run against the fake data server: lists, directories and symbols taken over, the
// exact log, the configuration and the masters written; a second import; the ways a run ends
// early; and the account check, the translation and the log failing.
#include "import/ImportRunFixture.h"
#include "import/OldEditionFiles.h"

#include "NVXZenbar/import/VantrelImport.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/store/OleDateTime.h"
#include "filelib/FileReplace.h"
#include "support/HeldFiles.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

double Ole(int year, int month, int day)
{
    // The day's OLE date value at midnight, for comparing with the dates the store reads back.
    return COleDateTime(year, month, day, 0, 0, 0).GetValue();
}

MasterEntry Entry(const std::string& symbol, int32_t firstDate = 0, int32_t lastDate = 0)
{
    MasterEntry entry;
    entry.symbol = symbol;
    entry.name = symbol + " old name";
    entry.firstDate = firstDate;
    entry.lastDate = lastDate;
    // A fixed importValue, so the tests can check that it is carried into the new master.
    entry.importValue = 69;
    return entry;
}

DatDirectory Dir(const std::string& path)
{
    DatDirectory directory;
    directory.path = path;
    return directory;
}

CNVXDirListInfo* NewList(const char* name, int32_t format, std::vector<std::string> paths)
{
    // Allocated on the heap; the host or FreeDirLists releases it.
    CNVXDirListInfo* list = new CNVXDirListInfo();
    strcpy(list->name, name);
    list->format = format;
    list->paths = std::move(paths);
    return list;
}

NVXZenbaroutInfo Record(const std::string& path, int32_t format)
{
    NVXZenbaroutInfo record;
    strcpy(record.path, path.c_str());
    record.format = format;
    return record;
}

std::string Name(int format)
{
    return GetFormatName(format);
}

// Symbols of an export directory as the store reads them.
struct StoredSymbol
{
    std::string symbol;
    int id;
};

std::vector<StoredSymbol> StoredSymbols(const std::string& folder, int format)
{
    CExportDirectory directory;
    directory.Init(format);
    // Opens the directory as the store would and collects each symbol and id in stored order.
    EXPECT_TRUE(directory.Open(folder.c_str(), format, 10)) << directory.LastError();
    std::vector<StoredSymbol> symbols;
    for (const ExportSymbolInfo& info : directory.m_symbols)
        symbols.push_back({info.symbol, info.id});
    return symbols;
}

// Needed so EXPECT_EQ can compare vectors of StoredSymbol. The << operator prints them on failure.
bool operator==(const StoredSymbol& a, const StoredSymbol& b)
{
    return a.symbol == b.symbol && a.id == b.id;
}

std::ostream& operator<<(std::ostream& out, const StoredSymbol& s)
{
    return out << s.symbol << "=" << s.id;
}

// Holds one master once it has been created, as the next replacement of it begins (the one
// that saves the symbols into it): that save fails while the creation went through.
class HoldMasterOnceCreated
{
public:
    explicit HoldMasterOnceCreated(const std::string& master)
    {
        s_master = master;
        s_replacements = 0;
        // The hook and its state are static, so only one instance may exist at a time.
        filelib::SetReplaceStepHook(&Step);
    }
    ~HoldMasterOnceCreated()
    {
        // The hook is removed before the hold is released, so no later replacement starts a new
        // hold.
        filelib::SetReplaceStepHook(nullptr);
        s_held.reset();
    }
    static bool Held() { return s_held && s_held->AllHeld(); }

private:
    static void Step(filelib::ReplaceStep step, const char* path)
    {
        // Counts only the Created steps of this master, compared case-insensitively. The first
        // creation goes through; the hold begins at the second.
        if (step == filelib::ReplaceStep::Created && _stricmp(path, s_master.c_str()) == 0 && ++s_replacements == 2)
            s_held.reset(new HeldFiles({s_master}));
    }
    static std::string s_master;
    static int s_replacements;
    static std::unique_ptr<HeldFiles> s_held;
};

std::string HoldMasterOnceCreated::s_master;
int HoldMasterOnceCreated::s_replacements = 0;
std::unique_ptr<HeldFiles> HoldMasterOnceCreated::s_held;

// Ends the run at the message loop's quit request that the import posted, if any.
bool TakeQuitMessage()
{
    MSG message;
    // Removes one WM_QUIT from this thread's queue, so a later test does not see it, and reports
    // whether there was one.
    return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

}  // namespace

// The earlier edition of the main scenario: ASCII directories with master files (one named in
// zelk.dat without its trailing backslash, one missing, one named twice), a Hermes directory,
// MetaStock directories (one configured already), a Vision record with a list only, and lists
// that are new, present already, or present under another format.
class EarlierEditionImportTest : public ImportRunTest
{
protected:
    void SetUp() override
    {
        ImportRunTest::SetUp();
        A = m_earlier + "ascii1\\";
        B = m_earlier + "ascii2";
        Missing = m_earlier + "missing\\";
        H = m_earlier + "hermes\\";
        MS = m_earlier + "meta";
        MSMissing = m_earlier + "metamissing";
        MS2 = m_earlier + "meta2";
        V = m_earlier + "vision\\";
        // Missing and MSMissing are never created, so the import finds them absent.
        for (const std::string& folder : {A, B, H, MS, MS2, V})
            CreateDirectoryA(folder.c_str(), nullptr);

        // NINECHARS is too long for a symbol. NOSIN has no row in zelk.sdb, and ZERO's row has
        // code 0.
        WriteBytes(A + "master.zel",
                   BuildMasterZel(5, {Entry("ALPHA", 50315, 20240131), Entry("BETA"), Entry("NOSIN"),
                                      Entry("ZERO"), Entry("UNKN"), Entry("NINECHARS")}));
        // B has no trailing backslash, so one is added for the file path.
        WriteBytes(B + "\\master.zel", BuildMasterZel(5, {Entry("GAMMA", 20230102), Entry("ALPHA", 20010101)}));
        // Empty files whose names give the Hermes symbols DELTA and VERYLONGNAME.
        WriteFileBytes(H + "DELTA.ASC", "");
        WriteFileBytes(H + "VERYLONGNAME.ASC", "");

        DatFormat ascii;
        ascii.format = 5;
        ascii.lists = {{"Daily", {Dir(A), Dir(Missing)}},
                       {"DAILY", {Dir(B)}},
                       {"Existing", {Dir(B)}},
                       {"Other", {Dir(B)}}};
        // "ASCII1" differs from "ascii1" only in case, which is why the log reports it as already
        // active.
        ascii.directories = {Dir(A), Dir(B), Dir(Missing), Dir(m_earlier + "ASCII1")};
        DatFormat hermes;
        hermes.format = 17;
        hermes.directories = {Dir(H)};
        DatFormat metastock;
        metastock.format = 4;
        metastock.lists = {{"Daily", {Dir(MS)}}};
        metastock.directories = {Dir(MS), Dir(MSMissing), Dir(MS2)};
        DatFormat vision;
        vision.format = 6;
        vision.lists = {{"Vision", {Dir(V)}}};
        vision.directories = {Dir(V)};
        WriteBytes(m_earlier + "zelk.dat", BuildZelkDat({ascii, hermes, metastock, vision}));

        SdbTables tables;
        // Five nonzero codes go to the server. 999999 is the one the fake translation does not
        // know, so UNKN stays untranslated.
        tables.symbols = {{500003, "GAMMA"}, {500001, "ALPHA"}, {0, "ZERO"},
                          {500004, "DELTA"}, {999999, "UNKN"},  {500002, "BETA"}};
        WriteBytes(m_earlier + "zelk.sdb", BuildZelkSdb(tables));

        // This program's configuration before the import.
        m_host.directories = {Record(m_earlier + "META\\", 4)};
        // "existing" matches zelk.dat's "Existing" of the same format apart from case, and no
        // second list is added. "Other" with format 9 does not match the format-5 "Other".
        m_host.lists = {NewList("existing", 5, {"C:\\Elsewhere\\"}), NewList("Other", 9, {})};
    }

    std::string FirstRunLog() const
    {
        std::string e = m_earlier;
        return LogHeader() +
               "Collecting Symbols to Translate\r\n"
               "    Format '" + Name(5) + "'\r\n"
               "Non existing Directory found in List 'Daily' (" + e + "missing)\r\n"
               "    Format '" + Name(17) + "'\r\n"
               "    Format '" + Name(4) + "'\r\n"
               "    Format '" + Name(6) + "'\r\n"
               "Sending 5 Sincodes to server\r\n"
               "processing result list\r\n"
               "import '" + e + "ascii1' '" + Name(5) + "'\r\n"
               " - Symbol NINECHARS skipped: the text is too long\r\n"
               " - SInCode Zero NOSIN \r\n"
               " - SInCode Zero ZERO \r\n"
               " - Symbol UNKN not translated\r\n"
               "import '" + e + "ascii2' '" + Name(5) + "'\r\n"
               "import '" + e + "missing' '" + Name(5) + "'\r\n"
               " - Directory not found'\r\n"
               "import '" + e + "ASCII1' '" + Name(5) + "'\r\n"
               " - Directory already active\r\n"
               "import '" + e + "hermes' '" + Name(17) + "'\r\n"
               " - Symbol VERYLONGNAME skipped: the text is too long\r\n"
               " import '" + e + "meta' '" + Name(4) + "'\r\n"
               " - Directory (Metastock) already active\r\n"
               " import '" + e + "metamissing' '" + Name(4) + "'\r\n"
               " - Directory (Metastock) not found\r\n"
               " import '" + e + "meta2' '" + Name(4) + "'\r\n";
    }

    std::string SecondRunLog() const
    {
        std::string e = m_earlier;
        return LogHeader() +
               "Collecting Symbols to Translate\r\n"
               "    Format '" + Name(5) + "'\r\n"
               "    Format '" + Name(17) + "'\r\n"
               "    Format '" + Name(4) + "'\r\n"
               "    Format '" + Name(6) + "'\r\n"
               "Sending 5 Sincodes to server\r\n"
               "processing result list\r\n"
               "import '" + e + "ascii1' '" + Name(5) + "'\r\n"
               " - Directory already active\r\n"
               "import '" + e + "ascii2' '" + Name(5) + "'\r\n"
               " - Directory already active\r\n"
               "import '" + e + "missing' '" + Name(5) + "'\r\n"
               " - Directory not found'\r\n"
               "import '" + e + "ASCII1' '" + Name(5) + "'\r\n"
               " - Directory already active\r\n"
               "import '" + e + "hermes' '" + Name(17) + "'\r\n"
               " - Directory already active\r\n"
               " import '" + e + "meta' '" + Name(4) + "'\r\n"
               " - Directory (Metastock) already active\r\n"
               " import '" + e + "metamissing' '" + Name(4) + "'\r\n"
               " - Directory (Metastock) not found\r\n"
               " import '" + e + "meta2' '" + Name(4) + "'\r\n"
               " - Directory (Metastock) already active\r\n";
    }

    void ExpectConfiguration(const std::vector<NVXZenbaroutInfo>& directories,
                             const std::vector<CNVXDirListInfo*>& lists)
    {
        // The pre-existing META record comes first, then the four new directories in zelk.dat
        // order.
        ASSERT_EQ(directories.size(), 5u);
        EXPECT_STREQ(directories[0].path, (m_earlier + "META\\").c_str());
        struct Expected { std::string path; int32_t format; double startDate; };
        const Expected expected[] = {
            {A, 5, Ole(2005, 3, 15)},
            {B + "\\", 5, Ole(2001, 1, 1)},   // the earliest first date of its symbols
            {H, 17, 0.0},                     // no symbol with a first date
            {MS2, 4, 0.0},                    // MetaStock: as zelk.dat names it
        };
        for (size_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(expected[i].path);
            const NVXZenbaroutInfo& record = directories[i + 1];
            EXPECT_STREQ(record.path, expected[i].path.c_str());
            EXPECT_EQ(record.format, expected[i].format);
            EXPECT_DOUBLE_EQ(record.startDate, expected[i].startDate);
            EXPECT_EQ(record.interval, 10);
            EXPECT_EQ(record.symbolCount, 0);
            EXPECT_EQ(record.catalogId, 0);
        }

        struct ExpectedList { const char* name; int32_t format; std::vector<std::string> paths; };
        // The host's two lists come first, then the new ones in zelk.dat order.
        const ExpectedList expectedLists[] = {
            {"existing", 5, {"C:\\Elsewhere\\"}},
            {"Other", 9, {}},
            {"Daily", 5, {A}},      // its missing directory left out
            {"Other", 5, {B}},      // same name, another format: a list of its own
            {"Daily", 4, {MS}},
            {"Vision", 6, {V}},     // a format without import still brings its lists
        };
        ASSERT_EQ(lists.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_STREQ(lists[i]->name, expectedLists[i].name);
            EXPECT_EQ(lists[i]->format, expectedLists[i].format);
            EXPECT_EQ(lists[i]->paths, expectedLists[i].paths);
        }
    }

    std::string A, B, Missing, H, MS, MSMissing, MS2, V;
};

TEST_F(EarlierEditionImportTest, ListsDirectoriesAndSymbolsAreTakenOverAndLogged)
{
    std::string uninstaller = m_earlier + "unins000.exe";
    WriteFileBytes(uninstaller, "MZ");
    std::string command = uninstaller + " /SILENT";
    // The entry goes into the 32-bit view. Its command names the uninstaller in the earlier
    // folder, so the chooser must open on that folder.
    ScopedUninstallEntry entry(&command, KEY_WOW64_32KEY);
    double before = 0.0;
    {
        SYSTEMTIME now;
        GetSystemTime(&now);
        // The UTC time before the run, as a variant date, bounds BETA's computed first date.
        SystemTimeToVariantTime(&now, &before);
    }

    RunImport();

    EXPECT_EQ(BoxTexts(), "");
    // The chooser opened on the folder of the earlier edition's uninstaller.
    ASSERT_EQ(m_host.offeredInitialFolders.size(), 1u);
    // Compared case-insensitively with chosenFolder, which has no trailing backslash.
    EXPECT_EQ(_stricmp(m_host.offeredInitialFolders[0].c_str(), m_host.chosenFolder.c_str()), 0)
        << m_host.offeredInitialFolders[0];
    EXPECT_EQ(m_host.offeredTitles[0], "Select old bzk-Vantrel directory");

    EXPECT_EQ(Log(), FirstRunLog());

    // Each SInCode went out once, with the session of the account check.
    {
        // The server threads write the script, so it is read under its mutex.
        std::lock_guard<std::mutex> lock(m_translation->mutex);
        EXPECT_EQ(m_translation->requests, 1);
        std::vector<int32_t> codes = m_translation->codes;
        // Sorted, so the check does not depend on the order the codes were sent in.
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (std::vector<int32_t>{500001, 500002, 500003, 500004, 999999}));
        EXPECT_EQ(m_translation->announced, 5);
    }
    for (const fake::RequestHeader& header : m_server.Headers())
        if (header.command == 130)
        {
            // Every request with command 130 must carry the session that the fake account check
            // handed out.
            EXPECT_EQ(header.session, 4711);
        }
    EXPECT_EQ(m_account->requests, 1);

    // The configuration, as the host holds it and as it was stored.
    EXPECT_EQ(m_host.stores, 1);
    ExpectConfiguration(m_host.directories, m_host.lists);
    std::vector<NVXZenbaroutInfo> stored;
    std::vector<CNVXDirListInfo*> storedLists;
    ReadStoredConfig(stored, storedLists);
    ExpectConfiguration(stored, storedLists);
    FreeDirLists(storedLists);

    // The masters of the new directories hold the translated symbols.
    EXPECT_EQ(StoredSymbols(A, 5), (std::vector<StoredSymbol>{{"ALPHA", 10001}, {"BETA", 10002}}));
    EXPECT_EQ(StoredSymbols(B, 5), (std::vector<StoredSymbol>{{"GAMMA", 10003}, {"ALPHA", 10001}}));
    CExportDirectory ascii;
    ascii.Init(5);
    ASSERT_TRUE(ascii.Open(A.c_str(), 5, 10));
    const ExportSymbolInfo& alpha = ascii.m_symbols[0];
    EXPECT_STREQ(alpha.name, "ALPHA old name");
    EXPECT_DOUBLE_EQ(alpha.firstDate, Ole(2005, 3, 15));
    EXPECT_DOUBLE_EQ(alpha.lastDate, Ole(2024, 1, 31));
    EXPECT_EQ(alpha.importValue, 69);
    // A symbol without a first date starts 300 days before now (UTC), the new directory's start.
    const ExportSymbolInfo& beta = ascii.m_symbols[1];
    // Within 0.01 day, about 14 minutes, after the point 300 days before the run began.
    EXPECT_GE(beta.firstDate, before - 300.0);
    EXPECT_LT(beta.firstDate, before - 300.0 + 0.01);
    // Neither the MetaStock directory nor the Vision one got a master of ours.
    EXPECT_FALSE(PathExists(MS2 + "\\MASTER"));
    EXPECT_FALSE(PathExists(V + "nvxexp.mas"));

    // Notepad from the system folder, on the log's quoted path.
    ASSERT_EQ(m_starts.size(), 1u);
    std::string notepad = CVantrelImport::NotepadPath();
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(notepad, std::string(system) + "\\notepad.exe");
    EXPECT_EQ(m_starts[0].application, notepad);
    // Both the program and the log path are quoted in the command line.
    EXPECT_EQ(m_starts[0].commandLine, "\"" + notepad + "\" \"" + LogPath() + "\"");
    EXPECT_EQ(m_starts[0].show, SW_SHOWNORMAL);
}

// A directory whose master cannot be written, when it is created or when its symbols are saved
// into it, is named with the store's reason in the run's closing message and is not imported:
// the table would list it with symbols its master does not hold.
TEST_F(EarlierEditionImportTest, DirectoryWhoseMasterCannotBeWrittenIsNamedAndNotImported)
{
    struct Case
    {
        const char* name;
        bool heldBeforeTheRun;   // else held once the import has created it
        const char* logLine;
    };
    const Case cases[] = {
        {"held before the run", true, " - Directory not created: "},
        {"held once created", false, " - Master not saved: "},
    };
    // String-literal concatenation gives B, a backslash, then the ASCII master's file name.
    const std::string master = B + "\\" ASCII_MASTER_NAME;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        m_starts.clear();
        // Each pass starts from the same host directories, a fresh log and no masters, so both
        // cases create B's master anew.
        m_host.directories = {Record(m_earlier + "META\\", 4)};
        DeleteFileA(LogPath().c_str());
        DeleteFileA((A + ASCII_MASTER_NAME).c_str());
        DeleteFileA(master.c_str());
        std::unique_ptr<HeldFiles> heldBefore;
        std::unique_ptr<HoldMasterOnceCreated> heldOnceCreated;
        if (c.heldBeforeTheRun)
        {
            WriteFileBytes(master, "held");
            // The held file cannot be replaced, so the import fails while creating the master.
            heldBefore.reset(new HeldFiles({master}));
            ASSERT_TRUE(heldBefore->AllHeld());
        }
        else
            heldOnceCreated.reset(new HoldMasterOnceCreated(master));

        RunImport();

        if (!c.heldBeforeTheRun)
        {
            EXPECT_TRUE(HoldMasterOnceCreated::Held());
        }
        // The holds are released before the checks and before the next case deletes the files.
        heldBefore.reset();
        heldOnceCreated.reset();

        // One message, naming the directory and, with the store's reason, its master.
        EXPECT_EQ(m_boxes.size(), 1u) << BoxTexts();
        const std::string text = m_boxes.empty() ? std::string() : m_boxes[0].text;
        const std::string start = "The symbol list of " + B + " cannot be written: ";
        const std::string end = "\n\nThe directory was not imported.";
        EXPECT_EQ(text.find(start), 0u) << text;
        EXPECT_NE(text.find(master), std::string::npos) << text;
        EXPECT_TRUE(text.size() >= end.size() && text.substr(text.size() - end.size()) == end) << text;
        EXPECT_NE(Log().find("import '" + B + "' '" + Name(5) + "'\r\n" + c.logLine), std::string::npos) << Log();

        // The other directories are imported, this one is not: neither in the table nor stored.
        auto hasB = [&](const std::vector<NVXZenbaroutInfo>& directories) {
            // B may be stored with or without its trailing backslash, so both forms are matched,
            // ignoring case.
            for (const NVXZenbaroutInfo& record : directories)
                if (_stricmp(record.path, (B + "\\").c_str()) == 0 || _stricmp(record.path, B.c_str()) == 0)
                    return true;
            return false;
        };
        // The four are META, A, H and MS2.
        EXPECT_EQ(m_host.directories.size(), 4u);
        EXPECT_FALSE(hasB(m_host.directories));
        std::vector<NVXZenbaroutInfo> stored;
        std::vector<CNVXDirListInfo*> storedLists;
        ReadStoredConfig(stored, storedLists);
        FreeDirLists(storedLists);
        EXPECT_EQ(stored.size(), 4u);
        EXPECT_FALSE(hasB(stored));
        EXPECT_EQ(StoredSymbols(A, 5), (std::vector<StoredSymbol>{{"ALPHA", 10001}, {"BETA", 10002}}));
        // The log is still shown.
        EXPECT_EQ(m_starts.size(), 1u);
    }
}

TEST_F(EarlierEditionImportTest, SecondImportFindsEverythingActiveAndDuplicatesNothing)
{
    RunImport();
    ASSERT_EQ(Log(), FirstRunLog());
    // Taken after the first run, to show that the second run leaves both masters byte for byte
    // unchanged.
    std::string masterA = ReadFileBytes(A + "nvxexp.mas");
    std::string masterB = ReadFileBytes(B + "\\nvxexp.mas");
    ASSERT_FALSE(masterA.empty());

    RunImport();

    EXPECT_EQ(BoxTexts(), "");
    EXPECT_EQ(Log(), FirstRunLog() + SecondRunLog());
    EXPECT_EQ(m_host.stores, 2);
    ExpectConfiguration(m_host.directories, m_host.lists);
    std::vector<NVXZenbaroutInfo> stored;
    std::vector<CNVXDirListInfo*> storedLists;
    ReadStoredConfig(stored, storedLists);
    ExpectConfiguration(stored, storedLists);
    FreeDirLists(storedLists);
    // The masters were neither emptied nor written again.
    EXPECT_EQ(ReadFileBytes(A + "nvxexp.mas"), masterA);
    EXPECT_EQ(ReadFileBytes(B + "\\nvxexp.mas"), masterB);
    EXPECT_EQ(m_starts.size(), 2u);
}

TEST_F(EarlierEditionImportTest, DamagedSymbolDatabaseIsShownAndLoggedAndChangesNothing)
{
    std::string sdb = ReadFileBytes(m_earlier + "zelk.sdb");
    // Dropping the last 10 bytes makes zelk.sdb unreadable, and the run stops before it contacts
    // the server.
    WriteFileBytes(m_earlier + "zelk.sdb", sdb.substr(0, sdb.size() - 10));

    RunImport();

    EXPECT_EQ(BoxTexts(), "[Error reading zelk.sdb information!]");
    EXPECT_EQ(Log(), LogHeader() + "Error reading zelk.sdb information!\r\n");
    EXPECT_TRUE(m_starts.empty());
    EXPECT_EQ(m_server.Connections(), 0);
    // The host still holds its one directory and two lists, and the stored files say the same.
    ASSERT_EQ(m_host.directories.size(), 1u);
    EXPECT_EQ(m_host.lists.size(), 2u);
    std::vector<NVXZenbaroutInfo> stored;
    std::vector<CNVXDirListInfo*> storedLists;
    ReadStoredConfig(stored, storedLists);
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(storedLists.size(), 2u);
    FreeDirLists(storedLists);
    EXPECT_FALSE(PathExists(A + "nvxexp.mas"));
}

TEST_F(EarlierEditionImportTest, RefusedAccountTranslatesNothing)
{
    // The fake account check refuses this password, so no translation request follows.
    strcpy(m_host.settings.password, "WRONG");
    RunImport();
    std::string log = Log();
    EXPECT_EQ(log.find("Sending"), std::string::npos);
    EXPECT_EQ(log.find("processing result list"), std::string::npos);
    for (const char* symbol : {"ALPHA", "BETA", "UNKN", "GAMMA"})
    {
        EXPECT_NE(log.find(std::string(" - Symbol ") + symbol + " not translated\r\n"), std::string::npos) << symbol;
    }
    EXPECT_EQ(m_account->requests, 1);
    EXPECT_EQ(m_translation->requests, 0);
    // The directories are there, without symbols.
    EXPECT_TRUE(StoredSymbols(A, 5).empty());
    // The five directories are still added, just with no symbols in their masters.
    EXPECT_EQ(m_host.directories.size(), 5u);
}

TEST_F(EarlierEditionImportTest, TransportFailureDuringTranslationKeepsTheIdsReceivedBefore)
{
    // The server answers with one record per block and drops the connection after two blocks.
    m_translation->faults.recordsPerBlock = 1;
    m_translation->faults.cutAfterBlocks = 2;
    RunImport();
    std::string log = Log();
    size_t error = log.find("Sending 5 Sincodes to server\r\n-- error ");
    ASSERT_NE(error, std::string::npos) << log;
    size_t end = log.find(" \r\nprocessing result list\r\n", error);
    EXPECT_NE(end, std::string::npos) << log;
    // Two answer records arrived: two of the five codes got their ids, the others none.
    // The five symbols of the two ASCII directories that have a SInCode are either stored with
    // their id or logged as not translated; UNKN, which the server does not know, is never stored.
    size_t translated = StoredSymbols(A, 5).size() + StoredSymbols(B, 5).size();
    size_t notTranslated = 0;
    for (const char* symbol : {"ALPHA", "BETA", "UNKN", "GAMMA"})
    {
        std::string line = std::string(" - Symbol ") + symbol + " not translated\r\n";
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++notTranslated;
    }
    EXPECT_GE(translated, 1u);
    EXPECT_LE(translated, 3u);
    EXPECT_EQ(notTranslated + translated, 5u);
    EXPECT_EQ(m_starts.size(), 1u);
}

TEST_F(EarlierEditionImportTest, LogThatCannotBeOpenedIsNeitherWrittenNorShown)
{
    CreateDirectoryA(m_host.configFolder.c_str(), nullptr);
    // A folder at the log's path makes opening the log fail.
    CreateDirectoryA(LogPath().c_str(), nullptr);   // a folder where the log would be
    RunImport();
    EXPECT_EQ(BoxTexts(), "[The import log could not be written: " + LogPath() + "]");
    EXPECT_TRUE(m_starts.empty());
    // The import itself went through.
    EXPECT_EQ(m_host.stores, 1);
    EXPECT_EQ(m_host.directories.size(), 5u);
}

TEST_F(ImportRunTest, RunEndsEarlyWithItsMessageAndNothingChanged)
{
    // An empty format and empty tables give valid files that cases can copy or damage.
    Bytes dat = BuildZelkDat({DatFormat()});
    Bytes sdb = BuildZelkSdb(SdbTables());
    struct Case
    {
        const char* name;
        bool writeDat;
        std::string datBytes;
        bool writeSdb;
        std::string chosen;   // empty: the earlier folder
        const char* boxes;
    };
    const Case cases[] = {
        {"no zelk.dat", false, "", true, "", "[Error opening ZELK.DAT]"},
        {"zelk.dat cut short", true, dat.Data().substr(0, dat.Data().size() - 1), true, "",
         "[Error reading zelk.dat information!]"},
        {"zelk.dat with a text too long", true,
         Bytes().Raw(std::string(290, 'H')).I32(0).I32(1).Counted("123456789").Data(), true, "",
         "[Error reading zelk.dat information!]"},
        {"no zelk.sdb", true, dat.Data(), false, "", "[Error opening zelk.sdb]"},
        {"folder too long for zelk.dat", true, dat.Data(), true, "C:\\" + std::string(250, 'x'),
         "[Error opening ZELK.DAT]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeleteFileA((m_earlier + "zelk.dat").c_str());
        DeleteFileA((m_earlier + "zelk.sdb").c_str());
        if (c.writeDat)
            WriteFileBytes(m_earlier + "zelk.dat", c.datBytes);
        if (c.writeSdb)
            WriteBytes(m_earlier + "zelk.sdb", sdb);
        // Here the earlier folder keeps its trailing backslash, unlike the choice SetUp makes.
        m_host.chosenFolder = c.chosen.empty() ? m_earlier : c.chosen;
        m_boxes.clear();
        RunImport();
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(m_host.stores, 0);
        EXPECT_FALSE(PathExists(LogPath()));
        EXPECT_TRUE(m_starts.empty());
    }
    // None of these runs reaches the account check, so the server is never contacted.
    EXPECT_EQ(m_server.Connections(), 0);
}

TEST_F(ImportRunTest, CancelledChooserChangesNothing)
{
    m_host.chosenFolder.clear();
    RunImport();
    EXPECT_EQ(m_host.offeredInitialFolders.size(), 1u);
    // Without an uninstall entry the chooser starts without a folder.
    EXPECT_EQ(m_host.offeredInitialFolders[0], "");
    EXPECT_EQ(BoxTexts(), "");
    EXPECT_EQ(m_host.stores, 0);
    EXPECT_FALSE(PathExists(LogPath()));
    EXPECT_EQ(m_server.Connections(), 0);
}

TEST_F(ImportRunTest, WithoutLocalApplicationDataTheRunEndsAndTheProgramIsAskedToQuit)
{
    WriteBytes(m_earlier + "zelk.dat", BuildZelkDat({}));
    WriteBytes(m_earlier + "zelk.sdb", BuildZelkSdb(SdbTables()));
    // ConfigFolder now fails, which ends the run with a message and posts a quit request.
    m_host.configFolder.clear();
    RunImport();
    EXPECT_EQ(BoxTexts(), "[Error Store Export Config]");
    EXPECT_TRUE(TakeQuitMessage());
    EXPECT_EQ(m_host.stores, 0);
    EXPECT_TRUE(m_starts.empty());
}

TEST_F(ImportRunTest, EmptyEarlierConfigurationStillChecksTheAccountAndShowsTheLog)
{
    WriteBytes(m_earlier + "zelk.dat", BuildZelkDat({}));
    WriteBytes(m_earlier + "zelk.sdb", BuildZelkSdb(SdbTables()));
    // The configuration folder is made when it is missing.
    ASSERT_FALSE(PathExists(m_host.configFolder));
    RunImport();
    EXPECT_EQ(Log(), LogHeader() + "Collecting Symbols to Translate\r\n");
    EXPECT_EQ(m_account->requests, 1);
    // With no symbols collected, no translation request is sent, while the account is still
    // checked.
    EXPECT_EQ(m_translation->requests, 0);
    EXPECT_EQ(m_host.stores, 1);
    EXPECT_EQ(m_starts.size(), 1u);
}

TEST_F(ImportRunTest, FormatsWithoutImportAndUnknownCodesBringTheirListsOnly)
{
    std::string folder = m_folder->Sub("vision");
    WriteBytes(folder + "master.zel", BuildMasterZel(12, {MasterEntry{"ALPHA"}}));
    std::vector<DatFormat> formats;
    // Codes 6, 7, 8, 12 and 16 have names but no import. 23 and 255 are unknown and are named
    // "format N".
    for (uint8_t code : {6, 7, 8, 12, 16, 23, 255})
    {
        DatFormat format;
        format.format = code;
        format.lists = {{"List " + std::to_string(code), {Dir(folder)}}};
        format.directories = {Dir(folder)};
        formats.push_back(format);
    }
    WriteBytes(m_earlier + "zelk.dat", BuildZelkDat(formats));
    SdbTables tables;
    tables.symbols = {{500001, "ALPHA"}};
    WriteBytes(m_earlier + "zelk.sdb", BuildZelkSdb(tables));
    RunImport();
    EXPECT_EQ(Log(), LogHeader() + "Collecting Symbols to Translate\r\n"
                     "    Format '" + Name(6) + "'\r\n    Format '" + Name(7) + "'\r\n    Format '" +
                     Name(8) + "'\r\n    Format '" + Name(12) + "'\r\n    Format '" + Name(16) +
                     "'\r\n    Format 'format 23'\r\n    Format 'format 255'\r\n");
    EXPECT_EQ(m_host.lists.size(), 7u);
    // The lists keep zelk.dat order, so index 5 is the one for code 23.
    EXPECT_EQ(m_host.lists[5]->format, 23);
    // No directory is imported, although the folder holds a master.zel.
    EXPECT_TRUE(m_host.directories.empty());
    EXPECT_EQ(m_translation->requests, 0);
}
