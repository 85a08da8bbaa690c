/*
 * Implements the directory-test helpers declared in the header: the message-box log that answers
 * boxes, the forwarding of nested-dialog scripts, and the DirectoryTest fixture's set-up and
 * tear-down. SetUp creates the test folder, registers the symbol-lookup and catalog scripts with
 * the fake server, starts it, points the client's host, port and session globals at it, and routes
 * every message box to m_boxes. TearDown undoes this in reverse order and fails the test if the
 * server recorded any error.
 */
#include "directory/DirectoryTestSupport.h"

#include "NVXZenbar/net/Login.h"
#include "NVXZenbar/net/ServerConnection.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "support/ClientStartEnvironment.h"
#include "support/NextDialogScript.h"
#include "winlib/Dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Common controls and Windows Sockets are started once for the whole program, as the client's
// start-up does.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ClientStartEnvironment);

}  // namespace

int MessageBoxLog::Answer(const winlib::MessageBoxRequest& request)
{
    shown.push_back(request);
    // Keeps only the button set, so MB_YESNO | MB_ICONQUESTION still counts as MB_YESNO.
    const UINT buttons = request.type & MB_TYPEMASK;
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) {
        // With no queued answer a yes/no question is answered with no.
        if (answers.empty())
            return IDNO;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return IDOK;
}

std::vector<std::string> MessageBoxLog::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& box : shown)
        texts.push_back(box.text);
    return texts;
}

void OnNextDialog(const CDialog* outer, std::function<void(winlib::DialogDriver&)> script)
{
    ArmNextDialogScript(outer, std::move(script));
}

bool NextDialogRan()
{
    return NextDialogScriptHasRun();
}

void DirectoryTest::SetUp()
{
    m_folder.reset(new TestFolder("zelk-directory-"));
    m_lookup = std::make_shared<fake::SymbolLookupScript>();
    // The handlers are registered before Start, so they are already present when the first request
    // arrives.
    fake::RegisterSymbolLookupHandler(m_server, m_lookup);
    m_catalog = std::make_shared<fake::CatalogStructureScript>();
    fake::RegisterCatalogStructureHandler(m_server, m_catalog);
    ASSERT_TRUE(m_server.Start());
    SetServerHost("127.0.0.1");
    // The port is only known after Start, which reads back the port it actually bound.
    g_ServerPort = m_server.Port();
    // The commands that reach the server run after the main dialog's log-on.
    g_SessionId = 4711;
    m_answerer.reset(new winlib::ScopedMessageBoxAnswerer(
        [this](const winlib::MessageBoxRequest& request) { return m_boxes.Answer(request); }));
}

void DirectoryTest::TearDown()
{
    // The answerer goes first because its callback captures this and writes into m_boxes.
    m_answerer.reset();
    DisarmNextDialogScript();
    m_server.Stop();
    m_folder.reset();
    // Checked after Stop has joined the session threads, so errors recorded by late handlers are
    // included.
    EXPECT_TRUE(m_server.Errors().empty());
}
