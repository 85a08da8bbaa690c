// Shared fixture of the search tests: the fake data server with the catalog structure, the
// catalog content and the symbol search, the client pointed at it as if logged on, the
// reference tables the log-on would have filled, and helpers that read and click the trees
// and lists of the dialogs.
#pragma once

#include "fakeserver/FakeServer.h"
#include "fakeserver/handlers/CatalogStructureHandler.h"
#include "winlib/Dialog.h"
#include "winlib/DialogDriver.h"
#include "winlib/ListCtrl.h"
#include "winlib/TreeCtrl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Empties the catalog tables, as in a process that has not loaded the catalog yet.
void ForgetCatalog();
// The security types, exchanges and search types of the demo data, as the log-on stores them.
void LoadDemoReferenceTables();

class SearchFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    int CatalogRequests();

    fake::FakeServer m_server;
    std::shared_ptr<fake::CatalogStructureScript> m_catalog;
};

// The item reached by following item texts from the top level down; null when one is missing.
HTREEITEM FindTreeItem(const CTreeCtrl& tree, const std::vector<std::string>& path);
// Every item as its path of texts joined with "/", in tree order (children after parents).
std::vector<std::string> TreePaths(const CTreeCtrl& tree);
// A user's double click on the item's text: the button messages go through the queue.
void DoubleClickTreeItem(CTreeCtrl& tree, HTREEITEM item);
bool IsExpanded(const CTreeCtrl& tree, HTREEITEM item);

// Runs `script` on the next modal dialog that opens while `outer` runs, from inside that
// dialog's own loop; the script ends it. NextDialogScriptRan tells whether it ran.
void WhenNextDialogOpens(const CDialog* outer, std::function<void(winlib::DialogDriver&)> script);
bool NextDialogScriptRan();

// The program's icon (icon 128 of the resources) in a caption's small or a window's big size.
HICON ProgramIconResource(bool small);

// The texts of one column of a list, row by row.
std::vector<std::string> Column(CListCtrl& list, int column);
// The rows of a list that are selected.
std::vector<int> SelectedRows(CListCtrl& list);
// A left click on a header item of the list, as the mouse delivers it.
void ClickHeader(CListCtrl& list, int column);
