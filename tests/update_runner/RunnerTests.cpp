// The update runner started in a program folder with stand-ins of the update module and the
// client beside it, from a current folder that holds decoys of both: only the programs beside
// the runner run, with the runner's folder as their working folder, and the client starts
// only after the module has ended.
#include "NVXUpdRun/LaunchProgram.h"
#include "Update/NVXUpdate/SwapRecord.h"
#include "support/ProcessEnd.h"
#include "support/TestFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string WithoutBackslash(const std::string& folder)
{
    return folder.substr(0, folder.size() - 1);
}

class RunnerTest : public ::testing::Test
{
protected:
    RunnerTest() : m_program("runprog"), m_current("runcwd"), m_logs("runlog")
    {
        static int counter = 0;
        m_tag = "zelk-runner-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        m_log = m_logs.File("log.txt");
        SetEnvironmentVariableA("ZELK_STANDIN_LOG", m_log.c_str());
        SetEnvironmentVariableA("ZELK_STANDIN_TAG", m_tag.c_str());
        m_clientStarted = CreateEventA(nullptr, TRUE, FALSE, (m_tag + "-client-started").c_str());
        m_done = CreateSemaphoreA(nullptr, 0, 100, (m_tag + "-done").c_str());
        EXPECT_TRUE(CopyFileA(WindowsPathOf(ZELKUPDRUN_EXE_UNIX_PATH).c_str(), Runner().c_str(), FALSE));
        // Decoys in the current folder: a runner that looked for bare names would find them.
        PlaceStandIn(m_current.File("zelkupd.exe"));
        PlaceStandIn(m_current.File("zelk.exe"));
    }
    ~RunnerTest() override
    {
        CloseHandle(m_clientStarted);
        CloseHandle(m_done);
    }

    std::string Runner() const { return m_program.File("zelkupdrun.exe"); }

    static void PlaceStandIn(const std::string& path)
    {
        ASSERT_TRUE(CopyFileA(WindowsPathOf(STANDIN_EXE_UNIX_PATH).c_str(), path.c_str(), FALSE)) << path;
    }

    // Starts a program with the decoys' folder as its current folder; returns its exit code.
    // With `output`, its standard output goes into that file.
    DWORD RunFromCurrentFolder(const std::string& program, const std::string& output = std::string())
    {
        STARTUPINFOA startup = {sizeof(startup)};
        PROCESS_INFORMATION process = {};
        std::string commandLine = "\"" + program + "\"";
        HANDLE out = INVALID_HANDLE_VALUE;
        if (!output.empty())
        {
            SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
            out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = out;
            startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        }
        BOOL started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, out != INVALID_HANDLE_VALUE,
                                      0, nullptr, m_current.Path().c_str(), &startup, &process);
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        if (!started)
            return 1000;
        return ExitCodeOnceEnded(process, 60000, 1001);
    }

    // Stand-ins of both programs beside the runner, and a run killed between two replacements:
    // the library is new, the table still the old one.
    void LeaveAKilledSwap()
    {
        PlaceStandIn(m_program.File("zelkupd.exe"));
        PlaceStandIn(m_program.File("zelk.exe"));
        WriteFileBytes(m_program.File("NVXZenbar.dll"), "new library");
        WriteFileBytes(m_program.File("NVXZenbar.dll.updold"), "old library");
        WriteFileBytes(m_program.File("table.bin"), "old table");
        WriteFileBytes(m_program.File("table.bin.updnew"), "new table");
        SwapRecord record;
        record.phase = SwapPhase::Replacing;
        record.entries = {{"NVXZenbar.dll", true}, {"table.bin", true}};
        // As the run writes them: the copy of the names first.
        ASSERT_TRUE(WriteSwapNames(m_program.Path(), record));
        ASSERT_TRUE(WriteSwapRecord(m_program.Path(), record));
    }

    // Files of other programs with the endings of the module's temporary files.
    void PlaceOtherProgramsFiles()
    {
        m_program.Sub("sub");
        for (const auto& file : OtherProgramsFiles())
            WriteFileBytes(m_program.File(file.first), file.second);
    }
    static std::vector<std::pair<std::string, std::string>> OtherProgramsFiles()
    {
        return {{"readme.txt.updold", "the only copy of this text"},
                {"other.dll.updold", "another program's previous library"},
                {"sub\\plug.dll.updnew", "a plug-in's new file"}};
    }
    void ExpectOtherProgramsFilesAsTheyWere() const
    {
        for (const auto& file : OtherProgramsFiles())
            EXPECT_EQ(ReadFileBytes(m_program.File(file.first)), file.second) << file.first;
    }

    // Waits until `count` stand-ins have ended.
    bool WaitForStandIns(int count, DWORD timeoutMs = 30000)
    {
        for (int i = 0; i < count; ++i)
            if (WaitForSingleObject(m_done, timeoutMs) != WAIT_OBJECT_0)
                return false;
        return true;
    }

    // Whether a further stand-in ends within a short while (none should).
    bool AnotherStandInEnds() { return WaitForSingleObject(m_done, 2000) == WAIT_OBJECT_0; }

    std::vector<std::string> LogLines() const
    {
        std::istringstream in(ReadFileBytes(m_log));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string StartLine(const char* name) const
    {
        return std::string(name) + " start " + m_program.File(name) + " cwd=" + WithoutBackslash(m_program.Path());
    }

    TestFolder m_program;
    TestFolder m_current;
    TestFolder m_logs;
    std::string m_tag;
    std::string m_log;
    HANDLE m_clientStarted;
    HANDLE m_done;
};

}  // namespace

