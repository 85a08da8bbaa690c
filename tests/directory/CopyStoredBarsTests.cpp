// A copy into a file of the same layout carries the source byte for byte (open interest, a
// column-header line and the source's decimals included); into another layout it carries the
// bars as the store reads them, with its fix-ups (a missing open is the close, an open above
// the high is the high), as every other reader of the source sees them.
#include "directory/DirectoryTestSupport.h"

#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/store/MbfFloat.h"
#include "NVXZenbar/store/MetaStockDataRecord.h"
#include "NVXZenbar/symbols/CopyMoveSymbols.h"
#include "pricefile/StoreTestHelpers.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const int kJan2 = 738888;   // day number of 2 January 2023

// Bars whose stored values reading would change: no open, high or low; an open above the high.
const std::vector<PERIODE> kStored = {
    Bar(kJan2, 0.0f, 0.0f, 0.0f, 10.5f, 100, 0, 0),
    Bar(kJan2 + 1, 12.0f, 11.0f, 9.0f, 10.0f, 200, 0, 0),
    Bar(kJan2 + 2, 10.0f, 11.0f, 9.5f, 10.25f, 300, 0, 0),
};

// A daily MetaStock file of `fields` fields holding the bars as they are (7 fields: open
// interest 1000 + i; 5 fields: no open).
std::string MetaStockFileOf(const std::vector<PERIODE>& bars, int fields = 7)
{
    MetaStockLayout layout;
    GetMetaStockLayout(fields, false, layout);
    const size_t size = 4 * (size_t)fields;
    std::string file(size, '\0');
    const uint16_t count = (uint16_t)(bars.size() + 1);
    std::memcpy(&file[2], &count, 2);
    for (size_t i = 0; i < bars.size(); ++i) {
        uint8_t record[32] = {};
        EncodeMetaStockRecord(bars[i], layout, record);
        if (fields == 7)
            IeeeToMbf(1000.0f + (float)i, record + 24);
        file.append(reinterpret_cast<const char*>(record), size);
    }
    return file;
}

// The bars of the symbol's file as the store reads them (fixUps) or as the file stores them.
std::vector<PERIODE> LoadedBars(const NVXZenbaroutInfo& record, const std::string& symbol, bool fixUps)
{
    ExportSymbolInfo entry;
    EXPECT_TRUE(ReadEntry(record, symbol, entry)) << symbol;
    CExportDataFile file;
    file.SetPriceFixUps(fixUps);
    EXPECT_TRUE(file.LoadBars(record.path, &entry, record.format)) << file.LastError();
    return file.m_bars;
}

// The symbol's master entry takes another field count.
void SetFieldCount(const NVXZenbaroutInfo& record, const std::string& symbol, int fields)
{
    CExportDirectory directory;
    directory.Init(record.format);
    ASSERT_TRUE(directory.Open(record.path, record.format, record.interval)) << directory.LastError();
    const int at = directory.FindSymbol(symbol.c_str());
    ASSERT_GE(at, 0);
    directory.GetSymbol(at)->fieldCount = fields;
    directory.m_modified = 1;
    ASSERT_TRUE(directory.Save()) << directory.LastError();
}

class CopyStoredBarsTest : public DirectoryTest
{
protected:
    void Copy(const NVXZenbaroutInfo& source, const NVXZenbaroutInfo& target, const std::string& symbol, int id)
    {
        ExportSymbolInfo entry;
        ASSERT_TRUE(ReadEntry(source, symbol, entry));
        entry.id = id;
        const CopyMoveOutcome outcome = CopyOrMoveSymbols(source, {entry}, target, false);
        EXPECT_EQ(std::vector<std::string>{symbol}, outcome.copied) << DescribeCopyMoveOutcome(outcome, false);
    }
};

}  // namespace

TEST_F(CopyStoredBarsTest, MetaStockCopiesCarryTheStoredRecords)
{
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("ms"), FORMAT_METASTOCK,
        {{"ALPHA", "Alpha Industries AG", 0, MakeBars(kJan2, 3, 10.0f)}});
    ExportSymbolInfo alpha;
    ASSERT_TRUE(ReadEntry(source, "ALPHA", alpha));
    const std::string sourceBytes = MetaStockFileOf(kStored);
    WriteFileBytes(DataFilePath(source, alpha), sourceBytes);

    // Into a MetaStock directory: the same records, byte for byte.
    const NVXZenbaroutInfo ms = MakeDirectoryWithHistory(Folder("ms2"), FORMAT_METASTOCK,
        {{"KEEP", "Kept", 0, MakeBars(kJan2, 2, 1.0f)}});
    Copy(source, ms, "ALPHA", 10001);
    ExportSymbolInfo copied;
    ASSERT_TRUE(ReadEntry(ms, "ALPHA", copied));
    EXPECT_EQ(sourceBytes, ReadFileBytes(DataFilePath(ms, copied)));

    // Into an ASCII directory: the bars as the store reads them, with the missing prices filled
    // in and the open put inside the day's range.
    const NVXZenbaroutInfo asc = MakeDirectoryWithHistory(Folder("asc"), FORMAT_ASCII_COMMA,
        {{"KEEP", "Kept", 10003, MakeBars(kJan2, 2, 1.0f)}});
    Copy(source, asc, "ALPHA", 10001);
    EXPECT_EQ(BarsText(LoadedBars(source, "ALPHA", true)), BarsText(LoadedBars(asc, "ALPHA", false)));
    ASSERT_TRUE(ReadEntry(asc, "ALPHA", copied));
    EXPECT_EQ(std::string("230102,10.500,10.500,10.500,10.500,100\r\n"
                          "230103,11.000,11.000,9.000,10.000,200\r\n"
                          "230104,10.000,11.000,9.500,10.250,300\r\n"),
              ReadFileBytes(DataFilePath(asc, copied)));
}

