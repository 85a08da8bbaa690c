/*
 * Prepares the search tests' world and the helpers they use on dialogs. SearchFixture::SetUp
 * empties the catalog tables and refills the reference tables from the demo data. It then starts
 * the fake server with a catalog-structure handler and points the client's host, port, session and
 * request timeout at it. TearDown clears any pending dialog script, stops the server, reports its
 * errors as test failures and restores the timeout. The free functions read tree and list controls
 * and imitate mouse input on them.
 */
#include "search/SearchTestSupport.h"

#include "NVXZenbar/net/CatalogStructure.h"
#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/ReferenceData.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/net/ServerRequest.h"
#include "support/ClientStartEnvironment.h"
#include "support/NextDialogScript.h"
#include "NVXZenbar/resource.h"
#include "winlib/Module.h"

#include <cstring>
#include <functional>

namespace {

// Common controls and Windows Sockets are started once for the whole program, as the
// client's start-up does.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ClientStartEnvironment);

// Session id that SetUp stores in g_SessionId, so requests go out as if logged on.
const int32_t kDemoSession = 4711;

// Zeroes the whole buffer, then copies at most size - 1 characters, so the name always ends in a
// null even when the text is too long: size 8 and "Frankfurt" keep "Frankfu". The size must be at
// least 1.
void CopyName(char* out, size_t size, const std::string& text)
{
    memset(out, 0, size);
    strncpy(out, text.c_str(), size - 1);
}

// Walks depth first and adds each item before its children, so a top item "A" with child "B"
// yields "A", then "A/B".
void CollectPaths(const CTreeCtrl& tree, HTREEITEM first, const std::string& prefix,
                  std::vector<std::string>& out)
{
    for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item))
    {
        std::string path = prefix + tree.GetItemText(item);
        out.push_back(path);
        CollectPaths(tree, tree.GetChildItem(item), path + "/", out);
    }
}

}  // namespace

void WhenNextDialogOpens(const CDialog* outer, std::function<void(winlib::DialogDriver&)> script)
{
    ArmNextDialogScript(outer, std::move(script));
}

bool NextDialogScriptRan()
{
    return NextDialogScriptHasRun();
}

void ForgetCatalog()
{
    CWinSectionLock groupLock(g_KatalogGroupMap.Section());
    g_GroupStructure.clear();
    g_KatalogGroupMap.RemoveAll();
    CWinSectionLock catalogLock(g_SymbolMap.Section());
    g_SymbolMap.RemoveAll();
}

void LoadDemoReferenceTables()
{
    const fake::DemoReference& d = fake::DemoReferenceData();
    // The tables are cleared first, so entries from an earlier test cannot survive next to the
    // demo rows.
    g_SecurityTypeMap.clear();
    g_ExchangeMap.clear();
    g_SearchTypes.m_Array.clear();
    for (const fake::DemoNamedId& type : d.securityTypes)
    {
        WPART record = {};
        record.id = type.id;
        CopyName(record.name, sizeof record.name, type.name);
        g_SecurityTypeMap[type.id] = record;
    }
    for (const fake::DemoExchange& exchange : d.exchanges)
    {
        BOERSE record = {};
        record.id = exchange.id;
        record.mask = ExchangeMaskForId(exchange.id);
        CopyName(record.name, sizeof record.name, exchange.name);
        StripExchangeCode(record.name);
        record.flag = exchange.flag ? 1 : 0;
        g_ExchangeMap[exchange.id] = record;
    }
    for (const fake::DemoSearchType& type : d.searchTypes)
    {
        NVXSUCHART record = {};
        CopyName(record.name, sizeof record.name, type.name);
        record.id = type.id;
        AddSearchType(record);
    }
}

void SearchFixture::SetUp()
{
    ForgetCatalog();
    LoadDemoReferenceTables();
    m_catalog = std::make_shared<fake::CatalogStructureScript>();
    fake::RegisterCatalogStructureHandler(m_server, m_catalog);
    // On failure ASSERT_TRUE leaves SetUp at once, so host, port and session stay unset.
    ASSERT_TRUE(m_server.Start());
    SetServerHost("127.0.0.1");
    g_ServerPort = m_server.Port();
    g_SessionId = kDemoSession;
    // A 10000 ms request timeout is used during the tests, and TearDown puts kRequestTimeOutMs
    // back.
    SetRequestTimeOut(10000);
}

void SearchFixture::TearDown()
{
    // Disarming first keeps a script that never ran from acting on a dialog of a later test.
    DisarmNextDialogScript();
    m_server.Stop();
    for (const std::string& error : m_server.Errors())
        ADD_FAILURE() << "fake server: " << error;
    SetRequestTimeOut(kRequestTimeOutMs);
}

int SearchFixture::CatalogRequests()
{
    // The count is read under the script's own mutex, because the handler registered in SetUp
    // shares it.
    std::lock_guard<std::mutex> lock(m_catalog->mutex);
    return m_catalog->requests;
}

// Each path element is looked up only among the siblings of the level reached so far. An empty
// path returns null.
HTREEITEM FindTreeItem(const CTreeCtrl& tree, const std::vector<std::string>& path)
{
    HTREEITEM level = tree.GetRootItem();
    HTREEITEM found = nullptr;
    for (const std::string& text : path)
    {
        found = nullptr;
        for (HTREEITEM item = level; item; item = tree.GetNextSiblingItem(item))
            if (tree.GetItemText(item) == text)
            {
                found = item;
                break;
            }
        if (!found)
            return nullptr;
        level = tree.GetChildItem(found);
    }
    return found;
}

std::vector<std::string> TreePaths(const CTreeCtrl& tree)
{
    std::vector<std::string> paths;
    CollectPaths(tree, tree.GetRootItem(), "", paths);
    return paths;
}

void DoubleClickTreeItem(CTreeCtrl& tree, HTREEITEM item)
{
    tree.EnsureVisible(item);
    RECT r;
    tree.GetItemRect(item, &r, TRUE);
    // The point is the centre of the item's text rectangle, because GetItemRect was asked for the
    // text only.
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The messages are posted, not sent, so this returns before any of them is handled. They run
    // in order once the dialog's message loop takes them.
    tree.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    tree.PostMessage(WM_LBUTTONUP, 0, at);
    tree.PostMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    tree.PostMessage(WM_LBUTTONUP, 0, at);
}

bool IsExpanded(const CTreeCtrl& tree, HTREEITEM item)
{
    // With TVIS_EXPANDED as the mask, the reply holds only that state bit.
    return (tree.SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) &
            TVIS_EXPANDED) != 0;
}

std::vector<std::string> Column(CListCtrl& list, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column));
    return texts;
}

std::vector<int> SelectedRows(CListCtrl& list)
{
    std::vector<int> rows;
    // Starting from -1 searches from the first row, and GetNextItem returns -1 after the last
    // selected row.
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

void ClickHeader(CListCtrl& list, int column)
{
    HWND header = list.GetHeaderCtrl();
    RECT r;
    // The messages are sent, so the header has handled the click before this returns, unlike
    // DoubleClickTreeItem.
    SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(header, WM_LBUTTONUP, 0, at);
}

HICON ProgramIconResource(bool small)
{
    const int size = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    // LR_SHARED leaves the icon owned by the system, so callers must not destroy it.
    return static_cast<HICON>(LoadImageA(winlib::ResourceInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON,
                                         size, size, LR_SHARED));
}
