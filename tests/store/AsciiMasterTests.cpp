// nvxexp.mas: create, load, save round trips and damaged files.
#include "NVXZenbar/store/ExportDirectory.h"

#include "LargestAllocation.h"
#include "StoreTestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <windows.h>

namespace {

// Builds a symbol record: the name is "Name of " plus the symbol, the last date is ten days after
// the first and the interval is 10. For example, Entry("DEF", 101, 38101.0) gives lastDate
// 38111.0.
ExportSymbolInfo Entry(const char* symbol, int id, double firstDate = 0.0)
{
    ExportSymbolInfo e;
    std::strcpy(e.symbol, symbol);
    std::snprintf(e.name, sizeof(e.name), "Name of %s", symbol);
    e.id = id;
    e.firstDate = firstDate;
    e.lastDate = firstDate + 10;
    e.interval = 10;
    return e;
}

// Reads four bytes at the offset as an int32 in the machine's byte order. Copying with memcpy
// avoids casting a pointer to an offset that may not be aligned.
int32_t Int32At(const std::string& bytes, size_t offset)
{
    int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

double DoubleAt(const std::string& bytes, size_t offset)
{
    double v;
    std::memcpy(&v, bytes.data() + offset, 8);
    return v;
}

class AsciiMaster : public testing::Test {
protected:
    // A format-5 directory with three symbols saved in it.
    void MakeThree()
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        ASSERT_EQ(1, dir.Create(folder.Path().c_str(), 38000.0, FORMAT_ASCII_COMMA));
        for (int i = 0; i < 3; ++i) {
            const char* names[] = {"ABC", "DEF", "GHIJKLMN"};
            ExportSymbolInfo e = Entry(names[i], 100 + i, 38100.0 + i);
            ASSERT_EQ(1, dir.AddSymbol(&e));
        }
        ASSERT_EQ(1, dir.Save());
        // Save clears m_modified. The destructor writes a modified table, so after this it has
        // nothing left to write.
        EXPECT_EQ(0, dir.m_modified);
    }
    std::string MasterPath() const { return folder.File("nvxexp.mas"); }

    StoreTestFolder folder;
};

} // namespace

TEST_F(AsciiMaster, CreateThenOpen)
{
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_TAB);
        ASSERT_EQ(1, dir.Create(folder.Path().c_str(), 38354.0, FORMAT_ASCII_TAB));
        // The master path is the folder path with "nvxexp.mas" appended directly, so folder.Path()
        // must already end in a separator.
        EXPECT_EQ(folder.Path() + "nvxexp.mas", dir.m_masterPath);
    }
    const std::string bytes = ReadFileBytes(MasterPath());
    // A master with no symbols is the 80-byte header alone. Offset 4 holds the format: 9 here, and
    // "format 9" is named in OtherFormatInHeaderIsRefusedAndKept for FORMAT_ASCII_TAB. Offset 8
    // holds the symbol count, offset 16 holds the start date as a double, and bytes 24 to 79 are
    // zero.
    ASSERT_EQ(80u, bytes.size());
    EXPECT_EQ(256, Int32At(bytes, 0));
    EXPECT_EQ(9, Int32At(bytes, 4));
    EXPECT_EQ(0, Int32At(bytes, 8));
    EXPECT_EQ(0, Int32At(bytes, 12));
    EXPECT_EQ(38354.0, DoubleAt(bytes, 16));
    EXPECT_EQ(std::string(56, '\0'), bytes.substr(24));

    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    // The format passed to Open must match the one in the header; the format given to Init does
    // not matter. The interval comes back as the 15 passed to Open.
    ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_ASCII_TAB, 15));
    EXPECT_EQ(0, dir.GetSymbolCount());
    EXPECT_EQ(38354.0, dir.m_startDate);
    EXPECT_EQ(15, dir.m_interval);
    EXPECT_TRUE(dir.LastError().empty());
}

TEST_F(AsciiMaster, SaveAndLoadRoundTrip)
{
    MakeThree();
    const std::string bytes = ReadFileBytes(MasterPath());
    // Each record is 728 bytes after the 80-byte header: 80 + 3 * 728 = 2264 bytes.
    ASSERT_EQ(80u + 3 * 728u, bytes.size());
    EXPECT_EQ(3, Int32At(bytes, 8));
    // The second record's raw image: symbol at 0, id at 12, name at 16, dates at 280.
    EXPECT_STREQ("DEF", bytes.data() + 80 + 728);
    // Record 1 starts at byte 80 + 728 = 808. Its id is 100 + 1 and its first date is 38100 + 1,
    // as MakeThree built them.
    EXPECT_EQ(101, Int32At(bytes, 80 + 728 + 12));
    EXPECT_STREQ("Name of DEF", bytes.data() + 80 + 728 + 16);
    EXPECT_EQ(38101.0, DoubleAt(bytes, 80 + 728 + 280));
    EXPECT_EQ(7, Int32At(bytes, 80 + 728 + 304));

    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_ASCII_COMMA, 10));
    ASSERT_EQ(3, dir.GetSymbolCount());
    EXPECT_EQ(38000.0, dir.m_startDate);
    // The loaded table equals the file's records byte for byte. So m_symbols holds each record
    // exactly as stored, 728 bytes each, with no conversion.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 80, dir.m_symbols.data(), 3 * 728));

    // Saved again unchanged, the file stays the same byte for byte.
    ASSERT_EQ(1, dir.Save());
    EXPECT_TRUE(bytes == ReadFileBytes(MasterPath()));
}

