// The four configuration files byte by byte: the expected images are laid out here by hand,
// field by field at their offsets, so that a wrong field order or size in a record shows up
// (a round trip through the same structures would not see it). The files are named literally.
#include "ConfigTestFolder.h"

#include "NVXZenbar/config/ConfigStore.h"
#include "support/FieldTable.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

namespace {

// A zero-filled image written field by field at absolute offsets.
class Image
{
public:
    // Every byte not written stays zero, and those zeros stand for the tails of text fields, the
    // reserved area and the padding in the expected files.
    explicit Image(size_t size) : m_bytes(size, 0) {}
    // I32, I16 and F64 copy the value's bytes as they lie in memory, so the image has the
    // machine's own byte order. Each returns the image, so writes can be chained.
    Image& I32(size_t at, int32_t value) { return Raw(at, &value, 4); }
    Image& I16(size_t at, int16_t value) { return Raw(at, &value, 2); }
    Image& F64(size_t at, double value) { return Raw(at, &value, 8); }
    // Only the characters are copied, not the terminating zero, which the zero fill supplies. For
    // example, Text(8, "4711") sets bytes 8 to 11 and leaves byte 12 zero.
    Image& Text(size_t at, const char* text) { return Raw(at, text, std::strlen(text)); }
    const std::vector<unsigned char>& Bytes() const { return m_bytes; }

private:
    Image& Raw(size_t at, const void* data, size_t size)
    {
        // A field that would run past the image counts as a failed expectation, so a mistyped
        // offset in an expected layout shows up as a failure.
        EXPECT_LE(at + size, m_bytes.size());
        std::memcpy(&m_bytes[at], data, size);
        return *this;
    }
    std::vector<unsigned char> m_bytes;
};

// Every field of the user record with a value of its own, so that two swapped fields differ.
UserSettings SampleSettings()
{
    UserSettings s;
    // InitUserSettings runs first. outputFile is not set below, so it keeps the value
    // InitUserSettings gives it, and the expected image holds that value as "output.txt" at 796.
    InitUserSettings(&s);
    std::strcpy(s.account, "4711");
    std::strcpy(s.password, "s3cret");
    s.formatFilter = 15;
    s.activeList = 2;
    std::strcpy(s.inputFile, "C:\\defs\\in.txt");
    s.dirSortColumn = 3;
    s.symbolSortColumn = 2;
    s.searchSortColumn = 5;
    s.dirSortDirection = 1;
    s.symbolSortDirection = 7;
    s.searchSortDirection = 9;
    s.selectedDir = 11;
    return s;
}

std::vector<unsigned char> ExpectedUserFile()
{
    // Version and size are int32; account, password, input file and output file are 260 bytes
    // each. For example, 8 + 4 × 260 + 2 × 4 = 1056, and 1056 + 200 reserved bytes = 1256. Seven
    // int32 sort and selection fields from 1256 end at 1284, which is the size the record states
    // at offset 4.
    return Image(1284)
        .I32(0, 0x10000)
        .I32(4, 1284)
        .Text(8, "4711")
        // 268: the password field stays zero; the password goes to the protected store.
        .I32(528, 15)
        .I32(532, 2)
        .Text(536, "C:\\defs\\in.txt")
        .Text(796, "output.txt")
        // 1056: 200 reserved bytes, zero.
        .I32(1256, 3)
        .I32(1260, 2)
        .I32(1264, 5)
        .I32(1268, 1)
        .I32(1272, 7)
        .I32(1276, 9)
        .I32(1280, 11)
        .Bytes();
}

std::vector<NVXZenbaroutInfo> SampleDirectories()
{
    NVXZenbaroutInfo a;
    std::strcpy(a.path, "C:\\Data\\MS\\");
    a.format = 4;
    a.startDate = 36526.5;
    a.symbolCount = 42;
    a.catalogId = 77;
    std::strcpy(a.catalogName, "DAX");
    a.interval = 30;
    // b leaves catalogId and catalogName unset, and the expected image has zero at their offsets.
    NVXZenbaroutInfo b;
    std::strcpy(b.path, "D:\\Ascii\\");
    b.format = 21;
    b.startDate = 40000.0;
    b.symbolCount = 3;
    b.interval = 5;
    return {a, b};
}

std::vector<unsigned char> ExpectedDirectoryFile()
{
    // Each record is 544 bytes: path[260], int32 format at 260, the double startDate at 264,
    // symbolCount at 272, catalogId at 276, catalogName[260] from 280 to 539, int16 interval at
    // 540, then two zero bytes. Records follow one another with no count before them, so the
    // second starts at 544 and the file is 1088 bytes.
    std::vector<unsigned char> a = Image(544)
        .Text(0, "C:\\Data\\MS\\").I32(260, 4).F64(264, 36526.5).I32(272, 42).I32(276, 77)
        .Text(280, "DAX").I16(540, 30).Bytes();
    std::vector<unsigned char> b = Image(544)
        .Text(0, "D:\\Ascii\\").I32(260, 21).F64(264, 40000.0).I32(272, 3).I32(276, 0)
        .I16(540, 5).Bytes();
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<CNVXDirListInfo*> SampleLists()
{
    // The test frees these objects with FreeDirLists once Store has returned.
    CNVXDirListInfo* first = MakeList("DAX", {"C:\\Data\\MS\\"});
    CNVXDirListInfo* second = MakeList("Imported", {"C:\\Data\\MS\\", "D:\\Ascii\\"});
    second->format = 9;
    return {first, second};
}

// The first list takes 268 + 260 = 528 bytes from offset 4, so the second list begins at 532 and
// its two paths begin at 800 and 1060. The file is 4 + 528 + 788 = 1320 bytes. The first list is
// expected to have format 50, although SampleLists sets only the second list's format.
std::vector<unsigned char> ExpectedListFile()
{
    // int32 count, then per list: name[260], int32 format, int32 n, n paths of 260 bytes.
    return Image(4 + (268 + 260) + (268 + 2 * 260))
        .I32(0, 2)
        .Text(4, "DAX").I32(4 + 260, 50).I32(4 + 264, 1).Text(4 + 268, "C:\\Data\\MS\\")
        .Text(532, "Imported").I32(532 + 260, 9).I32(532 + 264, 2)
        .Text(532 + 268, "C:\\Data\\MS\\").Text(532 + 528, "D:\\Ascii\\")
        .Bytes();
}

WindowLayout SampleWindow()
{
    // For the search page's placement only length, showCmd and the normal rectangle are set, and
    // the expected image has zeros in the rest of that part.
    WindowLayout w;
    w.hasPlacement = true;
    w.placement.length = 44;
    w.placement.flags = 2;
    w.placement.showCmd = SW_SHOWMAXIMIZED;
    w.placement.ptMinPosition = POINT{-1, -2};
    w.placement.ptMaxPosition = POINT{-3, -4};
    w.placement.rcNormalPosition = RECT{10, 20, 1010, 620};
    w.splitter = 421;
    w.hasColumns = true;
    w.columnWidths = {180, 150, 40};
    w.searchPlacement.length = 44;
    w.searchPlacement.showCmd = SW_SHOWNORMAL;
    w.searchPlacement.rcNormalPosition = RECT{5, 6, 805, 506};
    w.searchSplitter = 300;
    return w;
}

// The first 44 bytes are the placement's fields in order: length, flags, showCmd, the two points
// as x and y, then the rectangle as left, top, right, bottom. With three widths the file ends at
// 108 + 4 = 112.
std::vector<unsigned char> ExpectedWindowFile()
{
    // n = 3: widths at 52, the search page's placement at 52 + 4n = 64, its splitter at 96 + 4n = 108.
    return Image(112)
        .I32(0, 44).I32(4, 2).I32(8, SW_SHOWMAXIMIZED).I32(12, -1).I32(16, -2).I32(20, -3).I32(24, -4)
        .I32(28, 10).I32(32, 20).I32(36, 1010).I32(40, 620)
        .I32(44, 421)
        .I32(48, 3)
        .I32(52, 180).I32(56, 150).I32(60, 40)
        .I32(64, 44).I32(64 + 8, SW_SHOWNORMAL).I32(64 + 28, 5).I32(64 + 32, 6).I32(64 + 36, 805).I32(64 + 40, 506)
        .I32(108, 300)
        .Bytes();
}

} // namespace

// Store gets every sample at once, and then each of the four files is compared with its hand-made
// image. A field written at a wrong offset or width fails here even if Load would read it back the
// same way.
TEST(ConfigBytes, StoreWritesTheFilesFieldByField)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    UserSettings settings = SampleSettings();
    std::vector<CNVXDirListInfo*> lists = SampleLists();
    config.Store(settings, SampleDirectories(), lists, SampleWindow());
    FreeDirLists(lists);
    EXPECT_TRUE(config.Problems().empty());

