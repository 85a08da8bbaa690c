// The module's dialog against the update server of the tests: the countdown, the three
// passes, and every failure leaving the program folder byte for byte as it was.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/NVXUpdateDlg.h"
#include "Update/NVXUpdate/SwapRecord.h"
#include "Update/NVXUpdate/UpdateDownload.h"
#include "Update/NVXUpdate/UpdateList.h"
#include "Update/NVXUpdate/resource.h"
#include "updateserver/SzddCompress.h"
#include "updateserver/UpdateServerProcess.h"
#include "support/MessageWatch.h"
#include "winlib/DialogDriver.h"
#include "winlib/DialogSeam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using update::Response;
using update::UpdateServer;

namespace
{

// Suffix of the message for each failure to fetch or accept a file, after the bare name the list
// gives (not the folder path); the two line ends follow it.
const char* const READ_ERROR = ": Error reading file.\n\n";

// A TCP connection of the process to itself on 127.0.0.1: both of its ends are sockets of the
// process that the module has no business with.
class LoopbackPair
{
public:
    // Both sockets start invalid so that the destructor closes only what Connect made; m_started
    // records whether a WSACleanup is owed.
    LoopbackPair() : m_client(INVALID_SOCKET), m_server(INVALID_SOCKET)
    {
        WSADATA data;
        // Winsock 2.2 must be started in this object as well: the module may start and clean up
        // its own use of Winsock, and this pair must stay usable after it does.
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    // Each closesocket and the single WSACleanup are done only for what was made or started, so an
    // object whose Connect failed halfway is still torn down correctly.
    ~LoopbackPair()
    {
        if (m_client != INVALID_SOCKET)
            closesocket(m_client);
        if (m_server != INVALID_SOCKET)
            closesocket(m_server);
        if (m_started)
            WSACleanup();
    }

    // Makes a connected pair in three steps: a loopback listener on a port the system picks, a
    // client that connects to it, and the accepted server end. Returns false at the first step
    // that fails; sockets made before that are left for the destructor.
    bool Connect()
    {
        SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // Zeroed so that sin_port is 0, which makes bind choose a free port; getsockname then
        // writes the chosen port back into this same address.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof(address);
        // The && chain stops at the first failing call. After it, `address` holds the listener's
        // real port, which the connect below needs.
        bool ok = listener != INVALID_SOCKET &&
                  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                  listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        if (ok)
        {
            // A blocking connect succeeds before accept is called, because the listen backlog of 1
            // holds the finished connection until it is accepted.
            m_client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            ok = m_client != INVALID_SOCKET &&
                 connect(m_client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        }
        if (ok)
        {
            // Takes the connection that the connect above queued; the peer address is not needed.
            m_server = accept(listener, nullptr, nullptr);
            ok = m_server != INVALID_SOCKET;
        }
        // Only the two connected ends are kept, so the listener is closed whether or not the pair
        // was made.
        if (listener != INVALID_SOCKET)
            closesocket(listener);
        return ok;
    }

    // Sends the text from one end and reads it at the other.
    bool Carries(const std::string& text, bool fromClient)
    {
        // The direction is chosen by the flag: true sends from the client end and reads at the
        // server end, false does the reverse.
        SOCKET from = fromClient ? m_client : m_server;
        SOCKET to = fromClient ? m_server : m_client;
        // A partial send counts as a failure; the short texts of the test go out in one call.
        if (send(from, text.data(), static_cast<int>(text.size()), 0) != static_cast<int>(text.size()))
            return false;
        std::string received;
        char buffer[256];
        // TCP may split the bytes over several reads, so this loops until as many bytes as were
        // sent have arrived. A recv of 0 (the peer closed) or an error fails the check at once.
        while (received.size() < text.size())
        {
            int got = recv(to, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return false;
            received.append(buffer, static_cast<size_t>(got));
        }
        // Bytes beyond the sent text, or any changed byte, make the strings unequal.
        return received == text;
    }

private:
    bool m_started;
    SOCKET m_client;
    SOCKET m_server;
};
// Suffix of the message when expanding or putting a file in place fails. Unlike READ_ERROR it ends
// the message with no line ends, and the tests expect it after a full path in the program folder.
const char* const EXPAND_ERROR = ": error expanding.";

// Each test gets a new server and a new folder "upd" holding the previous program files and an
// empty "sub". m_newFiles holds the names and uncompressed contents that ServeUpdate hands out and
// that a finished update must leave in the folder.
class UpdateDialogTest : public ::testing::Test
{
public:
    // m_server is declared before m_folder, so it is built first and its BaseUrl exists when the
    // constructor body points the folder at it.
    UpdateDialogTest() : m_folder("upd")
    {
        // Tests that need another server call this again with that server's address, so that each
        // run talks only to the server of its own case.
        PointFolderAtServer(m_folder.Path(), m_server.BaseUrl());
        // The previous program files.
        WriteFileBytes(m_folder.File("zelk.exe"), "old client " + NoiseContent(3000, 10));
        // The old library differs from the new one both in length and in kind of content, so that
        // a file left unreplaced shows in the snapshots.
        WriteFileBytes(m_folder.File("NVXZenbar.dll"), "old library " + TextContent(2000, 11));
        // The list names "sub\\table.bin", so "sub" must exist; the "folder that does not exist"
        // case shows that a missing folder fails the run.
        m_folder.Sub("sub");
        // Three kinds of content (text, noise, long runs) with their own seeds, and one file in a
        // subfolder, so that expansion is checked on data that compresses differently.
        m_newFiles = {
            {"zelk.exe", TextContent(12000, 20)},
            {"NVXZenbar.dll", NoiseContent(5000, 21)},
            {"sub\\table.bin", RunsContent(7000)},
        };
    }

    // SZDD form of file `index`, given the last letter of its name: for "zelk.exe" that is 'e',
    // the letter that the compressed name "zelk.ex_" replaces. It is computed again on each call,
    // so sizes compared with the server's bodies depend on the compression giving the same bytes
    // each time.
    std::string Compressed(size_t index) const
    {
        return update::CompressSzdd(m_newFiles[index].second, m_newFiles[index].first.back());
    }

    // The list and the compressed files, as files of a folder that a server program serves.
    void WriteServedFiles(const TestFolder& served) const
    {
        // The list has one name per line, each ended by CRLF, including the last one.
        std::string list;
        for (size_t i = 0; i < m_newFiles.size(); ++i)
        {
            list += m_newFiles[i].first + "\r\n";
            // The compressed copies go under their compressed names, for example "sub\\table.bi_",
            // so the served folder needs its own "sub" as well.
            WriteFileBytes(served.File(CompressedName(m_newFiles[i].first)), Compressed(i));
        }
        // The list is written last, under the name that the module asks for first.
        WriteFileBytes(served.File("fileszelk.txt"), list);
    }

    // Runs the dialog and ends it after one tick of its countdown, by closing its window or
    // with Cancel; returns the dialog's result.
    static INT_PTR EndDuringTheCountdown(CNVXUpdateDlg& dialog, bool close)
    {
        // Instead of waiting a second, one WM_TIMER with the countdown's identifier makes exactly
        // one tick, so the dialog is ended while the countdown is still running.
        winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
            SendMessageA(d.Window(), WM_TIMER, IDT_UPDATE_COUNTDOWN, 0);
            // WM_CLOSE goes through the close handling, Click(IDCANCEL) through the button; both
            // paths must end the dialog with IDCANCEL.
            if (close)
                SendMessageA(d.Window(), WM_CLOSE, 0, 0);
            else
                EXPECT_TRUE(d.Click(IDCANCEL));
            // The cancel command that the close posts, and any timer message, are dispatched.
            d.PumpUntil([&] { return dialog.IsModalEnded(); }, 3000);
        });
        // IDCANCEL is expected from both paths; the script has already waited up to 3 s for the
        // modal loop to end.
        return run.result;
    }

    // A run killed between two replacements: the client is new, the library is not yet.
    FolderSnapshot LeaveAKilledSwap()
    {
        // Sets up the folder as a killed run leaves it: the previous client kept as .updold, the
        // new client already in place, and the new library still waiting as .updnew.
        WriteFileBytes(m_folder.File("zelk.exe.updold"), ReadFileBytes(m_folder.File("zelk.exe")));
        WriteFileBytes(m_folder.File("zelk.exe"), "killed run's client");
        WriteFileBytes(m_folder.File("NVXZenbar.dll.updnew"), "killed run's library");
        SwapRecord record;
        // The phase says the replacements had begun; each entry pairs a name with a flag.
        record.phase = SwapPhase::Replacing;
        record.entries = {{"zelk.exe", true}, {"NVXZenbar.dll", true}};
        // EXPECT rather than ASSERT, because this helper returns a value; a failed write still
        // shows up as a failure of the test.
        EXPECT_TRUE(WriteRunRecord(m_folder.Path(), record));
        // The snapshot is taken after the record is written, so whatever files the record consists
        // of are in it and can be erased below. Erasing a name that is not there does nothing.
        FolderSnapshot finished = SnapshotFolder(m_folder.Path());
        // The expected end state: the library takes the waiting new content ("killed run's
        // library") and the client keeps its new content, so the killed swap is finished forward
        // and not undone.
        finished["NVXZenbar.dll"] = finished["NVXZenbar.dll.updnew"];
        for (const char* gone : {"zelk.exe.updold", "NVXZenbar.dll.updnew", "zelkupd.swp", "zelkupd.swn"})
            finished.erase(gone);
        return finished;
    }

    // One server per test; the cases that need a clean server each make their own.
    UpdateServer m_server;
    TestFolder m_folder;
    // Pairs of destination name (with backslashes for subfolders) and uncompressed content, in the
    // order the list gives them.
    std::vector<std::pair<std::string, std::string>> m_newFiles;
};

}  // namespace

TEST_F(UpdateDialogTest, ThreeFilesAreExpandedByteForByteAfterTheCountdown)
{
    // Serves the list and the three compressed files as a complete update.
    ServeUpdate(m_server, m_newFiles);
    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    // ASSERT stops the test here, because the other results mean nothing if the run itself could
    // not be driven.
    ASSERT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(run.result, IDOK);
    EXPECT_TRUE(run.updateDone);
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    // Five texts for a countdown of five seconds, from 5 down to 1; the update begins after the
    // last one.
    EXPECT_EQ(run.countdownTexts, (std::vector<std::string>{"Update starts in 5 sec.", "Update starts in 4 sec.",
                                                            "Update starts in 3 sec.", "Update starts in 2 sec.",
                                                            "Update starts in 1 sec."}));

    // A snapshot marks folders by a trailing backslash and the value "<folder>". The settings file
    // is read back instead of being spelled out, because only its presence matters here.
    FolderSnapshot expected = {{"zelkupd.ini", ReadFileBytes(m_folder.File("zelkupd.ini"))}, {"sub\\", "<folder>"}};
    for (const auto& file : m_newFiles)
        expected[file.first] = file.second;
    // No compressed copy, expansion or previous file is left behind.
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), expected);

    // Each file is asked for twice: its headers in the size pass, then its content, which goes
    // out once.
    EXPECT_EQ(m_server.RequestLines(),
              (std::vector<std::string>{"HEAD /update/fileszelk.txt", "GET /update/fileszelk.txt",
                                        "HEAD /update/zelk.ex_", "HEAD /update/NVXZenbar.dl_",
                                        "HEAD /update/sub/table.bi_", "GET /update/zelk.ex_",
                                        "GET /update/NVXZenbar.dl_", "GET /update/sub/table.bi_"}));
    // Each body goes out in full exactly once, so the HEAD requests of the size pass sent no body.
    for (size_t i = 0; i < m_newFiles.size(); ++i)
        EXPECT_EQ(m_server.BodyBytesSent(CompressedName(m_newFiles[i].first)), Compressed(i).size());
    // The progress range is counted in compressed bytes: it runs from 0 to the sum of the three
    // compressed sizes, and the position ends at that sum.
    int total = static_cast<int>(Compressed(0).size() + Compressed(1).size() + Compressed(2).size());
    EXPECT_EQ(run.progressLow, 0);
    EXPECT_EQ(run.progressHigh, total);
    EXPECT_EQ(run.progressPos, total);
}

