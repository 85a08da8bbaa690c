// What a killed update run left in the program folder, as the next start finds it: a swap
// that had begun is finished, a run that was preparing or putting the previous files back is
// undone, and afterwards neither the record nor a temporary file of its names is left; files
// of other names, and entries of its names that are no plain files of the folder, stay.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/SwapRecord.h"
#include "Update/NVXUpdate/SwapRecovery.h"
#include "support/UnixLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{

// Two program files and their states: "old" and "new" contents, under the destination, its
// new file (".updnew"), its previous file (".updold") or its compressed copy ("_").
struct RecoveryCase
{
    // Label for SCOPED_TRACE.
    const char* what;
    // The phase the case's record is written with.
    SwapPhase phase;
    // Built by MakeFiles; a "<folder>" value makes a folder.
    FolderSnapshot files;  // besides the record
    // The expected folder after recovery; the record and its names copy must be gone.
    FolderSnapshot after;
    // The record's flag for table.bin. It is false only in the last case, where the run had added
    // the table, so rolling back deletes it instead of restoring it.
    bool tableExisted = true;
};

// The phase decides the outcome, whatever the run had reached. Preparing ends with the old files
// and no compressed copy or .updnew. Replacing ends with every new file in place and no .updold,
// even when nothing had moved. RollingBack ends with the old files.
const RecoveryCase INTERRUPTED_RUNS[] = {
    {"preparing: compressed copies and one new file", SwapPhase::Preparing,
     {{"zelk.exe", "old client"}, {"zelk.ex_", "compressed"}, {"zelk.exe.updnew", "new client"},
      {"table.bin", "old table"}, {"table.bi_", "compressed"}},
     {{"zelk.exe", "old client"}, {"table.bin", "old table"}}},
    {"replacing: nothing moved yet", SwapPhase::Replacing,
     {{"zelk.exe", "old client"}, {"zelk.exe.updnew", "new client"}, {"table.bin", "old table"},
      {"table.bin.updnew", "new table"}},
     {{"zelk.exe", "new client"}, {"table.bin", "new table"}}},
    {"replacing: killed between the two replacements", SwapPhase::Replacing,
     {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"table.bin", "old table"},
      {"table.bin.updnew", "new table"}},
     {{"zelk.exe", "new client"}, {"table.bin", "new table"}}},
    {"replacing: killed between the two moves of one file", SwapPhase::Replacing,
     {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"table.bin.updold", "old table"},
      {"table.bin.updnew", "new table"}},
     {{"zelk.exe", "new client"}, {"table.bin", "new table"}}},
    {"replacing: killed while the previous files were deleted", SwapPhase::Replacing,
     {{"zelk.exe", "new client"}, {"table.bin", "new table"}, {"table.bin.updold", "old table"}},
     {{"zelk.exe", "new client"}, {"table.bin", "new table"}}},
    {"rolling back: one file still new", SwapPhase::RollingBack,
     {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"table.bin", "old table"},
      {"table.bin.updnew", "new table"}},
     {{"zelk.exe", "old client"}, {"table.bin", "old table"}}},
    {"rolling back: one file already back", SwapPhase::RollingBack,
     {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"table.bin", "old table"}},
     {{"zelk.exe", "old client"}, {"table.bin", "old table"}}},
    {"rolling back: a file the run added goes", SwapPhase::RollingBack,
     {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"table.bin", "new table"}},
     {{"zelk.exe", "old client"}},
     false},
};

// Files of other programs, with the endings of the module's temporary files, beside names a
// list may give and beside names no list may give (the module's settings, a name ending in
// "_", a name that is itself a new file).
const FolderSnapshot OTHER_PROGRAMS = {{"readme.txt.updold", "the only copy of this text"},
                                       {"other.dll", "another program's library"},
                                       {"other.dll.updold", "its previous library"},
                                       {"other.dl_", "its compressed library"},
                                       {"sub\\", "<folder>"},
                                       {"sub\\plug.dll.updnew", "a plug-in's new file"},
                                       {"zelkupd.ini.updold", "settings of another program"},
                                       {"notes.tx_.updnew", "another program's notes"},
                                       {"sub\\a.updnew.updold", "another program's file"}};

// `files` with `more` added or replacing what they name.
FolderSnapshot With(FolderSnapshot files, const FolderSnapshot& more)
{
    // A name in `more` overwrites the one in `files`.
    for (const auto& file : more)
        files[file.first] = file.second;
    return files;
}

// Folders are made in a first pass, so files inside them such as "sub\\plug.dll.updnew" can be
// written in the second whatever the map order.
void MakeFiles(const TestFolder& folder, const FolderSnapshot& files)
{
    for (const auto& file : files)
        if (file.second == "<folder>")
            CreateDirectoryA(folder.File(file.first).c_str(), nullptr);
    for (const auto& file : files)
        if (file.second != "<folder>")
            WriteFileBytes(folder.File(file.first), file.second);
}

}  // namespace

// Each case runs twice, with the names copy (WriteRunRecord) and with the record alone
// (WriteSwapRecord). Both must give Done with an empty message and the case's folder, and a second
// call must find Nothing because the record went.
TEST(SwapRecoveryTest, InterruptedRunsAreFinishedOrUndone)
{
    for (const RecoveryCase& c : INTERRUPTED_RUNS)
    {
        // A record of an earlier version of the module has no copy of its names.
        for (bool withCopy : {true, false})
        {
            // The label tells which of the two runs failed.
            SCOPED_TRACE(std::string(c.what) + (withCopy ? "" : ", a record without its copy"));
            TestFolder folder("recover");
            MakeFiles(folder, c.files);
            SwapRecord record;
            record.phase = c.phase;
            // The client existed before the run; the table's flag comes from the case.
            record.entries = {{"zelk.exe", true}, {"table.bin", c.tableExisted}};
            ASSERT_TRUE(withCopy ? WriteRunRecord(folder.Path(), record) : WriteSwapRecord(folder.Path(), record));

            RecoveryReport report;
            // A null pause: nothing in these folders is held, so no retry should be needed.
            EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, report), RecoveryResult::Done);
            // Done with an empty report has no message to show.
            EXPECT_EQ(RecoveryMessage(RecoveryResult::Done, folder.Path(), report), "");
            EXPECT_EQ(SnapshotFolder(folder.Path()), c.after);
            // Nothing is left to do the next time.
            EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, report), RecoveryResult::Nothing);
        }
    }
}