    EXPECT_EQ(ExpectedUserFile(), FileBytes(folder.File("NVXExpUsr.cfg")));
    EXPECT_EQ(ExpectedDirectoryFile(), FileBytes(folder.File("NVXExpDir.cfg")));
    EXPECT_EQ(ExpectedListFile(), FileBytes(folder.File("NVXLstDir.cfg")));
    EXPECT_EQ(ExpectedWindowFile(), FileBytes(folder.File("NVXExpWnd.cfg")));
    EXPECT_FALSE(PathExists(folder.File("NVXZenbar.ini")));   // read only, never written
}

// This is the reverse of the test above: the hand-made images are written as files, and Load must
// take each field from its offset.
TEST(ConfigBytes, LoadTakesEachFieldFromItsOffset)
{
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    WriteBytes(folder.File("NVXExpUsr.cfg"), ExpectedUserFile());
    WriteBytes(folder.File("NVXExpDir.cfg"), ExpectedDirectoryFile());
    WriteBytes(folder.File("NVXLstDir.cfg"), ExpectedListFile());
    WriteBytes(folder.File("NVXExpWnd.cfg"), ExpectedWindowFile());

    UserSettings s;
    InitUserSettings(&s);
    // It is false going in, so an expected true shows that Load found the sort fields in the user
    // record.
    bool sortStateRead = false;
    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    WindowLayout w;
    config.Load(s, sortStateRead, dirs, lists, w);
    EXPECT_TRUE(config.Problems().empty());

    ASSERT_EQ(2u, dirs.size());
    ASSERT_EQ(2u, lists.size());
    ExpectFields({
        RECORD_FIELD(s.version, 0x10000),
        RECORD_FIELD(s.size, 1284),
        RECORD_FIELD(s.account, "4711"),
        RECORD_FIELD(s.password, ""),   // no protected store here and an empty field
        RECORD_FIELD(s.formatFilter, 15),
        RECORD_FIELD(s.activeList, 2),
        RECORD_FIELD(s.inputFile, "C:\\defs\\in.txt"),
        RECORD_FIELD(s.outputFile, "output.txt"),
        RECORD_FIELD(sortStateRead, true),
        RECORD_FIELD(s.dirSortColumn, 3),
        RECORD_FIELD(s.symbolSortColumn, 2),
        RECORD_FIELD(s.searchSortColumn, 5),
        RECORD_FIELD(s.dirSortDirection, 1),
        RECORD_FIELD(s.symbolSortDirection, 7),
        RECORD_FIELD(s.searchSortDirection, 9),

        RECORD_FIELD(dirs[0].path, "C:\\Data\\MS\\"),
        RECORD_FIELD(dirs[0].format, 4),
        RECORD_FIELD(dirs[0].startDate, 36526.5),
        RECORD_FIELD(dirs[0].symbolCount, 42),
        RECORD_FIELD(dirs[0].catalogId, 77),
        RECORD_FIELD(dirs[0].catalogName, "DAX"),
        RECORD_FIELD(dirs[0].interval, 30),
        RECORD_FIELD(dirs[1].format, 21),
        RECORD_FIELD(dirs[1].interval, 5),

        RECORD_FIELD(lists[0]->name, "DAX"),
        RECORD_FIELD(lists[0]->format, 50),
        RECORD_FIELD(lists[0]->paths, std::vector<std::string>{"C:\\Data\\MS\\"}),
        RECORD_FIELD(lists[1]->name, "Imported"),
        RECORD_FIELD(lists[1]->format, 9),
        RECORD_FIELD(lists[1]->paths, (std::vector<std::string>{"C:\\Data\\MS\\", "D:\\Ascii\\"})),

        RECORD_FIELD(w.hasPlacement, true),
        RECORD_FIELD(w.placement.showCmd, SW_SHOWMAXIMIZED),
        RECORD_FIELD(w.placement.ptMaxPosition.x, -3),
        RECORD_FIELD(w.placement.rcNormalPosition.bottom, 620),
        RECORD_FIELD(w.splitter, 421),
        RECORD_FIELD(w.hasColumns, true),
        RECORD_FIELD(w.columnWidths, (std::vector<int32_t>{180, 150, 40})),
        RECORD_FIELD(w.searchPlacement.length, 44),
        RECORD_FIELD(w.searchPlacement.rcNormalPosition.right, 805),
        RECORD_FIELD(w.searchSplitter, 300),
    });
    // The caller frees the list objects that Load created.
    FreeDirLists(lists);
}

