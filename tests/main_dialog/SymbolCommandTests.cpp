// The main dialog's symbol commands in a real window against the fake data server, with the
// directories checked on disk: symbols added from the search, removed, opened in the data
// editor, found over all directories, and dropped on another directory.
#include "main_dialog/MainDialogFixture.h"

#include "fakeserver/handlers/CatalogStructureHandler.h"
#include "fakeserver/handlers/SearchHandlers.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/ui/NVXZenbarDlg.h"
#include "NVXZenbar/ui/SearchPage.h"
#include "NVXZenbar/resource.h"
#include "support/ExportDirectoryFixture.h"
#include "support/HeldFiles.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>

using winlib::DialogDriver;
using winlib::ModalRun;
using winlib::RunModalScript;

namespace {

// Every directory built in this file starts on this date, and ALPHA's firstDate after the search
// add is checked against it.
const double kStart = 44927.0;   // 1 January 2023

// Adds the fake server's catalog structure, symbol search and symbol lookup scripts to
// MainDialogTest. Tests read the scripts and change them after SetUp, and the server answers with
// those changes.
class SymbolCommandTest : public MainDialogTest
{
protected:
    // The base SetUp runs first, so m_server exists before the three handlers are registered on
    // it.
    void SetUp() override
    {
        MainDialogTest::SetUp();
        m_catalog = std::make_shared<fake::CatalogStructureScript>();
        m_search = std::make_shared<fake::SymbolSearchScript>();
        m_lookup = std::make_shared<fake::SymbolLookupScript>();
        // As the data server: no lookup for a client that has not logged on.
        m_lookup->requiredSession = 4711;
        // The scripts are handed over as shared pointers. The first test pushes an instrument into
        // m_search->data after SetUp and expects the search to return it, so each handler reads
        // the same script object the fixture holds.
        fake::RegisterCatalogStructureHandler(m_server, m_catalog);
        fake::RegisterSymbolSearchHandler(m_server, m_search);
        fake::RegisterSymbolLookupHandler(m_server, m_lookup);
    }

    // Reads the request count under the script's own mutex, because the fake server's handler
    // updates it while answering.
    int LookupRequests()
    {
        std::lock_guard<std::mutex> lock(m_lookup->mutex);
        return m_lookup->requests;
    }

    std::shared_ptr<fake::CatalogStructureScript> m_catalog;
    std::shared_ptr<fake::SymbolSearchScript> m_search;
    std::shared_ptr<fake::SymbolLookupScript> m_lookup;
};

// Turns a fixed char field into a std::string, so EXPECT_EQ compares the text and not two
// pointers.
std::string Text(const char* field)
{
    return field;
}

// Takes its argument by value and sorts that copy, so a comparison does not depend on the order
// ReadSymbols returns entries in.
std::vector<std::string> Sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// An ASCII directory whose entries carry no server id, each with a data file of its own.
NVXZenbaroutInfo MakeDirectoryWithoutIds(const std::string& folder, const std::vector<std::string>& symbols)
{
    CExportDirectory directory;
    directory.Init(FORMAT_ASCII_COMMA);
    EXPECT_TRUE(directory.Create(folder.c_str(), kStart, FORMAT_ASCII_COMMA));
    // Each symbol's bars start 10 above the previous one's. AAA starts at 10 and BBB at 20, so the
    // two data files hold different bytes, and a later byte comparison can tell them apart.
    float base = 10.0f;
    for (const std::string& symbol : symbols)
    {
        ExportSymbolInfo entry;
        strncpy(entry.symbol, symbol.c_str(), EXPORT_SYMBOL_LEN);
        std::string name = symbol + " name";
        strncpy(entry.name, name.c_str(), sizeof(entry.name) - 1);
        // The id is left as the struct gives it, so every entry here has no server id.
        entry.firstDate = kStart;
        // Two entries of id 0: the table's own AddSymbol would take only the first.
        directory.m_symbols.push_back(entry);
        CExportDataFile file;
        // LoadBars is called before m_bars is assigned, so whatever it loads is replaced by the
        // five generated bars before SaveBars writes them.
        file.LoadBars(directory.m_directory, &entry, FORMAT_ASCII_COMMA);
        file.m_bars = MakeBars(738000, 5, base);
        base += 10.0f;
        EXPECT_TRUE(file.SaveBars(1)) << file.LastError();
    }
    // The entries went straight onto m_symbols, so the modified flag is set here by hand before
    // Save writes the master.
    directory.m_modified = 1;
    EXPECT_TRUE(directory.Save()) << directory.LastError();
    // The record passed to WriteConfig takes the whole path buffer from m_directory, together with
    // the ASCII format and kStart.
    NVXZenbaroutInfo record;
    memcpy(record.path, directory.m_directory, sizeof(record.path));
    record.format = FORMAT_ASCII_COMMA;
    record.startDate = kStart;
    return record;
}

// SetItemState on item -1 applies to every row, so this first clears all selection. It then
// selects one row per symbol. If RowOfSymbol returned -1 for a symbol not shown, that call would
// select every row.
void SelectSymbols(CNVXZenbarDlg& dialog, const std::vector<const char*>& symbols)
{
    // Clearing first makes the selection exactly the given symbols, whatever an earlier step left
    // selected.
    dialog.m_SymbolList.SetItemState(-1, 0, LVIS_SELECTED);
    for (const char* symbol : symbols)
        dialog.m_SymbolList.SetItemState(RowOfSymbol(dialog, symbol), LVIS_SELECTED, LVIS_SELECTED);
}

// Adds every instrument the search for `text` finds to the shown directory, as the user does
// through "Add symbol."; the number of instruments chosen.
int AddSearchResults(DialogDriver& d, CNVXZenbarDlg& dialog, const char* text)
{
    int chosen = 0;
    // The script is queued before the click. The search page runs modally, so the click returns
    // only after the page has closed, and NextDialogRan then reports whether the script ran.
    OnNextDialog(&dialog, [&](DialogDriver& p) {
        CSearchPage& page = *static_cast<CSearchPage*>(CDialog::CurrentModal());
        // Waits for m_pKatalogThread to become null before typing, so the search does not start
        // while that thread is still running.
        p.PumpUntil([&] { return page.m_pKatalogThread.load() == nullptr; });
        // A start index of -1 searches the whole combo from its first entry.
        page.m_SearchTypeCombo.SelectString(-1, "Name");
        p.SetText(IDC_SEARCH_TEXT, text);
        p.Click(IDC_SEARCH_BUTTON);
        // Waits until no page thread runs and at least one result row exists. A search that finds
        // nothing never meets this condition.
        p.PumpUntil([&] { return !page.AnyThreadRunning() && page.m_ResultList.GetItemCount() > 0; });
        chosen = page.m_ResultList.GetItemCount();
        // Every result row is selected, so `chosen` equals the number of instruments sent back to
        // the main dialog.
        page.m_ResultList.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
        p.Click(IDOK);
    });
    // The add command must be enabled, and the click must lead to the search page script having
    // run.
    EXPECT_TRUE(d.Click(IDC_MAIN_ADD_SYMBOL));
    EXPECT_TRUE(NextDialogRan());
    return chosen;
}

}  // namespace

