// A MetaStock data file whose header count its size does not bear out is no price history to
// merge into: it is refused and never written over. A count one record apart, as an append of
// another program that was interrupted leaves it, is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ForeignFolderFixtures.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "StoreTestHelpers.h"
#include "TempFolder.h"

namespace {

std::string WithCount(std::string file, int count)
{
    file[2] = (char)(count & 0xFF);
    file[3] = (char)((count >> 8) & 0xFF);
    return file;
}

} // namespace

TEST(DamagedDataFile, HeaderCountMustFitTheSize)
{
    std::vector<std::string> records;
    for (int d = 3; d <= 7; ++d)
        records.push_back(MsRecord(7, {MsDate(2005, 1, d), 1, 2, 1, 2, 3}));
    const std::string sound = MsDataFile(7, records);  // counts 6: the header and five bars
    std::string garbage(28 * 6, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = (char)(i * 37 + 11);

    const struct {
        const char* what;
        std::string bytes;
        bool read;
    } cases[] = {
        {"exact", sound, true},
        {"one record not yet counted", WithCount(sound, 5), true},
        {"one record counted, not yet written", WithCount(sound, 7), true},
        {"two records too few", WithCount(sound, 4), false},
        {"two records too many", WithCount(sound, 8), false},
        {"no count", WithCount(sound, 0), false},
        {"count of another file", WithCount(sound, 0x1206), false},
        {"garbage", garbage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteFileBytes(folder.File("f1.DAT"), c.bytes);
        ExportSymbolInfo entry = Entry("ABC", 1);
        entry.fileNumber = 1;
        CExportDataFile file;
        EXPECT_EQ(file.LoadBars(folder.Path().c_str(), &entry, FORMAT_METASTOCK) != 0, c.read) << file.LastError();
        PeriodeArray received = {Bar(Day(2005, 1, 10), 1, 2, 1, 2, 3)};
        file.MergeBars(&received);
        if (c.read) {
            EXPECT_EQ(file.LoadStatus(), DATAFILE_LOADED);
            EXPECT_EQ(file.m_bars.size(), 6u);
            EXPECT_EQ(file.SaveBars(0), 1) << file.LastError();
            EXPECT_EQ(U16(ReadFileBytes(folder.File("f1.DAT")), 2), 7);
        } else {
            EXPECT_EQ(file.LoadStatus(), DATAFILE_UNREADABLE);
            EXPECT_NE(file.LastError().find("is damaged: its header counts"), std::string::npos) << file.LastError();
            EXPECT_EQ(file.SaveBars(1), 0);
            EXPECT_EQ(ReadFileBytes(folder.File("f1.DAT")), c.bytes);
        }
    }
}
