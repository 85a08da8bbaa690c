// The catalog tree dialog and its entry field in real windows against the fake data server:
// the tree as the server structures it, the path of a chosen catalog (whole group ids,
// missing groups), None, Cancel, double clicks, and every way of ending waiting for the fill
// thread.
#include "search/SearchTestResource.h"
#include "search/SearchTestSupport.h"

#include "NVXZenbar/net/CatalogStructure.h"
#include "NVXZenbar/ui/CatalogTreeFill.h"
#include "NVXZenbar/ui/NVXCatalogTreeDlg.h"
#include "NVXZenbar/resource.h"
#include "winlib/DataExchange.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

class CatalogTreeTest : public SearchFixture
{
protected:
    // Opens the dialog, waits until its tree is filled and runs the script on it.
    winlib::ModalRun Run(CNVXCatalogTreeDlg& dialog,
                         const std::function<void(winlib::DialogDriver&)>& script)
    {
        return winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
            ASSERT_TRUE(d.PumpUntil([&] { return dialog.m_pFillThread.load() == nullptr; }))
                << "the tree was not filled";
            script(d);
        });
    }

    // Group ids beyond 16 bits whose low halves name other groups, a group the group list
    // lacks, and a catalog at the top level.
    void UseWideGroupIds()
    {
        fake::DemoReference& d = m_catalog->data;
        d.groups = {{70000, "Equities"}, {70001, "Europe"}, {4464, "Low half of 70000"},
                    {4465, "Low half of 70001"}};
        d.edges = {{70000, -1, 0, 1}, {70001, 70000, 0, 2}, {1, 70001, 1, 3},
                   {555, 70000, 0, 4}, {2, 555, 1, 5},   // group 555 is not in the group list
                   {4464, -1, 0, 6}, {4465, 4464, 0, 7}, {3, -1, 1, 8}};
    }
};

TEST_F(CatalogTreeTest, ShowsTheServersTreeWithItsPicturesAndLoadsItOnce)
{
    for (int opening = 0; opening < 2; ++opening)
    {
        CNVXCatalogTreeDlg dialog;
        std::vector<std::string> paths;
        std::vector<int> images;
        winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
            paths = TreePaths(dialog.m_Tree);
            for (const char* text : {"Equities", "Blue chips Germany"})
            {
                HTREEITEM item = text[0] == 'E' ? FindTreeItem(dialog.m_Tree, {"Equities"})
                                                : FindTreeItem(dialog.m_Tree, {"Equities", "Europe", text});
                int image = -1, selected = -1;
                ASSERT_TRUE(dialog.m_Tree.GetItemImage(item, image, selected)) << text;
                EXPECT_EQ(image, selected) << text;
                images.push_back(image);
            }
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, run.result);
        EXPECT_EQ((std::vector<std::string>{"Equities", "Equities/Europe",
                                            "Equities/Europe/Blue chips Germany",
                                            "Equities/Europe/Blue chips Netherlands", "Indices",
                                            "Indices/Leading indices"}),
                  paths)
            << "opening " << opening;
        EXPECT_EQ((std::vector<int>{CATALOG_IMAGE_GROUP, CATALOG_IMAGE_CATALOG}), images);
        EXPECT_EQ(1, CatalogRequests()) << "the catalog structure is loaded once per process";
    }
}

TEST_F(CatalogTreeTest, AGroupThatContainsItselfIsNotEnteredAgain)
{
    fake::DemoReference& d = m_catalog->data;
    d.edges = {{100, -1, 0, 1}, {101, 100, 0, 2}, {100, 101, 0, 3}, {100, 100, 0, 4}, {1, 101, 1, 5}};
    CNVXCatalogTreeDlg dialog;
    std::vector<std::string> paths;
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        paths = TreePaths(dialog.m_Tree);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ((std::vector<std::string>{"Equities", "Equities/Europe", "Equities/Europe/Equities",
                                        "Equities/Europe/Blue chips Germany", "Equities/Equities"}),
              paths);
}