// ---- adding from the search --------------------------------------------------------------------

TEST_F(SymbolCommandTest, InstrumentsChosenInTheSearchJoinTheShownDirectoryWithTheirFiles)
{
    // The search for "AG" finds ALPHA, BETA, GAMMA, DELTA, EPSI and MU, and an instrument whose
    // symbol does not fit an entry. BETA is held already, under another server id, and GAMMA's
    // data file cannot be written (a folder has its name).
    fake::Instrument tooLong = m_search->data.instruments[0];
    // The extra instrument is copied from the first one so its other fields stay valid. Its
    // ten-character symbol is longer than the eight characters an entry accepts.
    tooLong.id = 20001;
    tooLong.symbol = "LONGSYMBOL";
    tooLong.name = "Longsymbol Werke AG";
    m_search->data.instruments.push_back(tooLong);
    // Directory a already holds BETA under id 555, which differs from the id the search returns
    // for BETA.
    NVXZenbaroutInfo a = MakeExportDirectory(MakeFolder("a"), FORMAT_ASCII_COMMA, kStart, {{"BETA", "Beta held", 555}});
    // A folder named GAMMA.prn occupies the data file's path, so writing GAMMA's bars fails.
    ASSERT_TRUE(CreateDirectoryA((std::string(a.path) + "GAMMA.prn").c_str(), nullptr));
    // The configuration lists only a, which makes it row 0 of the directory list.
    WriteConfig("1000", "DEMO", {a}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // Shows directory a, so the add command has a target.
        SelectOnly(dialog, 0);
        ASSERT_TRUE(d.Enabled(IDC_MAIN_ADD_SYMBOL));
        int results = 0;
        OnNextDialog(&dialog, [&](DialogDriver& p) {
            CSearchPage& page = *static_cast<CSearchPage*>(CDialog::CurrentModal());
            p.PumpUntil([&] { return page.m_pKatalogThread.load() == nullptr; });
            page.m_SearchTypeCombo.SelectString(-1, "Name");
            p.SetText(IDC_SEARCH_TEXT, "AG");
            p.Click(IDC_SEARCH_BUTTON);
            // Seven rows are expected: the six instruments the search script holds plus
            // LONGSYMBOL.
            p.PumpUntil([&] { return !page.AnyThreadRunning() && page.m_ResultList.GetItemCount() == 7; });
            results = page.m_ResultList.GetItemCount();
            page.m_ResultList.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
            p.Click(IDOK);
        });
        ASSERT_TRUE(d.Click(IDC_MAIN_ADD_SYMBOL));
        ASSERT_TRUE(NextDialogRan());
        EXPECT_EQ(results, 7);
        // Of the 7 chosen, LONGSYMBOL and GAMMA are refused. Of the other 5, BETA is already held,
        // so the list shows 5 rows: BETA and 4 new ones.
        EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), 5);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;

    // One message names what was refused rather than cut.
    ASSERT_EQ(m_boxes.shown.size(), 1u) << m_boxes.Texts();
    // Both refusals are collected into the single message box, one line naming each instrument.
    EXPECT_NE(m_boxes.shown[0].text.find("LONGSYMBOL: its symbol has more than 8 characters"), std::string::npos)
        << m_boxes.shown[0].text;
    EXPECT_NE(m_boxes.shown[0].text.find("GAMMA: its "), std::string::npos) << m_boxes.shown[0].text;

    // GAMMA is missing because its data file could not be written, and LONGSYMBOL because its
    // symbol is too long.
    EXPECT_EQ(Sorted(ReadSymbols(a)), (std::vector<std::string>{"ALPHA", "BETA", "DELTA", "EPSI", "MU"}));
    ExportSymbolInfo beta, alpha;
    ASSERT_TRUE(ReadEntry(a, "BETA", beta));
    // The held BETA keeps id 555 and its name; the search's BETA does not replace it.
    EXPECT_EQ(beta.id, 555) << "the held entry stays as it was";
    EXPECT_EQ(Text(beta.name), "Beta held");
    ASSERT_TRUE(ReadEntry(a, "ALPHA", alpha));
    EXPECT_EQ(alpha.id, 10001);
    EXPECT_EQ(Text(alpha.name), "Alpha Industries AG");
    EXPECT_EQ(alpha.firstDate, kStart);
    // No bars were fetched for a new entry, so lastDate stays 0 while firstDate is the directory's
    // start.
    EXPECT_EQ(alpha.lastDate, 0.0);
    EXPECT_EQ(alpha.interval, 10);
    for (const char* symbol : {"ALPHA", "DELTA", "EPSI", "MU"})
        EXPECT_TRUE(PathExists(std::string(a.path) + symbol + ".prn")) << symbol;
    // "LONGSYMBOL" cut to eight characters would be "LONGSYMB". The absence of that file shows the
    // symbol was refused rather than shortened.
    EXPECT_FALSE(PathExists(std::string(a.path) + "LONGSYMB.prn"));

    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    // Reads the saved configuration back; the lists it allocates are released by FreeDirLists
    // below.
    ReadConfig(dirs, lists);
    ASSERT_EQ(dirs.size(), 1u);
    // The directory record's count equals the five rows shown.
    EXPECT_EQ(dirs[0].symbolCount, 5) << "the count the next start shows";
    FreeDirLists(lists);
}

