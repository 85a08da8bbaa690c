// Copy and move of symbols between MetaStock and ASCII directories, through the dialog's
// buttons, with every file checked on disk: the target's bars equal the source's, a moved
// symbol leaves the source only when the target saved it, and a source that cannot be loaded
// or a target that cannot be written leaves both sides as they were.
#include "directory/DirectoryTestSupport.h"

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/symbols/CopyMoveSymbols.h"
#include "NVXZenbar/ui/CopyMoveSymbolsDlg.h"

#include <cstring>

namespace {

const int kJan2 = 738888;   // day number of 2 January 2023

struct DialogRun
{
    winlib::ModalRun run;
    CopyMoveOutcome outcome;
    std::string count, copyText, moveText;
    bool moveEnabled = false;
};

// How often `part` occurs in `text`.
int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class CopyMoveTest : public DirectoryTest
{
protected:
    // Runs the dialog for the symbols and presses `button` (0: Cancel).
    DialogRun Run(const std::vector<NVXZenbaroutInfo>& table, int source, const std::vector<ExportSymbolInfo>& symbols,
                  int target, int button)
    {
        DialogRun result;
        CCopyMoveSymbolsDlg dialog;
        dialog.m_Directories = table;
        dialog.m_nSource = source;
        dialog.m_Symbols = symbols;
        dialog.m_nTarget = target;
        result.run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
            result.count = d.Text(IDC_COPYMOVE_COUNT);
            result.copyText = d.Text(IDC_COPYMOVE_COPY);
            result.moveText = d.Text(IDC_COPYMOVE_MOVE);
            result.moveEnabled = d.Enabled(IDC_COPYMOVE_MOVE);
            if (button == 0 || !d.Click(button))
                d.Click(IDCANCEL);
        });
        result.outcome = dialog.m_Outcome;
        return result;
    }

    // The entries of the dragged symbols as the main dialog hands them over: read from the
    // shown directory, ids looked up.
    std::vector<ExportSymbolInfo> Entries(const NVXZenbaroutInfo& record,
                                          const std::vector<std::pair<std::string, int>>& symbols)
    {
        std::vector<ExportSymbolInfo> entries;
        for (const auto& symbol : symbols) {
            ExportSymbolInfo entry;
            EXPECT_TRUE(ReadEntry(record, symbol.first, entry)) << symbol.first;
            entry.id = symbol.second;
            entries.push_back(entry);
        }
        return entries;
    }

    void ExpectSameBars(const NVXZenbaroutInfo& from, const NVXZenbaroutInfo& to, const std::string& symbol)
    {
        std::vector<PERIODE> source, target;
        ASSERT_TRUE(ReadBars(from, symbol, source)) << symbol;
        ASSERT_TRUE(ReadBars(to, symbol, target)) << symbol;
        EXPECT_FALSE(source.empty());
        EXPECT_EQ(BarsText(source), BarsText(target)) << symbol;
    }

    void ExpectDatesOfBars(const NVXZenbaroutInfo& record, const std::string& symbol)
    {
        ExportSymbolInfo entry;
        std::vector<PERIODE> bars;
        ASSERT_TRUE(ReadEntry(record, symbol, entry));
        ASSERT_TRUE(ReadBars(record, symbol, bars));
        ASSERT_FALSE(bars.empty());
        EXPECT_EQ(bars.front().day - OLE_DATE_DAY_OFFSET, (int)entry.firstDate) << symbol;
        EXPECT_EQ(bars.back().day - OLE_DATE_DAY_OFFSET, (int)entry.lastDate) << symbol;
    }
};