TEST_F(CatalogTreeTest, PathNamesEveryGroupByItsWholeIdAndSkipsMissingGroups)
{
    UseWideGroupIds();
    const struct
    {
        std::vector<std::string> item;
        int id;
        const char* path;
    } cases[] = {
        {{"Equities", "Europe", "Blue chips Germany"}, 1, "Equities/Europe/Blue chips Germany"},
        {{"Equities", "", "Blue chips Netherlands"}, 2, "Equities/Blue chips Netherlands"},
        {{"Leading indices"}, 3, "Leading indices"},
    };
    for (const auto& c : cases)
    {
        CNVXCatalogTreeDlg dialog;
        winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
            HTREEITEM item = FindTreeItem(dialog.m_Tree, c.item);
            ASSERT_NE(nullptr, item) << c.path;
            dialog.m_Tree.SelectItem(item);
            d.Click(IDOK);
        });
        EXPECT_EQ(IDOK, run.result) << c.path;
        EXPECT_EQ(c.id, dialog.m_nCatalogId) << c.path;
        EXPECT_STREQ(c.path, dialog.m_szCatalogPath);
    }
}

TEST_F(CatalogTreeTest, LongPathIsCutToItsField)
{
    // Eight levels of 50-character names make a path of more than 400 characters.
    fake::DemoReference& d = m_catalog->data;
    d.groups.clear();
    d.edges.clear();
    for (int level = 0; level < 8; ++level)
    {
        int32_t id = 80000 + level;
        d.groups.push_back({id, std::string(49, char('a' + level)) + "!"});
        d.edges.push_back({id, level == 0 ? -1 : id - 1, 0, level});
    }
    d.edges.push_back({1, 80007, 1, 9});
    CNVXCatalogTreeDlg dialog;
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        HTREEITEM item = dialog.m_Tree.GetRootItem();
        while (dialog.m_Tree.GetChildItem(item))
            item = dialog.m_Tree.GetChildItem(item);
        dialog.m_Tree.SelectItem(item);
        d.Click(IDOK);
    });
    ASSERT_EQ(IDOK, run.result);
    EXPECT_EQ(1, dialog.m_nCatalogId);
    std::string path = dialog.m_szCatalogPath;
    EXPECT_EQ(259u, path.size());
    EXPECT_EQ(std::string(49, 'a') + "!/" + std::string(49, 'b') + "!/", path.substr(0, 102));
}

// The dialog has no layout: it may grow, but never shrinks below the size it opens with.
TEST_F(CatalogTreeTest, ShowsTheProgramsIconAndKeepsItsControlsWhole)
{
    CNVXCatalogTreeDlg dialog;
    HICON small = nullptr, big = nullptr;
    RECT opened = {}, shrunk = {};
    std::string whole;
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        small = reinterpret_cast<HICON>(dialog.SendMessage(WM_GETICON, ICON_SMALL, 0));
        big = reinterpret_cast<HICON>(dialog.SendMessage(WM_GETICON, ICON_BIG, 0));
        GetClientRect(d.Window(), &opened);
        dialog.SetWindowPos(nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER);
        d.Pump();
        GetClientRect(d.Window(), &shrunk);
        whole = winlib::ControlsNotWhole(d.Window());
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_EQ(ProgramIconResource(true), small);
    EXPECT_EQ(ProgramIconResource(false), big);
    EXPECT_TRUE(EqualRect(&opened, &shrunk));
    EXPECT_EQ("", whole);
}

TEST_F(CatalogTreeTest, OkWithAGroupOrNothingSelectedKeepsTheDialogOpen)
{
    CNVXCatalogTreeDlg dialog;
    bool openAfterNothing = false, openAfterGroup = false;
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        dialog.m_Tree.SelectItem(nullptr);
        d.Click(IDOK);
        d.Pump();
        openAfterNothing = !dialog.IsModalEnded();
        dialog.m_Tree.SelectItem(FindTreeItem(dialog.m_Tree, {"Equities", "Europe"}));
        d.Click(IDOK);
        d.Pump();
        openAfterGroup = !dialog.IsModalEnded();
        d.Click(IDC_CATALOG_NONE);
    });
    EXPECT_TRUE(openAfterNothing);
    EXPECT_TRUE(openAfterGroup);
    EXPECT_EQ(IDOK, run.result) << "None ends the dialog with OK";
    EXPECT_EQ(0, dialog.m_nCatalogId);
    EXPECT_STREQ("", dialog.m_szCatalogPath);
}