// Symbols added while the master cannot be written stay unsaved in the shown directory; every
// later save of them that the user causes (showing another directory, removing this one,
// closing the program) names its failure, with the store's reason naming the master.
TEST_F(SymbolCommandTest, UnsavedSymbolsWhoseLaterSaveFailsAreNamedEachTime)
{
    // One action per case that makes the dialog save the unsaved symbols, the message boxes that
    // action shows between the two failures, and whether the action closes the program itself.
    struct Case
    {
        const char* name;
        // `other` is directory b, the one the first case switches to.
        std::function<void(DialogDriver&, CNVXZenbarDlg&, const NVXZenbaroutInfo& other)> act;
        std::vector<std::string> questions;   // the texts shown between the two failures
        bool ends;                            // the action ends the program
    };
    // Covers three actions: showing b, removing a after answering Yes, and the exit command.
    const Case cases[] = {
        {"another directory shown",
         [](DialogDriver&, CNVXZenbarDlg& dialog, const NVXZenbaroutInfo& other) {
             SelectOnly(dialog, RowOfPath(dialog, other.path));
         },
         {}, false},
        {"the shown directory removed",
         [this](DialogDriver& d, CNVXZenbarDlg&, const NVXZenbaroutInfo&) {
             m_boxes.answers = {IDYES};
             EXPECT_TRUE(d.Click(IDC_MAIN_REMOVE_DIR));
         },
         {"Are you sure you want to remove directory:"}, false},
        {"the program closed", [](DialogDriver& d, CNVXZenbarDlg&, const NVXZenbaroutInfo&) { d.Command(ID_MAIN_EXIT, 0); },
         {}, true},
    };
    // n gives each case its own folders, so no case sees another's files.
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty box log and no queued answers.
        m_boxes = MessageBoxLog();
        ++n;
        NVXZenbaroutInfo a =
            MakeExportDirectory(MakeFolder("a" + std::to_string(n)), FORMAT_ASCII_COMMA, kStart, {{"BETA", "Beta held", 555}});
        NVXZenbaroutInfo b =
            MakeExportDirectory(MakeFolder("b" + std::to_string(n)), FORMAT_ASCII_COMMA, kStart, {{"MU", "Mu", 556}});
        WriteConfig("1000", "DEMO", {a, b}, {});
        // The master's bytes are read before the dialog starts, to prove later that it was never
        // written.
        const std::string master = std::string(a.path) + ASCII_MASTER_NAME;
        const std::string masterBytes = ReadFileBytes(master);
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            SelectOnly(dialog, RowOfPath(dialog, a.path));
            // The master stays held until the script ends. The add's save fails, and so does the
            // save the action causes.
            HeldFiles held({master});
            ASSERT_TRUE(held.AllHeld());
            // The add must choose at least one instrument, so there are unsaved symbols.
            ASSERT_GT(AddSearchResults(d, dialog, "AG"), 0);
            ASSERT_EQ(m_boxes.shown.size(), 1u) << m_boxes.Texts();
            // The failed save leaves the shown directory marked modified.
            ASSERT_TRUE(dialog.m_ShownDir.m_modified) << "the symbols added wait for their save";
            c.act(d, dialog, b);
            // Lets the messages the action posted run before the script goes on.
            d.Pump();
            // Only the exit case ends the dialog by itself; the others are closed with IDABORT.
            if (!c.ends)
                d.End(IDABORT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        // Closing through the exit command ends the modal run with IDCANCEL.
        EXPECT_EQ(run.result, c.ends ? IDCANCEL : IDABORT);

        // The failure of the add, what the action asks, and the failure of the save it causes.
        EXPECT_EQ(m_boxes.shown.size(), 2u + c.questions.size()) << m_boxes.Texts();
        // Even after the hold is released, nothing writes the master later, so its bytes stay as
        // they were before the run.
        EXPECT_EQ(ReadFileBytes(master), masterBytes) << "the master was written unheard once it could be";
        // Skips the index-based checks when the count is wrong, so they never read past the
        // recorded boxes.
        if (m_boxes.shown.size() != 2u + c.questions.size())
            continue;
        // A find result of 0 means the box text begins with the expected question.
        for (size_t i = 0; i < c.questions.size(); ++i)
            EXPECT_EQ(m_boxes.shown[1 + i].text.find(c.questions[i]), 0u) << m_boxes.shown[1 + i].text;
        // The first box and the last box are the two save failures. Each names the directory
        // first, then the master's path, with an exclamation icon.
        for (const winlib::MessageBoxRequest* box : {&m_boxes.shown.front(), &m_boxes.shown.back()})
        {
            EXPECT_EQ(box->text.find(std::string("The symbol list of ") + a.path + " cannot be written: "), 0u)
                << box->text;
            EXPECT_NE(box->text.find(master), std::string::npos) << box->text;
            EXPECT_EQ(box->type & MB_ICONMASK, (UINT)MB_ICONEXCLAMATION);
        }
    }
}

// ---- removing ----------------------------------------------------------------------------------

