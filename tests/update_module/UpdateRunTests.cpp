// The update run against the update server of the tests, seen through a view of the test's own
// that answers every wait itself: what the run does with files another program holds for a
// while, with temporary files that an earlier run left, with files of other programs, and with
// entries of its names that are no plain files of the folder.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/SwapRecovery.h"
#include "Update/NVXUpdate/UpdateRun.h"
#include "Update/NVXUpdate/UpdateView.h"
#include "support/UnixLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// A view without a window: waits on events for real; a wait without an event (a pause between
// the attempts on a busy file) returns at once, after `atPause`.
class CTestView : public CUpdateView
{
public:
    std::function<void(const std::string&)> atStatus;
    std::function<void()> atPause;
    std::vector<std::string> messages;
    int pauses = 0;

    void SetStatusText(const std::string& text) override
    {
        if (atStatus)
            atStatus(text);
    }
    void SetProgressRange(int) override {}
    void SetProgressPos(int) override {}
    void PumpMessages() override {}
    WaitResult WaitPumping(HANDLE event, DWORD milliseconds) override
    {
        if (event)
            return WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0 ? WaitResult::Signalled
                                                                             : WaitResult::TimedOut;
        ++pauses;
        if (atPause)
            atPause();
        return WaitResult::TimedOut;
    }
    bool CancelRequested() const override { return false; }
    void ShowError(const std::string& text) override { messages.push_back(text); }
    void ShowNotice(const std::string& text) override { messages.push_back(text); }
};

class UpdateRunTest : public ::testing::Test
{
public:
    UpdateRunTest() : m_folder("updrun")
    {
        PointFolderAtServer(m_folder.Path(), m_server.BaseUrl());
        WriteFileBytes(m_folder.File("zelk.exe"), "old client");
        WriteFileBytes(m_folder.File("NVXZenbar.dll"), "old library");
        m_newFiles = {{"zelk.exe", TextContent(9000, 50)}, {"NVXZenbar.dll", NoiseContent(4000, 51)}};
        ServeUpdate(m_server, m_newFiles);
    }

    FolderSnapshot AllNew() const
    {
        FolderSnapshot expected = SnapshotFolder(m_folder.Path());
        for (const auto& file : m_newFiles)
            expected[file.first] = file.second;
        return expected;
    }

    update::UpdateServer m_server;
    TestFolder m_folder;
    std::vector<std::pair<std::string, std::string>> m_newFiles;
};

}  // namespace

TEST_F(UpdateRunTest, CompressedCopyHeldAfterItsExpansionIsWaitedForBeforeTheSwapBegins)
{
    struct Case
    {
        const char* what;
        bool releasedAtFirstPause;
    };
    const Case cases[] = {{"let go of after a while", true}, {"held throughout", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const FolderSnapshot before = SnapshotFolder(m_folder.Path());
        const FolderSnapshot allNew = AllNew();
        const std::string compressed = m_folder.File("zelk.ex_");
        // A reader (a virus scanner, say) opens the client's compressed copy as it is expanded.
        HANDLE held = INVALID_HANDLE_VALUE;
        CTestView view;
        view.atStatus = [&](const std::string& text) {
            if (text == "zelk.exe expanding ..." && held == INVALID_HANDLE_VALUE)
                held = CreateFileA(compressed.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        };
        view.atPause = [&] {
            if (c.releasedAtFirstPause && held != INVALID_HANDLE_VALUE)
            {
                CloseHandle(held);
                held = INVALID_HANDLE_VALUE;
            }
        };
        bool done = RunUpdate(view, m_folder.Path());
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        if (c.releasedAtFirstPause)
        {
            EXPECT_TRUE(done);
            EXPECT_TRUE(view.messages.empty()) << view.messages.front();
            EXPECT_EQ(view.pauses, 1);
            EXPECT_EQ(SnapshotFolder(m_folder.Path()), allNew);
        }
        else
        {
            // The swap never began: no record of it can read as replacing beside the copy. The
            // record stays with the copy, so that the next start removes it by the record's names.
            EXPECT_FALSE(done);
            EXPECT_EQ(view.messages, std::vector<std::string>{
                                         compressed + ": the compressed copy could not be deleted after its expansion; "
                                                      "nothing was replaced."});
            EXPECT_EQ(view.pauses, 20);
            FolderSnapshot expected = before;
            for (const char* left : {"zelk.ex_", "zelkupd.swp", "zelkupd.swn"})
                expected[left] = ReadFileBytes(m_folder.File(left));
            EXPECT_EQ(SnapshotFolder(m_folder.Path()), expected);
            RecoveryReport report;
            EXPECT_EQ(RecoverInterruptedSwap(m_folder.Path(), nullptr, report), RecoveryResult::Done);
            EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
        }
    }
}

TEST_F(UpdateRunTest, TemporaryFilesOfTheListsNamesGoBeforeTheRunRecordsItsOwnAndOthersStay)
{
    // Temporary files of this list's names that an earlier run could not delete.
    WriteFileBytes(m_folder.File("zelk.exe.updold"), "client before the last update");
    WriteFileBytes(m_folder.File("NVXZenbar.dll.updnew"), "library of a run that failed");
    WriteFileBytes(m_folder.File("NVXZenbar.dl_"), "its compressed copy");
    // Files of other programs, some with names a list may give.
    m_folder.Sub("sub");
    const FolderSnapshot others = {{"readme.txt.updold", "the only copy of this text"},
                                   {"other.dll.updold", "another program's previous library"},
                                   {"table.bin.updold", "a table no list of this run names"},
                                   {"sub\\", "<folder>"},
                                   {"sub\\plug.dll.updnew", "a plug-in's new file"},
                                   {"zelkupd.ini.updold", "not the module's"}};
    for (const auto& file : others)
        if (file.second != "<folder>")
            WriteFileBytes(m_folder.File(file.first), file.second);
    FolderSnapshot expected = AllNew();
    for (const char* gone : {"zelk.exe.updold", "NVXZenbar.dll.updnew", "NVXZenbar.dl_"})
        expected.erase(gone);
    CTestView view;
    EXPECT_TRUE(RunUpdate(view, m_folder.Path()));
    EXPECT_TRUE(view.messages.empty()) << view.messages.front();
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), expected);
    for (const auto& file : others)
        EXPECT_EQ(expected.at(file.first), file.second);
}

