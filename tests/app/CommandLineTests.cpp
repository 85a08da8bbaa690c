// The command line as tables: how the arguments are read, which export directories each
// update switch stands for, and which exit code a run ends with.
#include "NVXZenbar/ui/CommandLine.h"
#include "NVXZenbar/ui/CommandLineResult.h"

#include "NVXZenbar/update/UpdateDirSymbolInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// One row of the parse table: the arguments and what ParseCommandLine must give. A null input
// means the expected input name is the second argument itself, so a long generated name need not
// be written twice in a row.
struct ParseCase
{
    const char* name;
    std::vector<std::string> args;
    bool definitionFile;
    const char* command;
    const char* argument;
    const char* input;
    const char* output;
    bool refused;
};

// A path of exactly n characters, "C:\" plus n - 3 letters, so Long(259) is 259 long. n must be at
// least 3, since n - 3 is unsigned.
std::string Long(size_t n)
{
    return "C:\\" + std::string(n - 3, 'a');
}

TEST(CommandLineParse, Table)
{
    // Rules the rows pin down: only "-nowindow" in exactly that case is skipped before the
    // command. The word after the command is its argument, and further words are ignored.
    // "-definitionfile" followed by exactly three names is a definition-file run using the first
    // and third, while two or four names make it a plain command. An input or output name of 260
    // characters is refused, one of 259 fits, and the ignored middle name is never measured.
    const ParseCase cases[] = {
        {"no arguments", {}, false, "", "", "", "", false},
        {"only -nowindow", {"-nowindow"}, false, "", "", "", "", false},
        {"-nowindow then -updateall", {"-nowindow", "-updateall"}, false, "-updateall", "", "", "", false},
        {"two -nowindow then -dirupdate", {"-nowindow", "-nowindow", "-dirupdate", "C:\\a"}, false,
         "-dirupdate", "C:\\a", "", "", false},
        {"-NOWINDOW is a command", {"-NOWINDOW", "-updateall"}, false, "-NOWINDOW", "-updateall", "", "", false},
        {"further arguments ignored", {"-listupdate", "Daily", "extra"}, false, "-listupdate", "Daily", "", "", false},
        {"-nowindow after the command", {"-updateall", "-nowindow"}, false, "-updateall", "-nowindow", "", "", false},
        {"definition file", {"-definitionfile", "in.txt", "x", "out.txt"}, true, "", "", "in.txt", "out.txt", false},
        {"definition file after -nowindow", {"-nowindow", "-definitionfile", "a", "b", "c"}, true, "", "", "a", "c", false},
        {"definition file with two names is a command", {"-definitionfile", "in.txt", "out.txt"}, false,
         "-definitionfile", "in.txt", "", "", false},
        {"definition file with four names is a command", {"-definitionfile", "a", "b", "c", "d"}, false,
         "-definitionfile", "a", "", "", false},
        {"-DefinitionFile is a command", {"-DefinitionFile", "a", "b", "c"}, false, "-DefinitionFile", "a", "", "", false},
        {"input name of 259 characters fits", {"-definitionfile", Long(259), "x", "out.txt"}, true, "", "",
         nullptr, "out.txt", false},
        {"input name of 260 characters is refused", {"-definitionfile", Long(260), "x", "out.txt"}, false, "", "",
         "", "", true},
        {"output name of 260 characters is refused", {"-definitionfile", "in.txt", "x", Long(260)}, false, "", "",
         "", "", true},
        {"a long ignored name does no harm", {"-definitionfile", "in.txt", Long(400), "out.txt"}, true, "", "",
         "in.txt", "out.txt", false},
    };
    for (const ParseCase& c : cases)
    {
        // SCOPED_TRACE adds the row's name to each failure reported in this pass of the loop.
        SCOPED_TRACE(c.name);
        CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(c.definitionFile, line.definitionFile);
        EXPECT_EQ(c.command, line.command);
        EXPECT_EQ(c.argument, line.argument);
        // With a null input, the row's second argument is the expected input name; in the
        // 259-character row that is the Long(259) path.
        if (c.input)
            EXPECT_EQ(c.input, line.inputFile);
        else
            EXPECT_EQ(c.args[1], line.inputFile);
        EXPECT_EQ(c.output, line.outputFile);
        // A refusal shows as a non-empty error text, which is printed when the expectation fails.
        EXPECT_EQ(c.refused, !line.error.empty()) << line.error;
    }
}