// A save compares the master with the table without reading a second whole copy of it (a
// master of 1,000 symbols is 728 KB; of 10,000, 7 MB): an unchanged master keeps its bytes and
// its time, and a change in its first or its last entry is written.
TEST_F(AsciiMaster, ASaveComparesTheMasterWithoutASecondCopyOfIt)
{
    // 1000 records make a master of 80 + 728 * 1000 = 728080 bytes.
    const int count = 1000;
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        ASSERT_EQ(1, dir.Create(folder.Path().c_str(), 38000.0, FORMAT_ASCII_COMMA));
        for (int i = 0; i < count; ++i) {
            ExportSymbolInfo e = Entry(("S" + std::to_string(i)).c_str(), 1000 + i, 38100.0 + i);
            // The entries go straight into m_symbols instead of through AddSymbol. m_modified is
            // set by hand so that Save writes them.
            dir.m_symbols.push_back(e);
        }
        dir.m_modified = 1;
        ASSERT_EQ(1, dir.Save());
    }
    const size_t masterSize = 80 + 728 * (size_t)count;
    const struct {
        const char* name;
        int changed;   // the entry whose last date changes, or -1
    } cases[] = {{"unchanged", -1}, {"the first entry changed", 0}, {"the last entry changed", count - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_ASCII_COMMA, 10));
        ASSERT_EQ(count, dir.GetSymbolCount());
        if (c.changed >= 0)
            dir.m_symbols[(size_t)c.changed].lastDate += 1.0;
        // Files are aged before each save, so a rewrite shows up as a different WriteTimesOfFolder
        // result.
        ASSERT_TRUE(AgeFilesOfFolder(folder.Path()));
        const std::string before = ReadFileBytes(MasterPath());
        const FolderWriteTimes times = WriteTimesOfFolder(folder.Path());
        ASSERT_EQ(masterSize, before.size());

        // The unchanged case requires that no single allocation during Save reaches a quarter of
        // the master (728080 / 4 = 182020 bytes). That rules out reading the whole file into a
        // second buffer.
        ResetLargestAllocation();
        ASSERT_EQ(1, dir.Save()) << dir.LastError();
        if (c.changed < 0) {
            EXPECT_LT(LargestAllocation(), masterSize / 4);
            EXPECT_TRUE(before == ReadFileBytes(MasterPath()));
            EXPECT_EQ(times, WriteTimesOfFolder(folder.Path()));
        } else {
            const std::string after = ReadFileBytes(MasterPath());
            ASSERT_EQ(masterSize, after.size());
            // Whether the change sits in entry 0 or entry 999, the whole file afterwards equals
            // the table.
            EXPECT_EQ(0, std::memcmp(after.data() + 80, dir.m_symbols.data(), masterSize - 80));
            EXPECT_NE(times, WriteTimesOfFolder(folder.Path()));
        }
    }
}

TEST_F(AsciiMaster, SaveAfterRemovingShortensFile)
{
    MakeThree();
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_ASCII_COMMA, 10));
        // Removing a present symbol returns 1 and marks the table modified. No explicit Save
        // follows.
        ASSERT_EQ(1, dir.RemoveSymbol("DEF"));
        EXPECT_EQ(1, dir.m_modified);
        // The destructor writes the modified table.
    }
    const std::string bytes = ReadFileBytes(MasterPath());
    // GHIJKLMN moves up to record 1 at byte 808, and the file shrinks to 80 + 2 * 728 = 1536
    // bytes.
    ASSERT_EQ(80u + 2 * 728u, bytes.size());
    EXPECT_EQ(2, Int32At(bytes, 8));
    EXPECT_STREQ("ABC", bytes.data() + 80);
    EXPECT_STREQ("GHIJKLMN", bytes.data() + 80 + 728);
}