// With a sound record and its copy, only the temporary names of the recorded files are acted on.
// readme.txt.updold, the only copy of its text, and the other files named like temporaries must
// come through unchanged in every phase.
TEST(SwapRecoveryTest, FilesOfOtherNamesBesideASoundRecordAreLeftAsTheyAre)
{
    for (const RecoveryCase& c : INTERRUPTED_RUNS)
    {
        // Label of the INTERRUPTED_RUNS case being run.
        SCOPED_TRACE(c.what);
        TestFolder folder("recother");
        // The other programs' files are merged into the case's files before anything is written.
        MakeFiles(folder, With(c.files, OTHER_PROGRAMS));
        SwapRecord record;
        record.phase = c.phase;
        record.entries = {{"zelk.exe", true}, {"table.bin", c.tableExisted}};
        // The copy is always written here, so the record counts as sound.
        ASSERT_TRUE(WriteRunRecord(folder.Path(), record));

        RecoveryReport report;
        // A null pause again; nothing is held open.
        RecoveryResult result = RecoverInterruptedSwap(folder.Path(), nullptr, report);
        EXPECT_EQ(result, RecoveryResult::Done);
        // A sound record's Done shows nothing, even with other files about.
        EXPECT_EQ(RecoveryMessage(result, folder.Path(), report), "");
        // The expected folder is the case's result plus every other program's file, byte for byte.
        EXPECT_EQ(SnapshotFolder(folder.Path()), With(c.after, OTHER_PROGRAMS));
    }
}

