// The update run against the update server of the tests, seen through a view of the test's own
// that answers every wait itself: what the run does with files another program holds for a
// while, and with temporary files that an earlier run left.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/UpdateRun.h"
#include "Update/NVXUpdate/UpdateView.h"

#include <gtest/gtest.h>

#include <functional>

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
            // The swap never began: no record of it can read as replacing beside the copy.
            EXPECT_FALSE(done);
            EXPECT_EQ(view.messages, std::vector<std::string>{compressed + ": error expanding."});
            EXPECT_EQ(view.pauses, 20);
            FolderSnapshot expected = before;
            expected["zelk.ex_"] = ReadFileBytes(compressed);
            EXPECT_EQ(SnapshotFolder(m_folder.Path()), expected);
            DeleteFileA(compressed.c_str());
        }
    }
}

TEST_F(UpdateRunTest, TemporaryFilesAnEarlierRunLeftGoBeforeTheRunRecordsItsOwn)
{
    // Previous files whose delete failed when an earlier run committed, one of a name this list
    // does not hold; and a file of another program that only looks like one.
    WriteFileBytes(m_folder.File("zelk.exe.updold"), "client before the last update");
    WriteFileBytes(m_folder.File("table.bin.updold"), "table before the last update");
    WriteFileBytes(m_folder.File("zelkupd.ini.updold"), "not the module's");
    FolderSnapshot expected = AllNew();
    expected.erase("zelk.exe.updold");
    expected.erase("table.bin.updold");
    CTestView view;
    EXPECT_TRUE(RunUpdate(view, m_folder.Path()));
    EXPECT_TRUE(view.messages.empty()) << view.messages.front();
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), expected);
}