// A table entry with only its path set; strncpy with size minus one never writes the field's last
// byte.
NVXZenbaroutInfo Dir(const char* path)
{
    NVXZenbaroutInfo info;
    std::strncpy(info.path, path, sizeof(info.path) - 1);
    return info;
}

// Table indices: 0 and 3 are one path in different letter case, and 1 and 2 are other paths. The
// lists Daily and daily differ only in case, Weekly names one path twice, and Empty names none.
class ChooseDirectoriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table = {Dir("C:\\Data\\One\\"), Dir("C:\\Data\\Two\\"), Dir("D:\\Kurse\\"), Dir("c:\\data\\one\\")};
        AddList("Daily", {"C:\\DATA\\TWO\\", "C:\\Data\\One\\"});
        AddList("Weekly", {"D:\\Kurse\\", "D:\\Kurse\\"});
        AddList("daily", {"D:\\Kurse\\"});
        AddList("Empty", {});
    }
    // The lists made in SetUp are freed after every test of the fixture.
    void TearDown() override { FreeDirLists(lists); }

    void AddList(const char* name, const std::vector<std::string>& paths)
    {
        CNVXDirListInfo* list = new CNVXDirListInfo();
        std::strncpy(list->name, name, sizeof(list->name) - 1);
        list->paths = paths;
        lists.push_back(list);
    }

    std::vector<NVXZenbaroutInfo> table;
    std::vector<CNVXDirListInfo*> lists;
};

// One row of the choice table: command and argument in, then whether the switch is known,
// realtime, mode, the chosen table indices and whether an error is reported.
struct ChoiceCase
{
    const char* command;
    std::string argument;
    bool known;
    bool realtime;
    int mode;
    std::vector<int> directories;
    bool refused;
};