TEST_F(SymbolCommandTest, RemovingOneOfTwoEntriesWithoutIdRemovesThatEntryAndOnlyItsFile)
{
    // Two entries with no server id, each with its own data file, so they can be told apart only
    // by symbol.
    NVXZenbaroutInfo a = MakeDirectoryWithoutIds(MakeFolder("a"), {"AAA", "BBB"});
    const std::string aaaFile = std::string(a.path) + "AAA.prn";
    const std::string bbbFile = std::string(a.path) + "BBB.prn";
    const std::string aaaBytes = ReadFileBytes(aaaFile);
    const std::string bbbBytes = ReadFileBytes(bbbFile);
    // Both data files must have content for the byte comparisons later to mean anything.
    ASSERT_FALSE(aaaBytes.empty());
    ASSERT_FALSE(bbbBytes.empty());
    WriteConfig("1000", "DEMO", {a}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        SelectOnly(dialog, 0);
        ASSERT_EQ(dialog.m_SymbolList.GetItemCount(), 2);
        SelectSymbols(dialog, {"BBB"});
        ASSERT_TRUE(d.Enabled(IDC_MAIN_REMOVE_SYMBOL));

        // The first removal is answered No. The question appears, and the master and BBB's file
        // stay as they were.
        m_boxes.answers = {IDNO};
        ASSERT_TRUE(d.Click(IDC_MAIN_REMOVE_SYMBOL));
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_EQ(m_boxes.shown[0].text, "Are you sure you want to remove 'BBB name'?");
        EXPECT_EQ(m_boxes.shown[0].type & MB_ICONMASK, (UINT)MB_ICONQUESTION);
        // After No, the master still lists both entries.
        EXPECT_EQ(ReadSymbols(a), (std::vector<std::string>{"AAA", "BBB"}));
        EXPECT_TRUE(PathExists(bbbFile));

        // The data file goes only once the master no longer lists the symbol: a master that
        // cannot be written keeps both.
        const std::string master = std::string(a.path) + "nvxexp.mas";
        // A read-only master makes the symbol list save fail on the next removal.
        ASSERT_TRUE(SetFileAttributesA(master.c_str(), FILE_ATTRIBUTE_READONLY));
        SelectSymbols(dialog, {"BBB"});
        m_boxes.answers = {IDYES};
        ASSERT_TRUE(d.Click(IDC_MAIN_REMOVE_SYMBOL));
        // The attribute is restored right after the click, so the third removal can write the
        // master.
        SetFileAttributesA(master.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Three boxes by now: the No question, the Yes question, and the failure to write the
        // symbol list.
        ASSERT_EQ(m_boxes.shown.size(), 3u);
        EXPECT_EQ(m_boxes.shown[2].text.find(std::string("The symbol list of ") + a.path + " cannot be written"), 0u)
            << m_boxes.shown[2].text;
        // A failed master write keeps both rows and leaves BBB's data file byte for byte.
        EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), 2);
        EXPECT_EQ(ReadSymbols(a), (std::vector<std::string>{"AAA", "BBB"}));
        EXPECT_EQ(ReadFileBytes(bbbFile), bbbBytes);

        // Now the master can be written, so this removal goes through.
        SelectSymbols(dialog, {"BBB"});
        m_boxes.answers = {IDYES};
        ASSERT_TRUE(d.Click(IDC_MAIN_REMOVE_SYMBOL));
        EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), 1);
        EXPECT_EQ(RowOfSymbol(dialog, "BBB"), -1);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    // Four boxes in all: the three above plus the last removal question.
    EXPECT_EQ(m_boxes.shown.size(), 4u) << m_boxes.Texts();
    EXPECT_EQ(ReadSymbols(a), (std::vector<std::string>{"AAA"}));
    // AAA's bytes are unchanged and BBB's file is gone. The entry removed was the one selected,
    // not the first entry that has no id.
    EXPECT_EQ(ReadFileBytes(aaaFile), aaaBytes) << "the other entry's bars stay";
    EXPECT_FALSE(PathExists(bbbFile));
}