// A MetaStock file of five fields stores no open: copied into an ASCII layout, every line has
// the close as its open (as the store reads it), never a price of 0.
TEST_F(CopyStoredBarsTest, AFiveFieldMetaStockSourceGivesTheCloseAsTheOpen)
{
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("ms5"), FORMAT_METASTOCK,
        {{"ALPHA", "Alpha Industries AG", 0, MakeBars(kJan2, 3, 10.0f)}});
    SetFieldCount(source, "ALPHA", 5);
    ExportSymbolInfo alpha;
    ASSERT_TRUE(ReadEntry(source, "ALPHA", alpha));
    ASSERT_EQ(5, alpha.fieldCount);
    const std::vector<PERIODE> bars = {
        Bar(kJan2, 0.0f, 11.0f, 9.0f, 10.5f, 100, 0, 0),
        Bar(kJan2 + 1, 0.0f, 12.0f, 10.0f, 11.25f, 200, 0, 0),
    };
    WriteFileBytes(DataFilePath(source, alpha), MetaStockFileOf(bars, 5));

    for (int format : {FORMAT_ASCII_COMMA, FORMAT_ASCII_COMMA_YYYYMMDD}) {
        SCOPED_TRACE(format);
        const NVXZenbaroutInfo asc = MakeDirectoryWithHistory(Folder("asc" + std::to_string(format)), format,
            {{"KEEP", "Kept", 10003, MakeBars(kJan2, 2, 1.0f)}});
        Copy(source, asc, "ALPHA", 10001);
        const std::vector<PERIODE> copied = LoadedBars(asc, "ALPHA", false);
        ASSERT_EQ(2u, copied.size());
        for (const PERIODE& bar : copied)
            EXPECT_EQ(bar.close, bar.open) << bar.day;
        EXPECT_EQ(BarsText(LoadedBars(source, "ALPHA", true)), BarsText(copied));
    }
}

TEST_F(CopyStoredBarsTest, AsciiCopiesIntoTheSameFormatAreByteForByte)
{
    const NVXZenbaroutInfo source = MakeDirectoryWithHistory(Folder("asc"), FORMAT_ASCII_COMMA,
        {{"ALPHA", "Alpha Industries AG", 10001, MakeBars(kJan2, 3, 10.0f)}});
    ExportSymbolInfo alpha;
    ASSERT_TRUE(ReadEntry(source, "ALPHA", alpha));
    const std::string sourceBytes = "Date,Open,High,Low,Close,Volume\r\n"
                                    "230102,0,0,0,10.5,100\r\n"
                                    "230103,12.0,11.0,9.0,10.0,200\r\n";
    WriteFileBytes(DataFilePath(source, alpha), sourceBytes);

    const NVXZenbaroutInfo same = MakeDirectoryWithHistory(Folder("asc2"), FORMAT_ASCII_COMMA,
        {{"ALPHA", "Alpha as the target holds it", 10001, MakeBars(kJan2 + 50, 2, 7.0f)}});
    Copy(source, same, "ALPHA", 10001);
    ExportSymbolInfo copied;
    ASSERT_TRUE(ReadEntry(same, "ALPHA", copied));
    EXPECT_EQ(sourceBytes, ReadFileBytes(DataFilePath(same, copied)));
    EXPECT_EQ(kJan2 - OLE_DATE_DAY_OFFSET, (int)copied.firstDate);
    EXPECT_EQ(kJan2 + 1 - OLE_DATE_DAY_OFFSET, (int)copied.lastDate);

    // Another ASCII format: the bars as the store reads them, in its own lines.
    const NVXZenbaroutInfo other = MakeDirectoryWithHistory(Folder("asc15"), FORMAT_ASCII_COMMA_YYYYMMDD,
        {{"KEEP", "Kept", 10003, MakeBars(kJan2, 2, 1.0f)}});
    Copy(source, other, "ALPHA", 10001);
    ASSERT_TRUE(ReadEntry(other, "ALPHA", copied));
    EXPECT_EQ(std::string("20230102,10.500,10.500,10.500,10.500,100\r\n"
                          "20230103,11.000,11.000,9.000,10.000,200\r\n"),
              ReadFileBytes(DataFilePath(other, copied)));
}
