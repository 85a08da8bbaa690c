// The find-instrument dialog driven as a user would: which directories a text finds and with
// how many symbols, the confirmed directory named by its table entry whatever the list's
// order, and masters that are only read.
#include "directory/DirectoryTestSupport.h"

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/ui/FindInstrumentDlg.h"
#include "support/ListColumns.h"

#include <commctrl.h>

#include <cstring>

namespace {

const int kJan2 = 738888;   // day number of 2 January 2023

class FindInstrumentTest : public DirectoryTest
{
protected:
    void SetUp() override
    {
        DirectoryTest::SetUp();
        m_table.push_back(MakeDirectoryWithHistory(Folder("shares"), FORMAT_ASCII_COMMA,
            {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2, 3, 10.0f)},
             {"BETA", "Beta Chemie AG", 10002, MakeBars(kJan2, 3, 10.0f)},
             {"GAMMA", "Gamma Motoren AG", 10003, MakeBars(kJan2, 3, 10.0f)}}));
        m_table.push_back(MakeDirectoryWithHistory(Folder("metastock"), FORMAT_METASTOCK,
            {{"XYZW", "Unrelated Corp", 0, MakeBars(kJan2, 3, 10.0f)},
             {"MU", "Mu Pharma AG", 0, MakeBars(kJan2, 3, 10.0f)}}));
        m_table.push_back(MakeDirectoryWithHistory(Folder("tab"), FORMAT_ASCII_TAB,
            {{"alpha", "Another listing", 20001, MakeBars(kJan2, 3, 10.0f)},
             {"DELTA", "Delta Bank AG", 10004, MakeBars(kJan2, 3, 10.0f)}}));
        // A folder that is gone and one whose master is damaged: neither can be searched.
        NVXZenbaroutInfo gone;
        std::strcpy(gone.path, (m_folder->Path() + "gone\\").c_str());
        gone.format = FORMAT_ASCII_COMMA;
        m_table.push_back(gone);
        NVXZenbaroutInfo damaged = gone;
        std::strcpy(damaged.path, Folder("damaged").c_str());
        WriteFileBytes(std::string(damaged.path) + "nvxexp.mas", "not a master at all");
        m_table.push_back(damaged);
    }

    // The result list's rows: folder and symbol count, in row order.
    static std::vector<std::pair<std::string, std::string>> Rows(winlib::DialogDriver& d)
    {
        std::vector<std::pair<std::string, std::string>> rows;
        HWND list = d.Item(IDC_FIND_RESULTS);
        const int count = ListView_GetItemCount(list);
        for (int row = 0; row < count; ++row) {
            char folder[300] = "", symbols[32] = "";
            ListView_GetItemText(list, row, 0, folder, sizeof(folder));
            ListView_GetItemText(list, row, 2, symbols, sizeof(symbols));
            rows.push_back({folder, symbols});
        }
        return rows;
    }

    static void Search(winlib::DialogDriver& d, const char* text)
    {
        d.SetText(IDC_FIND_TEXT, text);
        d.Click(IDC_FIND_RUN);
    }

    static void SelectRow(winlib::DialogDriver& d, int row)
    {
        HWND list = d.Item(IDC_FIND_RESULTS);
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    }

    std::string Path(int index) const { return m_table[(size_t)index].path; }

    std::vector<NVXZenbaroutInfo> m_table;
};

TEST_F(FindInstrumentTest, ListsTheDirectoriesWithTheirNumberOfMatches)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<int, const char*>> found;   // table index and count
    };
    const std::vector<Case> cases = {
        {"alpha", {{0, "1"}, {2, "1"}}},       // the whole symbol in any case, or the name
        {"ALPHA", {{0, "1"}, {2, "1"}}},
        {"ag", {{0, "3"}, {1, "1"}, {2, "1"}}},   // part of a name; three in one directory
        {"XYZ", {}},                            // part of a symbol finds nothing
        {"xyzw", {{1, "1"}}},
        {"unrelated CORP", {{1, "1"}}},
    };
    CFindInstrumentInDirectoriesDlg dialog(nullptr, m_table);
    std::vector<std::vector<std::pair<std::string, std::string>>> shown;
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        for (const Case& c : cases) {
            Search(d, c.text);
            auto rows = Rows(d);
            std::sort(rows.begin(), rows.end());
            shown.push_back(rows);
        }
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    ASSERT_EQ(cases.size(), shown.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::pair<std::string, std::string>> expected;
        for (const auto& found : cases[i].found)
            expected.push_back({Path(found.first), found.second});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, shown[i]) << cases[i].text;
    }
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(FindInstrumentTest, TheConfirmedRowNamesItsTableEntryWhateverTheOrder)
{
    // A table whose first entry finds nothing, so rows and table positions differ.
    std::rotate(m_table.begin(), m_table.begin() + 1, m_table.end());   // metastock first
    CFindInstrumentInDirectoriesDlg dialog(nullptr, m_table);
    std::string rowFolder;
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        Search(d, "ag");
        // Sorted by the number of symbols, descending, the shares directory comes first.
        dialog.m_DirList.SortByColumn(2);
        SelectRow(d, 0);
        rowFolder = Rows(d)[0].first;
        d.Click(IDOK);
    });
    EXPECT_EQ(IDOK, run.result);
    ASSERT_GE(dialog.m_nChosen, 0);
    EXPECT_EQ(rowFolder, Path(dialog.m_nChosen));
    EXPECT_EQ(std::string(m_table[4].path), rowFolder);   // the shares directory, now at 4
    EXPECT_EQ("ag", dialog.m_strLastSearch);
}