// In an ASCII folder the daily and the weekly entry of one symbol name one data file, and so do
// ALPHA and alpha, as file names know no letter case. Removing one of them keeps the file with
// its bars for the entry that stays, and the message names both (and, after them, a file that
// could not be deleted); removing both deletes it.
TEST_F(SymbolCommandTest, RemovingAnEntryKeepsTheDataFileThatAnEntryStayingNames)
{
    // Each case sets the second entry ALPHA's instrument gets, which entries are removed, and the
    // message expected for the shared file.
    const struct
    {
        const char* name;
        const char* second;         // symbol text of the second entry of ALPHA's instrument
        int32_t secondPeriod;
        // The indexes match the entries' order in the directory: ALPHA, the second entry, BETA.
        std::vector<int> removed;   // indexes of the entries removed: 0 ALPHA, 1 the second, 2 BETA
        const char* holder;         // the entry named as still naming ALPHA.prn; null: the file goes
        bool betaHeld;              // BETA.prn is held open by another program
    } cases[] = {
        {"the daily entry", "ALPHA", PERIOD_WEEKLY, {0}, "the weekly entry of ALPHA", false},
        {"the weekly entry", "ALPHA", PERIOD_WEEKLY, {1}, "the daily entry of ALPHA", false},
        {"another letter case, with a symbol of its own", "alpha", PERIOD_DAILY, {0, 2}, "the daily entry of alpha", false},
        {"the daily entry, with a symbol whose file is held", "ALPHA", PERIOD_WEEKLY, {0, 2}, "the weekly entry of ALPHA", true},
        {"both entries", "ALPHA", PERIOD_WEEKLY, {0, 1}, nullptr, false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes = MessageBoxLog();
        // ++n inside the call gives each case fresh folders a1 to a5.
        NVXZenbaroutInfo a = MakeDirectoryWithHistory(MakeFolder("a" + std::to_string(++n)), FORMAT_ASCII_COMMA,
                                                      {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(738000, 5, 10.0f)},
                                                       {"BETA", "Beta Chemie AG", 10002, MakeBars(738000, 5, 20.0f)}});
        // Adds a second entry for ALPHA's instrument with the given period and symbol text. Its
        // data file name is the same as ALPHA's, either the same text or differing only in letter
        // case.
        ListSecondEntry(a, "ALPHA", c.secondPeriod, c.second);
        const std::string shared = std::string(a.path) + "ALPHA.prn";
        const std::string sharedBytes = ReadFileBytes(shared);
        const std::string beta = std::string(a.path) + "BETA.prn";
        ASSERT_FALSE(sharedBytes.empty());
        // `left` holds the symbols expected to stay, in directory order.
        std::vector<std::string> left;
        // symbols[i] is the text of entry i, so the removed indexes map straight to texts.
        const char* symbols[] = {"ALPHA", c.second, "BETA"};
        // Worked case: removing {0, 2} with "alpha" as the second entry leaves only "alpha".
        for (int i = 0; i < 3; ++i)
            if (std::find(c.removed.begin(), c.removed.end(), i) == c.removed.end())
                left.push_back(symbols[i]);
        WriteConfig("1000", "DEMO", {a}, {});
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            SelectOnly(dialog, 0);
            ASSERT_EQ(dialog.m_SymbolList.GetItemCount(), 3);
            // The rows of the entries meant, told apart by their index, not their text.
            dialog.m_SymbolList.SetItemState(-1, 0, LVIS_SELECTED);
            // Selects each row whose entry index is in `removed`.
            for (int row = 0; row < dialog.m_SymbolList.GetItemCount(); ++row)
                if (std::count(c.removed.begin(), c.removed.end(), dialog.m_SymbolList.GetSymbolIndex(row)) > 0)
                    dialog.m_SymbolList.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
            // The removal question is answered Yes.
            m_boxes.answers = {IDYES};
            {
                // The block releases BETA.prn right after the click, so it is held only while the
                // removal tries to delete it.
                HeldFiles held(c.betaHeld ? std::vector<std::string>{beta} : std::vector<std::string>{});
                ASSERT_TRUE(held.AllHeld());
                ASSERT_TRUE(d.Click(IDC_MAIN_REMOVE_SYMBOL));
            }
            // Lets the posted work of the removal finish before the row count is checked.
            d.Pump();
            EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), (int)left.size());
            d.End(IDABORT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        // The master loses the removed entries even when a data file cannot be deleted.
        EXPECT_EQ(ReadSymbols(a), left) << "the entries go in any case";
        // BETA.prn stays if BETA is not removed, since BETA is last in `left` whenever it stays,
        // or if the file was held. Removing {0, 2} with BETA held leaves {"ALPHA"}, and the file
        // still exists.
        EXPECT_EQ(PathExists(beta), left.back() == "BETA" || c.betaHeld);
        if (c.holder)
        {
            EXPECT_EQ(ReadFileBytes(shared), sharedBytes) << "the entry that stays keeps its bars";
            EXPECT_EQ(m_boxes.shown.size(), 2u) << m_boxes.Texts();
            // Without the second box the text checks are skipped, so they never index past the
            // log.
            if (m_boxes.shown.size() != 2u)
                continue;
            // The kept file is listed with the staying entry that still names it. A file that
            // could not be deleted follows in a section of its own.
            EXPECT_EQ(m_boxes.shown[1].text, "The symbols were removed, but these data files were kept, as an entry that "
                                             "stays in the directory still names each of them:\n" +
                                                 shared + ": " + c.holder + " still names it" +
                                                 (c.betaHeld ? "\n\nThese data files could not be deleted:\n" + beta : ""));
            // An undeletable file raises the icon from information to exclamation.
            EXPECT_EQ(m_boxes.shown[1].type & MB_ICONMASK, (UINT)(c.betaHeld ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
        }
        else
        {
            // With both entries gone, the shared file is deleted and only the question box
            // appears.
            EXPECT_FALSE(PathExists(shared));
            EXPECT_EQ(m_boxes.shown.size(), 1u) << m_boxes.Texts();
        }
    }
}

// ---- the symbol data editor --------------------------------------------------------------------

TEST_F(SymbolCommandTest, DoubleClickOpensTheDataEditorAndItsEditIsSaved)
{
    // Five bars. The editor later deletes the first one, so four should remain.
    const std::vector<PERIODE> bars = MakeBars(738000, 5, 20.0f);
    NVXZenbaroutInfo a = MakeDirectoryWithHistory(MakeFolder("a"), FORMAT_ASCII_COMMA, {{"ALPHA", "Alpha", 10001, bars}});
    WriteConfig("1000", "DEMO", {a}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        SelectOnly(dialog, 0);
        int rowsShown = 0;
        // The editor script selects only row 0, confirms its deletion with Yes and saves with OK.
        OnNextDialog(&dialog, [&](DialogDriver& editor) {
            HWND list = editor.Item(IDC_SYMDATA_LIST);
            rowsShown = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
            LVITEMA item = {};
            item.stateMask = LVIS_SELECTED;
            // LVM_SETITEMSTATE with item -1 and a zero state clears every row. The same item, now
            // with the selected state, then selects row 0.
            SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)-1, reinterpret_cast<LPARAM>(&item));
            item.state = LVIS_SELECTED;
            SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
            // The answer is queued before the delete click, so the editor's confirmation gets Yes.
            m_boxes.answers = {IDYES};
            editor.Click(IDC_SYMDATA_DELETE);
            editor.Click(IDOK);
        });
        // The user's double click on the symbol's row.
        RECT row = {};
        // The double click lands in the middle of ALPHA's label rectangle, in the list's own
        // client coordinates.
        dialog.m_SymbolList.GetItemRect(RowOfSymbol(dialog, "ALPHA"), &row, LVIR_LABEL);
        SendMessageA(dialog.m_SymbolList.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON,
                     MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2));
        ASSERT_TRUE(NextDialogRan()) << "no editor opened";
        // The editor showed all five bars before the deletion.
        EXPECT_EQ(rowsShown, 5);

        // The button opens the selected symbol as well; Cancel writes nothing.
        SelectSymbols(dialog, {"ALPHA"});
        ASSERT_TRUE(d.Enabled(IDC_MAIN_OPEN_SYMBOL));
        // The second opening only counts rows and cancels, so it writes nothing.
        OnNextDialog(&dialog, [&](DialogDriver& editor) {
            rowsShown = (int)SendMessageA(editor.Item(IDC_SYMDATA_LIST), LVM_GETITEMCOUNT, 0, 0);
            editor.Click(IDCANCEL);
        });
        ASSERT_TRUE(d.Click(IDC_MAIN_OPEN_SYMBOL));
        ASSERT_TRUE(NextDialogRan());
        // 5 bars minus the one deleted leaves 4, which shows the first editor's OK saved its
        // change.
        EXPECT_EQ(rowsShown, 4) << "the editor shows what the first one saved";
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    std::vector<PERIODE> stored;
    ASSERT_TRUE(ReadBars(a, "ALPHA", stored));
    // The stored bars are the originals from the second bar on.
    EXPECT_EQ(BarsText(stored), BarsText(std::vector<PERIODE>(bars.begin() + 1, bars.end())));
    ExportSymbolInfo entry;
    ASSERT_TRUE(ReadEntry(a, "ALPHA", entry));
    // After the deletion, the entry's first date follows the new first bar. Both dates are stored
    // as the bar day minus OLE_DATE_DAY_OFFSET.
    EXPECT_EQ(entry.firstDate, (double)(bars[1].day - OLE_DATE_DAY_OFFSET));
    EXPECT_EQ(entry.lastDate, (double)(bars.back().day - OLE_DATE_DAY_OFFSET));
}