TEST_F(CopyMoveTest, CopyFromMetaStockIntoAsciiReplacesTheTargetsHistory)
{
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("ms"), FORMAT_METASTOCK,
        {{"ALPHA", "Alpha Industries AG", 0, MakeBars(kJan2, 30, 10.0f)},
         {"BETA", "Beta Chemie AG", 0, MakeBars(kJan2, 20, 50.0f)}});
    const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("asc"), FORMAT_ASCII_COMMA,
        {{"GAMMA", "Gamma Motoren AG", 10003, MakeBars(kJan2, 5, 7.0f)},
         {"BETA", "Beta as the target names it", 10002, MakeBars(kJan2 + 100, 3, 99.0f)}}, 15);
    const auto sourceFiles = FolderFiles(source.path);

    DialogRun run = Run({source, target}, 0, Entries(source, {{"ALPHA", 10001}, {"BETA", 10002}}), 1,
                        IDC_COPYMOVE_COPY);
    EXPECT_EQ(IDOK, run.run.result);
    EXPECT_EQ("No. of selected Symbols: 2", run.count);
    EXPECT_EQ(std::string("Copy to '") + target.path + "'", run.copyText);
    EXPECT_EQ(std::string("Move to '") + target.path + "'", run.moveText);
    EXPECT_TRUE(run.moveEnabled);
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts().front();
    EXPECT_EQ((std::vector<std::string>{"ALPHA", "BETA"}), run.outcome.copied);

    EXPECT_EQ((std::vector<std::string>{"GAMMA", "BETA", "ALPHA"}), ReadSymbols(target));
    ExpectSameBars(source, target, "ALPHA");
    ExpectSameBars(source, target, "BETA");   // the target's own three bars are gone
    ExpectDatesOfBars(target, "ALPHA");
    ExpectDatesOfBars(target, "BETA");
    ExportSymbolInfo alpha, beta;
    ASSERT_TRUE(ReadEntry(target, "ALPHA", alpha));
    ASSERT_TRUE(ReadEntry(target, "BETA", beta));
    EXPECT_EQ(10001, alpha.id);
    EXPECT_EQ(15, alpha.interval);
    EXPECT_STREQ("Alpha Industries AG", alpha.name);
    EXPECT_STREQ("Beta as the target names it", beta.name);
    EXPECT_EQ(sourceFiles, FolderFiles(source.path));   // a copy leaves the source alone
    EXPECT_EQ(0, m_lookup->requests);                   // an ASCII target keeps its ids
}

TEST_F(CopyMoveTest, MoveFromAsciiIntoMetaStockKeepsFileNumbersAndLeftOverDataFiles)
{
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("asc"), FORMAT_ASCII_COMMA,
        {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2, 12, 10.0f)},
         {"OTHER", "Stays behind", 99, MakeBars(kJan2, 4, 3.0f)},
         {"BETA", "Beta Chemie AG", 10002, MakeBars(kJan2, 8, 50.0f)},
         {"DELTA", "Delta Bank AG", 10004, MakeBars(kJan2, 6, 20.0f)}});
    NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("ms"), FORMAT_METASTOCK,
        {{"KEEP", "Kept", 0, MakeBars(kJan2, 2, 1.0f)},
         {"STRAY", "Left behind by its master", 0, MakeBars(kJan2, 3, 2.0f)},
         {"BETA", "Beta in the target", 0, MakeBars(kJan2 + 50, 2, 80.0f)}});
    {
        // The master forgets STRAY; its data file f2.DAT stays, as other programs leave them.
        CExportDirectory directory;
        directory.Init(FORMAT_ASCII_COMMA);
        ASSERT_TRUE(directory.Open(target.path, FORMAT_METASTOCK, 10));
        ASSERT_TRUE(directory.RemoveSymbol("STRAY"));
        ASSERT_TRUE(directory.Save());
    }
    const std::string f1 = ReadFileBytes(std::string(target.path) + "f1.DAT");
    const std::string f2 = ReadFileBytes(std::string(target.path) + "f2.DAT");
    ASSERT_FALSE(f2.empty());

    std::vector<ExportSymbolInfo> dragged = Entries(source, {{"ALPHA", 10001}, {"BETA", 10002}, {"DELTA", 10004}});
    const NVXZenbaroutInfo before = source;
    DialogRun run = Run({target, source}, 1, dragged, 0, IDC_COPYMOVE_MOVE);
    EXPECT_EQ(IDOK, run.run.result);
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts().front();
    EXPECT_EQ((std::vector<std::string>{"ALPHA", "BETA", "DELTA"}), run.outcome.removed);

    EXPECT_EQ((std::vector<std::string>{"KEEP", "BETA", "ALPHA", "DELTA"}), ReadSymbols(target));
    std::vector<std::pair<std::string, int>> numbers;
    for (const char* symbol : {"KEEP", "BETA", "ALPHA", "DELTA"}) {
        ExportSymbolInfo entry;
        ASSERT_TRUE(ReadEntry(target, symbol, entry));
        numbers.push_back({symbol, entry.fileNumber});
    }
    // Existing symbols keep their numbers, and no new one takes number 2 with its old bars.
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"KEEP", 1}, {"BETA", 3}, {"ALPHA", 4}, {"DELTA", 5}}),
              numbers);
    EXPECT_EQ(f1, ReadFileBytes(std::string(target.path) + "f1.DAT"));
    EXPECT_EQ(f2, ReadFileBytes(std::string(target.path) + "f2.DAT"));

    // The bars arrived before the source let them go: compare with the source's bars as made.
    std::vector<PERIODE> bars;
    for (const auto& expected : std::vector<std::pair<std::string, std::vector<PERIODE>>>{
             {"ALPHA", MakeBars(kJan2, 12, 10.0f)}, {"BETA", MakeBars(kJan2, 8, 50.0f)},
             {"DELTA", MakeBars(kJan2, 6, 20.0f)}}) {
        ASSERT_TRUE(ReadBars(target, expected.first, bars)) << expected.first;
        EXPECT_EQ(BarsText(expected.second), BarsText(bars)) << expected.first;
        ExpectDatesOfBars(target, expected.first);
    }
    EXPECT_EQ((std::vector<std::string>{"OTHER"}), ReadSymbols(before));
    const auto left = FolderFiles(before.path);
    EXPECT_EQ(1u, left.count("OTHER.PRN"));
    EXPECT_EQ(0u, left.count("ALPHA.PRN") + left.count("BETA.PRN") + left.count("DELTA.PRN"));

    // A MetaStock target keeps no ids: they were asked for, for the target's own symbols.
    std::lock_guard<std::mutex> lock(m_lookup->mutex);
    EXPECT_EQ(1, m_lookup->requests);
    EXPECT_EQ((std::vector<std::string>{"KEEP", "BETA"}), m_lookup->symbols);
}

