// Copy and move of symbols between MetaStock and ASCII directories, through the dialog's
// buttons, with every file checked on disk: the target's bars equal the source's, a moved
// symbol leaves the source only when the target saved it, and a source that cannot be loaded
// or a target that cannot be written leaves both sides as they were.
#include "directory/DirectoryTestSupport.h"

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/symbols/CopyMoveSymbols.h"
#include "NVXZenbar/ui/CopyMoveSymbolsDlg.h"

#include <algorithm>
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

// The entries of the directory's master, in master order.
std::vector<ExportSymbolInfo> EntriesOf(const NVXZenbaroutInfo& record)
{
    CExportDirectory directory;
    directory.Init(FORMAT_ASCII_COMMA);
    EXPECT_TRUE(directory.Open(record.path, record.format, record.interval)) << directory.LastError();
    directory.m_modified = 0;
    return directory.m_symbols;
}

// The one entry of that text and period; fails the test when there is not exactly one.
ExportSymbolInfo EntryOf(const NVXZenbaroutInfo& record, const std::string& symbol, int32_t period)
{
    std::vector<ExportSymbolInfo> found;
    for (const ExportSymbolInfo& entry : EntriesOf(record))
        if (symbol == entry.symbol && entry.period == period)
            found.push_back(entry);
    EXPECT_EQ(1u, found.size()) << symbol << " of period " << period;
    return found.empty() ? ExportSymbolInfo() : found.front();
}

std::string BarsOfEntry(const NVXZenbaroutInfo& record, const ExportSymbolInfo& entry)
{
    CExportDataFile file;
    EXPECT_TRUE(file.LoadBars(record.path, &entry, record.format)) << file.LastError();
    return BarsText(file.m_bars);
}

// Symbol text, period and file number of each entry: what tells entries of one symbol apart.
std::vector<std::string> EntryKeys(const std::vector<ExportSymbolInfo>& entries)
{
    std::vector<std::string> keys;
    for (const ExportSymbolInfo& entry : entries)
        keys.push_back(EntryDescription(entry) + " in file " + std::to_string(entry.fileNumber));
    return keys;
}