TEST_F(RunnerTest, ModuleBesideTheRunnerRunsFirstThenTheClient)
{
    PlaceStandIn(m_program.File("zelkupd.exe"));
    PlaceStandIn(m_program.File("zelk.exe"));
    EXPECT_EQ(RunFromCurrentFolder(Runner()), 0u);
    ASSERT_TRUE(WaitForStandIns(2));
    EXPECT_FALSE(AnotherStandInEnds());
    // The module's exit code 7 does not keep the client from starting.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{StartLine("zelkupd.exe"), "zelkupd.exe end", StartLine("zelk.exe"),
                                                    "zelk.exe end"}));
}

TEST_F(RunnerTest, WithoutTheModuleTheClientStartsAtOnce)
{
    PlaceStandIn(m_program.File("zelk.exe"));
    EXPECT_EQ(RunFromCurrentFolder(Runner()), 0u);
    ASSERT_TRUE(WaitForStandIns(1));
    EXPECT_FALSE(AnotherStandInEnds());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{StartLine("zelk.exe"), "zelk.exe end"}));
}

TEST_F(RunnerTest, WithNeitherProgramBesideItNothingStarts)
{
    EXPECT_EQ(RunFromCurrentFolder(Runner()), 0u);
    EXPECT_FALSE(AnotherStandInEnds());
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(RunnerTest, ClientFindsTheRunnerBesideItAndIsStartedAgainAfterTheModule)
{
    // The stand-in client starts the runner with the account dialog's own code.
    PlaceStandIn(m_program.File("zelkupd.exe"));
    PlaceStandIn(m_program.File("zelk.exe"));
    WriteFileBytes(m_program.File("start-runner"), "");
    EXPECT_EQ(RunFromCurrentFolder(m_program.File("zelk.exe")), 0u);
    // The first client, the module, the client started again.
    ASSERT_TRUE(WaitForStandIns(3));
    EXPECT_FALSE(AnotherStandInEnds());
    std::vector<std::string> lines = LogLines();
    std::string runnerLine = "zelk.exe runner " + m_program.File("ZELKUPDRUN.EXE") + " started";
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "zelk.exe start " + m_program.File("zelk.exe") + " cwd=" + WithoutBackslash(m_current.Path()));
    EXPECT_EQ(lines[1], runnerLine);
    // The first client ends while the runner starts the module: its last line may come later.
    auto firstEnd = std::find(lines.begin(), lines.end(), "zelk.exe end");
    ASSERT_NE(firstEnd, lines.end());
    lines.erase(firstEnd);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{StartLine("zelkupd.exe"), "zelkupd.exe end", StartLine("zelk.exe"), "zelk.exe end"}));
}

TEST_F(RunnerTest, InterruptedUpdateIsFinishedBeforeAnythingStarts)
{
    ASSERT_NO_FATAL_FAILURE(LeaveAKilledSwap());
    PlaceOtherProgramsFiles();

    EXPECT_EQ(RunFromCurrentFolder(Runner()), 0u);
    ASSERT_TRUE(WaitForStandIns(2));
    // Neither the module nor the client saw the record.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{StartLine("zelkupd.exe"), "zelkupd.exe end", StartLine("zelk.exe"),
                                                    "zelk.exe end"}));
    EXPECT_EQ(ReadFileBytes(m_program.File("NVXZenbar.dll")), "new library");
    EXPECT_EQ(ReadFileBytes(m_program.File("table.bin")), "new table");
    for (const char* left : {"NVXZenbar.dll.updold", "table.bin.updnew", "zelkupd.swp", "zelkupd.swn"})
        EXPECT_FALSE(PathExists(m_program.File(left))) << left;
    ExpectOtherProgramsFilesAsTheyWere();
}