TEST_F(CopyMoveTest, MoveLeavesInTheSourceWhatTheTargetDidNotTake)
{
    // The lookup fails: the target's ids stay 0, a symbol whose id is 0 as well is refused, and
    // the message says that the ids were not given.
    m_lookup->faults.endStatus = -1;
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("asc"), FORMAT_ASCII_COMMA,
        {{"ALPHA", "Alpha Industries AG", 0, MakeBars(kJan2, 12, 10.0f)},
         {"BETA", "Beta Chemie AG", 10002, MakeBars(kJan2, 8, 50.0f)}});
    const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("ms"), FORMAT_METASTOCK,
        {{"KEEP", "Kept", 0, MakeBars(kJan2, 2, 1.0f)}});
    ExportSymbolInfo alpha;
    ASSERT_TRUE(ReadEntry(source, "ALPHA", alpha));
    const std::string alphaFile = ReadFileBytes(DataFilePath(source, alpha));

    DialogRun run = Run({source, target}, 0, Entries(source, {{"ALPHA", 0}, {"BETA", 10002}}), 1,
                        IDC_COPYMOVE_MOVE);
    EXPECT_EQ(IDOK, run.run.result);
    EXPECT_EQ((std::vector<std::string>{"KEEP", "BETA"}), ReadSymbols(target));
    EXPECT_EQ((std::vector<std::string>{"ALPHA"}), ReadSymbols(source));
    EXPECT_EQ(alphaFile, ReadFileBytes(DataFilePath(source, alpha)));
    ASSERT_EQ(1u, m_boxes.shown.size());
    EXPECT_EQ(0u, m_boxes.shown[0].text.find("1 symbol was not moved:\r\nALPHA: "));
    EXPECT_EQ(std::string::npos, m_boxes.shown[0].text.find("BETA"));
    EXPECT_NE(std::string::npos, m_boxes.shown[0].text.find("did not give the ids of the target's symbols"));
}