namespace
{

// The bytes of a record of the client and the library in `phase`, as the run writes it.
std::string RecordBytes(SwapPhase phase, const std::vector<SwapRecordEntry>& entries)
{
    // The record is written in a scratch folder and read back, so the bytes are exactly
    // WriteSwapRecord's format. Tests then cut or alter them to damage the record.
    TestFolder source("recsrc");
    SwapRecord record;
    record.phase = phase;
    record.entries = entries;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(WriteSwapRecord(source.Path(), record));
    return ReadFileBytes(SwapRecordPath(source.Path()));
}

// Three entries, one of them in the sub folder, so recovery must handle paths below the program
// folder.
const std::vector<SwapRecordEntry> CLIENT_AND_LIBRARY = {{"zelk.exe", true}, {"NVXZenbar.dll", true},
                                                         {"sub\\table.bin", true}};

// Killed between two replacements: the client and the table are new, the library is not yet.
const FolderSnapshot UNFINISHED = {{"zelk.exe", "new client"},         {"zelk.exe.updold", "old client"},
                                   {"NVXZenbar.dll", "old library"},   {"NVXZenbar.dll.updnew", "new library"},
                                   {"sub\\", "<folder>"},              {"sub\\table.bin", "new table"},
                                   {"sub\\table.bin.updold", "old table"}};
// The folder before the run, and the result wherever the previous files are put back.
const FolderSnapshot ALL_OLD = {{"zelk.exe", "old client"}, {"NVXZenbar.dll", "old library"},
                                {"sub\\", "<folder>"}, {"sub\\table.bin", "old table"}};
// Every new file in place, the previous files not yet deleted.
const FolderSnapshot ALL_IN_PLACE = {{"zelk.exe", "new client"},        {"zelk.exe.updold", "old client"},
                                     {"NVXZenbar.dll", "new library"},  {"NVXZenbar.dll.updold", "old library"},
                                     {"sub\\", "<folder>"},             {"sub\\table.bin", "new table"}};
// The result once every new file stays and the previous files are deleted.
const FolderSnapshot ALL_NEW = {{"zelk.exe", "new client"}, {"NVXZenbar.dll", "new library"},
                                {"sub\\", "<folder>"}, {"sub\\table.bin", "new table"}};

// The copy of the names that the run wrote before its first download.
const std::string RUN_NAMES = RecordBytes(SwapPhase::Preparing, CLIENT_AND_LIBRARY);

// A record (and its copy) in the folder; an empty text writes none.
void PlaceRecord(const TestFolder& folder, const std::string& record, const std::string& copy)
{
    // The copy is written before the record, as WriteRunRecord orders them.
    if (!copy.empty())
        WriteFileBytes(SwapNamesPath(folder.Path()), copy);
    if (!record.empty())
        WriteFileBytes(SwapRecordPath(folder.Path()), record);
}

// The report's order is not fixed, so it is sorted before it is compared with lists already in
// sorted order.
std::vector<std::string> Sorted(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

// When a record is damaged, or is read but contradicts the folder, the names copy supplies the
// names and the folder's state decides. A half-made swap goes back to the old files; a complete
// one keeps the new files; a folder with nothing temporary is Done.
TEST(SwapRecoveryTest, RecordThatCannotBeTrustedGivesWayToWhatTheFolderShows)
{
    // Record bytes for the Replacing and Preparing phases. The cases cut, alter or place them as
    // they are.
    const std::string replacing = RecordBytes(SwapPhase::Replacing, CLIENT_AND_LIBRARY);
    const std::string preparing = RecordBytes(SwapPhase::Preparing, CLIENT_AND_LIBRARY);
    // Killed during the downloads: the client's compressed copy complete, the library's cut.
    const FolderSnapshot downloading = With(ALL_OLD, {{"zelk.ex_", "compressed client"}, {"NVXZenbar.dl_", "compr"}});
    struct Case
    {
        const char* what;
        std::string record;
        FolderSnapshot files;  // besides the record and its copy
        RecoveryResult result;
        FolderSnapshot after;
        // Each case has the whole copy unless it gives one.
        std::string copy = RUN_NAMES;
    };
    // A record cut to 30 bytes is one cut mid-entry. The phase case keeps the length and replaces
    // bytes 12 to 15. The 24-byte prefixes are what the labels call the header. A record that
    // reads well but whose names differ from its copy's falls back to the copy's names: with a
    // name changed, other.dll and its .updold stay untouched.
    const Case cases[] = {
        {"cut to 30 bytes", replacing.substr(0, 30), UNFINISHED, RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"cut by one byte", replacing.substr(0, replacing.size() - 1), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"a phase that does not exist", replacing.substr(0, 12) + std::string("\x07\0\0\0", 4) + replacing.substr(16),
         UNFINISHED, RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"header zeroed", std::string(24, '\0') + replacing.substr(24), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"a name outside the folder", RecordBytes(SwapPhase::Replacing, {{"..\\zelk.exe", true}}), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        // Read, but the folder holds what no run leaves in the recorded phase.
        {"phase rewritten to preparing", preparing, UNFINISHED, RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"replacing, with a compressed copy left",
         replacing,
         {{"zelk.exe", "old client"}, {"zelk.exe.updnew", "new client"}, {"zelk.ex_", "compressed"},
          {"NVXZenbar.dll", "old library"}, {"NVXZenbar.dll.updnew", "cut library"}, {"NVXZenbar.dl_", "compressed"},
          {"sub\\", "<folder>"}, {"sub\\table.bin", "old table"}},
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"replacing, with a file never expanded",
         replacing,
         {{"zelk.exe", "old client"}, {"zelk.exe.updnew", "new client"}, {"NVXZenbar.dll", "old library"},
          {"NVXZenbar.dll.updnew", "new library"}, {"sub\\", "<folder>"}, {"sub\\table.bin", "old table"}},
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        // What the folder shows decides.
        {"cut, every new file in place", replacing.substr(0, 30), ALL_IN_PLACE, RecoveryResult::NewFilesKept, ALL_NEW},
        {"cut, no temporary file", replacing.substr(0, 30), ALL_OLD, RecoveryResult::Done, ALL_OLD},
        // Killed while preparing: the compressed copies are the run's temporary files too.
        {"preparing, cut after its header, with the compressed copies", preparing.substr(0, 24), downloading,
         RecoveryResult::Done, ALL_OLD},
        {"preparing, cut after its header, with one file expanded", preparing.substr(0, 24),
         With(downloading, {{"zelk.exe.updnew", "new client"}}), RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"preparing, header zeroed, with the compressed copies", std::string(24, '\0') + preparing.substr(24),
         downloading, RecoveryResult::Done, ALL_OLD},
        // Read, and what the folder holds fits the phase for every file it names, but its names
        // are not those of its copy: the copy's names count.
        {"count 0, cut to its header", RecordBytes(SwapPhase::Replacing, {}), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"its last entry dropped",
         RecordBytes(SwapPhase::Replacing, {CLIENT_AND_LIBRARY[0], CLIENT_AND_LIBRARY[1]}), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"only its second entry kept", RecordBytes(SwapPhase::Replacing, {CLIENT_AND_LIBRARY[1]}), UNFINISHED,
         RecoveryResult::PreviousFilesBack, ALL_OLD},
        {"a name changed",
         RecordBytes(SwapPhase::Replacing, {CLIENT_AND_LIBRARY[0], {"other.dll", true}, CLIENT_AND_LIBRARY[2]}),
         With(UNFINISHED, {{"other.dll", "another program's library"}, {"other.dll.updold", "its previous one"}}),
         RecoveryResult::PreviousFilesBack,
         With(ALL_OLD, {{"other.dll", "another program's library"}, {"other.dll.updold", "its previous one"}})},
        // The copy damaged as well: the record, where it can be read, tells the names alone.
        {"the copy cut, the record's phase rewritten", preparing, UNFINISHED, RecoveryResult::PreviousFilesBack,
         ALL_OLD, RUN_NAMES.substr(0, 30)},
        // Only the temporary files of the names are acted on.
        {"cut, with files of other programs", replacing.substr(0, 30), With(UNFINISHED, OTHER_PROGRAMS),
         RecoveryResult::PreviousFilesBack, With(ALL_OLD, OTHER_PROGRAMS)},
        {"cut, every new file in place, with files of other programs", replacing.substr(0, 30),
         With(ALL_IN_PLACE, OTHER_PROGRAMS), RecoveryResult::NewFilesKept, With(ALL_NEW, OTHER_PROGRAMS)},
        {"preparing, cut after its header, with files of other programs", preparing.substr(0, 24),
         With(downloading, OTHER_PROGRAMS), RecoveryResult::Done, With(ALL_OLD, OTHER_PROGRAMS)},
    };
    // Each case gets a fresh folder.
    for (const Case& c : cases)
    {
        // Label of the damaged-record case being run.
        SCOPED_TRACE(c.what);
        TestFolder folder("recbad");
        // The case's files are written first; the record and its copy follow.
        MakeFiles(folder, c.files);
        // Without a copy the record alone is written.
        PlaceRecord(folder, c.record, c.copy);
        RecoveryReport report;
        // A null pause; nothing is held open.
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, report), c.result);
        // Nothing is held open and every entry is a plain file, so both lists must be empty.
        EXPECT_TRUE(report.notDeleted.empty());
        EXPECT_TRUE(report.notUsed.empty());
        // The record and its copy are gone with the temporary files.
        EXPECT_EQ(SnapshotFolder(folder.Path()), c.after);
        // A second start finds no record and does nothing.
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, report), RecoveryResult::Nothing);
    }
}

