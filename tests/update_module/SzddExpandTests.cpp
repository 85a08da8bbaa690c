// Expansion of SZDD files with the LZ functions: files of the test compressor come back byte
// for byte, whatever their content and however long their paths; a file that is no SZDD file
// or is cut short never counts as expanded.
#include "update_module/ModuleTestSupport.h"

#include "Update/NVXUpdate/SzddFile.h"
#include "updateserver/SzddCompress.h"

#include <gtest/gtest.h>

// Each case is compressed in memory, checked through its header, written to disk, expanded, and
// compared with the original bytes; the empty case checks that a zero size in the header still
// expands to an empty file.
TEST(SzddExpandTest, CompressedFilesExpandByteForByte)
{
    struct Case { const char* what; std::string data; };
    const Case cases[] = {
        {"empty", std::string()},
        {"one byte", std::string("Z")},
        {"text with repeats", TextContent(20000, 1)},
        {"bytes without a pattern", NoiseContent(6000, 2)},
        {"runs of spaces and zeros", RunsContent(9000)},
        {"leading spaces", std::string(100, ' ') + TextContent(300, 3)},
    };
    TestFolder folder("szdd");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string compressed = update::CompressSzdd(c.data, 'e');
        DWORD size = 0;
        // IsSzddHeader reports the uncompressed size read from the header, which must equal the
        // input length.
        ASSERT_TRUE(IsSzddHeader(reinterpret_cast<const unsigned char*>(compressed.data()), compressed.size(), &size));
        EXPECT_EQ(size, c.data.size());
        // All cases reuse the same two file names, so each iteration overwrites the previous
        // files.
        WriteFileBytes(folder.File("file.ex_"), compressed);
        EXPECT_EQ(ExpandSzddFile(folder.File("file.ex_"), folder.File("file.exe")), ExpandResult::Ok);
        EXPECT_EQ(ReadFileBytes(folder.File("file.exe")), c.data);
    }
}

TEST(SzddExpandTest, PathsLongerThanTheLzOpenLimitExpand)
{
    TestFolder folder("szddlong");
    std::string sub = folder.Sub(std::string(90, 'd'));
    std::string source = sub + std::string(40, 'f') + ".ex_";
    std::string destination = sub + std::string(40, 'f') + ".exe";
    // With the 90-character folder, a 40-character name and a 4-character extension, the
    // destination path exceeds 127 characters, so the long-path case really runs.
    ASSERT_GT(destination.size(), 127u);
    std::string data = TextContent(5000, 4);
    WriteFileBytes(source, update::CompressSzdd(data, 'e'));
    EXPECT_EQ(ExpandSzddFile(source, destination), ExpandResult::Ok);
    EXPECT_EQ(ReadFileBytes(destination), data);
}

TEST(SzddExpandTest, DamagedFilesAreRefused)
{
    TestFolder folder("szddbad");
    std::string data = NoiseContent(4000, 5);
    std::string compressed = update::CompressSzdd(data, 'e');
    struct Case { const char* what; std::string bytes; ExpandResult expected; };
    const Case cases[] = {
        {"no SZDD header", data, ExpandResult::SourceFailed},
        {"header only", compressed.substr(0, SZDD_HEADER_SIZE - 1), ExpandResult::SourceFailed},
        {"other mode", compressed.substr(0, 8) + "B" + compressed.substr(9), ExpandResult::SourceFailed},
        {"cut short", compressed.substr(0, compressed.size() / 2), ExpandResult::DestinationFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFileBytes(folder.File("file.ex_"), c.bytes);
        EXPECT_EQ(ExpandSzddFile(folder.File("file.ex_"), folder.File("file.new")), c.expected);
    }
    // A source that does not exist is reported as a source failure.
    EXPECT_EQ(ExpandSzddFile(folder.File("missing.ex_"), folder.File("file.new")), ExpandResult::SourceFailed);
}
