// The update list's lines and the rule for the names in it, checked after the platform's path
// normalisation.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/UpdateList.h"

#include <gtest/gtest.h>

TEST(UpdateListTest, LinesEndWithCrLfOrLfAndTheFirstEmptyLineEndsTheList)
{
    // Each case pairs raw list content with the names the parse must return, in order.
    struct Case { const char* what; std::string content; std::vector<std::string> names; };
    const Case cases[] = {
        {"three names", "zelk.exe\r\nzelkupd.exe\r\nNVXZenbar.dll\r\n", {"zelk.exe", "zelkupd.exe", "NVXZenbar.dll"}},
        {"empty line ends the list", "a.exe\r\n\r\nb.exe\r\n", {"a.exe"}},
        {"empty list", "\r\n", {}},
        {"no content", "", {}},
        {"last line without CR LF", "a.exe\r\nb.exe", {"a.exe", "b.exe"}},
        {"last line without LF", "a.exe\r\nb.exe\r", {"a.exe", "b.exe"}},
        {"LF alone ends a line", "a.exe\nb.exe\n", {"a.exe", "b.exe"}},
        {"LF and CR LF mixed", "a.exe\nb.exe\r\nc.exe\n", {"a.exe", "b.exe", "c.exe"}},
        {"empty LF line ends the list", "a.exe\n\nb.exe\n", {"a.exe"}},
        {"empty list of LF", "\n", {}},
        // A CR inside a line stays in the name, which the name check then refuses.
        {"CR alone inside a line", "a.exe\rb.exe\r\nc.exe\r\n", {"a.exe\rb.exe", "c.exe"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The parse takes a pointer and a byte count, not a terminated string, so each case passes
        // the string's size; a line ended by LF alone or by nothing still yields its name.
        EXPECT_EQ(ParseUpdateList(c.content.data(), c.content.size()), c.names);
    }
    // The walk never reads beyond the content.
    std::string cut = "a.exe\r\nb.exe\r\nc";
    // Of the 15 bytes, 14 are passed, which is "a.exe\r\nb.exe\r\n", so the trailing "c" is never
    // seen and two names come back.
    EXPECT_EQ(ParseUpdateList(cut.data(), cut.size() - 1).size(), 2u);
    // Nine bytes are "a.exe\r\nb.", so the second name is cut at the count rather than read on to
    // its line end.
    EXPECT_EQ(ParseUpdateList(cut.data(), 9), (std::vector<std::string>{"a.exe", "b."}));
}

TEST(UpdateListTest, CompressedNameReplacesTheLastCharacter)
{
    // Only the last character becomes '_'. A one-character name becomes "_", and a folder part
    // before a backslash is kept as it is.
    EXPECT_EQ(CompressedName("zelk.exe"), "zelk.ex_");
    EXPECT_EQ(CompressedName("a"), "_");
    EXPECT_EQ(CompressedName("sub\\NVXZenbar.dll"), "sub\\NVXZenbar.dl_");
}

TEST(UpdateListTest, NamesStayInsideTheProgramFolder)
{
    // The subfolder "sub" exists, so the names under it below are checked against a real folder.
    TestFolder folder("names");
    folder.Sub("sub");
    struct Case { std::string name; bool accepted; };
    // Refused: "." or ".." segments, doubled or leading separators, drive letters, streams, a
    // trailing dot or space, wildcards, control characters, empty or very long names, and device
    // names with or without an extension or a trailing space. "zelk.ex_" is also refused; its
    // compressed name would equal the name itself. COMX and CONSOLE only begin like device names
    // and are accepted.
    const Case cases[] = {
        {"zelk.exe", true},
        {"NVXZenbar.dll", true},
        {"sub\\table.bin", true},
        {"sub/table.bin", true},
        {"a", true},
        {"..\\evil.exe", false},
        {"sub\\..\\..\\evil.exe", false},
        {"sub\\..\\zelk.exe", false},
        {".\\zelk.exe", false},
        {"sub\\\\zelk.exe", false},
        {"\\zelk.exe", false},
        {"/zelk.exe", false},
        {"C:\\Windows\\zelk.exe", false},
        {"C:zelk.exe", false},
        {"zelk.exe:stream", false},
        {"zelk.exe.", false},
        {"zelk.exe ", false},
        {"zelk.ex_", false},
        {"sub\\", false},
        {"CON", false},
        {"con.txt", false},
        {"NUL.exe", false},
        {"sub\\AUX", false},
        {"COM1", false},
        {"lpt9.dll", false},
        {"CONOUT$", false},
        {"PRN .dll", false},
        {"COMX.dll", true},
        {"CONSOLE.exe", true},
        {"zel*.exe", false},
        {"zelk?.exe", false},
        {"zelk\t.exe", false},
        {"", false},
        {std::string(300, 'a') + ".exe", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new ListedFile is used for each case, so no fields carry over from an earlier check.
        ListedFile file;
        EXPECT_EQ(CheckListedName(folder.Path(), c.name, file), c.accepted);
    }
    ListedFile file;
    ASSERT_TRUE(CheckListedName(folder.Path(), "sub/table.bin", file));
    // The destination joins the folder and the name with its slash turned into a backslash. The
    // source is that path with its last character replaced, while compressedName keeps the list's
    // own slash.
    EXPECT_EQ(file.destination, folder.Path() + "sub\\table.bin");
    EXPECT_EQ(file.source, folder.Path() + "sub\\table.bi_");
    EXPECT_EQ(file.compressedName, "sub/table.bi_");
}