// In an ASCII source the daily and the weekly entry of one symbol name one data file: a move of
// the daily entry leaves the file, with its bars, to the weekly entry that stays, and a remark
// names it; a move of both entries deletes it, and in the target both share the file again.
TEST_F(CopyMoveTest, AMoveLeavesTheDataFileThatAnEntryStayingInTheSourceNames)
{
    const struct
    {
        const char* name;
        std::vector<int32_t> moved;   // periods of the ALPHA entries dragged, as the target holds them after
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
        std::vector<int32_t> periods;
        for (const ExportSymbolInfo& entry : EntriesOf(target)) {
            EXPECT_STREQ("ALPHA", entry.symbol);
            periods.push_back(entry.period);
        }
        EXPECT_EQ(c.moved, periods);
        EXPECT_EQ(BarsText(MakeBars(kJan2, 12, 10.0f)), BarsOfEntry(target, EntriesOf(target).back()));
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

// A daily and a weekly entry of one symbol, in either order (in MetaStock each with a data file
// of its own, in ASCII sharing one): the entry dragged is the one whose bars go to the target
// and, for a move, the one that leaves the source, with its data file when no entry that stays
// names it. The other entry stays as it was.
TEST_F(CopyMoveTest, OfTwoEntriesOfOneSymbolTheDraggedOneIsCopiedOrMoved)
{
    const struct
    {
        const char* name;
        int format;
        int32_t first;     // period of the ALPHA entry listed first; the other period follows it
        int32_t dragged;
        int button;
    } cases[] = {
        {"MetaStock, daily first, move of the weekly", FORMAT_METASTOCK, PERIOD_DAILY, PERIOD_WEEKLY, IDC_COPYMOVE_MOVE},
        {"MetaStock, weekly first, move of the daily", FORMAT_METASTOCK, PERIOD_WEEKLY, PERIOD_DAILY, IDC_COPYMOVE_MOVE},
        {"MetaStock, daily first, move of the daily", FORMAT_METASTOCK, PERIOD_DAILY, PERIOD_DAILY, IDC_COPYMOVE_MOVE},
        {"MetaStock, weekly first, move of the weekly", FORMAT_METASTOCK, PERIOD_WEEKLY, PERIOD_WEEKLY, IDC_COPYMOVE_MOVE},
        {"MetaStock, daily first, copy of the weekly", FORMAT_METASTOCK, PERIOD_DAILY, PERIOD_WEEKLY, IDC_COPYMOVE_COPY},
        {"MetaStock, weekly first, copy of the daily", FORMAT_METASTOCK, PERIOD_WEEKLY, PERIOD_DAILY, IDC_COPYMOVE_COPY},
        {"ASCII, daily first, move of the weekly", FORMAT_ASCII_COMMA, PERIOD_DAILY, PERIOD_WEEKLY, IDC_COPYMOVE_MOVE},
        {"ASCII, weekly first, move of the daily", FORMAT_ASCII_COMMA, PERIOD_WEEKLY, PERIOD_DAILY, IDC_COPYMOVE_MOVE},
        {"ASCII, daily first, move of the daily", FORMAT_ASCII_COMMA, PERIOD_DAILY, PERIOD_DAILY, IDC_COPYMOVE_MOVE},
        {"ASCII, weekly first, move of the weekly", FORMAT_ASCII_COMMA, PERIOD_WEEKLY, PERIOD_WEEKLY, IDC_COPYMOVE_MOVE},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.shown.clear();
        ++n;
        const int32_t second = c.first == PERIOD_DAILY ? PERIOD_WEEKLY : PERIOD_DAILY;
        const bool metaStock = c.format == FORMAT_METASTOCK;
        // Weekly bars of their own where the weekly entry has a file of its own.
        auto barsOf = [&](int32_t period) {
            return metaStock && period == PERIOD_WEEKLY ? MakeBars(kJan2, 3, 40.0f) : MakeBars(kJan2, 12, 10.0f);
        };
        NVXZenbaroutInfo source;
        if (metaStock) {
            source = MakeDirectoryWithHistory(Folder("src" + std::to_string(n)), c.format,
                {{"ALPHA", "Alpha Industries AG", 0, barsOf(c.first), c.first},
                 {"ALPHA", "Alpha Industries AG", 0, barsOf(second), second},
                 {"OTHER", "Stays behind", 0, MakeBars(kJan2, 4, 3.0f)}});
        } else {
            source = MakeDirectoryWithHistory(Folder("src" + std::to_string(n)), c.format,
                {{"ALPHA", "Alpha Industries AG", 10001, barsOf(c.first), c.first},
                 {"OTHER", "Stays behind", 99, MakeBars(kJan2, 4, 3.0f)}});
            ListSecondEntry(source, "ALPHA", second);
        }
        const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("dst" + std::to_string(n)), FORMAT_ASCII_TAB, {});
        const std::vector<ExportSymbolInfo> before = EntriesOf(source);
        ASSERT_EQ(3u, before.size());
        const auto sourceFiles = FolderFiles(source.path);
        const ExportSymbolInfo moved = EntryOf(source, "ALPHA", c.dragged);
        const ExportSymbolInfo stays = EntryOf(source, "ALPHA", c.dragged == PERIOD_DAILY ? PERIOD_WEEKLY : PERIOD_DAILY);
        const std::string movedFile = DataFilePath(source, moved), staysFile = DataFilePath(source, stays);
        const std::string staysBytes = ReadFileBytes(staysFile);
        // As the main dialog hands it over: the lookup gives both entries the instrument's id.
        ExportSymbolInfo dragged = moved;
        dragged.id = 10001;

        DialogRun run = Run({source, target}, 0, {dragged}, 1, c.button);
        EXPECT_EQ(IDOK, run.run.result);
        const std::vector<ExportSymbolInfo> copied = EntriesOf(target);
        EXPECT_EQ(1u, copied.size());
        if (!copied.empty()) {
            EXPECT_EQ(c.dragged, copied[0].period);
            EXPECT_EQ(BarsText(barsOf(c.dragged)), BarsOfEntry(target, copied[0]));
            ExpectDatesOfBars(target, "ALPHA");
        }

        if (c.button == IDC_COPYMOVE_COPY) {
            EXPECT_EQ(sourceFiles, FolderFiles(source.path));
            EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts().front();
            continue;
        }
        std::vector<ExportSymbolInfo> left = before;
        left.erase(std::find_if(left.begin(), left.end(), [&](const ExportSymbolInfo& e) {
            return e.period == c.dragged && std::strcmp(e.symbol, "ALPHA") == 0;
        }));
        EXPECT_EQ(EntryKeys(left), EntryKeys(EntriesOf(source)));
        EXPECT_TRUE(staysBytes == ReadFileBytes(staysFile)) << "the data file of the entry that stays changed";
        if (metaStock) {
            EXPECT_FALSE(PathExists(movedFile));
            EXPECT_TRUE(run.outcome.notes.empty()) << run.outcome.notes.front();
            EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts().front();
        } else {
            const std::string note = "ALPHA: its data file in the source, " + movedFile + ", was kept, as " +
                                     EntryDescription(stays) + " still names it";
            EXPECT_EQ((std::vector<std::string>{note}), run.outcome.notes);
        }
    }
}

// The daily and the weekly entry of a MetaStock symbol, each with its own file, both moved into
// an ASCII folder, where they would share one file: the daily entry goes, and the weekly one
// stays in the source with its file, named, rather than writing its bars over the daily ones.
TEST_F(CopyMoveTest, EntriesOfOneSymbolWithTwoFilesAreNotMergedIntoOneFile)
{
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("src"), FORMAT_METASTOCK,
        {{"ALPHA", "Alpha Industries AG", 0, MakeBars(kJan2, 12, 10.0f)},
         {"ALPHA", "Alpha Industries AG", 0, MakeBars(kJan2, 3, 40.0f), PERIOD_WEEKLY}});
    const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("dst"), FORMAT_ASCII_TAB, {});
    std::vector<ExportSymbolInfo> dragged = EntriesOf(source);
    ASSERT_EQ(2u, dragged.size());
    const ExportSymbolInfo weekly = dragged[1];
    const std::string weeklyBytes = ReadFileBytes(DataFilePath(source, weekly));
    for (ExportSymbolInfo& entry : dragged)
        entry.id = 10001;

    DialogRun run = Run({source, target}, 0, dragged, 1, IDC_COPYMOVE_MOVE);
    EXPECT_EQ(IDOK, run.run.result);
    const std::vector<ExportSymbolInfo> moved = EntriesOf(target);
    ASSERT_EQ(1u, moved.size());
    EXPECT_EQ(PERIOD_DAILY, moved[0].period);
    EXPECT_EQ(BarsText(MakeBars(kJan2, 12, 10.0f)), BarsOfEntry(target, moved[0]));
    EXPECT_EQ(EntryKeys({weekly}), EntryKeys(EntriesOf(source)));
    EXPECT_TRUE(weeklyBytes == ReadFileBytes(DataFilePath(source, weekly))) << "the weekly entry's file changed";
    EXPECT_FALSE(PathExists(std::string(source.path) + "f1.DAT"));
    EXPECT_EQ((std::vector<std::string>{"1 symbol was not moved:\r\nALPHA: a new entry would share the target's data "
                                        "file " + std::string(target.path) + "ALPHA.prn with the daily entry of ALPHA"}),
              m_boxes.Texts());
}

