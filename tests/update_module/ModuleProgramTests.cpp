// The real zelkupd.exe in a program folder of its own: it reads the address from the folder's
// configuration, counts down, updates the folder's files and ends with exit code 0.
#include "update_module/ModuleTestSupport.h"

#include <gtest/gtest.h>

TEST(ModuleProgramTest, ProgramUpdatesItsOwnFolder)
{
    update::UpdateServer server;
    TestFolder folder("updexe");
    std::string module = folder.File("zelkupd.exe");
    ASSERT_TRUE(CopyFileA(WindowsPathOf(ZELKUPD_EXE_UNIX_PATH).c_str(), module.c_str(), FALSE));
    PointFolderAtServer(folder.Path(), server.BaseUrl());
    WriteFileBytes(folder.File("zelk.exe"), "old client");
    std::vector<std::pair<std::string, std::string>> files = {
        {"zelk.exe", TextContent(9000, 30)},
        {"NVXZenbar.dll", NoiseContent(4000, 31)},
    };
    ServeUpdate(server, files);

    STARTUPINFOA startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    std::string commandLine = "\"" + module + "\"";
    ASSERT_TRUE(CreateProcessA(module.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               folder.Path().c_str(), &startup, &process));
    // The countdown takes six seconds.
    DWORD waited = WaitForSingleObject(process.hProcess, 60000);
    DWORD exitCode = 99;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(exitCode, 0u);
    for (const auto& file : files)
        EXPECT_EQ(ReadFileBytes(folder.File(file.first)), file.second) << file.first;
    EXPECT_EQ(server.RequestCount("fileszelk.txt"), 2);
}