// ---- find instrument ---------------------------------------------------------------------------

TEST_F(SymbolCommandTest, FoundInstrumentIsShownEvenWhereTheFormatFilterHidItsDirectory)
{
    // Directory a holds ALPHA in ASCII, which the format filter shows.
    NVXZenbaroutInfo a = MakeExportDirectory(MakeFolder("a"), FORMAT_ASCII_COMMA, kStart, {{"ALPHA", "Alpha Industries AG", 10001}});
    // Directory b uses another format and holds two entries without ids or bars, so the filter
    // hides it.
    NVXZenbaroutInfo b = MakeDirectoryWithHistory(MakeFolder("b"), FORMAT_METASTOCK,
                                                  {{"GAMMA", "Gamma Motoren AG", 0, {}}, {"BETA", "Beta Chemie AG", 0, {}}});
    // The last argument sets the shown format filter to ASCII.
    WriteConfig("1000", "DEMO", {a, b}, {}, 0, FORMAT_ASCII_COMMA);
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // b has no row while the filter is on.
        ASSERT_EQ(RowOfPath(dialog, b.path), -1) << "the filter shows ASCII directories only";
        OnNextDialog(&dialog, [&](DialogDriver& find) {
            // "chemie" in lower case matches only "Beta Chemie AG" across all directories,
            // including b, which is hidden. The search expects exactly one result.
            find.SetText(IDC_FIND_TEXT, "chemie");
            find.Click(IDC_FIND_RUN);
            HWND results = find.Item(IDC_FIND_RESULTS);
            ASSERT_EQ(SendMessageA(results, LVM_GETITEMCOUNT, 0, 0), 1);
            LVITEMA item = {};
            item.stateMask = LVIS_SELECTED;
            item.state = LVIS_SELECTED;
            // Selects the single result before OK.
            SendMessageA(results, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
            find.Click(IDOK);
        });
        ASSERT_TRUE(d.Click(IDC_MAIN_FIND));
        ASSERT_TRUE(NextDialogRan());
        // Finding an instrument in a hidden directory resets the filter to index 0, all formats.
        EXPECT_EQ(dialog.m_FormatCombo.GetCurSel(), 0) << "all formats";
        int row = RowOfPath(dialog, b.path);
        ASSERT_GE(row, 0);
        EXPECT_EQ(dialog.m_DirList.GetSelectedCount(), 1u);
        EXPECT_TRUE(dialog.m_DirList.GetItemState(row, LVIS_SELECTED));
        // 1 is b's position, counted from zero, in the list given to WriteConfig.
        EXPECT_EQ(dialog.m_nSelectedDir, 1);
        EXPECT_EQ(dialog.m_SymbolList.GetSelectedCount(), 1u);
        EXPECT_TRUE(dialog.m_SymbolList.GetItemState(RowOfSymbol(dialog, "BETA"), LVIS_SELECTED));
        // The found symbol is selected and the symbol list has the focus.
        EXPECT_EQ(GetFocus(), dialog.m_SymbolList.m_hWnd);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
}

// ---- dropping symbols --------------------------------------------------------------------------

TEST_F(SymbolCommandTest, DropBetweenMetaStockDirectoriesBeforeAnyLogOnCopiesEverySymbolWithItsBars)
{
    // The two symbols have different bar counts and starting days, so the byte comparisons tell
    // them apart.
    const std::vector<PERIODE> alphaBars = MakeBars(738000, 20, 10.0f);
    const std::vector<PERIODE> betaBars = MakeBars(738010, 12, 30.0f);
    NVXZenbaroutInfo source = MakeDirectoryWithHistory(
        MakeFolder("source"), FORMAT_METASTOCK,
        {{"ALPHA", "Alpha Industries AG", 0, alphaBars}, {"BETA", "Beta Chemie AG", 0, betaBars}});
    NVXZenbaroutInfo target = MakeDirectoryWithHistory(MakeFolder("target"), FORMAT_METASTOCK, {});
    WriteConfig("1000", "DEMO", {source, target}, {});
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        // No log-on has happened yet, so the drop itself must log on before the lookup, whose
        // script requires a session.
        ASSERT_EQ(g_LoginResult, 0) << "no server action has logged on yet";
        SelectOnly(dialog, RowOfPath(dialog, source.path));
        SelectSymbols(dialog, {"ALPHA", "BETA"});
        // As the symbol list does: ask while dragging over the row, then announce the drop.
        const int targetRow = RowOfPath(dialog, target.path);
        // A zero answer to g_CheckedLinkedMessage means the row is an acceptable drop target.
        ASSERT_EQ(SendMessageA(d.Window(), g_CheckedLinkedMessage, targetRow, 0), 0);
        // The copy or move dialog that the drop opens is answered with Copy.
        OnNextDialog(&dialog, [](DialogDriver& copy) { copy.Click(IDC_COPYMOVE_COPY); });
        // The drop is announced with the target row in wParam.
        SendMessageA(d.Window(), g_DragMessage, targetRow, 0);
        ASSERT_TRUE(NextDialogRan()) << m_boxes.Texts();
        // The source still shows both symbols after the copy.
        EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), 2) << "a copy leaves the source whole";
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts();
    // The drop logged on, and the session it got equals the lookup script's requiredSession.
    EXPECT_EQ(g_LoginResult, 4711);
    // The lookup ran once, under the log-on's session.
    EXPECT_EQ(LookupRequests(), 1);
    EXPECT_EQ(Sorted(ReadSymbols(target)), (std::vector<std::string>{"ALPHA", "BETA"}));
    std::vector<PERIODE> copied;
    ASSERT_TRUE(ReadBars(target, "ALPHA", copied));
    // Each symbol's bars arrive in the target unchanged.
    EXPECT_EQ(BarsText(copied), BarsText(alphaBars));
    ASSERT_TRUE(ReadBars(target, "BETA", copied));
    EXPECT_EQ(BarsText(copied), BarsText(betaBars));
}