TEST_F(FindInstrumentTest, ADoubleClickConfirmsAndTheFirstOfTwoEqualPathsIsChosen)
{
    m_table.push_back(m_table[2]);   // the tab directory a second time, at 5
    CFindInstrumentInDirectoriesDlg dialog(nullptr, m_table);
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        Search(d, "delta");
        ASSERT_EQ(2u, Rows(d).size());
        SelectRow(d, 1);
        NMITEMACTIVATE click = {};
        click.hdr.hwndFrom = d.Item(IDC_FIND_RESULTS);
        click.hdr.idFrom = IDC_FIND_RESULTS;
        click.hdr.code = NM_DBLCLK;
        click.iItem = 1;
        SendMessageA(d.Window(), WM_NOTIFY, IDC_FIND_RESULTS, reinterpret_cast<LPARAM>(&click));
    });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(2, dialog.m_nChosen);
}

TEST_F(FindInstrumentTest, AnEmptyTextKeepsTheLastSearchAndOkWithoutARowChoosesNone)
{
    CFindInstrumentInDirectoriesDlg dialog(nullptr, m_table);
    std::vector<size_t> rows;
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        Search(d, "gamma");
        rows.push_back(Rows(d).size());
        Search(d, "");
        rows.push_back(Rows(d).size());
        Search(d, "beta");   // a second search replaces the list
        rows.push_back(Rows(d).size());
        d.SetText(IDC_FIND_TEXT, "typed but not searched");
        d.Click(IDOK);
    });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ((std::vector<size_t>{1, 1, 1}), rows);
    EXPECT_EQ(-1, dialog.m_nChosen);
    EXPECT_EQ("beta", dialog.m_strLastSearch);
    ASSERT_EQ(1u, dialog.m_Found.size());
    EXPECT_EQ(Path(0), dialog.m_Found[0].path);
}

TEST_F(FindInstrumentTest, TheSearchOnlyReadsMasters)
{
    auto snapshot = [this]() {
        std::vector<std::pair<std::string, std::string>> files;
        for (const NVXZenbaroutInfo& record : m_table) {
            WIN32_FIND_DATAA found;
            HANDLE find = FindFirstFileA((std::string(record.path) + "*").c_str(), &found);
            if (find == INVALID_HANDLE_VALUE)
                continue;
            do {
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    continue;
                const std::string path = std::string(record.path) + found.cFileName;
                files.push_back({path, ReadFileBytes(path) + "@" + std::to_string(found.ftLastWriteTime.dwLowDateTime) +
                                           ":" + std::to_string(found.ftLastWriteTime.dwHighDateTime)});
            } while (FindNextFileA(find, &found));
            FindClose(find);
        }
        return files;
    };
    const auto before = snapshot();
    Sleep(20);   // a rewrite would carry a later time
    CFindInstrumentInDirectoriesDlg dialog(nullptr, m_table);
    winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        for (const char* text : {"ag", "alpha", "nothing at all"})
            Search(d, text);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(before, snapshot());
    EXPECT_FALSE(PathExists(Path(3)));   // the missing folder was not made either
}

}  // namespace

// The result list uses its room: every title is whole beside the sort arrow, the columns fit
// without a horizontal scroll, and where the room is short the catalog path gives up its room
// before the folders, which tell the found directories apart, are cut.
TEST_F(FindInstrumentTest, TheResultColumnsShowWholeTitlesAndCutTheFoldersLast)
{
    const char* const catalog = "Equities/Europe/Blue chips Germany";
    // Both directories that the search finds.
    std::strcpy(m_table[0].catalogName, catalog);
    std::strcpy(m_table[2].catalogName, catalog);
    CFindInstrumentInDirectoriesDlg dialog(nullptr, m_table);
    std::vector<std::string> cut;
    std::vector<int> kept;
    int columnsWidth = 0, listWidth = 0;
    bool scrolls = true;
    std::string shown;
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        Search(d, "alpha");
        HWND list = d.Item(IDC_FIND_RESULTS);
        char text[300] = "";
        ListView_GetItemText(list, 0, 3, text, sizeof(text));
        shown = text;
        cut = listcolumns::CutTitles(list);
        kept = listcolumns::ColumnsKeptWhileTheFirstIsCut(list);
        columnsWidth = listcolumns::ColumnsWidth(list);
        listWidth = listcolumns::ClientWidth(list);
        scrolls = listcolumns::ScrollsSideways(list);
        d.End(IDCANCEL);
    });
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(catalog, shown);
    EXPECT_TRUE(cut.empty()) << "first cut title: " << (cut.empty() ? "" : cut[0]);
    EXPECT_TRUE(kept.empty()) << "the folders are cut while column " << kept[0] << " keeps room for its entries";
    EXPECT_LE(columnsWidth, listWidth);
    EXPECT_FALSE(scrolls);
}