// When neither the record nor its copy gives usable names, recovery touches nothing. It lists in
// leftAlone the .updnew and .updold files of names a list may give. Per OTHER_PROGRAMS it leaves
// out other.dl_, zelkupd.ini.updold, notes.tx_.updnew and sub\a.updnew.updold. With nothing like
// that in the folder, the result is Done.
TEST(SwapRecoveryTest, DamagedRecordThatTellsNoNamesTouchesNothingAndNamesWhatLooksLikeAnUpdatesFiles)
{
    // The Replacing record the cases cut or pass in whole.
    const std::string replacing = RecordBytes(SwapPhase::Replacing, CLIENT_AND_LIBRARY);
    struct Case
    {
        const char* what;
        std::string record;
        // Empty when the case has no names copy.
        std::string copy;
        FolderSnapshot files;  // besides the record and its copy
        RecoveryResult result;
        std::vector<std::string> leftAlone;
    };
    // UNFINISHED's temporary files in sorted order, as Sorted(report.leftAlone) must give them.
    const std::vector<std::string> unfinished = {"NVXZenbar.dll.updnew", "sub\\table.bin.updold", "zelk.exe.updold"};
    // The same name twice: the entries disagree on whether the client existed, so no entry can
    // tell what became of it.
    const std::vector<SwapRecordEntry> twice = {{"zelk.exe", false}, {"zelk.exe", true}};
    // Names that differ only in letter case. The folder holds just the old client, so nothing
    // looks like an update's and the result is Done.
    const std::vector<SwapRecordEntry> twoCases = {{"ZELK.EXE", false}, {"zelk.exe", true}};
    const Case cases[] = {
        // An earlier version of the module wrote no copy.
        {"a record without a copy, cut", replacing.substr(0, 30), "", UNFINISHED, RecoveryResult::NamesUnknown,
         unfinished},
        {"a record without a copy, cut, with files of other programs", replacing.substr(0, 30), "",
         With(UNFINISHED, OTHER_PROGRAMS), RecoveryResult::NamesUnknown,
         {"NVXZenbar.dll.updnew", "other.dll.updold", "readme.txt.updold", "sub\\plug.dll.updnew",
          "sub\\table.bin.updold", "zelk.exe.updold"}},
        {"a record of no names without a copy", RecordBytes(SwapPhase::Replacing, {}), "", UNFINISHED,
         RecoveryResult::NamesUnknown, unfinished},
        {"a record and its copy, both cut", replacing.substr(0, 30), RUN_NAMES.substr(0, 30), UNFINISHED,
         RecoveryResult::NamesUnknown, unfinished},
        {"a record and its copy with names outside the folder", RecordBytes(SwapPhase::Replacing, {{"..\\x", true}}),
         RecordBytes(SwapPhase::Preparing, {{"..\\x", true}}), UNFINISHED, RecoveryResult::NamesUnknown, unfinished},
        {"a record without a copy, cut, nothing that looks like an update's", replacing.substr(0, 30), "", ALL_OLD,
         RecoveryResult::Done, {}},
        // A run records no name twice, in no letter case: which entry would tell what became of
        // the file?
        {"a record and its copy naming the client twice", RecordBytes(SwapPhase::RollingBack, twice),
         RecordBytes(SwapPhase::Preparing, twice), {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}},
         RecoveryResult::NamesUnknown, {"zelk.exe.updold"}},
        {"a record and its copy naming the client in two letter cases", RecordBytes(SwapPhase::RollingBack, twoCases),
         RecordBytes(SwapPhase::Preparing, twoCases), {{"zelk.exe", "old client"}}, RecoveryResult::Done, {}},
    };
    // Each case gets a fresh folder.
    for (const Case& c : cases)
    {
        // Label of the names case being run.
        SCOPED_TRACE(c.what);
        TestFolder folder("recnames");
        // The folder's files before the record; the test expects this same folder afterwards.
        MakeFiles(folder, c.files);
        // The record and its copy are placed after the files.
        PlaceRecord(folder, c.record, c.copy);
        RecoveryReport report;
        // A null pause; nothing is held open.
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, report), c.result);
        std::vector<std::string> leftAlone;
        for (const std::string& name : c.leftAlone)
            leftAlone.push_back(folder.File(name));
        // The expected names are made full paths through folder.File, as the report gives them.
        EXPECT_EQ(Sorted(report.leftAlone), leftAlone);
        // Only the record and its copy went.
        EXPECT_EQ(SnapshotFolder(folder.Path()), c.files);
    }
}

