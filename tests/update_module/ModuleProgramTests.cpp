// The real zelkupd.exe in a program folder of its own: it reads the address from the folder's
// configuration, counts down, updates the folder's files and ends with exit code 0; killed
// halfway through its swap, the next run finishes it; killed while it downloads, the next
// start removes its compressed copies; killed while it shows a refused transfer, the transfer
// ends with it.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/SwapRecovery.h"
#include "support/ProcessEnd.h"
#include "updateserver/SzddCompress.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Copies the module into the folder, points it at the server and starts it there.
bool StartModuleIn(const TestFolder& folder, const update::UpdateServer& server, PROCESS_INFORMATION& process)
{
    std::string module = folder.File("zelkupd.exe");
    if (!CopyFileA(WindowsPathOf(ZELKUPD_EXE_UNIX_PATH).c_str(), module.c_str(), FALSE))
        return false;
    PointFolderAtServer(folder.Path(), server.BaseUrl());
    STARTUPINFOA startup = {sizeof(startup)};
    std::string commandLine = "\"" + module + "\"";
    return CreateProcessA(module.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.Path().c_str(),
                          &startup, &process) != FALSE;
}

// Starts the module in the folder and kills it once `reached` holds, or after a minute, or
// when it ended by itself. The folder's changes wake the check; it is also made again after a
// short wait without one, as Wine can drop a change that comes while the watch is renewed.
// Whether `reached` held.
bool KillModuleOnce(const TestFolder& folder, const update::UpdateServer& server, const std::function<bool()>& reached)
{
    HANDLE change = FindFirstChangeNotificationA(folder.Path().c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                                     FILE_NOTIFY_CHANGE_LAST_WRITE);
    if (change == INVALID_HANDLE_VALUE)
        return false;
    PROCESS_INFORMATION process = {};
    bool held = false;
    if (StartModuleIn(folder, server, process))
    {
        HANDLE waits[2] = {change, process.hProcess};
        const DWORD start = GetTickCount();
        while (!(held = reached()) && GetTickCount() - start < 60000)
        {
            const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, 250);
            if (woken == WAIT_OBJECT_0 + 1)
            {
                held = reached();
                break;   // the module ended
            }
            if (woken == WAIT_OBJECT_0)
                FindNextChangeNotification(change);
        }
        TerminateProcess(process.hProcess, 9);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    FindCloseChangeNotification(change);
    return held;
}

// Runs the module in the folder until it ends (its countdown takes six seconds); its exit code,
// or 1000 when it did not end within a minute (it was then ended).
DWORD RunModuleIn(const TestFolder& folder, const update::UpdateServer& server)
{
    PROCESS_INFORMATION process = {};
    if (!StartModuleIn(folder, server, process))
        return 1001;
    return ExitCodeOnceEnded(process, 60000, 1000);
}

}  // namespace

TEST(ModuleProgramTest, ProgramUpdatesItsOwnFolder)
{
    update::UpdateServer server;
    TestFolder folder("updexe");
    WriteFileBytes(folder.File("zelk.exe"), "old client");
    std::vector<std::pair<std::string, std::string>> files = {
        {"zelk.exe", TextContent(9000, 30)},
        {"NVXZenbar.dll", NoiseContent(4000, 31)},
    };
    ServeUpdate(server, files);

    EXPECT_EQ(RunModuleIn(folder, server), 0u);
    for (const auto& file : files)
        EXPECT_EQ(ReadFileBytes(folder.File(file.first)), file.second) << file.first;
    EXPECT_EQ(server.RequestCount("fileszelk.txt"), 2);
}