// In an ASCII source the daily and the weekly entry of one symbol name one data file: a move of
// the daily entry leaves the file, with its bars, to the weekly entry that stays, and a remark
// names it; a move of both entries deletes it.
TEST_F(CopyMoveTest, AMoveLeavesTheDataFileThatAnEntryStayingInTheSourceNames)
{
    const struct
    {
        const char* name;
        std::vector<int32_t> moved;   // periods of the ALPHA entries dragged
        std::vector<std::string> left;
    } cases[] = {
        {"the daily entry", {PERIOD_DAILY}, {"ALPHA", "OTHER"}},
        {"both entries", {PERIOD_DAILY, PERIOD_WEEKLY}, {"OTHER"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.shown.clear();
        ++n;
        const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("src" + std::to_string(n)), FORMAT_ASCII_COMMA,
            {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2, 12, 10.0f)},
             {"OTHER", "Stays behind", 99, MakeBars(kJan2, 4, 3.0f)}});
        ListSecondEntry(source, "ALPHA", PERIOD_WEEKLY);
        const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("dst" + std::to_string(n)), FORMAT_ASCII_TAB, {});
        const std::string shared = std::string(source.path) + "ALPHA.prn";
        const std::string sharedBytes = ReadFileBytes(shared);
        ASSERT_FALSE(sharedBytes.empty());
        std::vector<ExportSymbolInfo> dragged;
        for (int32_t period : c.moved) {
            dragged.push_back(Entries(source, {{"ALPHA", 10001}}).front());
            dragged.back().period = period;
        }

        DialogRun run = Run({source, target}, 0, dragged, 1, IDC_COPYMOVE_MOVE);
        EXPECT_EQ(IDOK, run.run.result);
        EXPECT_EQ((std::vector<std::string>{"ALPHA"}), ReadSymbols(target));
        EXPECT_EQ(c.left, ReadSymbols(source));
        if (c.left.size() > 1) {
            ExportSymbolInfo stays;
            EXPECT_TRUE(ReadEntry(source, "ALPHA", stays));
            EXPECT_EQ(PERIOD_WEEKLY, stays.period);
            EXPECT_EQ(sharedBytes, ReadFileBytes(shared));
            const std::string note = "ALPHA: its data file in the source, " + shared +
                                     ", was kept, as the weekly entry of ALPHA still names it";
            EXPECT_EQ((std::vector<std::string>{note}), run.outcome.notes);
            EXPECT_EQ((std::vector<std::string>{"Remarks:\r\n" + note}), m_boxes.Texts());
        } else {
            EXPECT_FALSE(PathExists(shared));
            EXPECT_TRUE(run.outcome.notes.empty()) << run.outcome.notes.front();
            EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts().front();
        }
    }
}

struct SideCase
{
    const char* name;
    int button;
    int targetFormat;
};

void PrintTo(const SideCase& side, std::ostream* out)
{
    *out << side.name;
}

class CopyMoveSides : public CopyMoveTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(CopyMoveSides, ASourceThatCannotBeLoadedChangesNeitherSide)
{
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("src"), FORMAT_ASCII_COMMA,
        {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2, 12, 10.0f)},
         {"BETA", "Beta Chemie AG", 10002, MakeBars(kJan2, 8, 50.0f)}});
    const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("dst"), GetParam().targetFormat,
        {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2 + 30, 5, 70.0f)}});
    // ALPHA's file holds a line that reads as no bar; BETA's file is gone.
    std::string damaged = ReadFileBytes(std::string(source.path) + "ALPHA.prn");
    damaged.insert(damaged.size() / 2, "not a bar\r\n");
    WriteFileBytes(std::string(source.path) + "ALPHA.prn", damaged);
    ASSERT_TRUE(DeleteFileA((std::string(source.path) + "BETA.prn").c_str()));
    const auto sourceFiles = FolderFiles(source.path);
    const auto targetFiles = FolderFiles(target.path);

    DialogRun run = Run({source, target}, 0, Entries(source, {{"ALPHA", 10001}, {"BETA", 10002}}), 1,
                        GetParam().button);
    EXPECT_EQ(IDOK, run.run.result);
    EXPECT_EQ(sourceFiles, FolderFiles(source.path));
    EXPECT_EQ(targetFiles, FolderFiles(target.path));
    ASSERT_EQ(1u, m_boxes.shown.size());   // one message for all
    const std::string& text = m_boxes.shown[0].text;
    EXPECT_EQ(0u, text.find(GetParam().button == IDC_COPYMOVE_MOVE ? "2 symbols were not moved:"
                                                                   : "2 symbols were not copied:"))
        << text;
    EXPECT_NE(std::string::npos, text.find("\r\nALPHA: its price history in the source cannot be loaded")) << text;
    EXPECT_NE(std::string::npos, text.find("\r\nBETA: its price history in the source cannot be loaded")) << text;
}