// An entry that is no plain file, whether a folder or a link to a file outside, is never moved,
// deleted or read through. It is reported in notUsed. The other files still end in one version:
// all old or all new.
TEST(SwapRecoveryTest, EntriesThatAreNoPlainFilesAreNeverUsedAndTheFolderEndsInOneVersion)
{
    // Holds the file the links point at.
    TestFolder outside("recoutside");
    // Its contents must be unchanged after every case.
    WriteFileBytes(outside.File("outside.exe"), "a program outside the folder");
    // Compared after every case to prove nothing outside was written.
    const FolderSnapshot outsideBefore = SnapshotFolder(outside.Path());
    // Marker in a case's files for a link to outside.exe.
    const std::string link = "<link>";  // a Unix link to the program outside
    // What a snapshot reads through such a link, since the link stays in place.
    const std::string linked = "a program outside the folder";
    struct Case
    {
        const char* what;
        SwapPhase phase;
        std::vector<SwapRecordEntry> entries;
        // The record is cut after WriteRunRecord, so only the copy gives the names.
        bool cut;  // the record cut to 30 bytes (its copy is whole)
        FolderSnapshot files;
        RecoveryResult result;
        FolderSnapshot after;
        std::vector<std::string> notUsed;
    };
    // A folder at the client's .updnew blocks the client. When the library had already been
    // replaced, or waits after it, the swap is undone (SwapUndone). When the client was already in
    // place, the run is simply finished (Done). A link at a temporary name is left alone: the
    // other files still end in one version, as the case's phase or the folder's state gives.
    const Case cases[] = {
        {"a folder at the client's new file, the client in place", SwapPhase::Replacing, {{"zelk.exe", true}}, false,
         {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"zelk.exe.updnew\\", "<folder>"}},
         RecoveryResult::Done, {{"zelk.exe", "new client"}, {"zelk.exe.updnew\\", "<folder>"}},
         {"zelk.exe.updnew"}},
        {"a folder at the client's new file, the library replaced before it", SwapPhase::Replacing,
         {{"NVXZenbar.dll", true}, {"zelk.exe", true}}, false,
         {{"NVXZenbar.dll", "new library"}, {"NVXZenbar.dll.updold", "old library"}, {"zelk.exe", "old client"},
          {"zelk.exe.updnew\\", "<folder>"}},
         RecoveryResult::SwapUndone,
         {{"NVXZenbar.dll", "old library"}, {"zelk.exe", "old client"}, {"zelk.exe.updnew\\", "<folder>"}},
         {"zelk.exe.updnew"}},
        {"a folder at the client's new file, the library waiting after it", SwapPhase::Replacing,
         {{"zelk.exe", true}, {"NVXZenbar.dll", true}}, false,
         {{"zelk.exe", "old client"}, {"zelk.exe.updnew\\", "<folder>"}, {"NVXZenbar.dll", "old library"},
          {"NVXZenbar.dll.updnew", "new library"}},
         RecoveryResult::SwapUndone,
         {{"zelk.exe", "old client"}, {"zelk.exe.updnew\\", "<folder>"}, {"NVXZenbar.dll", "old library"}},
         {"zelk.exe.updnew"}},
        {"a folder at the new file of a client the run adds", SwapPhase::Replacing,
         {{"NVXZenbar.dll", true}, {"zelk.exe", false}}, false,
         {{"NVXZenbar.dll", "new library"}, {"NVXZenbar.dll.updold", "old library"},
          {"zelk.exe.updnew\\", "<folder>"}},
         RecoveryResult::SwapUndone, {{"NVXZenbar.dll", "old library"}, {"zelk.exe.updnew\\", "<folder>"}},
         {"zelk.exe.updnew"}},
        {"a folder at the client's new file, the record cut", SwapPhase::Replacing,
         {{"zelk.exe", true}, {"NVXZenbar.dll", true}}, true,
         {{"zelk.exe", "new client"}, {"zelk.exe.updold", "old client"}, {"zelk.exe.updnew\\", "<folder>"},
          {"NVXZenbar.dll", "old library"}, {"NVXZenbar.dll.updnew", "new library"}},
         RecoveryResult::PreviousFilesBack,
         {{"zelk.exe", "old client"}, {"zelk.exe.updnew\\", "<folder>"}, {"NVXZenbar.dll", "old library"}},
         {"zelk.exe.updnew"}},
        {"a link at the client's previous file while preparing", SwapPhase::Preparing,
         {{"zelk.exe", true}, {"NVXZenbar.dll", true}}, false,
         {{"zelk.exe", "old client"}, {"zelk.exe.updold", link}, {"zelk.ex_", "compressed"},
          {"NVXZenbar.dll", "old library"}, {"NVXZenbar.dll.updnew", "new library"}},
         RecoveryResult::Done, {{"zelk.exe", "old client"}, {"zelk.exe.updold", linked}, {"NVXZenbar.dll", "old library"}},
         {"zelk.exe.updold"}},
        {"a link at the client's previous file, the record cut", SwapPhase::Replacing,
         {{"zelk.exe", true}, {"NVXZenbar.dll", true}}, true,
         {{"zelk.exe", "old client"}, {"zelk.exe.updold", link}, {"zelk.exe.updnew", "new client"},
          {"NVXZenbar.dll", "old library"}, {"NVXZenbar.dll.updnew", "new library"}},
         RecoveryResult::PreviousFilesBack,
         {{"zelk.exe", "old client"}, {"zelk.exe.updold", linked}, {"NVXZenbar.dll", "old library"}},
         {"zelk.exe.updold"}},
        {"a link at the client's previous file, every new file in place, the record cut", SwapPhase::Replacing,
         {{"zelk.exe", true}, {"NVXZenbar.dll", true}}, true,
         {{"zelk.exe", "new client"}, {"zelk.exe.updold", link}, {"NVXZenbar.dll", "new library"},
          {"NVXZenbar.dll.updold", "old library"}},
         RecoveryResult::NewFilesKept,
         {{"zelk.exe", "new client"}, {"zelk.exe.updold", linked}, {"NVXZenbar.dll", "new library"}},
         {"zelk.exe.updold"}},
        {"a link at the client's compressed copy while preparing", SwapPhase::Preparing, {{"zelk.exe", true}}, false,
         {{"zelk.exe", "old client"}, {"zelk.ex_", link}}, RecoveryResult::Done,
         {{"zelk.exe", "old client"}, {"zelk.ex_", linked}}, {"zelk.ex_"}},
        {"a link at the client's new file, rolling back", SwapPhase::RollingBack,
         {{"zelk.exe", true}, {"NVXZenbar.dll", true}}, false,
         {{"zelk.exe", "old client"}, {"zelk.exe.updnew", link}, {"NVXZenbar.dll", "new library"},
          {"NVXZenbar.dll.updold", "old library"}},
         RecoveryResult::Done,
         {{"zelk.exe", "old client"}, {"zelk.exe.updnew", linked}, {"NVXZenbar.dll", "old library"}},
         {"zelk.exe.updnew"}},
    };
    // Each case gets a fresh folder.
    for (const Case& c : cases)
    {
        // Label of the case being run.
        SCOPED_TRACE(c.what);
        TestFolder folder("recplain");
        // Keeps the links alive for the case. Per the support header, each link is removed when
        // its object goes at the end of the iteration.
        std::vector<std::unique_ptr<UnixFileLink>> links;
        FolderSnapshot files = c.files;
        for (auto it = files.begin(); it != files.end();)
        {
            // Link entries are taken out of `files` so MakeFiles does not write a plain file in
            // their place.
            if (it->second == link)
            {
                links.push_back(std::make_unique<UnixFileLink>(outside.File("outside.exe"), folder.File(it->first)));
                // ASSERT here ends the whole test, since a case without its link proves nothing.
                ASSERT_TRUE(links.back()->Made()) << it->first;
                it = files.erase(it);
            }
            else
                ++it;
        }
        // The plain files and folders; the links already exist.
        MakeFiles(folder, files);
        SwapRecord record;
        record.phase = c.phase;
        record.entries = c.entries;
        ASSERT_TRUE(WriteRunRecord(folder.Path(), record));
        // Cut to 30 bytes the record is unreadable, so the folder decides with the copy's names.
        if (c.cut)
            WriteFileBytes(SwapRecordPath(folder.Path()), ReadFileBytes(SwapRecordPath(folder.Path())).substr(0, 30));

        RecoveryReport report;
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, report), c.result);
        std::vector<std::string> notUsed;
        for (const std::string& name : c.notUsed)
            notUsed.push_back(folder.File(name));
        // Compared in order; each case names exactly one entry.
        EXPECT_EQ(report.notUsed, notUsed);
        // The links still read as the outside file and the folders stay.
        EXPECT_EQ(SnapshotFolder(folder.Path()), c.after);
        // Nothing outside the folder was written or removed.
        EXPECT_EQ(SnapshotFolder(outside.Path()), outsideBefore);
    }
}