TEST_F(ChooseDirectoriesTest, Table)
{
    // Switch letter case is ignored for the update switches, but "-NOWINDOW" and "-definitionfile"
    // are not known here. Worked case: "DAILY" matches Daily and then daily. Daily names 1 and the
    // path of 0 and 3, giving 0, 1, 3 in table order, and daily then adds 2. Length: "C:\" plus
    // 255 letters (258 characters) is accepted and 259 characters is refused, but 259 ending in a
    // backslash is accepted. An empty or unknown path or list chooses nothing without an error.
    const ChoiceCase cases[] = {
        {"-updateall", "", true, false, UPDATE_MODE_ALL, {0, 1, 2, 3}, false},
        {"-UpdateAll", "ignored", true, false, UPDATE_MODE_ALL, {0, 1, 2, 3}, false},
        {"-updateallrt", "", true, true, UPDATE_MODE_ALL, {0, 1, 2, 3}, false},
        // Every directory of that path, compared without letter case.
        {"-dirupdate", "C:\\Data\\One\\", true, false, UPDATE_MODE_ALL, {0, 3}, false},
        {"-dirupdate", "C:\\Data\\One", true, false, UPDATE_MODE_ALL, {0, 3}, false},
        {"-DIRUPDATE", "\"D:\\Kurse\"", true, false, UPDATE_MODE_ALL, {2}, false},
        {"-dirupdatert", "d:\\kurse", true, true, UPDATE_MODE_ALL, {2}, false},
        // "D:\Kurse\" in quotes reaches the program as D:\Kurse" (the runtime reads \" as a quote).
        {"-dirupdate", "D:\\Kurse\"", true, false, UPDATE_MODE_ALL, {2}, false},
        {"-dirupdate", "", true, false, UPDATE_MODE_ALL, {}, false},
        {"-dirupdate", "E:\\Nothing", true, false, UPDATE_MODE_ALL, {}, false},
        {"-dirupdate", "C:\\" + std::string(255, 'x'), true, false, UPDATE_MODE_ALL, {}, false},
        {"-dirupdate", "C:\\" + std::string(256, 'x'), true, false, UPDATE_MODE_ALL, {}, true},
        {"-dirupdate", "C:\\" + std::string(255, 'x') + "\\", true, false, UPDATE_MODE_ALL, {}, false},
        // Every list of that name in list order; each directory once per list, in table order.
        {"-listupdate", "DAILY", true, false, UPDATE_MODE_LIST, {0, 1, 3, 2}, false},
        {"-listupdate", "Weekly", true, false, UPDATE_MODE_LIST, {2}, false},
        {"-listupdatert", "\"Weekly\"", true, true, UPDATE_MODE_LIST, {2}, false},
        {"-listupdate", "Empty", true, false, UPDATE_MODE_LIST, {}, false},
        {"-listupdate", "Missing", true, false, UPDATE_MODE_LIST, {}, false},
        {"-nowindow", "", false, false, UPDATE_MODE_ALL, {}, false},
        {"-NOWINDOW", "-updateall", false, false, UPDATE_MODE_ALL, {}, false},
        {"-definitionfile", "in.txt", false, false, UPDATE_MODE_ALL, {}, false},
        {"updateall", "", false, false, UPDATE_MODE_ALL, {}, false},
    };
    for (const ChoiceCase& c : cases)
    {
        // Only the first 40 characters of the argument go into the trace, so the long path rows
        // stay readable.
        SCOPED_TRACE(std::string(c.command) + " " + c.argument.substr(0, 40));
        // The choice reads the fixture's table and lists, which SetUp rebuilt for this test.
        CommandLineChoice choice = ChooseDirectories(c.command, c.argument, table, lists);
        EXPECT_EQ(c.known, choice.knownSwitch);
        EXPECT_EQ(c.realtime, choice.realtime);
        EXPECT_EQ(c.mode, choice.mode);
        // Indices are compared in order, so the order of choosing matters as much as the set.
        EXPECT_EQ(c.directories, choice.directories);
        EXPECT_EQ(c.refused, !choice.error.empty()) << choice.error;
    }
}

// Adds index 4 without a trailing backslash. The list names it with one and in other case, and
// names index 1 without one, so the result is 1 then 4 in table order even though the list names 4
// first.
TEST_F(ChooseDirectoriesTest, TrailingBackslashMakesNoDifference)
{
    // Imported MetaStock directories keep the earlier edition's path, without the backslash;
    // lists may name a directory either way.
    table.push_back(Dir("E:\\Imported"));
    AddList("Imported", {"e:\\imported\\", "C:\\Data\\Two"});
    // The list path "C:\Data\Two" without a backslash still matches table entry 1, "C:\Data\Two\".
    EXPECT_EQ(ChooseDirectories("-listupdate", "Imported", table, lists).directories, (std::vector<int>{1, 4}));
    EXPECT_EQ(ChooseDirectories("-dirupdate", "E:\\Imported\\", table, lists).directories, std::vector<int>{4});
    EXPECT_EQ(ChooseDirectories("-dirupdate", "E:\\Imported", table, lists).directories, std::vector<int>{4});
}