// Each case serves a complete update and then changes one answer or the list. The run must show
// one message, report no finished update and leave the folder as it was, including files already
// replaced before the failure.
TEST_F(UpdateDialogTest, EveryFailureLeavesTheProgramFolderAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void(UpdateServer&, const UpdateDialogTest&)> script;
        // When `inFolder` is false, the message begins with the bare name.
        std::string message;  // after the program folder, when `inFolder`
        // True for failures reported with the folder path before the name: expansion, and writing
        // into a subfolder that does not exist.
        bool inFolder;
    };
    // The normal list, used by the cases that serve it with a broken header.
    const std::string names = "zelk.exe\r\nNVXZenbar.dll\r\nsub\\table.bin\r\n";
    // Messages name the destination, for example "NVXZenbar.dll", and not the compressed name
    // requested; only the missing-folder case names the compressed copy that could not be written.
    const Case cases[] = {
        {"list not found", [](UpdateServer& s, const UpdateDialogTest&) { s.Serve("fileszelk.txt", update::NotFound()); },
         std::string("fileszelk.txt") + READ_ERROR, false},
        {"list length -1",
         [&](UpdateServer& s, const UpdateDialogTest&) { s.Serve("fileszelk.txt", update::WithLengthText(names, "-1")); },
         std::string("fileszelk.txt") + READ_ERROR, false},
        {"empty list",
         [&](UpdateServer& s, const UpdateDialogTest&) { s.ServeFile("fileszelk.txt", ""); },
         std::string("fileszelk.txt") + READ_ERROR, false},
        {"list of an empty line",
         [&](UpdateServer& s, const UpdateDialogTest&) { s.ServeFile("fileszelk.txt", "\r\n"); },
         std::string("fileszelk.txt") + READ_ERROR, false},
        {"list without length",
         [&](UpdateServer& s, const UpdateDialogTest&) { s.Serve("fileszelk.txt", update::WithoutLength(names)); },
         std::string("fileszelk.txt") + READ_ERROR, false},
        {"file not found",
         [](UpdateServer& s, const UpdateDialogTest&) { s.Serve("NVXZenbar.dl_", update::NotFound()); },
         std::string("NVXZenbar.dll") + READ_ERROR, false},
        {"SZDD body with a failure status",
         [](UpdateServer& s, const UpdateDialogTest& t) {
             // A valid SZDD body that would expand correctly: the 500 status alone must fail the
             // run.
             Response response = update::Ok(t.Compressed(1));
             response.status = 500;
             s.Serve("NVXZenbar.dl_", response);
         },
         std::string("NVXZenbar.dll") + READ_ERROR, false},
        {"redirection",
         [](UpdateServer& s, const UpdateDialogTest& t) {
             // A redirection with a valid body fails as well, the same way as a failure status.
             Response response = update::Ok(t.Compressed(1));
             response.status = 302;
             s.Serve("NVXZenbar.dl_", response);
         },
         std::string("NVXZenbar.dll") + READ_ERROR, false},
        {"body that is no SZDD file",
         [](UpdateServer& s, const UpdateDialogTest& t) { s.ServeFile("sub\\table.bi_", t.m_newFiles[2].second); },
         std::string("sub\\table.bin") + READ_ERROR, false},
        {"file length -1",
         [](UpdateServer& s, const UpdateDialogTest& t) { s.Serve("NVXZenbar.dl_", update::WithLengthText(t.Compressed(1), "-1")); },
         std::string("NVXZenbar.dll") + READ_ERROR, false},
        {"file length not a number",
         [](UpdateServer& s, const UpdateDialogTest& t) { s.Serve("NVXZenbar.dl_", update::WithLengthText(t.Compressed(1), "12ab")); },
         std::string("NVXZenbar.dll") + READ_ERROR, false},
        {"length changed between the passes",
         [](UpdateServer& s, const UpdateDialogTest& t) {
             // The two answers are given in turn, so the size pass sees the length of the first
             // body and the download gets one longer by the compressed form of "more"; the 'n'
             // matches "table.bin".
             std::string longer = update::CompressSzdd(t.m_newFiles[2].second + "more", 'n');
             s.ServeSequence("sub\\table.bi_", {update::Ok(t.Compressed(2)), update::Ok(longer)});
         },
         std::string("sub\\table.bin") + READ_ERROR, false},
        {"content shorter than its length",
         [](UpdateServer& s, const UpdateDialogTest& t) {
             std::string compressed = t.Compressed(2);
             // The second answer announces the full compressed size but carries only its first 100
             // bytes.
             s.ServeSequence("sub\\table.bi_", {update::Ok(compressed), update::WithLengthText(compressed.substr(0, 100), std::to_string(compressed.size()))});
         },
         std::string("sub\\table.bin") + READ_ERROR, false},
        {"compressed data cut short",
         [](UpdateServer& s, const UpdateDialogTest& t) { s.ServeFile("sub\\table.bi_", t.Compressed(2).substr(0, 300)); },
         std::string("sub\\table.bin") + EXPAND_ERROR, true},
        {"name leaving the folder",
         [&](UpdateServer& s, const UpdateDialogTest& t) {
             s.ServeFile("fileszelk.txt", names + "..\\evil.exe\r\n");
             s.ServeFile("..\\evil.ex_", t.Compressed(0));
         },
         std::string("..\\evil.exe") + READ_ERROR, false},
        {"device name",
         [&](UpdateServer& s, const UpdateDialogTest& t) {
             // NUL is a Windows device name; a file under it must be refused even though the
             // server serves it.
             s.ServeFile("fileszelk.txt", "zelk.exe\r\nNUL.dll\r\n");
             s.ServeFile("NUL.dl_", t.Compressed(1));
         },
         std::string("NUL.dll") + READ_ERROR, false},
        {"the module's settings",
         [&](UpdateServer& s, const UpdateDialogTest&) {
             // The list tries to replace the module's own settings with ones pointing at another
             // address.
             s.ServeFile("fileszelk.txt", "zelk.exe\r\nzelkupd.ini\r\n");
             s.ServeFile("zelkupd.in_", update::CompressSzdd("[Update]\r\nBaseUrl=https://elsewhere.example/update/\r\n", 'i'));
         },
         std::string("zelkupd.ini") + READ_ERROR, false},
        {"the module's settings in other letters",
         [&](UpdateServer& s, const UpdateDialogTest&) { s.ServeFile("fileszelk.txt", "zelk.exe\r\nZELKUPD.INI\r\n"); },
         std::string("ZELKUPD.INI") + READ_ERROR, false},
        {"the swap record",
         [&](UpdateServer& s, const UpdateDialogTest&) { s.ServeFile("fileszelk.txt", "zelk.exe\r\nzelkupd.swp\r\n"); },
         std::string("zelkupd.swp") + READ_ERROR, false},
        {"the copy of the swap record's names",
         [&](UpdateServer& s, const UpdateDialogTest&) { s.ServeFile("fileszelk.txt", "zelk.exe\r\nzelkupd.swn\r\n"); },
         std::string("zelkupd.swn") + READ_ERROR, false},
        {"the new file beside another destination",
         [&](UpdateServer& s, const UpdateDialogTest&) { s.ServeFile("fileszelk.txt", "zelk.exe\r\nzelk.exe.updnew\r\n"); },
         std::string("zelk.exe.updnew") + READ_ERROR, false},
        {"name that is its own compressed copy",
         [&](UpdateServer& s, const UpdateDialogTest&) {
             // "zelk.ex_" is compressed under its own name, so its destination would be its own
             // compressed copy.
             s.ServeFile("fileszelk.txt", "zelk.exe\r\nzelk.ex_\r\n");
         },
         std::string("zelk.ex_") + READ_ERROR, false},
        {"two names with one compressed copy",
         [&](UpdateServer& s, const UpdateDialogTest&) {
             // "zelk.exx" compresses to "zelk.ex_", the same name as "zelk.exe" does; the second
             // name is refused.
             s.ServeFile("fileszelk.txt", "zelk.exe\r\nzelk.exx\r\n");
         },
         std::string("zelk.exx") + READ_ERROR, false},
        {"folder that does not exist",
         [&](UpdateServer& s, const UpdateDialogTest& t) {
             // There is no folder "none" in the program folder, so writing the compressed copy
             // fails; the message gives its full path.
             s.ServeFile("fileszelk.txt", "zelk.exe\r\nnone\\table.bin\r\n");
             s.ServeFile("none\\table.bi_", t.Compressed(2));
         },
         std::string("none\\table.bi_: error writeing file.\n\n"), true},
    };
    // A new server per case keeps one case's changed answers from reaching the next; the folder is
    // pointed at it each time.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UpdateServer server;
        PointFolderAtServer(m_folder.Path(), server.BaseUrl());
        ServeUpdate(server, m_newFiles);
        c.script(server, *this);
        // Taken after the setup, so that the comparison after the run covers only what the run
        // did.
        FolderSnapshot before = SnapshotFolder(m_folder.Path());

        ModuleRunResult run = RunModuleDialog(m_folder.Path());
        ASSERT_TRUE(run.error.empty()) << run.error;
        // A failed update still ends the dialog with IDOK; only updateDone tells that it failed.
        EXPECT_EQ(run.result, IDOK);
        EXPECT_FALSE(run.updateDone);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0], (c.inFolder ? m_folder.Path() : std::string()) + c.message);
        EXPECT_EQ(run.captions[0], "Update");
        // The dialog was hidden each time a message was shown.
        EXPECT_TRUE(run.hiddenAtEveryMessage);
        EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
        // Path() ends with a backslash, so "..\\" names the parent of the program folder, where
        // the escaping name would have been written.
        EXPECT_EQ(SnapshotFolder(m_folder.Path() + "..\\").count("evil.exe"), 0u);
    }
}