// A recorded destination that is itself a link makes recovery fail. It names the path as not plain
// and leaves everything in place, record included, so the next start tries again.
TEST(SwapRecoveryTest, EntryThatIsNoPlainFileWhereAFileMustGoKeepsTheRecordForTheNextStart)
{
    // Holds the file the client link points at.
    TestFolder outside("recoutside");
    WriteFileBytes(outside.File("outside.exe"), "a program outside the folder");
    TestFolder folder("recinway");
    // The client itself is a link out of the folder, and its new file waits.
    UnixFileLink client(outside.File("outside.exe"), folder.File("zelk.exe"));
    // Without the link there is nothing to test.
    ASSERT_TRUE(client.Made());
    // The new client waits, so recovery must try to move it onto the link.
    WriteFileBytes(folder.File("zelk.exe.updnew"), "new client");
    SwapRecord record;
    record.phase = SwapPhase::Replacing;
    record.entries = {{"zelk.exe", true}};
    // Replacing with a whole copy makes the record sound; only the link stops it.
    ASSERT_TRUE(WriteRunRecord(folder.Path(), record));
    // Taken after the record is written, so the test proves the record and copy stay too.
    const FolderSnapshot before = SnapshotFolder(folder.Path());

    RecoveryReport report;
    // A null pause: the link is not a busy file, so no retry is expected.
    EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, report), RecoveryResult::Failed);
    EXPECT_EQ(report.failedPath, folder.File("zelk.exe"));
    EXPECT_TRUE(report.failedNotPlain);
    // The record and copy are still there for the next start.
    EXPECT_EQ(SnapshotFolder(folder.Path()), before);
    // The file behind the link is unchanged.
    EXPECT_EQ(ReadFileBytes(outside.File("outside.exe")), "a program outside the folder");
}

// The record and its copy are read only as plain files of the folder. A link or folder at the copy
// is reported and left, and a sound record alone finishes the swap. At the record, RecordFailed
// touches nothing and keeps the copy.
TEST(SwapRecoveryTest, RecordOrItsCopyThatIsNoPlainFileIsNeitherTrustedNorRemoved)
{
    // Holds the file the links point at.
    TestFolder outside("recoutside");
    // The sound record the copy cases place beside the odd copy.
    const std::string replacing = RecordBytes(SwapPhase::Replacing, CLIENT_AND_LIBRARY);
    struct Case
    {
        const char* what;
        const char* entry;  // "zelkupd.swp" or "zelkupd.swn"
        bool link;          // a Unix link to the file outside; else a folder
        std::string other;  // the record or the copy beside it; empty: none
        FolderSnapshot files;
        RecoveryResult result;
        // The odd entry itself is added afterwards, since its key and contents depend on its kind.
        FolderSnapshot after;  // besides the entry
        // Whether the entry must appear in report.notUsed.
        bool named;            // among the entries left as they are
    };
    const Case cases[] = {
        {"a link at the copy, no record", "zelkupd.swn", true, "", ALL_OLD, RecoveryResult::Nothing, ALL_OLD, false},
        {"a link at the copy beside a sound record", "zelkupd.swn", true, replacing, UNFINISHED, RecoveryResult::Done,
         ALL_NEW, true},
        {"a folder at the copy beside a sound record", "zelkupd.swn", false, replacing, UNFINISHED,
         RecoveryResult::Done, ALL_NEW, true},
        // What the record tells cannot be known: nothing is touched, and the record's place is named.
        {"a link at the record beside its copy", "zelkupd.swp", true, RUN_NAMES, UNFINISHED,
         RecoveryResult::RecordFailed, With(UNFINISHED, {{"zelkupd.swn", RUN_NAMES}}), false},
        {"a folder at the record beside its copy", "zelkupd.swp", false, RUN_NAMES, UNFINISHED,
         RecoveryResult::RecordFailed, With(UNFINISHED, {{"zelkupd.swn", RUN_NAMES}}), false},
    };
    // Each case gets a fresh folder; `outside` is shared by all cases.
    for (const Case& c : cases)
    {
        // Label of the case being run.
        SCOPED_TRACE(c.what);
        // Written again each case, so every case starts from the same outside file the final check
        // compares against.
        WriteFileBytes(outside.File("outside.txt"), "a file outside the folder");
        TestFolder folder("recownplain");
        MakeFiles(folder, c.files);
        // True when the odd entry takes the record's place; the other file then goes in the copy's
        // place.
        const bool atRecord = std::string(c.entry) == "zelkupd.swp";
        if (!c.other.empty())
            WriteFileBytes(atRecord ? SwapNamesPath(folder.Path()) : SwapRecordPath(folder.Path()), c.other);
        std::unique_ptr<UnixFileLink> link;
        // Placed last, after the files and the other file.
        ASSERT_TRUE(PlaceEntryThatIsNoPlainFile(folder.File(c.entry), c.link, outside.File("outside.txt"), link));

        RecoveryReport report;
        // A null pause; nothing is held open.
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, report), c.result);
        // Only RecordFailed names the entry as the failed path.
        if (c.result == RecoveryResult::RecordFailed)
        {
            EXPECT_EQ(report.failedPath, folder.File(c.entry));
            EXPECT_TRUE(report.failedNotPlain);
        }
        // The entry is named only when the record could still be used.
        EXPECT_EQ(report.notUsed, c.named ? std::vector<std::string>{folder.File(c.entry)} : std::vector<std::string>());
        FolderSnapshot after = c.after;
        // A folder's snapshot key ends in a backslash with "<folder>" as its value; a link shows
        // the outside file's contents.
        after[std::string(c.entry) + (c.link ? "" : "\\")] = c.link ? "a file outside the folder" : "<folder>";
        // The odd entry is still there, and the rest is the case's result.
        EXPECT_EQ(SnapshotFolder(folder.Path()), after);
        // Nothing outside the folder was written or removed.
        EXPECT_EQ(SnapshotFolder(outside.Path()), (FolderSnapshot{{"outside.txt", "a file outside the folder"}}));
        // reset removes a link; in the folder case RemoveDirectoryA removes the folder, so the
        // next case starts without it.
        link.reset();
        RemoveDirectoryA(folder.File(c.entry).c_str());
    }
}

