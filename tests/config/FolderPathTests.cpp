// Folder paths of the configuration compared in one normal form.
#include "NVXZenbar/config/FolderPath.h"

#include <gtest/gtest.h>

TEST(FolderPathTest, LetterCaseAndTrailingBackslashMakeNoDifference)
{
    // Letter case, any number of trailing backslashes and a trailing forward slash make no
    // difference. A longer last component, an extra level or another drive does. The empty path
    // differs from "\\".
    const struct { const char* a; const char* b; bool same; } cases[] = {
        {"C:\\Data\\A", "C:\\Data\\A", true},
        {"C:\\Data\\A\\", "c:\\data\\a", true},
        {"C:\\Data\\A\\\\", "C:\\DATA\\A", true},
        {"C:\\Data\\A/", "C:\\Data\\A", true},
        {"C:\\Data\\A", "C:\\Data\\AB", false},
        {"C:\\Data\\A\\B", "C:\\Data\\A", false},
        {"C:\\Data\\A", "D:\\Data\\A", false},
        {"", "", true},
        {"", "\\", false},
        {"\\", "\\", true},
    };
    for (const auto& c : cases)
    {
        // Each pair is checked both ways, so the comparison must also be symmetric.
        EXPECT_EQ(SameFolderPath(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameFolderPath(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
    // A null path never matches, not even the empty one.
    EXPECT_FALSE(SameFolderPath(nullptr, ""));
    EXPECT_EQ(WithoutTrailingBackslash("C:\\Data\\A\\"), "C:\\Data\\A");
    EXPECT_EQ(WithoutTrailingBackslash("C:\\Data\\A"), "C:\\Data\\A");
}