TEST_F(CatalogTreeTest, DoubleClickChoosesACatalogAndTogglesAGroup)
{
    CNVXCatalogTreeDlg dialog;
    bool expandedBefore = true, expandedAfter = true, openAfterGroup = false;
    winlib::ModalRun run = Run(dialog, [&](winlib::DialogDriver& d) {
        HTREEITEM group = FindTreeItem(dialog.m_Tree, {"Indices"});
        expandedBefore = IsExpanded(dialog.m_Tree, group);
        DoubleClickTreeItem(dialog.m_Tree, group);
        d.PumpUntil([&] { return IsExpanded(dialog.m_Tree, group) != expandedBefore; }, 3000);
        expandedAfter = IsExpanded(dialog.m_Tree, group);
        openAfterGroup = !dialog.IsModalEnded();
        HTREEITEM catalog = FindTreeItem(dialog.m_Tree, {"Indices", "Leading indices"});
        DoubleClickTreeItem(dialog.m_Tree, catalog);
        d.PumpUntil([&] { return dialog.IsModalEnded(); }, 3000);
    });
    EXPECT_NE(expandedBefore, expandedAfter) << "a double click opens or closes a group";
    EXPECT_TRUE(openAfterGroup);
    EXPECT_EQ(IDOK, run.result);
    EXPECT_EQ(3, dialog.m_nCatalogId);
    EXPECT_STREQ("Indices/Leading indices", dialog.m_szCatalogPath);
}

// The fill thread inserts into the dialog's tree until it is done; ending the dialog while it
// does must wait for it, whichever way the dialog ends.
TEST_F(CatalogTreeTest, EveryWayOfEndingWaitsForTheFillThread)
{
    fake::DemoReference& d = m_catalog->data;
    d.catalogs.clear();
    d.edges.clear();
    for (int i = 1; i <= 1000; ++i)
    {
        d.catalogs.push_back({int16_t(i), "C" + std::to_string(i), "Catalog " + std::to_string(i), {}});
        d.edges.push_back({i, -1, 1, i});
    }
    enum class End { Ok, DoubleClick, None, Cancel, Close };
    const struct
    {
        End end;
        INT_PTR result;
        const char* name;
    } cases[] = {{End::Ok, IDOK, "OK"}, {End::DoubleClick, IDOK, "double click"},
                 {End::None, IDOK, "None"}, {End::Cancel, IDCANCEL, "Cancel"},
                 {End::Close, IDCANCEL, "system close"}};
    int caughtRunning = 0;
    for (const auto& c : cases)
    {
        CNVXCatalogTreeDlg dialog;
        bool threadRanAtEnd = false;
        winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& dr) {
            ASSERT_TRUE(dr.PumpUntil([&] { return dialog.m_Tree.GetRootItem() != nullptr; }));
            HTREEITEM first = dialog.m_Tree.GetRootItem();
            dialog.m_Tree.SelectItem(first);
            threadRanAtEnd = dialog.m_pFillThread.load() != nullptr;
            switch (c.end)
            {
            case End::Ok: dr.Click(IDOK); break;
            case End::DoubleClick:
            {
                // The tree does not place its items while it is filled without drawing, so
                // the notification of a double click is sent as the tree would send it.
                NMHDR hdr = {dialog.m_Tree.m_hWnd, IDC_CATALOG_TREE, UINT(NM_DBLCLK)};
                dialog.SendMessage(WM_NOTIFY, IDC_CATALOG_TREE, reinterpret_cast<LPARAM>(&hdr));
                break;
            }
            case End::None: dr.Click(IDC_CATALOG_NONE); break;
            case End::Cancel: dr.Click(IDCANCEL); break;
            case End::Close: dialog.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); break;
            }
            dr.PumpUntil([&] { return dialog.IsModalEnded(); });
        });
        EXPECT_EQ(c.result, run.result) << c.name;
        EXPECT_EQ(nullptr, dialog.m_pFillThread.load()) << c.name << ": ended before its thread";
        if (c.end == End::Ok || c.end == End::DoubleClick)
        {
            EXPECT_EQ(1, dialog.m_nCatalogId) << c.name;
            EXPECT_STREQ("Catalog 1", dialog.m_szCatalogPath) << c.name;
        }
        caughtRunning += threadRanAtEnd ? 1 : 0;
    }
    // A run may miss the thread while it still inserts, but a thousand items take long enough
    // for most of them to catch it.
    EXPECT_GT(caughtRunning, 0);
}

HANDLE s_release;
std::atomic<bool> s_released;

// A thread timer's message is dispatched only by a message loop: the first loop after the
// Cancel click is the dialog's wait for its thread.
VOID CALLBACK ReleaseTheServer(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    s_released = true;
    SetEvent(s_release);
}