TEST(ConfigBytes, OldFormFieldsLandAtTheirPlaceInTheNewRecord)
{
    // The older file is the new record's bytes 8 to 1055: account, password, filter, active
    // list, input and output file, without version, size, reserved and sort fields.
    ConfigTestFolder folder;
    CConfigStore config;
    ASSERT_TRUE(config.SetFolder(folder.Path()));
    // The rest of the 260-byte buffer is zero. ScrambleText changes the text in place, and the
    // scrambled text is what the older record holds in its password field.
    char scrambled[260] = "pw";
    ScrambleText(scrambled);
    // At 1048 bytes this is the older form's whole size. Each field sits 8 bytes before its offset
    // in the new record; for example, the input file is at 528 instead of 536 and the output file
    // at 788 instead of 796.
    WriteBytes(folder.File("NVXExpUsr.cfg"), Image(1048)
        .Text(0, "12345").Text(260, scrambled).I32(520, 9).I32(524, 3)
        .Text(528, "defs.txt").Text(788, "answer.txt").Bytes());
    WriteBytes(folder.File("NVXExpDir.cfg"), ExpectedDirectoryFile());

    UserSettings s;
    InitUserSettings(&s);
    // It is true going in, so false afterwards shows that Load found no sort state in the older
    // record.
    bool sortStateRead = true;
    std::vector<NVXZenbaroutInfo> dirs;
    std::vector<CNVXDirListInfo*> lists;
    WindowLayout w;
    config.Load(s, sortStateRead, dirs, lists, w);
    EXPECT_FALSE(sortStateRead);
    EXPECT_EQ(0, s.version);
    EXPECT_STREQ("pw", s.password);
    ASSERT_EQ(2u, dirs.size());
    // With the older user record, both loaded intervals are expected to be 10, although the
    // directory file holds 30 and 5.
    EXPECT_EQ(10, dirs[0].interval);
    EXPECT_EQ(10, dirs[1].interval);

    s.selectedDir = 1;
    config.Store(s, dirs, lists, w);
    // Store writes the new form back: version 0x10000 and size 1284 are filled in, the password
    // field stays zero, and selectedDir lands at 1280.
    EXPECT_EQ(Image(1284)
                  .I32(0, 0x10000).I32(4, 1284).Text(8, "12345").I32(528, 9).I32(532, 3)
                  .Text(536, "defs.txt").Text(796, "answer.txt").I32(1280, 1).Bytes(),
              FileBytes(folder.File("NVXExpUsr.cfg")));
}