// An empty folder path makes recovery work on the current directory. The sound record there
// finishes the swap to ALL_NEW.
TEST(SwapRecoveryTest, AnEmptyProgramFolderIsTheCurrentFolder)
{
    TestFolder folder("reccurrent");
    // The unfinished swap is laid out before the record.
    MakeFiles(folder, UNFINISHED);
    // A sound record with its copy, so recovery should finish the swap.
    PlaceRecord(folder, RecordBytes(SwapPhase::Replacing, CLIENT_AND_LIBRARY), RUN_NAMES);
    char current[MAX_PATH] = {};
    // The current directory is saved first so it can be put back.
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, current), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    RecoveryReport report;
    // A null pause; nothing is held open.
    const RecoveryResult result = RecoverInterruptedSwap("", nullptr, report);
    // Restored before any check, so later tests run in the directory they expect.
    SetCurrentDirectoryA(current);
    EXPECT_EQ(result, RecoveryResult::Done);
    // The unfinished swap was finished in the current directory.
    EXPECT_EQ(SnapshotFolder(folder.Path()), ALL_NEW);
}

// RecoveryMessage only formats text, so the folder need not exist. Damaged-record results begin
// with the damaged prefix. Path lists are joined with ", " and end with a period. notUsed adds its
// own sentence to any result. Nothing, Failed and RecordFailed, and Done without notUsed, give an
// empty text.
TEST(SwapRecoveryTest, WhatTheRecordAloneDidNotDecideIsToldInOneMessage)
{
    const std::string folder = "C:\\Zelk\\";
    // The prefix the damaged-record results share, with the record's path in front.
    const std::string damaged =
        "C:\\Zelk\\zelkupd.swp: the record of an interrupted update was damaged and has been removed; ";
    // A report with no names in any list.
    RecoveryReport none;
    EXPECT_EQ(RecoveryMessage(RecoveryResult::PreviousFilesBack, folder, none),
              damaged + "the previous program files were put back.");
    EXPECT_EQ(RecoveryMessage(RecoveryResult::NewFilesKept, folder, none),
              damaged + "the new program files were all in place and stay.");
    // Two files that could not be deleted, listed in the given order.
    RecoveryReport notDeleted;
    notDeleted.notDeleted = {"C:\\Zelk\\zelk.exe.updnew", "C:\\Zelk\\sub\\table.bin.updnew"};
    EXPECT_EQ(RecoveryMessage(RecoveryResult::PreviousFilesBack, folder, notDeleted),
              damaged + "the previous program files were put back. These files could not be deleted: "
                        "C:\\Zelk\\zelk.exe.updnew, C:\\Zelk\\sub\\table.bin.updnew.");
    // Names recovery left alone because the record gave no names.
    RecoveryReport leftAlone;
    leftAlone.leftAlone = {"C:\\Zelk\\zelk.exe.updold", "C:\\Zelk\\readme.txt.updold"};
    EXPECT_EQ(RecoveryMessage(RecoveryResult::NamesUnknown, folder, leftAlone),
              damaged + "it did not tell which files were the update's, and these were left as they are: "
                        "C:\\Zelk\\zelk.exe.updold, C:\\Zelk\\readme.txt.updold.");
    // One entry that is not a plain file.
    RecoveryReport notUsed;
    notUsed.notUsed = {"C:\\Zelk\\zelk.exe.updnew"};
    const std::string notUsedText =
        " These are not plain files of the program folder and were left as they are: C:\\Zelk\\zelk.exe.updnew.";
    EXPECT_EQ(RecoveryMessage(RecoveryResult::SwapUndone, folder, notUsed),
              "C:\\Zelk\\zelkupd.swp: an interrupted update could not be finished; the previous program files were "
              "put back." + notUsedText);
    EXPECT_EQ(RecoveryMessage(RecoveryResult::Done, folder, notUsed),
              "C:\\Zelk\\zelkupd.swp: an interrupted update was put right." + notUsedText);
    EXPECT_EQ(RecoveryMessage(RecoveryResult::PreviousFilesBack, folder, notUsed),
              damaged + "the previous program files were put back." + notUsedText);
    // Done appears here with an empty report; with notUsed above it did produce text.
    for (RecoveryResult quiet : {RecoveryResult::Nothing, RecoveryResult::Done, RecoveryResult::Failed,
                                 RecoveryResult::RecordFailed})
        EXPECT_EQ(RecoveryMessage(quiet, folder, none), "");
}

// A record opened elsewhere without sharing cannot be read or removed. Recovery gives RecordFailed
// with the record's path and leaves the folder as it was.
TEST(SwapRecoveryTest, RecordHeldOpenElsewhereChangesNothing)
{
    TestFolder folder("recheld");
    // The unfinished swap is laid out before the record.
    MakeFiles(folder, UNFINISHED);
    // A sound record with its copy; only the lock stands in the way.
    PlaceRecord(folder, RecordBytes(SwapPhase::Replacing, CLIENT_AND_LIBRARY), RUN_NAMES);
    // Taken before the lock, including the record and its copy.
    FolderSnapshot before = SnapshotFolder(folder.Path());
    HANDLE held = CreateFileA(SwapRecordPath(folder.Path()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RecoveryReport report;
    // A null pause: no retry is expected for the record.
    EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, report), RecoveryResult::RecordFailed);
    // The lock is released only after the call has returned.
    CloseHandle(held);
    // The record's own path is named as failed.
    EXPECT_EQ(report.failedPath, SwapRecordPath(folder.Path()));
    // Nothing moved, and the record and copy are still there.
    EXPECT_EQ(SnapshotFolder(folder.Path()), before);
}

// A destination held open stops recovery when the pause gives up. The record stays, and a later
// start with the file free finishes the swap.
TEST(SwapRecoveryTest, BusyDestinationKeepsTheRecordForTheNextStart)
{
    TestFolder folder("recbusy");
    // The destination that will be held open.
    WriteFileBytes(folder.File("zelk.exe"), "old client");
    // The new client waiting to replace it.
    WriteFileBytes(folder.File("zelk.exe.updnew"), "new client");
    SwapRecord record;
    record.phase = SwapPhase::Replacing;
    record.entries = {{"zelk.exe", true}};
    // Replacing with a whole copy, so recovery should finish the swap.
    ASSERT_TRUE(WriteRunRecord(folder.Path(), record));
    // Opened without sharing, as a closing program holds it.
    HANDLE lock = CreateFileA(folder.File("zelk.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    int pauses = 0;
    RecoveryReport report;
    // The pause returns true, true, then false, so the third pause ends the retries.
    EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), [&](DWORD) { return ++pauses < 3; }, report),
              RecoveryResult::Failed);
    // Released so the second call can finish.
    CloseHandle(lock);
    EXPECT_EQ(report.failedPath, folder.File("zelk.exe"));
    // The destination is a busy plain file, not an entry that is no plain file.
    EXPECT_FALSE(report.failedNotPlain);
    // Exactly three pauses: the false from the third ended the retries.
    EXPECT_EQ(pauses, 3);
    // The record is still there for the next start.
    EXPECT_TRUE(PathExists(SwapRecordPath(folder.Path())));
    // With the lock gone the kept record finishes the swap.
    EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, report), RecoveryResult::Done);
    // Only the new client is left: no record, copy or temporary file.
    EXPECT_EQ(SnapshotFolder(folder.Path()), (FolderSnapshot{{"zelk.exe", "new client"}}));
}