// A Cancel during the download clears the running flag and waits for the fill thread, which
// ends once its request has stopped reading.
TEST_F(CatalogTreeTest, CancelDuringTheDownloadWaitsForTheThread)
{
    HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_catalog->recordsPerBlock = 1;
    m_catalog->beforeBlock = [&](int list, int block) {
        if (list == 0 && block == 1)
        {
            SetEvent(reached);
            WaitForSingleObject(release, 20000);
        }
    };
    s_release = release;
    s_released = false;
    CNVXCatalogTreeDlg dialog;
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        ASSERT_TRUE(d.PumpUntil([&] { return WaitForSingleObject(reached, 0) == WAIT_OBJECT_0; }));
        // Lets the server go on only while the dialog is already waiting.
        SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &ReleaseTheServer);
        d.Click(IDCANCEL);
    });
    SetEvent(release);
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_TRUE(s_released.load()) << "the dialog ended before its thread";
    EXPECT_EQ(nullptr, dialog.m_pFillThread.load());
    EXPECT_EQ(0, dialog.m_bRunning.load());
    {
        // Cancelled in the edge list: nothing is kept, so the next opening downloads again.
        CWinSectionLock lock(g_KatalogGroupMap.Section());
        EXPECT_TRUE(g_KatalogGroupMap.IsEmpty());
    }
    CloseHandle(reached);
    CloseHandle(release);
}

// A dialog holding the entry field, as the directory editor holds it.
class CEntryHostDlg : public CDialogEx
{
public:
    CEntryHostDlg() : CDialogEx(IDD_SEARCH_TEST_ENTRY) {}
    CNVXCatalogTreeEntrySelect m_Entry;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, IDC_SEARCH_TEST_CATALOG, m_Entry);
    }
};

TEST_F(CatalogTreeTest, EntryFieldTakesTheChoiceAndKeepsItOnCancel)
{
    CEntryHostDlg host;
    std::vector<std::string> texts;
    std::vector<int> ids;
    bool hostDisabled = false;
    winlib::ModalRun run = winlib::RunModalScript(host, [&](winlib::DialogDriver& d) {
        host.m_Entry.m_nCatalogId = 77;
        host.m_Entry.SetWindowText("Old/Catalog");
        HWND button = GetDlgItem(host.m_Entry.m_hWnd, CDirEdit::IDC_DIREDIT_BROWSE);
        ASSERT_NE(nullptr, button);
        auto press = [&](std::function<void(winlib::DialogDriver&)> inTree) {
            WhenNextDialogOpens(&host, [&, inTree](winlib::DialogDriver& tree) {
                CNVXCatalogTreeDlg* dialog = static_cast<CNVXCatalogTreeDlg*>(CDialog::CurrentModal());
                tree.PumpUntil([&] { return dialog->m_pFillThread.load() == nullptr; });
                hostDisabled = !IsWindowEnabled(host.m_hWnd);
                inTree(tree);
            });
            host.m_Entry.SendMessage(WM_COMMAND, MAKEWPARAM(CDirEdit::IDC_DIREDIT_BROWSE, BN_CLICKED),
                                     reinterpret_cast<LPARAM>(button));
            EXPECT_TRUE(NextDialogScriptRan());
            texts.push_back(host.m_Entry.GetWindowText());
            ids.push_back(host.m_Entry.m_nCatalogId);
        };
        press([](winlib::DialogDriver& tree) { tree.Click(IDCANCEL); });
        press([](winlib::DialogDriver& tree) {
            CNVXCatalogTreeDlg* dialog = static_cast<CNVXCatalogTreeDlg*>(CDialog::CurrentModal());
            dialog->m_Tree.SelectItem(FindTreeItem(dialog->m_Tree, {"Equities", "Europe", "Blue chips Netherlands"}));
            tree.Click(IDOK);
        });
        press([](winlib::DialogDriver& tree) { tree.Click(IDC_CATALOG_NONE); });
        d.End(IDOK);
    });
    EXPECT_EQ(IDOK, run.result);
    EXPECT_TRUE(hostDisabled) << "the field's dialog owns the catalog tree";
    EXPECT_EQ((std::vector<std::string>{"Old/Catalog", "Equities/Europe/Blue chips Netherlands", ""}), texts);
    EXPECT_EQ((std::vector<int>{77, 2, 0}), ids);
}

}  // namespace