TEST_F(UpdateRunTest, EntryOfTheListsNamesOrOfTheRecordThatIsNoPlainFileStopsTheRunBeforeItBegins)
{
    TestFolder outside("runoutside");
    struct Case
    {
        const char* what;
        const char* entry;
        bool link;  // a Unix link to the program outside; else a folder
    };
    const Case cases[] = {
        {"a folder at the client's new file", "zelk.exe.updnew", false},
        {"a link at the client's previous file", "zelk.exe.updold", true},
        {"a link at the library's compressed copy", "NVXZenbar.dl_", true},
        {"a folder at the library's previous file", "NVXZenbar.dll.updold", false},
        {"the library is a link", "NVXZenbar.dll", true},
        // The record and its copy are written before the first download, and removed at the end.
        {"a link at the copy of the names", "zelkupd.swn", true},
        {"a folder at the copy of the names", "zelkupd.swn", false},
        {"a link at the record", "zelkupd.swp", true},
        {"a folder at the record", "zelkupd.swp", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFileBytes(outside.File("outside.exe"), "a program outside the folder");
        if (c.link)
            DeleteFileA(m_folder.File(c.entry).c_str());
        std::unique_ptr<UnixFileLink> link;
        ASSERT_TRUE(PlaceEntryThatIsNoPlainFile(m_folder.File(c.entry), c.link, outside.File("outside.exe"), link));
        const FolderSnapshot before = SnapshotFolder(m_folder.Path());
        const size_t asked = m_server.RequestLines().size();
        CTestView view;
        EXPECT_FALSE(RunUpdate(view, m_folder.Path()));
        EXPECT_EQ(view.messages, std::vector<std::string>{m_folder.File(c.entry) +
                                                           ": could not be used: it is a folder or a link, not a "
                                                           "plain file of the program folder."});
        EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
        EXPECT_EQ(SnapshotFolder(outside.Path()), (FolderSnapshot{{"outside.exe", "a program outside the folder"}}));
        // Nothing was downloaded.
        std::vector<std::string> lines = m_server.RequestLines();
        for (size_t i = asked; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i] != "GET /update/zelk.ex_" && lines[i] != "GET /update/NVXZenbar.dl_") << lines[i];
        link.reset();
        RemoveDirectoryA(m_folder.File(c.entry).c_str());
        if (std::string(c.entry) == "NVXZenbar.dll")
            WriteFileBytes(m_folder.File("NVXZenbar.dll"), "old library");
    }
}

TEST_F(UpdateRunTest, StartWithAFolderAtTheRecordNamesItAndRunsNoUpdate)
{
    m_folder.Sub("zelkupd.swp");
    CTestView view;
    EXPECT_FALSE(RecoverInterruptedRun(view, m_folder.Path(), nullptr));
    EXPECT_EQ(view.messages, std::vector<std::string>{m_folder.File("zelkupd.swp") +
                                                       ": could not be used: it is a folder or a link, not a plain "
                                                       "file of the program folder."});
}
