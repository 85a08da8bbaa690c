// Fixtures of the directory tests (export directories with price history come from
// support/ExportDirectoryFixture.h): files held open so that nothing can replace them, a fake
// data server for the symbol lookup and the catalog tree, answers for the message boxes, and a
// script for a dialog that opens inside another one.
#pragma once

#include <gtest/gtest.h>

#include "NVXZenbar/store/ExportSymbolInfo.h"
#include "NVXZenbar/store/NVXZenbaroutInfo.h"
#include "NVXZenbar/store/Periode.h"
#include "fakeserver/FakeServer.h"
#include "fakeserver/handlers/CatalogStructureHandler.h"
#include "fakeserver/handlers/SearchHandlers.h"
#include "support/ExportDirectoryFixture.h"
#include "support/HeldFiles.h"
#include "support/TestFolder.h"
#include "winlib/DialogDriver.h"
#include "winlib/DialogSeam.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDialog;

// The message boxes shown; yes/no questions take the queued answers (no when none is queued),
// every other box is answered with OK.
struct MessageBoxLog
{
    std::vector<winlib::MessageBoxRequest> shown;
    std::deque<int> answers;
    int Answer(const winlib::MessageBoxRequest& request);
    std::vector<std::string> Texts() const;
};

// Runs `script` on the next modal dialog that shows while `outer` runs, inside that dialog's
// own loop; the driver addresses the new dialog.
void OnNextDialog(const CDialog* outer, std::function<void(winlib::DialogDriver&)> script);
bool NextDialogRan();

// A test folder, message-box answers and a fake data server that answers the symbol lookup and
// the catalog structure with the demo data, logged on with a session of its own.
class DirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A folder below this test's temporary folder, created empty; ends with a backslash.
    std::string Folder(const std::string& name) { return m_folder->Sub(name); }

    std::unique_ptr<TestFolder> m_folder;
    fake::FakeServer m_server;
    std::shared_ptr<fake::SymbolLookupScript> m_lookup;
    std::shared_ptr<fake::CatalogStructureScript> m_catalog;
    MessageBoxLog m_boxes;
    std::unique_ptr<winlib::ScopedMessageBoxAnswerer> m_answerer;
};