TEST_F(SymbolCommandTest, DropOnNoRowPastTheLastRowOrOnALinkedDirectoryChangesNothing)
{
    NVXZenbaroutInfo source = MakeDirectoryWithHistory(MakeFolder("source"), FORMAT_ASCII_COMMA,
                                                       {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(738000, 5, 10.0f)}});
    NVXZenbaroutInfo first = MakeDirectoryWithHistory(MakeFolder("first"), FORMAT_ASCII_COMMA, {});
    NVXZenbaroutInfo linked = MakeDirectoryWithHistory(MakeFolder("linked"), FORMAT_ASCII_COMMA, {});
    // The catalog id and name make this directory linked.
    linked.catalogId = 3;
    strcpy(linked.catalogName, "Leading indices");
    // The first table record is the one a row number that names no row used to reach.
    WriteConfig("1000", "DEMO", {first, source, linked}, {});
    // Listings of every folder taken before the run, to show afterwards that nothing in them
    // changed.
    const auto firstFiles = FolderFiles(first.path);
    const auto sourceFiles = FolderFiles(source.path);
    const auto linkedFiles = FolderFiles(linked.path);
    CNVXZenbarDlg dialog;
    Prepare(dialog);
    ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
        ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
        SelectOnly(dialog, RowOfPath(dialog, source.path));
        SelectSymbols(dialog, {"ALPHA"});
        // -1, the row count and five past it all name no row of the directory list.
        const int rows = dialog.m_DirList.GetItemCount();
        for (int row : {-1, rows, rows + 5})
        {
            SCOPED_TRACE(row);
            // A nonzero answer means the row is refused as a target.
            EXPECT_NE(SendMessageA(d.Window(), g_CheckedLinkedMessage, (WPARAM)row, 0), 0);
            OnNextDialog(&dialog, [](DialogDriver& copy) { copy.Click(IDC_COPYMOVE_COPY); });
            SendMessageA(d.Window(), g_DragMessage, (WPARAM)row, 0);
            d.Pump();
            EXPECT_FALSE(NextDialogRan());
        }
        EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.Texts();

        // A linked directory refuses while dragging; a drop that arrives anyway is refused
        // with the program's message.
        const int linkedRow = RowOfPath(dialog, linked.path);
        // The linked row is refused while dragging.
        EXPECT_NE(SendMessageA(d.Window(), g_CheckedLinkedMessage, linkedRow, 0), 0);
        // A drop sent anyway opens no copy dialog; it shows one message instead.
        SendMessageA(d.Window(), g_DragMessage, linkedRow, 0);
        d.Pump();
        EXPECT_FALSE(NextDialogRan());
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_EQ(m_boxes.shown[0].text,
                  "The selected directory is linked to a Korvane Realtime Catalog and the content can not be modifyed");
        // The shown directory's own row is no target either.
        EXPECT_NE(SendMessageA(d.Window(), g_CheckedLinkedMessage, RowOfPath(dialog, source.path), 0), 0);
        d.End(IDABORT);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    // No drop changed any folder.
    EXPECT_EQ(FolderFiles(first.path), firstFiles);
    EXPECT_EQ(FolderFiles(source.path), sourceFiles);
    EXPECT_EQ(FolderFiles(linked.path), linkedFiles);
    // No drop reached the lookup.
    EXPECT_EQ(LookupRequests(), 0);
}

// The point of a list row's middle in `other`'s client coordinates.
POINT RowPointIn(CListCtrl& list, int row, HWND other)
{
    // The middle of a row's label rectangle, converted from the list's client coordinates through
    // the screen into `other`'s.
    RECT rect = {};
    list.GetItemRect(row, &rect, LVIR_LABEL);
    // The rectangle's midpoint.
    POINT at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    // Converting through the screen lets the point be given to a window other than the list that
    // owns the row.
    ClientToScreen(list.m_hWnd, &at);
    ScreenToClient(other, &at);
    return at;
}