// A file held open with no sharing cannot be replaced; the module retries and then stops. The
// client, already replaced by then, is put back, so the whole folder matches the snapshot taken
// before.
TEST_F(UpdateDialogTest, LockedDestinationIsRetriedThenTheRunStopsWithEveryFileAsItWas)
{
    ServeUpdate(m_server, m_newFiles);
    FolderSnapshot before = SnapshotFolder(m_folder.Path());
    // A program still holding the library open, as the closing client would, inside Wine.
    HANDLE lock = CreateFileA(m_folder.File("NVXZenbar.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A share mode of 0 refuses every other open of the library, including the module's, until
    // CloseHandle.
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    // The lock is released only after the run has returned, so every retry finds the file still
    // held.
    CloseHandle(lock);
    ASSERT_TRUE(run.error.empty()) << run.error;
    EXPECT_FALSE(run.updateDone);
    ASSERT_EQ(run.messages.size(), 1u);
    // The expansion error names the library with its full path.
    EXPECT_EQ(run.messages[0], m_folder.File("NVXZenbar.dll") + EXPAND_ERROR);
    // zelk.exe had already been replaced: it is put back.
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
}

// The list is read in chunks, and an empty line ends it.
TEST_F(UpdateDialogTest, EmptyLineEndsTheListAndLongListsArriveInChunks)
{
    // Eight long names make a list of more than 1024 bytes; names after the empty line are
    // never asked for.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 8; ++i)
        files.push_back({std::string(150, static_cast<char>('a' + i)) + ".dat", TextContent(300 + i, i)});
    ServeUpdate(m_server, files);
    std::string list;
    for (const auto& file : files)
        list += file.first + "\r\n";
    ASSERT_GT(list.size(), 1024u);
    // The extra CRLF makes an empty line, after which "never.exe" is served but must be ignored.
    m_server.ServeFile("fileszelk.txt", list + "\r\nnever.exe\r\n");
    m_server.ServeFile("never.ex_", update::CompressSzdd("never", 'e'));

    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    ASSERT_TRUE(run.error.empty()) << run.error;
    EXPECT_TRUE(run.updateDone);
    EXPECT_TRUE(run.messages.empty());
    for (const auto& file : files)
        EXPECT_EQ(ReadFileBytes(m_folder.File(file.first)), file.second);
    // No request at all for the name after the empty line, not even a HEAD of the size pass.
    EXPECT_EQ(m_server.RequestCount("never.ex_"), 0);
    EXPECT_FALSE(PathExists(m_folder.File("never.exe")));
}

// An http address naming the computer as "localhost" is refused before any request, although it
// reaches the same server on the same port as the fixture's address.
TEST_F(UpdateDialogTest, RefusedAddressIsNeverAsked)
{
    ServeUpdate(m_server, m_newFiles);
    // Same port as the running server, so a request that was made would reach it and show in
    // Requests().
    std::string address = "http://localhost:" + std::to_string(m_server.Port()) + "/update/";
    PointFolderAtServer(m_folder.Path(), address);
    FolderSnapshot before = SnapshotFolder(m_folder.Path());
    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    ASSERT_EQ(run.messages.size(), 1u);
    // The message gives the address that was refused, followed by the two line ends.
    EXPECT_EQ(run.messages[0], address + ": update address refused (https, or http to this computer only).\n\n");
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
}

// Ending the dialog during the countdown, by either path, sends no request and changes no file.
TEST_F(UpdateDialogTest, CloseOrCancelDuringTheCountdownEndsWithoutARequest)
{
    ServeUpdate(m_server, m_newFiles);
    FolderSnapshot before = SnapshotFolder(m_folder.Path());
    for (bool close : {true, false})
    {
        SCOPED_TRACE(close ? "close" : "Cancel");
        // Built directly instead of through RunModuleDialog, so that the test drives the countdown
        // itself.
        CNVXUpdateDlg dialog(m_folder.Path());
        EXPECT_EQ(EndDuringTheCountdown(dialog, close), IDCANCEL);
        EXPECT_FALSE(dialog.UpdateDone());
    }
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
}

TEST_F(UpdateDialogTest, OpenMessageBoxStartsNoSecondRun)
{
    // The list cannot be found, so the first run fails with a message box.
    m_server.Serve("fileszelk.txt", update::NotFound());
    // The box stays open for longer than the countdown period while messages are dispatched.
    ModuleRunOptions options;
    // Keeps the box open for 1.5 s while messages are dispatched, longer than one countdown
    // period, so any countdown tick that was still due would be handled during it.
    options.answerPumpMs = 1500;
    ModuleRunResult run = RunModuleDialog(m_folder.Path(), options);
    EXPECT_EQ(run.messages.size(), 1u);
    // One request for the list: the failed size-pass request and nothing after it, so no second
    // run was started while the box was open.
    EXPECT_EQ(m_server.RequestCount("fileszelk.txt"), 1);
}

TEST_F(UpdateDialogTest, ListWithLfLineEndsIsReadLikeCrLf)
{
    ServeUpdate(m_server, m_newFiles);
    // LF line ends and no line end after the last name; the three files must still be found.
    m_server.ServeFile("fileszelk.txt", "zelk.exe\nNVXZenbar.dll\nsub\\table.bin");
    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    ASSERT_TRUE(run.error.empty()) << run.error;
    EXPECT_TRUE(run.updateDone);
    EXPECT_TRUE(run.messages.empty());
    for (const auto& file : m_newFiles)
        EXPECT_EQ(ReadFileBytes(m_folder.File(file.first)), file.second) << file.first;
}

// The size pass asks only for headers; a body announced as too large is refused before any of it
// is sent, and nothing is downloaded.
TEST_F(UpdateDialogTest, SizePassReadsHeadersOnlyAndRefusesALargeBodyBeforeAnyOfItIsSent)
{
    struct Case
    {
        const char* name;       // served with a large body
        unsigned long long size;
        std::string message;
    };
    const Case cases[] = {
        {"fileszelk.txt", static_cast<unsigned long long>(UPDATE_LIST_MAX_LENGTH) + 1, std::string("fileszelk.txt") + READ_ERROR},
        {"NVXZenbar.dl_", 300ULL * 1024 * 1024, std::string("NVXZenbar.dll") + READ_ERROR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UpdateServer server;
        PointFolderAtServer(m_folder.Path(), server.BaseUrl());
        ServeUpdate(server, m_newFiles);
        // GeneratedBody announces `size` bytes without the test holding them in memory.
        server.Serve(c.name, update::GeneratedBody(c.size));
        FolderSnapshot before = SnapshotFolder(m_folder.Path());

        ModuleRunResult run = RunModuleDialog(m_folder.Path());
        ASSERT_TRUE(run.error.empty()) << run.error;
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0], c.message);
        // No body bytes went out, and there was only one request, the HEAD, for the refused name.
        EXPECT_EQ(server.BodyBytesSent(c.name), 0u);
        EXPECT_EQ(server.RequestCount(c.name), 1);
        // Nothing is downloaded before every size is known.
        EXPECT_EQ(server.BodyBytesSent("zelk.ex_"), 0u);
        EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
    }
}

// The server stops answering at different points; the run must fail on its own time-out while the
// server is still stalling.
TEST_F(UpdateDialogTest, ServerThatStopsAnsweringFailsTheRunWhileItStillStalls)
{
    struct Case
    {
        const char* what;
        const char* name;
        Response response;
        std::string message;
    };
    const std::string names = "zelk.exe\r\nNVXZenbar.dll\r\nsub\\table.bin\r\n";
    const Case cases[] = {
        {"list: no headers", "fileszelk.txt", update::StallBeforeHeaders(), std::string("fileszelk.txt") + READ_ERROR},
        {"list: part of the content", "fileszelk.txt", update::StallAfter(names, 5), std::string("fileszelk.txt") + READ_ERROR},
        {"file: no headers in the size pass", "NVXZenbar.dl_", update::StallBeforeHeaders(),
         std::string("NVXZenbar.dll") + READ_ERROR},
        {"file: part of the content", "NVXZenbar.dl_", update::StallAfter(Compressed(1), 100),
         std::string("NVXZenbar.dll") + READ_ERROR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UpdateServer server;
        PointFolderAtServer(m_folder.Path(), server.BaseUrl());
        ServeUpdate(server, m_newFiles);
        server.Serve(c.name, c.response);
        FolderSnapshot before = SnapshotFolder(m_folder.Path());

        ModuleRunOptions options;
        // A short time-out of 1 s keeps each case quick.
        options.networkTimeoutMs = 1000;
        int stallsAtMessage = -1;
        // Runs when the message is shown, recording how many requests the server is still holding
        // at that moment.
        options.atMessage = [&] { stallsAtMessage = server.ActiveStalls(); };
        ModuleRunResult run = RunModuleDialog(m_folder.Path(), options);
        ASSERT_TRUE(run.error.empty()) << run.error;
        EXPECT_FALSE(run.updateDone);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0], c.message);
        // The run gave up while the server still held the request.
        EXPECT_EQ(stallsAtMessage, 1);
        EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
    }
}