// A file held open is retried with a pause between tries and used as soon as it is free. One still
// busy after 20 tries is left and named in notDeleted, and the rest of the recovery still ends as
// the case says.
TEST(SwapRecoveryTest, RecoveryWaitsForBusyFilesAndNamesTheOnesItCannotDelete)
{
    // The sound record used by the replacing cases.
    const std::string replacing = RecordBytes(SwapPhase::Replacing, CLIENT_AND_LIBRARY);
    // The cut record most cases use, so the folder decides.
    const std::string cut = replacing.substr(0, 30);
    // Every new file in place; the library's previous file is the only copy left.
    FolderSnapshot libraryOnlyPrevious = ALL_IN_PLACE;
    // Without NVXZenbar.dll, keeping the new files must move NVXZenbar.dll.updold back as the
    // library.
    libraryOnlyPrevious.erase("NVXZenbar.dll");
    struct Case
    {
        const char* what;
        FolderSnapshot files;
        const char* held;       // open without sharing, as a closing program holds it
        bool releasedAtFirstPause;
        RecoveryResult result;
        FolderSnapshot after;   // once the file is no longer held
        bool heldIsNotDeleted;  // named among the files that could not be deleted
        // A sound record placed instead of the cut one.
        std::string record;     // empty: cut, so that the folder decides
    };
    // Each kind of temporary file is held once and released at the first pause, and once never
    // released. The same holds under a sound record.
    const Case cases[] = {
        {"previous files alone: a busy one is deleted once free", ALL_IN_PLACE, "zelk.exe.updold", true,
         RecoveryResult::NewFilesKept, ALL_NEW, false},
        {"previous files alone: one without its destination goes back once free", libraryOnlyPrevious,
         "NVXZenbar.dll.updold", true, RecoveryResult::NewFilesKept,
         With(ALL_NEW, {{"NVXZenbar.dll", "old library"}}), false},
        {"previous files alone: one that stays busy is named", ALL_IN_PLACE, "zelk.exe.updold", false,
         RecoveryResult::NewFilesKept, With(ALL_NEW, {{"zelk.exe.updold", "old client"}}), true},
        {"a new file: a busy one is deleted once free", UNFINISHED, "NVXZenbar.dll.updnew", true,
         RecoveryResult::PreviousFilesBack, ALL_OLD, false},
        {"a new file that stays busy is named", UNFINISHED, "NVXZenbar.dll.updnew", false,
         RecoveryResult::PreviousFilesBack, With(ALL_OLD, {{"NVXZenbar.dll.updnew", "new library"}}), true},
        {"a compressed copy: a busy one is deleted once free", With(ALL_OLD, {{"zelk.ex_", "compressed"}}),
         "zelk.ex_", true, RecoveryResult::Done, ALL_OLD, false},
        {"a compressed copy that stays busy is named", With(ALL_OLD, {{"zelk.ex_", "compressed"}}), "zelk.ex_",
         false, RecoveryResult::Done, With(ALL_OLD, {{"zelk.ex_", "compressed"}}), true},
        // A sound record decides, and its files are waited for and named alike.
        {"a sound record, preparing: a busy compressed copy is deleted once free",
         With(ALL_OLD, {{"zelk.ex_", "compressed"}}), "zelk.ex_", true, RecoveryResult::Done, ALL_OLD, false, RUN_NAMES},
        {"a sound record, preparing: a compressed copy that stays busy is named",
         With(ALL_OLD, {{"zelk.ex_", "compressed"}}), "zelk.ex_", false, RecoveryResult::Done,
         With(ALL_OLD, {{"zelk.ex_", "compressed"}}), true, RUN_NAMES},
        {"a sound record, replacing: a busy previous file is deleted once free", ALL_IN_PLACE, "zelk.exe.updold", true,
         RecoveryResult::Done, ALL_NEW, false, replacing},
        {"a sound record, replacing: a previous file that stays busy is named", ALL_IN_PLACE, "zelk.exe.updold", false,
         RecoveryResult::Done, With(ALL_NEW, {{"zelk.exe.updold", "old client"}}), true, replacing},
    };
    // Each case gets a fresh folder.
    for (const Case& c : cases)
    {
        // Label of the case being run.
        SCOPED_TRACE(c.what);
        TestFolder folder("recbusy");
        // The case's files before the record.
        MakeFiles(folder, c.files);
        // The copy is always whole, so the names are known even with the cut record.
        PlaceRecord(folder, c.record.empty() ? cut : c.record, RUN_NAMES);
        // Opened without sharing, as a closing program holds it.
        HANDLE held = CreateFileA(folder.File(c.held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        int pauses = 0;
        // Always returns true so retries go on. When the case says so, the handle is closed at the
        // first pause, so the next try finds the file free.
        RetryPause pause = [&](DWORD) {
            if (++pauses == 1 && c.releasedAtFirstPause)
                CloseHandle(held);
            return true;
        };
        RecoveryReport report;
        // The case's result is expected whether or not the file was freed.
        EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), pause, report), c.result);
        // A file that stayed busy is released only after the call has returned.
        if (!c.releasedAtFirstPause)
            CloseHandle(held);
        // One pause when the file was freed at the first one; 20 when it stayed busy to the end.
        EXPECT_EQ(pauses, c.releasedAtFirstPause ? 1 : 20);
        // Only the file that stayed busy is named.
        EXPECT_EQ(report.notDeleted, c.heldIsNotDeleted ? std::vector<std::string>{folder.File(c.held)}
                                                        : std::vector<std::string>());
        // Once released, a file that stayed busy is still in the folder, as the case's `after`
        // shows.
        EXPECT_EQ(SnapshotFolder(folder.Path()), c.after);
    }
}