TEST_F(AsciiMaster, SaveNeedsAnExistingMaster)
{
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    ASSERT_EQ(1, dir.Create(folder.Path().c_str(), 0.0, FORMAT_ASCII_COMMA));
    ExportSymbolInfo e = Entry("ABC", 1);
    dir.AddSymbol(&e);
    // The master is deleted while the directory is open. Save then does not create a new one: it
    // returns 0, keeps m_modified at 1, sets an error, and leaves the path absent.
    ASSERT_TRUE(DeleteFileA(MasterPath().c_str()));
    EXPECT_EQ(0, dir.Save());
    EXPECT_EQ(1, dir.m_modified);
    EXPECT_FALSE(dir.LastError().empty());
    EXPECT_FALSE(PathExists(MasterPath()));
    // Cleared so that the destructor, which writes a modified table, does not try again.
    dir.m_modified = 0;
}

TEST_F(AsciiMaster, ReadOnlyMasterLeftAsItWas)
{
    MakeThree();
    const std::string before = ReadFileBytes(MasterPath());
    // With the read-only attribute, Save returns 0 and keeps the table marked modified. The file,
    // including the destructor's attempt, keeps its earlier bytes.
    ASSERT_TRUE(SetFileAttributesA(MasterPath().c_str(), FILE_ATTRIBUTE_READONLY));
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_ASCII_COMMA, 10));
        dir.RemoveSymbol("ABC");
        EXPECT_EQ(0, dir.Save());
        EXPECT_EQ(1, dir.m_modified);
    }
    SetFileAttributesA(MasterPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(before == ReadFileBytes(MasterPath()));
}

TEST_F(AsciiMaster, OtherFormatInHeaderIsRefusedAndKept)
{
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_TAB);
        ASSERT_EQ(1, dir.Create(folder.Path().c_str(), 38500.0, FORMAT_ASCII_TAB));
        ExportSymbolInfo e = Entry("ABC", 1);
        dir.AddSymbol(&e);
        ASSERT_EQ(1, dir.Save());
    }
    const std::string before = ReadFileBytes(MasterPath());
    {
        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        // A tab-format master opened as comma is refused. Open returns 0 and the table stays
        // empty. The start date 38500.0 is still taken from the header, and the error names the
        // header's format.
        EXPECT_EQ(0, dir.Open(folder.Path().c_str(), FORMAT_ASCII_COMMA, 10));
        EXPECT_EQ(0, dir.GetSymbolCount());
        EXPECT_EQ(38500.0, dir.m_startDate);
        EXPECT_TRUE(dir.MasterRefused());
        EXPECT_NE(std::string::npos, dir.LastError().find("format 9"));
        // Neither an explicit save nor the destructor may replace the list it could not read.
        ExportSymbolInfo e = Entry("XYZ", 2);
        // AddSymbol still accepts the entry into memory; only the writes are refused.
        EXPECT_EQ(1, dir.AddSymbol(&e));
        EXPECT_EQ(0, dir.Save());
    }
    EXPECT_TRUE(before == ReadFileBytes(MasterPath()));

    // Opened with its own format it reads as before.
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_TAB);
    // Opened with its own format, the same file loads its one record.
    ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_ASCII_TAB, 10));
    EXPECT_EQ(1, dir.GetSymbolCount());
}

// Damaged files, each refused on load; a save afterwards leaves the file as it was.
TEST_F(AsciiMaster, DamagedMastersAreRefused)
{
    MakeThree();
    const std::string good = ReadFileBytes(MasterPath());

    struct Damage { const char* what; std::string bytes; };
    // Each variant damages a copy of the good three-record file. The count at offset 8 is set to
    // -1 or to 4, one more than there are records. Nine bytes of record 1's symbol become 'X'. 260
    // bytes of record 2's name, from offset 16, become 'N'.
    std::string negative = good;
    const int32_t minusOne = -1;
    std::memcpy(&negative[8], &minusOne, 4);
    std::string tooMany = good;
    const int32_t four = 4;
    std::memcpy(&tooMany[8], &four, 4);
    std::string unterminatedSymbol = good;
    std::memset(&unterminatedSymbol[80 + 728], 'X', 9);
    std::string unterminatedName = good;
    std::memset(&unterminatedName[80 + 2 * 728 + 16], 'N', 260);
    // "truncated record" cuts 100 bytes from the end. "record missing" cuts exactly one 728-byte
    // record, leaving a count of 3 with two records. The empty file and the 40-byte header are too
    // short for the 80-byte header.
    const Damage damages[] = {
        {"empty file", std::string()},
        {"short header", good.substr(0, 40)},
        {"truncated record", good.substr(0, good.size() - 100)},
        {"record missing", good.substr(0, good.size() - 728)},
        {"negative count", negative},
        {"count above records", tooMany},
        {"symbol without end", unterminatedSymbol},
        {"name without end", unterminatedName},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        WriteFileBytes(MasterPath(), d.bytes);
        {
            CExportDirectory dir;
            dir.Init(FORMAT_ASCII_COMMA);
            EXPECT_EQ(0, dir.Open(folder.Path().c_str(), FORMAT_ASCII_COMMA, 10));
            EXPECT_EQ(0, dir.GetSymbolCount());
            EXPECT_TRUE(dir.MasterRefused());
            EXPECT_FALSE(dir.LastError().empty());
            ExportSymbolInfo e = Entry("NEW", 9);
            dir.AddSymbol(&e);
            EXPECT_EQ(0, dir.Save());
            // Reload does not lift the refusal.
            dir.Reload();
            EXPECT_TRUE(dir.MasterRefused());
        }
        // Every refused file keeps its damaged bytes, the empty file included.
        EXPECT_TRUE(d.bytes == ReadFileBytes(MasterPath()));
    }

    // Created anew on purpose, the directory may be written again.
    CExportDirectory dir;
    dir.Init(FORMAT_ASCII_COMMA);
    EXPECT_EQ(0, dir.Open(folder.Path().c_str(), FORMAT_ASCII_COMMA, 10));
    // An explicit Create after the refused Open clears the refusal. The next save writes one
    // record: 80 + 728 = 808 bytes.
    ASSERT_EQ(1, dir.Create(folder.Path().c_str(), 0.0, FORMAT_ASCII_COMMA));
    EXPECT_FALSE(dir.MasterRefused());
    ExportSymbolInfo e = Entry("NEW", 9);
    dir.AddSymbol(&e);
    EXPECT_EQ(1, dir.Save());
    EXPECT_EQ(80u + 728u, ReadFileBytes(MasterPath()).size());
}