// A daily entry copied onto a target that holds the symbol in another entry: the daily bars
// never go into that entry's file. A MetaStock target gains a daily entry with a file of its
// own where it has none; in an ASCII target the symbol text names the file, so a new entry would
// share the other entry's (as ALPHA would alpha's), and the symbol is named as not copied.
TEST_F(CopyMoveTest, ADailyEntryCopiedOntoATargetTakesNoOtherEntrysFile)
{
    const struct
    {
        const char* name;
        int format;
        const char* symbol;    // the target's entry listed first
        int32_t period;
        int id;
        bool dailyToo;         // the target lists a daily entry of ALPHA after it
        bool copied;
    } cases[] = {
        {"MetaStock target with the weekly entry", FORMAT_METASTOCK, "ALPHA", PERIOD_WEEKLY, 0, false, true},
        {"MetaStock target with the monthly entry", FORMAT_METASTOCK, "ALPHA", PERIOD_MONTHLY, 0, false, true},
        {"MetaStock target with the weekly entry before the daily", FORMAT_METASTOCK, "ALPHA", PERIOD_WEEKLY, 0, true, true},
        {"ASCII target with the weekly entry", FORMAT_ASCII_TAB, "ALPHA", PERIOD_WEEKLY, 10001, false, false},
        {"ASCII target with another symbol of that file name", FORMAT_ASCII_TAB, "alpha", PERIOD_DAILY, 10077, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.shown.clear();
        ++n;
        const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("src" + std::to_string(n)), FORMAT_ASCII_COMMA,
            {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2, 12, 10.0f)}});
        std::vector<HistorySymbol> entries{{c.symbol, "Held by the target", c.id, MakeBars(kJan2 + 100, 3, 80.0f), c.period}};
        if (c.dailyToo)
            entries.push_back({"ALPHA", "Held by the target", 0, MakeBars(kJan2 + 200, 2, 90.0f)});
        const NVXZenbaroutInfo target = MakeDirectoryWithHistory(Folder("dst" + std::to_string(n)), c.format, entries);
        const std::vector<ExportSymbolInfo> before = EntriesOf(target);
        ASSERT_FALSE(before.empty());
        const ExportSymbolInfo other = before.front();
        const std::string otherFile = DataFilePath(target, other);
        const std::string otherBytes = ReadFileBytes(otherFile);
        ASSERT_FALSE(otherBytes.empty());
        const auto targetFiles = FolderFiles(target.path);

        DialogRun run = Run({source, target}, 0, Entries(source, {{"ALPHA", 10001}}), 1, IDC_COPYMOVE_COPY);
        EXPECT_EQ(IDOK, run.run.result);
        EXPECT_TRUE(otherBytes == ReadFileBytes(otherFile)) << "the data file of the target's other entry changed";
        const std::vector<ExportSymbolInfo> after = EntriesOf(target);
        if (after.empty()) {
            ADD_FAILURE() << "the target lists nothing";
            continue;
        }
        EXPECT_EQ(EntryKeys({other}).front(), EntryKeys(after).front());
        EXPECT_EQ(other.firstDate, after.front().firstDate);
        EXPECT_EQ(other.lastDate, after.front().lastDate);
        if (c.copied) {
            EXPECT_EQ(2u, after.size());
            if (after.size() != 2u)
                continue;
            EXPECT_EQ(PERIOD_DAILY, after[1].period);
            EXPECT_NE(other.fileNumber, after[1].fileNumber);
            if (c.dailyToo) {
                EXPECT_EQ(EntryKeys(before).back(), EntryKeys(after).back());
            }
            EXPECT_EQ(BarsText(MakeBars(kJan2, 12, 10.0f)), BarsOfEntry(target, after[1]));
            EXPECT_EQ(kJan2 - OLE_DATE_DAY_OFFSET, (int)after[1].firstDate);
            EXPECT_EQ(kJan2 + 11 - OLE_DATE_DAY_OFFSET, (int)after[1].lastDate);
            EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts().front();
        } else {
            EXPECT_TRUE(targetFiles == FolderFiles(target.path)) << "the target's files changed";
            EXPECT_EQ((std::vector<std::string>{"1 symbol was not copied:\r\nALPHA: a new entry would share the "
                                                "target's data file " + std::string(target.path) + "ALPHA.prn with " +
                                                EntryDescription(other)}),
                      m_boxes.Texts());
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
