// The module's dialog against the update server of the tests: the countdown, the three
// passes, and every failure leaving the program folder byte for byte as it was.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/NVXUpdateDlg.h"
#include "Update/NVXUpdate/resource.h"
#include "updateserver/SzddCompress.h"
#include "winlib/DialogDriver.h"

#include <gtest/gtest.h>

using update::Response;
using update::UpdateServer;

namespace
{

const char* const READ_ERROR = ": Error reading file.\n\n";
const char* const EXPAND_ERROR = ": error expanding.";

class UpdateDialogTest : public ::testing::Test
{
public:
    UpdateDialogTest() : m_folder("upd")
    {
        PointFolderAtServer(m_folder.Path(), m_server.BaseUrl());
        // The previous program files.
        WriteFileBytes(m_folder.File("zelk.exe"), "old client " + NoiseContent(3000, 10));
        WriteFileBytes(m_folder.File("NVXZenbar.dll"), "old library " + TextContent(2000, 11));
        m_folder.Sub("sub");
        m_newFiles = {
            {"zelk.exe", TextContent(12000, 20)},
            {"NVXZenbar.dll", NoiseContent(5000, 21)},
            {"sub\\table.bin", RunsContent(7000)},
        };
    }

    std::string Compressed(size_t index) const
    {
        return update::CompressSzdd(m_newFiles[index].second, m_newFiles[index].first.back());
    }

    UpdateServer m_server;
    TestFolder m_folder;
    std::vector<std::pair<std::string, std::string>> m_newFiles;
};

}  // namespace

TEST_F(UpdateDialogTest, ThreeFilesAreExpandedByteForByteAfterTheCountdown)
{
    ServeUpdate(m_server, m_newFiles);
    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    ASSERT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(run.result, IDOK);
    EXPECT_TRUE(run.updateDone);
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    EXPECT_EQ(run.countdownTexts, (std::vector<std::string>{"Update starts in 5 sec.", "Update starts in 4 sec.",
                                                            "Update starts in 3 sec.", "Update starts in 2 sec.",
                                                            "Update starts in 1 sec."}));

    FolderSnapshot expected = {{"zelkupd.ini", ReadFileBytes(m_folder.File("zelkupd.ini"))}, {"sub\\", "<folder>"}};
    for (const auto& file : m_newFiles)
        expected[file.first] = file.second;
    // No compressed copy, expansion or previous file is left behind.
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), expected);

    // Each file is asked for twice: the size pass and the download.
    EXPECT_EQ(m_server.Requests(),
              (std::vector<std::string>{"/update/fileszelk.txt", "/update/fileszelk.txt", "/update/zelk.ex_",
                                        "/update/NVXZenbar.dl_", "/update/sub/table.bi_", "/update/zelk.ex_",
                                        "/update/NVXZenbar.dl_", "/update/sub/table.bi_"}));
    int total = static_cast<int>(Compressed(0).size() + Compressed(1).size() + Compressed(2).size());
    EXPECT_EQ(run.progressLow, 0);
    EXPECT_EQ(run.progressHigh, total);
    EXPECT_EQ(run.progressPos, total);
}

TEST_F(UpdateDialogTest, EveryFailureLeavesTheProgramFolderAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void(UpdateServer&, const UpdateDialogTest&)> script;
        std::string message;  // after the program folder, when `inFolder`
        bool inFolder;
    };
    const std::string names = "zelk.exe\r\nNVXZenbar.dll\r\nsub\\table.bin\r\n";
    const Case cases[] = {
        {"list not found", [](UpdateServer& s, const UpdateDialogTest&) { s.Serve("fileszelk.txt", update::NotFound()); },
         std::string("fileszelk.txt") + READ_ERROR, false},
        {"list length -1",
         [&](UpdateServer& s, const UpdateDialogTest&) { s.Serve("fileszelk.txt", update::WithLengthText(names, "-1")); },
         std::string("fileszelk.txt") + READ_ERROR, false},
        {"list without length",
         [&](UpdateServer& s, const UpdateDialogTest&) { s.Serve("fileszelk.txt", update::WithoutLength(names)); },
         std::string("fileszelk.txt") + READ_ERROR, false},
        {"file not found",
         [](UpdateServer& s, const UpdateDialogTest&) { s.Serve("NVXZenbar.dl_", update::NotFound()); },
         std::string("NVXZenbar.dll") + READ_ERROR, false},
        {"SZDD body with a failure status",
         [](UpdateServer& s, const UpdateDialogTest& t) {
             Response response = update::Ok(t.Compressed(1));
             response.status = 500;
             s.Serve("NVXZenbar.dl_", response);
         },
         std::string("NVXZenbar.dll") + READ_ERROR, false},
        {"redirection",
         [](UpdateServer& s, const UpdateDialogTest& t) {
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
             std::string longer = update::CompressSzdd(t.m_newFiles[2].second + "more", 'n');
             s.ServeSequence("sub\\table.bi_", {update::Ok(t.Compressed(2)), update::Ok(longer)});
         },
         std::string("sub\\table.bin") + READ_ERROR, false},
        {"content shorter than its length",
         [](UpdateServer& s, const UpdateDialogTest& t) {
             std::string compressed = t.Compressed(2);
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
             s.ServeFile("fileszelk.txt", "zelk.exe\r\nNUL.dll\r\n");
             s.ServeFile("NUL.dl_", t.Compressed(1));
         },
         std::string("NUL.dll") + READ_ERROR, false},
        {"name that is its own compressed copy",
         [&](UpdateServer& s, const UpdateDialogTest&) {
             s.ServeFile("fileszelk.txt", "zelk.exe\r\nzelk.ex_\r\n");
         },
         std::string("zelk.ex_") + READ_ERROR, false},
        {"two names with one compressed copy",
         [&](UpdateServer& s, const UpdateDialogTest&) {
             s.ServeFile("fileszelk.txt", "zelk.exe\r\nzelk.exx\r\n");
         },
         std::string("zelk.exx") + READ_ERROR, false},
        {"folder that does not exist",
         [&](UpdateServer& s, const UpdateDialogTest& t) {
             s.ServeFile("fileszelk.txt", "zelk.exe\r\nnone\\table.bin\r\n");
             s.ServeFile("none\\table.bi_", t.Compressed(2));
         },
         std::string("none\\table.bi_: error writeing file.\n\n"), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UpdateServer server;
        PointFolderAtServer(m_folder.Path(), server.BaseUrl());
        ServeUpdate(server, m_newFiles);
        c.script(server, *this);
        FolderSnapshot before = SnapshotFolder(m_folder.Path());

        ModuleRunResult run = RunModuleDialog(m_folder.Path());
        ASSERT_TRUE(run.error.empty()) << run.error;
        EXPECT_EQ(run.result, IDOK);
        EXPECT_FALSE(run.updateDone);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0], (c.inFolder ? m_folder.Path() : std::string()) + c.message);
        EXPECT_EQ(run.captions[0], "Update");
        EXPECT_TRUE(run.hiddenAtEveryMessage);
        EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
        EXPECT_EQ(SnapshotFolder(m_folder.Path() + "..\\").count("evil.exe"), 0u);
    }
}