// A file longer than its count needs: every promised entry is read, the tail ignored, and the
// file kept aside by the next save before it drops the tail; opening writes nothing.
TEST_F(AsciiMaster, BytesAfterTheLastEntryAreIgnoredAndTheFileKept)
{
    MakeThree();
    const std::string good = ReadFileBytes(MasterPath());
    struct Tail { const char* what; std::string bytes; int32_t count; };
    const Tail tails[] = {
        {"a fragment", good + std::string(100, '\x7f'), 3},
        {"a whole record more than counted", good, 2},
    };
    for (const Tail& t : tails) {
        SCOPED_TRACE(t.what);
        std::string bytes = t.bytes;
        // The count at offset 8 is overwritten with a value below what the bytes hold. In the
        // second case, three records remain in the file while the count says 2.
        std::memcpy(&bytes[8], &t.count, 4);
        WriteFileBytes(MasterPath(), bytes);
        DeleteFileA((MasterPath() + ".damaged").c_str());
        // Opening twice gives the same "ignored" message naming ".damaged" each time. No such file
        // is made by opening, as the check after the loop shows.
        for (int load = 0; load < 2; ++load) {
            CExportDirectory dir;
            dir.Init(FORMAT_ASCII_COMMA);
            ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_ASCII_COMMA, 10));
            ASSERT_EQ(t.count, dir.GetSymbolCount());
            EXPECT_STREQ("ABC", dir.m_symbols[0].symbol);
            EXPECT_STREQ("DEF", dir.m_symbols[1].symbol);
            EXPECT_NE(std::string::npos, dir.LastError().find("ignored")) << dir.LastError();
            EXPECT_NE(std::string::npos, dir.LastError().find(".damaged")) << dir.LastError();
            EXPECT_FALSE(dir.MasterRefused());
        }
        EXPECT_FALSE(PathExists(MasterPath() + ".damaged"));

        CExportDirectory dir;
        dir.Init(FORMAT_ASCII_COMMA);
        ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_ASCII_COMMA, 10));
        ExportSymbolInfo e = Entry("NEW", 9);
        ASSERT_EQ(1, dir.AddSymbol(&e));
        ASSERT_EQ(1, dir.Save()) << dir.LastError();
        // The first save after such an open keeps the old bytes unchanged as nvxexp.mas.damaged,
        // with no "-2" copy. It then writes only the counted records plus the new one.
        EXPECT_TRUE(bytes == ReadFileBytes(MasterPath() + ".damaged"));
        EXPECT_FALSE(PathExists(MasterPath() + ".damaged-2"));
        const std::string saved = ReadFileBytes(MasterPath());
        // The fragment case (count 3) gives 80 + 728 * 4 = 2992 bytes. The whole-record case
        // (count 2) gives 80 + 728 * 3 = 2264 bytes.
        ASSERT_EQ(80u + 728u * (t.count + 1), saved.size());
        EXPECT_EQ(bytes.substr(80, 728u * t.count), saved.substr(80, 728u * t.count));
        ASSERT_EQ(1, dir.Open(folder.Path().c_str(), FORMAT_ASCII_COMMA, 10));
        // The rewritten file has no tail left, so a fresh Open reports nothing.
        EXPECT_TRUE(dir.LastError().empty()) << dir.LastError();
    }
}