TEST_P(CopyMoveSides, ATargetThatCannotBeWrittenChangesNeitherSide)
{
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("src"), FORMAT_ASCII_COMMA,
        {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2, 12, 10.0f)},
         {"BETA", "Beta Chemie AG", 10002, MakeBars(kJan2, 8, 50.0f)}});
    const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("dst"), GetParam().targetFormat,
        {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2 + 30, 5, 70.0f)}});
    const auto sourceFiles = FolderFiles(source.path);
    const auto targetFiles = FolderFiles(target.path);
    std::vector<std::string> held;
    for (const auto& file : targetFiles)
        held.push_back(std::string(target.path) + file.first);

    {
        // Every file of the target is held open by another program: none can be replaced.
        HeldFiles hold(held);
        ASSERT_TRUE(hold.AllHeld());
        DialogRun run = Run({source, target}, 0, Entries(source, {{"ALPHA", 10001}, {"BETA", 10002}}), 1,
                            GetParam().button);
        EXPECT_EQ(IDOK, run.run.result);
        EXPECT_TRUE(run.outcome.copied.empty());
    }
    EXPECT_EQ(sourceFiles, FolderFiles(source.path));
    EXPECT_EQ(targetFiles, FolderFiles(target.path));   // BETA's new data file went again
    ASSERT_EQ(1u, m_boxes.shown.size());
    const std::string& text = m_boxes.shown[0].text;
    EXPECT_NE(std::string::npos, text.find("\r\nALPHA: its data file in the target cannot be written")) << text;
    EXPECT_NE(std::string::npos, text.find("\r\nBETA: the target's master cannot be written")) << text;
}

// A MetaStock target whose EMASTER alone cannot be replaced: the save puts back the MASTER it
// had replaced already and the run its data files, so that MASTER and EMASTER still agree.
TEST_F(CopyMoveTest, ATargetWhoseEMasterCannotBeWrittenKeepsItsWholeMasterSet)
{
    int n = 0;
    for (int button : {IDC_COPYMOVE_COPY, IDC_COPYMOVE_MOVE}) {
        SCOPED_TRACE(button == IDC_COPYMOVE_MOVE ? "move" : "copy");
        ++n;
        const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("src" + std::to_string(n)), FORMAT_ASCII_COMMA,
            {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2, 12, 10.0f)},
             {"BETA", "Beta Chemie AG", 10002, MakeBars(kJan2, 8, 50.0f)}});
        const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("dst" + std::to_string(n)), FORMAT_METASTOCK,
            {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2 + 30, 5, 70.0f)}});
        const auto sourceFiles = FolderFiles(source.path);
        const auto targetFiles = FolderFiles(target.path);
        m_boxes.shown.clear();
        {
            HeldFiles hold({std::string(target.path) + "EMASTER"});
            ASSERT_TRUE(hold.AllHeld());
            DialogRun run = Run({source, target}, 0, Entries(source, {{"ALPHA", 10001}, {"BETA", 10002}}), 1, button);
            EXPECT_EQ(IDOK, run.run.result);
            EXPECT_TRUE(run.outcome.copied.empty());
        }
        EXPECT_EQ(sourceFiles, FolderFiles(source.path));
        EXPECT_EQ(targetFiles, FolderFiles(target.path));
        // One message that names the master with its reason once, then the symbols it left out.
        ASSERT_EQ(1u, m_boxes.shown.size());
        const std::string& text = m_boxes.shown[0].text;
        EXPECT_EQ(0u, text.find(std::string("The master of the target ") + target.path + " could not be written: ")) << text;
        EXPECT_EQ(1, Occurrences(text, std::string(target.path) + "EMASTER")) << text;
        EXPECT_NE(std::string::npos, text.find("\r\nBETA: the target's master cannot be written\r\n")) << text;
        const std::string last = "\r\nALPHA: the target's master cannot be written";
        EXPECT_EQ(text.size() - last.size(), text.rfind(last)) << text;
    }
}

// A move whose source master cannot be written: the symbols stay in the source (and are in
// the target too), and the one message names the source's master with its reason once.
TEST_F(CopyMoveTest, AMoveWhoseSourceMasterCannotBeWrittenNamesItOnce)
{
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("src"), FORMAT_ASCII_COMMA,
        {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2, 12, 10.0f)},
         {"BETA", "Beta Chemie AG", 10002, MakeBars(kJan2, 8, 50.0f)}});
    const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("dst"), FORMAT_ASCII_TAB, {});
    const auto sourceFiles = FolderFiles(source.path);
    {
        HeldFiles hold({std::string(source.path) + "nvxexp.mas"});
        ASSERT_TRUE(hold.AllHeld());
        DialogRun run = Run({source, target}, 0, Entries(source, {{"ALPHA", 10001}, {"BETA", 10002}}), 1,
                            IDC_COPYMOVE_MOVE);
        EXPECT_EQ(IDOK, run.run.result);
        EXPECT_TRUE(run.outcome.removed.empty());
    }
    EXPECT_EQ(sourceFiles, FolderFiles(source.path));
    EXPECT_EQ((std::vector<std::string>{"ALPHA", "BETA"}), ReadSymbols(target));
    ASSERT_EQ(1u, m_boxes.shown.size());
    const std::string& text = m_boxes.shown[0].text;
    EXPECT_EQ(0u, text.find(std::string("The master of the source ") + source.path + " could not be written: ")) << text;
    EXPECT_EQ(1, Occurrences(text, std::string(source.path) + "nvxexp.mas")) << text;
    EXPECT_NE(std::string::npos, text.find("\r\nBETA: it was copied, but the source's master cannot be written, so it "
                                           "stays in the source")) << text;
}