TEST_F(UpdateDialogTest, WindowAnswersDuringASlowDownloadAndCancelPutsEverythingBack)
{
    ServeUpdate(m_server, m_newFiles);
    // One byte every 20 ms: the library would take minutes.
    m_server.Serve("NVXZenbar.dl_", update::Dripping(Compressed(1), 20));
    FolderSnapshot before = SnapshotFolder(m_folder.Path());

    bool statusAnswered = false, cancelAnswered = false;
    std::string statusDuringDownload;
    int dripsAtCancel = -1;
    ModuleRunOptions options;
    // Runs on another thread while the dialog runs. It waits until the download is stalled on the
    // drip, then reads the status text and sends Cancel, each with a 5 s time-out, so a window
    // thread blocked by the download would show up as a false result.
    options.duringRun = [&](HWND dialog) {
        if (!m_server.WaitUntilStalled(30000))
            return;
        // Another thread's messages are answered by the window's thread while it downloads.
        char text[256] = {};
        DWORD_PTR result = 0;
        statusAnswered = SendMessageTimeoutA(GetDlgItem(dialog, IDC_UPDATE_STATUS), WM_GETTEXT, sizeof(text),
                                             reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &result) != 0;
        statusDuringDownload = text;
        // Taken just before Cancel; 1 means the drip was still going when the user cancelled.
        dripsAtCancel = m_server.ActiveStalls();
        // Sent as a click of Cancel would arrive: BN_CLICKED together with the button's handle.
        cancelAnswered = SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)), SMTO_NORMAL,
                                             5000, &result) != 0;
    };
    ModuleRunResult run = RunModuleDialog(m_folder.Path(), options);
    ASSERT_TRUE(run.error.empty()) << run.error;
    EXPECT_TRUE(statusAnswered);
    EXPECT_EQ(statusDuringDownload, "NVXZenbar.dll is transfered...");
    EXPECT_TRUE(cancelAnswered);
    EXPECT_EQ(dripsAtCancel, 1);
    // The run ended at once, long before the drip was through, without a message.
    EXPECT_LT(m_server.BodyBytesSent("NVXZenbar.dl_"), Compressed(1).size());
    // A user's cancel during the download ends with IDOK and no message, and the client already
    // downloaded is not left in place.
    EXPECT_EQ(run.result, IDOK);
    EXPECT_FALSE(run.updateDone);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
}