// A click of the left mouse button on a list row, as the user selects it.
void ClickRow(CListCtrl& list, int row)
{
    // The list's own window is both source and target, so the point stays in its client
    // coordinates.
    POINT at = RowPointIn(list, row, list.m_hWnd);
    // The list gets the focus before the button messages, as a real click would give it.
    SetFocus(list.m_hWnd);
    SendMessageA(list.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageA(list.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// The user's drag of the selected symbols onto a row of the directory list: the symbol list
// begins the drag, the mouse moves over the row and the button is released there.
void DragSymbolsTo(CNVXZenbarDlg& dialog, int symbolRow, int dirRow)
{
    // The notification the symbol list sends its parent when a drag begins, built by hand and sent
    // to the dialog.
    NMLISTVIEW begin = {};
    begin.hdr.hwndFrom = dialog.m_SymbolList.m_hWnd;
    begin.hdr.idFrom = IDC_MAIN_SYMBOLLIST;
    begin.hdr.code = LVN_BEGINDRAG;
    begin.iItem = symbolRow;
    // wParam carries the control id, and the header names the list as the sender.
    SendMessageA(dialog.m_hWnd, WM_NOTIFY, IDC_MAIN_SYMBOLLIST, reinterpret_cast<LPARAM>(&begin));
    // The moves and the release go to the symbol list, so the directory row's point is given in
    // the symbol list's client coordinates.
    const POINT at = RowPointIn(dialog.m_DirList, dirRow, dialog.m_SymbolList.m_hWnd);
    SendMessageA(dialog.m_SymbolList.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageA(dialog.m_SymbolList.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// One case per button of the copy dialog and per symbol position.
struct CopiedRemoveCase
{
    const char* name;
    int button;   // the copy dialog's button
    const char* symbol;
    const char* symbolName;
};

TEST_F(SymbolCommandTest, ASymbolThatCameByCopyOrMoveIsRemovedFromTheTargetWithoutAnError)
{
    // Copy and move, each with the first symbol and with the last one.
    const CopiedRemoveCase cases[] = {
        {"copy first", IDC_COPYMOVE_COPY, "ALPHA", "Alpha Industries AG"},
        {"copy last", IDC_COPYMOVE_COPY, "BETA", "Beta Chemie AG"},
        {"move first", IDC_COPYMOVE_MOVE, "ALPHA", "Alpha Industries AG"},
        {"move last", IDC_COPYMOVE_MOVE, "BETA", "Beta Chemie AG"},
    };
    // n gives each case its own source and target folders.
    int n = 0;
    for (const CopiedRemoveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes = MessageBoxLog();
        ++n;
        NVXZenbaroutInfo source = MakeDirectoryWithHistory(
            MakeFolder("source" + std::to_string(n)), FORMAT_ASCII_COMMA,
            {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(738000, 5, 10.0f)},
             {"BETA", "Beta Chemie AG", 10002, MakeBars(738000, 5, 20.0f)}});
        NVXZenbaroutInfo target = MakeDirectoryWithHistory(
            MakeFolder("target" + std::to_string(n)), FORMAT_ASCII_COMMA,
            {{"GAMMA", "Gamma Motoren AG", 10003, MakeBars(738000, 5, 30.0f)}});
        WriteConfig("1000", "DEMO", {source, target}, {});
        CNVXZenbarDlg dialog;
        Prepare(dialog);
        ModalRun run = RunModalScript(dialog, [&](DialogDriver& d) {
            ASSERT_TRUE(WaitForClientInfoWorker(d, dialog));
            SelectOnly(dialog, RowOfPath(dialog, source.path));
            // Selects the symbol with a real click before dragging it.
            ClickRow(dialog.m_SymbolList, RowOfSymbol(dialog, c.symbol));
            const int targetRow = RowOfPath(dialog, target.path);
            // The copy dialog is answered with the case's button.
            OnNextDialog(&dialog, [&](DialogDriver& copy) { copy.Click(c.button); });
            DragSymbolsTo(dialog, RowOfSymbol(dialog, c.symbol), targetRow);
            // Pumps until the copy dialog has run, since the drop arrives through the messages the
            // drag sends.
            ASSERT_TRUE(d.PumpUntil([] { return NextDialogRan(); })) << m_boxes.Texts();
            d.Pump();
            // Shows the target with a click on its row.
            ClickRow(dialog.m_DirList, RowOfPath(dialog, target.path));
            d.Pump();
            // Two rows: GAMMA and the symbol that came.
            ASSERT_EQ(dialog.m_SymbolList.GetItemCount(), 2);
            ClickRow(dialog.m_SymbolList, RowOfSymbol(dialog, c.symbol));
            // The removal question is answered Yes.
            m_boxes.answers = {IDYES};
            ASSERT_TRUE(d.Click(IDC_MAIN_REMOVE_SYMBOL));
            d.Pump();
            EXPECT_EQ(dialog.m_SymbolList.GetItemCount(), 1);
            EXPECT_EQ(RowOfSymbol(dialog, c.symbol), -1);
            d.End(IDABORT);
        });
        EXPECT_TRUE(run.error.empty()) << run.error;
        // The log holds only the removal question, so removing the symbol that came raised no
        // error.
        EXPECT_EQ(m_boxes.Texts(), std::string("[Are you sure you want to remove '") + c.symbolName + "'?]");
        // The target is back to GAMMA alone.
        EXPECT_EQ(ReadSymbols(target), (std::vector<std::string>{"GAMMA"}));
        // The data file that came with the symbol is deleted.
        EXPECT_FALSE(PathExists(std::string(target.path) + c.symbol + ".prn"));
    }
}