TEST_F(RunnerTest, DamagedRecordGivesWayToWhatTheFolderShowsAndIsToldInOneLine)
{
    ASSERT_NO_FATAL_FAILURE(LeaveAKilledSwap());
    PlaceOtherProgramsFiles();
    // The record is cut to 30 bytes afterwards.
    std::string recordPath = SwapRecordPath(m_program.Path());
    WriteFileBytes(recordPath, ReadFileBytes(recordPath).substr(0, 30));

    std::string output = m_logs.File("runner-output.txt");
    EXPECT_EQ(RunFromCurrentFolder(Runner(), output), 0u);
    ASSERT_TRUE(WaitForStandIns(2));
    // The new table had not been put in place: the previous library goes back.
    EXPECT_EQ(ReadFileBytes(m_program.File("NVXZenbar.dll")), "old library");
    EXPECT_EQ(ReadFileBytes(m_program.File("table.bin")), "old table");
    for (const char* left : {"NVXZenbar.dll.updold", "table.bin.updnew", "zelkupd.swp", "zelkupd.swn"})
        EXPECT_FALSE(PathExists(m_program.File(left))) << left;
    ExpectOtherProgramsFilesAsTheyWere();
    EXPECT_EQ(ReadFileBytes(output), recordPath +
                                         ": the record of an interrupted update was damaged and has been removed; "
                                         "the previous program files were put back.\r\n");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{StartLine("zelkupd.exe"), "zelkupd.exe end", StartLine("zelk.exe"),
                                                    "zelk.exe end"}));
}

TEST_F(RunnerTest, KillWhilePreparingLeavesNoCompressedCopyAfterTheRunner)
{
    PlaceStandIn(m_program.File("zelkupd.exe"));
    PlaceStandIn(m_program.File("zelk.exe"));
    WriteFileBytes(m_program.File("NVXZenbar.dll"), "old library");
    // Killed during the downloads: the client's compressed copy whole, the library's in part;
    // the record cut after its header afterwards.
    WriteFileBytes(m_program.File("zelk.ex_"), "compressed client");
    WriteFileBytes(m_program.File("NVXZenbar.dl_"), "compr");
    SwapRecord record;
    record.phase = SwapPhase::Preparing;
    record.entries = {{"zelk.exe", true}, {"NVXZenbar.dll", true}};
    ASSERT_TRUE(WriteSwapNames(m_program.Path(), record));
    ASSERT_TRUE(WriteSwapRecord(m_program.Path(), record));
    std::string recordPath = SwapRecordPath(m_program.Path());
    WriteFileBytes(recordPath, ReadFileBytes(recordPath).substr(0, sizeof(SWAPRECORDHEADER)));
    PlaceOtherProgramsFiles();

    std::string output = m_logs.File("runner-output.txt");
    EXPECT_EQ(RunFromCurrentFolder(Runner(), output), 0u);
    ASSERT_TRUE(WaitForStandIns(2));
    for (const char* left : {"zelk.ex_", "NVXZenbar.dl_", "zelkupd.swp", "zelkupd.swn"})
        EXPECT_FALSE(PathExists(m_program.File(left))) << left;
    EXPECT_EQ(ReadFileBytes(m_program.File("NVXZenbar.dll")), "old library");
    ExpectOtherProgramsFilesAsTheyWere();
    // No program file had to move.
    EXPECT_EQ(ReadFileBytes(output), "");
}

TEST_F(RunnerTest, FolderAtTheClientsNewFileIsLeftAndNamedAndTheClientStillStarts)
{
    PlaceStandIn(m_program.File("zelkupd.exe"));
    // Killed after the client was put in place; a folder stands at its new file's name since.
    PlaceStandIn(m_program.File("zelk.exe"));
    WriteFileBytes(m_program.File("zelk.exe.updold"), "old client");
    std::string folder = m_program.Sub("zelk.exe.updnew");
    SwapRecord record;
    record.phase = SwapPhase::Replacing;
    record.entries = {{"zelk.exe", true}};
    ASSERT_TRUE(WriteSwapNames(m_program.Path(), record));
    ASSERT_TRUE(WriteSwapRecord(m_program.Path(), record));

    std::string output = m_logs.File("runner-output.txt");
    EXPECT_EQ(RunFromCurrentFolder(Runner(), output), 0u);
    ASSERT_TRUE(WaitForStandIns(2));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{StartLine("zelkupd.exe"), "zelkupd.exe end", StartLine("zelk.exe"),
                                                    "zelk.exe end"}));
    EXPECT_EQ(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    for (const char* left : {"zelk.exe.updold", "zelkupd.swp", "zelkupd.swn"})
        EXPECT_FALSE(PathExists(m_program.File(left))) << left;
    EXPECT_EQ(ReadFileBytes(output), SwapRecordPath(m_program.Path()) +
                                         ": an interrupted update was put right. These are not plain files of the "
                                         "program folder and were left as they are: " +
                                         m_program.File("zelk.exe.updnew") + ".\r\n");
}

TEST(LaunchProgramTest, NamesAreWidenedAndTheRunnerKnowsItsFolder)
{
    EXPECT_EQ(WidenFileName("zelkupd.exe"), L"zelkupd.exe");
    std::wstring folder = GetRunnerFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_EQ(LaunchProgram(folder, L"no-such-program.exe", true), 0);
}