// The killed swap is finished as soon as the module starts, before the countdown, and the dialog
// is then ended as in the countdown test.
TEST_F(UpdateDialogTest, KilledSwapIsFinishedWhenTheModuleStartsWhateverTheUserDoesNext)
{
    ServeUpdate(m_server, m_newFiles);
    for (bool close : {true, false})
    {
        SCOPED_TRACE(close ? "close" : "Cancel");
        // Set up again on each pass, because the first pass has already finished the swap.
        FolderSnapshot finished = LeaveAKilledSwap();
        CNVXUpdateDlg dialog(m_folder.Path());
        EXPECT_EQ(EndDuringTheCountdown(dialog, close), IDCANCEL);
        EXPECT_EQ(SnapshotFolder(m_folder.Path()), finished);
    }
    // Neither pass reached the server: the recovery needs no network.
    EXPECT_TRUE(m_server.Requests().empty());
}

// The library is held while the swap is recovered and Cancel arrives; the dialog still ends only
// after the library is put in place, with no message.
TEST_F(UpdateDialogTest, CancelBeforeABusyFileIsPutInPlaceWaitsForIt)
{
    ServeUpdate(m_server, m_newFiles);
    FolderSnapshot finished = LeaveAKilledSwap();
    // The closing client still holds the library.
    HANDLE lock = CreateFileA(m_folder.File("NVXZenbar.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    CNVXUpdateDlg dialog(m_folder.Path());
    std::vector<std::string> messages;
    // Records each message box the module would show and answers OK, so none blocks the test.
    winlib::ScopedMessageBoxAnswerer answerer([&](const winlib::MessageBoxRequest& request) {
        messages.push_back(request.text);
        return IDOK;
    });
    // Atomic because the watch sets it on the dialog's thread and the user thread reads it.
    std::atomic<HWND> window(nullptr);
    // Fires on the first showing of a top-level window, the dialog itself; child windows and
    // hiding are skipped.
    MessageWatch shown([&](const CWPRETSTRUCT& message) {
        if (message.message != WM_SHOWWINDOW || !message.wParam || GetParent(message.hwnd) != nullptr)
            return false;
        window = message.hwnd;
        return true;
    });
    bool cancelAnswered = false;
    // The user cancels as soon as the window appears, while the library is still held.
    std::thread user([&] {
        if (shown.Wait(30000))
        {
            DWORD_PTR result = 0;
            cancelAnswered = SendMessageTimeoutA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)),
                                                 SMTO_NORMAL, 5000, &result) != 0;
        }
        CloseHandle(lock);
    });
    INT_PTR result = dialog.DoModal();
    // Joined before the checks, so the lock is closed and cancelAnswered is final.
    user.join();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(cancelAnswered);
    EXPECT_EQ(result, IDCANCEL);
    // The folder matches the finished swap, so the recovery waited for the library to be free and
    // was not abandoned by the cancel.
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), finished);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(UpdateDialogTest, CancelThatComesBeforeTheFolderIsPutRightWaitsForIt)
{
    ServeUpdate(m_server, m_newFiles);
    // As LeaveAKilledSwap leaves the folder, with the library free this time.
    FolderSnapshot finished = LeaveAKilledSwap();
    CNVXUpdateDlg dialog(m_folder.Path());
    // Another thread's Cancel is queued as the window appears, before the message that starts
    // the recovery is taken from the queue: the dialog ends, but only after the recovery.
    bool queued = false;
    // `queued` limits this to the first showing. The thread is joined inside the watch, so Cancel
    // is in the queue before the dialog goes on to handle its own messages.
    MessageWatch shown([&](const CWPRETSTRUCT& message) {
        if (message.message != WM_SHOWWINDOW || !message.wParam || GetParent(message.hwnd) != nullptr || queued)
            return false;
        HWND window = message.hwnd;
        std::thread user([&] {
            // SendNotifyMessageA to another thread's window queues the message and returns without
            // waiting for it to be handled.
            queued = SendNotifyMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                        reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL))) != FALSE;
        });
        user.join();
        return true;
    });
    INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(queued);
    EXPECT_EQ(result, IDCANCEL);
    // The dialog ended with IDCANCEL, yet the folder is the finished one: the recovery ran before
    // the queued Cancel was handled.
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), finished);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(UpdateDialogTest, DamagedSwapRecordIsToldInOneMessageAndTheUpdateGoesOn)
{
    ServeUpdate(m_server, m_newFiles);
    LeaveAKilledSwap();
    // Cut by disk damage: the folder decides, and the library's new file says the swap had
    // not finished.
    WriteFileBytes(m_folder.File("zelkupd.swp"), ReadFileBytes(m_folder.File("zelkupd.swp")).substr(0, 30));
    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    ASSERT_TRUE(run.error.empty()) << run.error;
    // Exactly one message, naming the record; the run then goes on to a full update.
    EXPECT_EQ(run.messages,
              std::vector<std::string>{m_folder.File("zelkupd.swp") +
                                       ": the record of an interrupted update was damaged and has been removed; the "
                                       "previous program files were put back."});
    EXPECT_TRUE(run.updateDone);
    // The same end state as a clean update, with no trace of the damaged record.
    FolderSnapshot expected = {{"zelkupd.ini", ReadFileBytes(m_folder.File("zelkupd.ini"))}, {"sub\\", "<folder>"}};
    for (const auto& file : m_newFiles)
        expected[file.first] = file.second;
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), expected);
}

