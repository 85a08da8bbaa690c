/*
 * Tests check how CLineMemFile splits attached text into lines, turning CR LF and LF endings into
 * a single LF and cutting and flagging overlong lines, and how CMemFile grows when written through
 * its own buffer but refuses writes to attached memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NVXZenbar/store/LineMemFile.h"

namespace {

std::vector<std::string> Lines(const std::string& text, std::vector<size_t>* offsets = nullptr)
{
    CLineMemFile file;
    file.Attach(text.data(), text.size());
    std::vector<std::string> lines;
    char line[ASCII_LINE_BUFFER];
    for (;;) {
        // Taken before ReadLine, so it is the start offset of the line about to be read.
        const size_t at = file.GetPosition();
        if (!file.ReadLine(line))
            break;
        if (offsets)
            offsets->push_back(at);
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(LineMemFile, SplitsCrLfAndLfLines)
{
    std::vector<size_t> offsets;
    const auto lines = Lines("one\r\ntwo\nthree\r\n\r\nlast", &offsets);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "one\n");
    EXPECT_EQ(lines[1], "two\n");
    EXPECT_EQ(lines[2], "three\n");
    EXPECT_EQ(lines[3], "\n");
    EXPECT_EQ(lines[4], "last\n");  // the last line gets its LF too
    // Each offset adds the previous line's raw length: "one\r\n" is 5, "two\n" 4 giving 9,
    // "three\r\n" 7 giving 16, and a bare CR LF 2 giving 18.
    EXPECT_EQ(offsets, (std::vector<size_t>{0, 5, 9, 16, 18}));
}

TEST(LineMemFile, EmptyTextHasNoLines)
{
    EXPECT_TRUE(Lines("").empty());
}

TEST(LineMemFile, LongLineIsCutAndFlagged)
{
    const std::string text = std::string(300, 'x') + "\r\nshort\r\n";
    CLineMemFile file;
    file.Attach(text.data(), text.size());
    char line[ASCII_LINE_BUFFER];
    ASSERT_EQ(file.ReadLine(line), 1);
    EXPECT_TRUE(file.LineTooLong());
    // Of the 300 characters only 258 are kept, followed by the LF.
    EXPECT_EQ(std::string(line), std::string(258, 'x') + "\n");
    ASSERT_EQ(file.ReadLine(line), 1);  // the next line starts after the long one's end
    EXPECT_FALSE(file.LineTooLong());
    EXPECT_STREQ(line, "short\n");
    EXPECT_EQ(file.ReadLine(line), 0);
}

TEST(MemFile, GrowsWhenWrittenAndRefusesWritesWhenAttached)
{
    CMemFile own(4);
    EXPECT_TRUE(own.Write("abcdef", 6));
    EXPECT_EQ(own.GetLength(), 6u);
    own.Seek(2, CMemFile::begin);
    EXPECT_TRUE(own.Write("XY", 2));
    EXPECT_EQ(std::string((const char*)own.Data(), own.GetLength()), "abXYef");
    char back[8] = {};
    // This is two bytes back from the end of the 6 byte data, so the read of 8 returns 2.
    own.Seek(-2, CMemFile::end);
    EXPECT_EQ(own.Read(back, 8), 2u);
    EXPECT_STREQ(back, "ef");

    const char text[] = "text";
    CMemFile attached;
    attached.Attach(text, 4);
    EXPECT_FALSE(attached.Write("z", 1));
    EXPECT_EQ(attached.GetLength(), 4u);
}
