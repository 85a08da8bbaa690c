// The earlier edition's folder from its uninstall entry: read in the registry's 32-bit view,
// the uninstaller's path taken from the command, and its folder without a trailing backslash.
#include "import/ImportRunFixture.h"

#include "NVXZenbar/import/OldEditionLocation.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

// An unquoted command is cut at its first blank, and a quoted one is taken inside its quotes, or
// to the end when the closing quote is missing. A leading blank gives an empty path.
TEST(UninstallCommandTest, ProgramPathOfTheCommand)
{
    const struct { const char* command; const char* path; } cases[] = {
        {"C:\\Old\\uninst.exe", "C:\\Old\\uninst.exe"},
        {"C:\\Old\\uninst.exe /S /D=x", "C:\\Old\\uninst.exe"},
        {"\"C:\\Program Files\\Old\\uninst.exe\" /S", "C:\\Program Files\\Old\\uninst.exe"},
        {"\"C:\\Program Files\\Old\\uninst.exe", "C:\\Program Files\\Old\\uninst.exe"},
        {" C:\\Old\\uninst.exe", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UninstallProgramPath(c.command), c.path) << c.command;
}

TEST(OldEditionLocationTest, FolderOfTheUninstallerInThe32BitView)
{
    TestFolder folder("zelk-old-edition-");
    std::string plain = folder.Sub("Vantrel");
    std::string spaced = folder.Sub("Old Vantrel");
    WriteFileBytes(plain + "unins000.exe", "MZ");
    WriteFileBytes(spaced + "unins000.exe", "MZ");
    // Drops the final character, the separator that Sub ends with, because the expected folder has
    // no trailing backslash.
    auto without = [](std::string path) { return path.substr(0, path.size() - 1); };

    struct Case
    {
        const char* name;
        std::string value;
        bool setValue;
        std::string expected;
    };
    // The unquoted spaced command is cut at its blank, which leaves a path with no uninstaller, so
    // no folder is found.
    const Case cases[] = {
        {"plain command with arguments", plain + "unins000.exe /SILENT", true, without(plain)},
        {"quoted command", "\"" + spaced + "unins000.exe\" /SILENT", true, without(spaced)},
        {"empty value", "", true, ""},
        {"no value", "", false, ""},
        {"uninstaller missing", plain + "gone.exe", true, ""},
        {"blank in an unquoted path", spaced + "unins000.exe", true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The entry lives only for this case, so the check after the loop runs with none present.
        ScopedUninstallEntry entry(c.setValue ? &c.value : nullptr, KEY_WOW64_32KEY);
        // The comparison ignores case, so the folder may come back with different casing from the
        // one built here.
        EXPECT_TRUE(_stricmp(FindOldEditionFolder().c_str(), c.expected.c_str()) == 0)
            << FindOldEditionFolder() << " / " << c.expected;
    }
    // Without any entry there is no folder.
    EXPECT_EQ(FindOldEditionFolder(), "");
}

#if defined(_WIN64)
// This runs only in 64-bit builds, where the 64-bit registry view is separate from the 32-bit one.
// An entry there is not taken as the earlier edition's.
TEST(OldEditionLocationTest, EntryInThe64BitViewIsNotTheEarlierEditions)
{
    TestFolder folder("zelk-old-edition-");
    WriteFileBytes(folder.File("unins000.exe"), "MZ");
    std::string value = folder.File("unins000.exe");
    ScopedUninstallEntry entry(&value, KEY_WOW64_64KEY);
    EXPECT_EQ(FindOldEditionFolder(), "");
}
#endif