TEST_F(UpdateDialogTest, FolderAtTheClientsNewFileBesideASoundRecordIsNamedAndTheUpdateFails)
{
    ServeUpdate(m_server, m_newFiles);
    // Killed with the client in place; a folder stands at its new file's name since.
    LeaveAKilledSwap();
    // A folder now stands where the recovery and the new run would put the client's new file.
    CreateDirectoryA(m_folder.File("zelk.exe.updnew").c_str(), nullptr);
    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    ASSERT_TRUE(run.error.empty()) << run.error;
    // The suffix of the second message, for the path that the new run could not use.
    const std::string notPlain = ": could not be used: it is a folder or a link, not a plain file of the program folder.";
    // The swap is finished with the client it had put in place; the run that follows cannot
    // write the client's new file.
    EXPECT_EQ(run.messages, (std::vector<std::string>{
                                m_folder.File("zelkupd.swp") + ": an interrupted update was put right. These are not "
                                                               "plain files of the program folder and were left as "
                                                               "they are: " + m_folder.File("zelk.exe.updnew") + ".",
                                m_folder.File("zelk.exe.updnew") + notPlain}));
    EXPECT_FALSE(run.updateDone);
    // The killed run's client and library stay in place, because the update that followed failed
    // before replacing anything.
    EXPECT_EQ(ReadFileBytes(m_folder.File("zelk.exe")), "killed run's client");
    EXPECT_EQ(ReadFileBytes(m_folder.File("NVXZenbar.dll")), "killed run's library");
    // The folder at the new file's name is left as it is.
    EXPECT_EQ(SnapshotFolder(m_folder.Path()).at("zelk.exe.updnew\\"), "<folder>");
    // The record is gone, so a later start does not recover the swap a second time.
    EXPECT_FALSE(PathExists(m_folder.File("zelkupd.swp")));
}