TEST(ModuleProgramTest, SwapKilledBetweenTwoReplacementsIsFinishedByTheNextRun)
{
    update::UpdateServer server;
    TestFolder folder("updkill");
    WriteFileBytes(folder.File("zelk.exe"), "old client");
    WriteFileBytes(folder.File("NVXZenbar.dll"), "old library");
    std::vector<std::pair<std::string, std::string>> files = {
        {"zelk.exe", TextContent(9000, 40)},
        {"NVXZenbar.dll", NoiseContent(4000, 41)},
    };
    ServeUpdate(server, files);

    // The library stays held open, so that the module waits for it with the client replaced.
    HANDLE lock = CreateFileA(folder.File("NVXZenbar.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    // Killed between the two replacements: the module holds on for the library for ten seconds
    // before it rolls back.
    const bool clientReplaced =
        KillModuleOnce(folder, server, [&] { return ReadFileBytes(folder.File("zelk.exe")) == files[0].second; });
    CloseHandle(lock);
    ASSERT_TRUE(clientReplaced);
    EXPECT_EQ(ReadFileBytes(folder.File("NVXZenbar.dll")), "old library");
    EXPECT_TRUE(PathExists(folder.File("zelkupd.swp")));

    // The next run finishes the swap before it asks for anything; this time the server has no
    // update.
    server.Serve("fileszelk.txt", update::NotFound());
    ModuleRunResult run = RunModuleDialog(folder.Path());
    ASSERT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(run.messages, std::vector<std::string>{"fileszelk.txt: Error reading file.\n\n"});
    // Every new file in place; no record and no temporary file is left.
    FolderSnapshot expected = {{"zelkupd.exe", ReadFileBytes(folder.File("zelkupd.exe"))},
                               {"zelkupd.ini", ReadFileBytes(folder.File("zelkupd.ini"))}};
    for (const auto& file : files)
        expected[file.first] = file.second;
    EXPECT_EQ(SnapshotFolder(folder.Path()), expected);
}

TEST(ModuleProgramTest, KillWhileDownloadingLeavesNoCompressedCopyOnceTheModuleStartsAgain)
{
    update::UpdateServer server;
    TestFolder folder("updprep");
    WriteFileBytes(folder.File("zelk.exe"), "old client");
    WriteFileBytes(folder.File("NVXZenbar.dll"), "old library");
    const std::string client = TextContent(9000, 60);
    const std::string library = NoiseContent(4000, 61);
    ServeUpdate(server, {{"zelk.exe", client}, {"NVXZenbar.dll", library}});
    // The library's download stops after a part of it: the module is killed with the client's
    // compressed copy whole and a part of the library's on disk.
    const std::string compressedLibrary = update::CompressSzdd(library, 'l');
    const size_t part = 1000;
    server.ServeSequence("NVXZenbar.dl_", {update::Ok(compressedLibrary), update::StallAfter(compressedLibrary, part)});
    // The stall holds for 20 s.
    const bool partWritten =
        KillModuleOnce(folder, server, [&] { return ReadFileBytes(folder.File("NVXZenbar.dl_")).size() == part; });
    ASSERT_TRUE(partWritten);
    EXPECT_TRUE(PathExists(folder.File("zelk.ex_")));
    // The record is cut after its header afterwards.
    const std::string record = folder.File("zelkupd.swp");
    WriteFileBytes(record, ReadFileBytes(record).substr(0, 24));

    // The next start's list no longer names the library; the update runs to its end unattended.
    server.ServeFile("fileszelk.txt", "zelk.exe\r\n");
    EXPECT_EQ(RunModuleIn(folder, server), 0u);
    const FolderSnapshot expected = {{"zelk.exe", client},
                                     {"NVXZenbar.dll", "old library"},
                                     {"zelkupd.exe", ReadFileBytes(folder.File("zelkupd.exe"))},
                                     {"zelkupd.ini", ReadFileBytes(folder.File("zelkupd.ini"))}};
    EXPECT_EQ(SnapshotFolder(folder.Path()), expected);
}

TEST(ModuleProgramTest, KillDuringARefusedTransferEndsIt)
{
    update::UpdateServer server;
    TestFolder folder("updrefused");
    WriteFileBytes(folder.File("NVXZenbar.dll"), "old library");
    const std::string library = NoiseContent(4000, 42);
    ServeUpdate(server, {{"NVXZenbar.dll", library}});
    // The size pass is told the real size, the download announces 300 MB.
    const unsigned long long large = 300ULL * 1024 * 1024;
    server.ServeSequence("NVXZenbar.dl_",
                         {update::Ok(update::CompressSzdd(library, 'l')), update::GeneratedBody(large)});
    HANDLE bodyBegun = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    server.ObserveBody([&](const std::string& path, unsigned long long) {
        if (path == "/update/NVXZenbar.dl_")
            SetEvent(bodyBegun);
    });
    FolderSnapshot before = SnapshotFolder(folder.Path());

    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartModuleIn(folder, server, process));
    HANDLE waits[2] = {bodyBegun, process.hProcess};
    DWORD woken = WaitForMultipleObjects(2, waits, FALSE, 60000);
    // The module refuses the download and shows why; it is killed meanwhile.
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(woken, WAIT_OBJECT_0);
    // The module's connection went with it: the server stopped sending long before the end.
    EXPECT_TRUE(server.WaitUntilNothingIsSent(60000));
    EXPECT_LT(server.BodyBytesSent("NVXZenbar.dl_"), large / 10);
    // Killed with its record written: the next start finds the folder as it was.
    RecoveryReport report;
    EXPECT_EQ(RecoverInterruptedSwap(folder.Path(), nullptr, report), RecoveryResult::Done);
    before["zelkupd.exe"] = ReadFileBytes(folder.File("zelkupd.exe"));
    before["zelkupd.ini"] = ReadFileBytes(folder.File("zelkupd.ini"));
    EXPECT_EQ(SnapshotFolder(folder.Path()), before);
    CloseHandle(bodyBegun);
}