// Work left undone beside the run's own result (a configuration that lost a directory or could
// not be written) makes a 0 a 7, whether it is noted before the result or after it; a code that
// names another failure stays.
TEST(CommandLineResult, WorkLeftUndoneTurnsOnlyASuccessIntoIncomplete)
{
    // A step either notes an item as left undone or sets a result, in the order the row lists
    // them.
    struct Step
    {
        int code;            // -1: NoteLeftUndone(item) instead of a result
        const char* item;
    };
    struct ResultCase
    {
        const char* name;
        std::vector<Step> steps;
        int exitCode;
        const char* status;
    };
    const char* const lost = "a directory record of NVXExpDir.cfg was not loaded";
    const char* const unwritten = "NVXExpDir.cfg could not be written";
    // Rules the rows pin down: the last SetCommandLineResult decides the code, as "start-up
    // failed" after an OK shows. Notes turn only a final ZELK_EXIT_OK into
    // ZELK_EXIT_UPDATE_INCOMPLETE, with the status "The update is incomplete: " plus each distinct
    // note once in first-noted order, joined by "; " and ending in a period. Any other final code
    // keeps its own text, and notes made before a run's own 7 do not replace its text.
    const ResultCase cases[] = {
        {"nothing undone", {{ZELK_EXIT_NOT_RUN, ""}, {ZELK_EXIT_OK, ""}}, ZELK_EXIT_OK, ""},
        {"noted while the run had not ended", {{ZELK_EXIT_NOT_RUN, ""}, {-1, lost}, {ZELK_EXIT_OK, ""}},
         ZELK_EXIT_UPDATE_INCOMPLETE, "The update is incomplete: a directory record of NVXExpDir.cfg was not loaded."},
        {"noted after the success", {{ZELK_EXIT_NOT_RUN, ""}, {ZELK_EXIT_OK, ""}, {-1, unwritten}},
         ZELK_EXIT_UPDATE_INCOMPLETE, "The update is incomplete: NVXExpDir.cfg could not be written."},
        {"each item once, in order",
         {{ZELK_EXIT_NOT_RUN, ""}, {-1, lost}, {-1, unwritten}, {-1, lost}, {ZELK_EXIT_OK, ""}},
         ZELK_EXIT_UPDATE_INCOMPLETE,
         "The update is incomplete: a directory record of NVXExpDir.cfg was not loaded; NVXExpDir.cfg could not be "
         "written."},
        {"the run's own 7 keeps its text", {{-1, lost}, {ZELK_EXIT_UPDATE_INCOMPLETE, "1 symbol skipped"}, {-1, unwritten}},
         ZELK_EXIT_UPDATE_INCOMPLETE, "1 symbol skipped"},
        {"not run", {{ZELK_EXIT_NOT_RUN, ""}, {-1, lost}, {ZELK_EXIT_NOT_RUN, "no account"}, {-1, unwritten}},
         ZELK_EXIT_NOT_RUN, "no account"},
        {"log-on failed", {{-1, lost}, {ZELK_EXIT_LOGON_FAILED, "log-on"}, {-1, unwritten}}, ZELK_EXIT_LOGON_FAILED,
         "log-on"},
        {"nothing to update", {{-1, lost}, {ZELK_EXIT_NOTHING_TO_UPDATE, "none"}}, ZELK_EXIT_NOTHING_TO_UPDATE, "none"},
        {"cancelled", {{ZELK_EXIT_UPDATE_CANCELLED, "cancelled"}, {-1, unwritten}}, ZELK_EXIT_UPDATE_CANCELLED,
         "cancelled"},
        {"account refused", {{-1, lost}, {ZELK_EXIT_ACCOUNT_REFUSED, "refused"}, {-1, unwritten}},
         ZELK_EXIT_ACCOUNT_REFUSED, "refused"},
        {"start-up failed", {{ZELK_EXIT_OK, ""}, {-1, lost}, {ZELK_EXIT_STARTUP_FAILED, "store"}}, ZELK_EXIT_STARTUP_FAILED,
         "store"},
    };
    for (const ResultCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The result is state kept between calls, so each row starts from a reset.
        ResetCommandLineResult();
        for (const Step& step : c.steps)
        {
            // A negative code stands for a note, since real exit codes here are not negative.
            if (step.code < 0)
                NoteLeftUndone(step.item);
            else
                SetCommandLineResult(step.code, step.item);
        }
        // The exit code is read after all steps, so notes made after the result still count.
        EXPECT_EQ(c.exitCode, GetCommandLineExitCode());
        EXPECT_EQ(c.status, GetCommandLineStatus());
    }
    // Reset again so later tests in the program start with no result and no notes.
    ResetCommandLineResult();
}

}  // namespace