// HEAD is refused or gives no length; the size pass then uses a GET whose headers are read and
// whose content is not, and the download needs its own GET.
TEST_F(UpdateDialogTest, ServerWithoutHeadIsAskedForTheSizesWithGetsWhoseContentIsNotRead)
{
    struct Case
    {
        const char* what;
        Response head;
    };
    // 405 with an empty body, and 501 below with an HTML body: neither may be taken as the file.
    Response methodNotAllowed = update::Ok("");
    methodNotAllowed.status = 405;
    Response notImplemented = update::Ok("<html>no HEAD here</html>");
    notImplemented.status = 501;
    const Case cases[] = {
        {"405", methodNotAllowed},
        {"501", notImplemented},
        {"no Content-Length", update::WithoutLength("")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new folder per case, with its own "sub", since each case runs a full update.
        TestFolder folder("nohead");
        UpdateServer server;
        PointFolderAtServer(folder.Path(), server.BaseUrl());
        folder.Sub("sub");
        ServeUpdate(server, m_newFiles);
        // Only HEAD gets the case's answer; GET still serves the real content.
        server.ServeHead("fileszelk.txt", c.head);
        for (const auto& file : m_newFiles)
            server.ServeHead(CompressedName(file.first), c.head);
        ModuleRunResult run = RunModuleDialog(folder.Path());
        ASSERT_TRUE(run.error.empty()) << run.error;
        EXPECT_TRUE(run.messages.empty()) << run.messages.front();
        EXPECT_TRUE(run.updateDone);
        for (const auto& file : m_newFiles)
            EXPECT_EQ(ReadFileBytes(folder.File(file.first)), file.second) << file.first;
        // For each name the HEAD fails and a GET gives the size; the list is then fetched with a
        // second GET before the files are sized, and the three downloads follow.
        EXPECT_EQ(server.RequestLines(),
                  (std::vector<std::string>{"HEAD /update/fileszelk.txt", "GET /update/fileszelk.txt",
                                            "GET /update/fileszelk.txt", "HEAD /update/zelk.ex_",
                                            "GET /update/zelk.ex_", "HEAD /update/NVXZenbar.dl_",
                                            "GET /update/NVXZenbar.dl_", "HEAD /update/sub/table.bi_",
                                            "GET /update/sub/table.bi_", "GET /update/zelk.ex_",
                                            "GET /update/NVXZenbar.dl_", "GET /update/sub/table.bi_"}));
    }
}

// A refusal found in the headers ends the transfer at once: the module neither reads the 300 MiB
// body nor waits for it to be sent.
TEST_F(UpdateDialogTest, RefusalKnownFromTheHeadersEndsTheTransferAtOnce)
{
    struct Case
    {
        const char* what;
        bool head;  // whether the server answers HEAD
    };
    // 300 MiB, above the library's limit.
    const unsigned long long large = 300ULL * 1024 * 1024;
    const Case cases[] = {
        {"HEAD gives a small size, the GET announces 300 MB", true},
        {"no HEAD, the size pass's GET announces 300 MB", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The server is a process of its own, so that nothing the module does to the connections
        // of its process reaches the server's end: only the end of the request's own
        // connection stops the body.
        TestFolder served("served");
        // The served folder needs its own "sub" for the compressed "sub\\table.bi_".
        served.Sub("sub");
        WriteServedFiles(served);
        // The library's GET announces `large` bytes; `c.head` decides whether HEAD is answered.
        update::UpdateServerProcess server(WindowsPathOf(UPDATESERVER_EXE_UNIX_PATH), served.Path(),
                                           {"NVXZenbar.dl_", large, c.head});
        ASSERT_TRUE(server.Started());
        PointFolderAtServer(m_folder.Path(), server.BaseUrl());
        FolderSnapshot before = SnapshotFolder(m_folder.Path());

        // The module's own time-out: a close that read the content would take as long.
        ModuleRunOptions options;
        // Starts at `large`, so the check below fails if the message is never shown.
        unsigned long long sentAtRefusal = large;
        options.atMessage = [&] { sentAtRefusal = server.RefusedBodyBytesSent(); };
        ModuleRunResult run = RunModuleDialog(m_folder.Path(), options);
        // Read after the run has returned, to check that ending the run did not wait for the body
        // either.
        unsigned long long sentAtEnd = server.RefusedBodyBytesSent();
        ASSERT_TRUE(run.error.empty()) << run.error;
        EXPECT_EQ(run.result, IDOK);
        EXPECT_FALSE(run.updateDone);
        EXPECT_EQ(run.messages, std::vector<std::string>{std::string("NVXZenbar.dll") + READ_ERROR});
        EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
        // The refusal was shown, and the run ended, while the body had hardly begun: neither
        // waited for the content nobody reads.
        EXPECT_LT(sentAtRefusal, large / 10);
        EXPECT_LT(sentAtEnd, large / 10);
    }
}

// Sockets that the process opened for itself survive the module's run.
TEST_F(UpdateDialogTest, OtherConnectionsOfTheProcessAreLeftAlone)
{
    ServeUpdate(m_server, m_newFiles);
    // Another thread of the process connects while the module's first request waits for its
    // answer.
    LoopbackPair pair;
    bool connected = false;
    // The pair connects once, when the list's HEAD arrives, so it is opened while the module's
    // first request is still waiting for its answer.
    m_server.ObserveRequests([&](const std::string& line) {
        if (line == "HEAD /update/fileszelk.txt" && !connected)
            connected = pair.Connect();
    });
    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    ASSERT_TRUE(run.error.empty()) << run.error;
    EXPECT_TRUE(run.updateDone);
    // ASSERT, because Carries on a pair that never connected would only repeat that failure.
    ASSERT_TRUE(connected);
    // Both ends still carry data, both ways.
    EXPECT_TRUE(pair.Carries("from the client end", true));
    EXPECT_TRUE(pair.Carries("from the server end", false));
}