INSTANTIATE_TEST_SUITE_P(Runs, CopyMoveSides, ::testing::Values(
    SideCase{"CopyIntoAscii", IDC_COPYMOVE_COPY, FORMAT_ASCII_COMMA},
    SideCase{"MoveIntoAscii", IDC_COPYMOVE_MOVE, FORMAT_ASCII_COMMA},
    SideCase{"CopyIntoMetaStock", IDC_COPYMOVE_COPY, FORMAT_METASTOCK},
    SideCase{"MoveIntoMetaStock", IDC_COPYMOVE_MOVE, FORMAT_METASTOCK}),
    [](const ::testing::TestParamInfo<SideCase>& info) { return std::string(info.param.name); });

TEST_F(CopyMoveTest, LinkedSourceOffersOnlyTheCopyAndCancelChangesNothing)
{
    NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("src"), FORMAT_ASCII_COMMA,
        {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2, 12, 10.0f)}});
    source.catalogId = 1;
    const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("dst"), FORMAT_ASCII_TAB, {});
    const auto sourceFiles = FolderFiles(source.path);
    const auto targetFiles = FolderFiles(target.path);

    DialogRun run = Run({source, target}, 0, Entries(source, {{"ALPHA", 10001}}), 1, IDC_COPYMOVE_MOVE);
    EXPECT_FALSE(run.moveEnabled);
    EXPECT_EQ(IDCANCEL, run.run.result);   // the disabled button did nothing; Cancel ended it
    EXPECT_EQ("No. of selected Symbols: 1", run.count);
    EXPECT_EQ(sourceFiles, FolderFiles(source.path));
    EXPECT_EQ(targetFiles, FolderFiles(target.path));

    run = Run({source, target}, 0, Entries(source, {{"ALPHA", 10001}}), 1, IDC_COPYMOVE_COPY);
    EXPECT_EQ(IDOK, run.run.result);
    ExpectSameBars(source, target, "ALPHA");
}

TEST_F(CopyMoveTest, AnEmptySourceHistoryEmptiesTheTargetsAndItsDates)
{
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("src"), FORMAT_ASCII_COMMA,
        {{"ALPHA", "Alpha Industries AG", 10001, {}}});
    const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("dst"), FORMAT_METASTOCK,
        {{"ALPHA", "Alpha Industries AG", 0, MakeBars(kJan2, 5, 70.0f)}});
    ExportSymbolInfo entry;
    ASSERT_TRUE(ReadEntry(source, "ALPHA", entry));
    entry.id = 10001;

    CopyMoveOutcome outcome = CopyOrMoveSymbols(source, {entry}, target, false);
    EXPECT_TRUE(outcome.Complete()) << DescribeCopyMoveOutcome(outcome, false);
    std::vector<PERIODE> bars{PERIODE()};
    ASSERT_TRUE(ReadBars(target, "ALPHA", bars));
    EXPECT_TRUE(bars.empty());
    ASSERT_TRUE(ReadEntry(target, "ALPHA", entry));
    EXPECT_EQ(0.0, entry.firstDate);
    EXPECT_EQ(0.0, entry.lastDate);
}

TEST_F(CopyMoveTest, TheSameFolderTwiceIsRefusedWithoutTouchingIt)
{
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("src"), FORMAT_ASCII_COMMA,
        {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2, 3, 10.0f)}});
    NVXZenbaroutInfo same = source;
    for (char* c = same.path; *c; ++c)
        *c = (char)toupper((unsigned char)*c);
    const auto files = FolderFiles(source.path);
    ExportSymbolInfo entry;
    ASSERT_TRUE(ReadEntry(source, "ALPHA", entry));

    CopyMoveOutcome outcome = CopyOrMoveSymbols(source, {entry}, same, true);
    EXPECT_EQ("The source and the target are the same directory.", outcome.error);
    EXPECT_EQ(files, FolderFiles(source.path));
}

}  // namespace