TEST_F(UpdateDialogTest, LockedDestinationIsRetriedThenTheRunStopsWithEveryFileAsItWas)
{
    ServeUpdate(m_server, m_newFiles);
    FolderSnapshot before = SnapshotFolder(m_folder.Path());
    // A program still holding the library open, as the closing client would, inside Wine.
    HANDLE lock = CreateFileA(m_folder.File("NVXZenbar.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    CloseHandle(lock);
    ASSERT_TRUE(run.error.empty()) << run.error;
    EXPECT_FALSE(run.updateDone);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], m_folder.File("NVXZenbar.dll") + EXPAND_ERROR);
    // zelk.exe had already been replaced: it is put back.
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
}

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
    m_server.ServeFile("fileszelk.txt", list + "\r\nnever.exe\r\n");
    m_server.ServeFile("never.ex_", update::CompressSzdd("never", 'e'));

    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    ASSERT_TRUE(run.error.empty()) << run.error;
    EXPECT_TRUE(run.updateDone);
    EXPECT_TRUE(run.messages.empty());
    for (const auto& file : files)
        EXPECT_EQ(ReadFileBytes(m_folder.File(file.first)), file.second);
    EXPECT_EQ(m_server.RequestCount("never.ex_"), 0);
    EXPECT_FALSE(PathExists(m_folder.File("never.exe")));
}

TEST_F(UpdateDialogTest, RefusedAddressIsNeverAsked)
{
    ServeUpdate(m_server, m_newFiles);
    std::string address = "http://localhost:" + std::to_string(m_server.Port()) + "/update/";
    PointFolderAtServer(m_folder.Path(), address);
    FolderSnapshot before = SnapshotFolder(m_folder.Path());
    ModuleRunResult run = RunModuleDialog(m_folder.Path());
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], address + ": update address refused (https, or http to this computer only).\n\n");
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
}

TEST_F(UpdateDialogTest, CloseDuringTheCountdownEndsWithoutARequest)
{
    ServeUpdate(m_server, m_newFiles);
    FolderSnapshot before = SnapshotFolder(m_folder.Path());
    CNVXUpdateDlg dialog(m_folder.Path());
    winlib::ModalRun run = winlib::RunModalScript(dialog, [&](winlib::DialogDriver& d) {
        SendMessageA(d.Window(), WM_TIMER, IDT_UPDATE_COUNTDOWN, 0);
        SendMessageA(d.Window(), WM_CLOSE, 0, 0);
        // The cancel command that the close posts, and any timer message, are dispatched.
        d.PumpUntil([&] { return dialog.IsModalEnded(); }, 3000);
    });
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_FALSE(dialog.UpdateDone());
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_EQ(SnapshotFolder(m_folder.Path()), before);
}

TEST_F(UpdateDialogTest, OpenMessageBoxStartsNoSecondRun)
{
    m_server.Serve("fileszelk.txt", update::NotFound());
    // The box stays open for longer than the countdown period while messages are dispatched.
    ModuleRunResult run = RunModuleDialog(m_folder.Path(), 1500);
    EXPECT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(m_server.RequestCount("fileszelk.txt"), 1);
}
