// Folders that other programs wrote: each is loaded, a few received bars are merged and saved as
// an update does, and the files are compared byte for byte with the originals outside the
// records and counts that the merge changed.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ForeignFolderFixtures.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/store/MbfFloat.h"
#include "NVXZenbar/store/MetaStockDataRecord.h"
#include "StoreTestHelpers.h"
#include "TempFolder.h"

namespace {

typedef std::vector<std::pair<size_t, size_t>> Ranges;

float FieldAt(const std::string& file, size_t offset)
{
    return MbfToIeee(reinterpret_cast<const uint8_t*>(file.data()) + offset);
}

class ForeignFolder : public ::testing::Test
{
protected:
    void Open(CExportDirectory& dir, int format = FORMAT_METASTOCK)
    {
        dir.Init(format);
        ASSERT_EQ(dir.Open(folder.Path().c_str(), format, 10), 1) << dir.LastError();
    }
    int Index(const CExportDirectory& dir, const char* symbol)
    {
        for (size_t i = 0; i < dir.m_symbols.size(); ++i) {
            if (std::strcmp(dir.m_symbols[i].symbol, symbol) == 0)
                return (int)i;
        }
        ADD_FAILURE() << symbol << " not listed";
        return 0;
    }
    // What the update does for one symbol: load, merge, save, take the dates of the bars.
    void Update(CExportDirectory& dir, const char* symbol, PeriodeArray received, int format = FORMAT_METASTOCK)
    {
        ExportSymbolInfo& entry = dir.m_symbols[(size_t)Index(dir, symbol)];
        CExportDataFile file;
        file.LoadBars(dir.m_directory, &entry, format);
        ASSERT_NE(file.LoadStatus(), DATAFILE_UNREADABLE) << file.LastError();
        file.MergeBars(&received);
        ASSERT_EQ(file.SaveBars(0), 1) << file.LastError();
        entry.firstDate = DayNumberToOleDate(file.m_bars.front().day, file.m_bars.front().time).GetValue();
        entry.lastDate = DayNumberToOleDate(file.m_bars.back().day, file.m_bars.back().time).GetValue();
    }
    std::string Bytes(const char* name) const { return ReadFileBytes(folder.File(name)); }
    void Write(const char* name, const std::string& bytes) const { WriteFileBytes(folder.File(name), bytes); }
    void ExpectOnly(const char* name, const std::string& before, const Ranges& allowed) const
    {
        std::string detail;
        EXPECT_TRUE(ChangesOnlyWithin(before, Bytes(name), allowed, &detail)) << name << ": " << detail;
    }

    TempFolder folder;
};

ForeignEntry Fe(int fileNumber, const char* symbol, const char* name, int32_t first, int32_t last, int fields = 7,
                char period = 'D')
{
    return MakeForeignEntry(fileNumber, symbol, name, first, last, fields, period);
}

} // namespace

// A daily MetaStock folder of another program: long names with bytes after their NUL, template
// bytes of its own, a second MASTER count above the record count, open interest, fractional
// volumes, zero and negative prices, a history from 1928, an intraday entry, an XMASTER with
// the first-date placeholder and symbols too long for the table.
TEST_F(ForeignFolder, UpdateChangesOnlyWhatItReceived)
{
    std::vector<ForeignEntry> master = {
        Fe(1, "ABC", "Abc Holding Incorporated", 20050103, 20050107),
        Fe(2, "OIFUT", "Open interest future", 20050103, 20050107, 8),
        Fe(4, "INTRA", "Intraday entry", 20050103, 20050104, 7, 'I'),
        Fe(5, "OLD1928", "History from 1928", 19280103, 20050107),
    };
    master[2].interval = 5;
    std::vector<ForeignEntry> xmaster = {
        Fe(300, "XYZ", "Xyz with placeholder", 20040105, 20050107),
        Fe(301, "ESZ2024-CMEX", "E-mini December A", 20040105, 20050107),
        Fe(302, "ESZ2024-CMEY", "E-mini December B", 20040105, 20050107),
    };
    xmaster[0].placeholderFirstDate = true;
    Write("MASTER", ForeignMasterFile(master, 9));
    Write("EMASTER", ForeignEMasterFile(master, 9));
    Write("XMASTER", ForeignXMasterFile(xmaster));
    Write("f1.DAT", MsDataFile(7, {
        MsRecord(7, {MsDate(2005, 1, 3), 10.125f, 10.5f, 9.875f, 10.25f, 1200.7f, 55.0f}),
        MsRecord(7, {MsDate(2005, 1, 4), 0.0f, 10.5f, 10.0f, 10.25f, 3.7f}),
        MsRecord(7, {MsDate(2005, 1, 5), -2.5f, -1.25f, -3.75f, -2.0f, 10.0f}),
        MsRecord(7, {MsDate(2005, 1, 6), 10.33333f, 10.66667f, 10.1f, 10.4f, 1000.0f}),
        MsRecord(7, {MsDate(2005, 1, 7), 10.0f, 11.0f, 9.0f, 10.5f, 2000.0f, 77.0f}),
    }));
    Write("f2.DAT", MsDataFile(8, {
        MsRecord(8, {MsDate(2005, 1, 3), 100, 101, 99, 100.5f, 500, 12345, 1.5f}),
        MsRecord(8, {MsDate(2005, 1, 7), 100, 102, 98, 101, 600, 12400, 2.5f}),
    }));
    const std::string intraday = MsDataFile(7, {
        MsRecord(7, {MsDate(2005, 1, 3), 93000, 10, 10.5f, 9.5f, 10.25f, 100}),
        MsRecord(7, {MsDate(2005, 1, 3), 93500, 10.25f, 10.75f, 10, 10.5f, 200}),
        MsRecord(7, {MsDate(2005, 1, 4), 160000, 10.5f, 10.5f, 10.5f, 10.5f, 300}),
    });
    Write("f4.DAT", intraday);
    Write("f5.DAT", MsDataFile(7, {
        MsRecord(7, {MsDate(1928, 1, 3), 17.66f, 17.66f, 17.66f, 17.66f, 0}),
        MsRecord(7, {MsDate(1969, 12, 31), 92.06f, 92.8f, 91.5f, 92.06f, 12}),
        MsRecord(7, {MsDate(2005, 1, 7), 1186.19f, 1192.2f, 1182.16f, 1186.19f, 1500}),
    }));
    Write("f300.MWD", MsDataFile(7, {MsRecord(7, {MsDate(2004, 1, 5), 5, 6, 4, 5.5f, 9}),
                                     MsRecord(7, {MsDate(2005, 1, 7), 5, 6, 4, 5.5f, 9})}));
    const std::string m0 = Bytes("MASTER"), e0 = Bytes("EMASTER"), x0 = Bytes("XMASTER");
    const std::string f1 = Bytes("f1.DAT"), f2 = Bytes("f2.DAT"), f5 = Bytes("f5.DAT"), f300 = Bytes("f300.MWD");

    CExportDirectory dir;
    Open(dir);
    ASSERT_EQ(dir.m_symbols.size(), 7u);
    EXPECT_STREQ(dir.m_symbols[0].name, "Abc Holding Incorporated");  // the EMASTER long name
    EXPECT_EQ(dir.m_symbols[0].emasterRead, 1);
    EXPECT_EQ(dir.m_symbols[2].period, PERIOD_INTRADAY);
    EXPECT_TRUE(DailyUpdateLeavesEntry(dir.m_symbols[2], FORMAT_METASTOCK));
    EXPECT_FALSE(DailyUpdateLeavesEntry(dir.m_symbols[0], FORMAT_METASTOCK));
    EXPECT_EQ(dir.m_symbols[4].firstDate, Ole(2004, 1, 5));  // read from byte 108
    // The long symbols collide when cut to 8 characters: they are kept and never found by text.
    EXPECT_TRUE(IsKeptAsIs(dir.m_symbols[5]));
    EXPECT_TRUE(IsKeptAsIs(dir.m_symbols[6]));
    EXPECT_STREQ(dir.m_symbols[5].name, "E-mini December A");
    EXPECT_FALSE(IsKeptAsIs(dir.m_symbols[4]));
    EXPECT_EQ(dir.FindSymbol("ESZ2024-"), -1);
    EXPECT_EQ(dir.RemoveSymbol("ESZ2024-"), 0);
    EXPECT_TRUE(DailyUpdateLeavesEntry(dir.m_symbols[5], FORMAT_METASTOCK));
    {
        // Its data file is read, but neither written nor deleted.
        const std::string f301 = MsDataFile(7, {MsRecord(7, {MsDate(2005, 1, 7), 5, 6, 4, 5.5f, 9})});
        Write("f301.MWD", f301);
        CExportDataFile file;
        ASSERT_TRUE(file.LoadBars(dir.m_directory, &dir.m_symbols[5], FORMAT_METASTOCK)) << file.LastError();
        PeriodeArray received = {Bar(Day(2005, 1, 10), 1, 2, 1, 2, 3)};
        file.MergeBars(&received);
        EXPECT_EQ(file.SaveBars(1), 0);
        EXPECT_EQ(file.DeleteDataFile(), 0);
        EXPECT_EQ(Bytes("f301.MWD"), f301);
    }

    Update(dir, "ABC", {Bar(Day(2005, 1, 7), 10, 11, 9, 10.75f, 2000), Bar(Day(2005, 1, 10), 11, 12, 10, 11.5f, 700)});
    Update(dir, "OIFUT", {Bar(Day(2005, 1, 7), 100, 102, 98, 101.5f, 600), Bar(Day(2005, 1, 10), 101, 103, 100, 102, 650)});
    Update(dir, "OLD1928", {Bar(Day(2005, 1, 10), 1190, 1195, 1185, 1191, 1400)});
    Update(dir, "XYZ", {Bar(Day(2005, 1, 10), 5.5f, 6, 5, 5.75f, 11)});
    ASSERT_EQ(dir.Save(), 1) << dir.LastError();

    // Data files: the header count, the changed record's price fields and the new record.
    ExpectOnly("f1.DAT", f1, {{2, 2}, {5 * 28 + 4, 20}, {f1.size(), 28}});
    EXPECT_EQ(FieldAt(Bytes("f1.DAT"), 5 * 28 + 16), 10.75f);
    EXPECT_EQ(FieldAt(Bytes("f1.DAT"), 5 * 28 + 24), 77.0f);  // its open interest stays
    EXPECT_EQ(FieldAt(Bytes("f1.DAT"), 6 * 28 + 24), 0.0f);
    ExpectOnly("f2.DAT", f2, {{2, 2}, {2 * 32 + 4, 20}, {f2.size(), 32}});
    EXPECT_EQ(FieldAt(Bytes("f2.DAT"), 2 * 32 + 24), 12400.0f);
    EXPECT_EQ(FieldAt(Bytes("f2.DAT"), 2 * 32 + 28), 2.5f);
    ExpectOnly("f5.DAT", f5, {{2, 2}, {f5.size(), 28}});
    EXPECT_EQ(FieldAt(Bytes("f5.DAT"), 4 * 28), MsDate(2005, 1, 10));
    ExpectOnly("f300.MWD", f300, {{2, 2}, {f300.size(), 28}});
    EXPECT_EQ(Bytes("f4.DAT"), intraday);

    // Masters: only the last dates of the updated entries. MASTER keeps its second count 9,
    // the 1928 first date that its records cannot hold stays as the other program wrote it.
    ExpectOnly("MASTER", m0, {{53 + 29, 4}, {2 * 53 + 29, 4}, {4 * 53 + 29, 4}});
    ExpectOnly("EMASTER", e0, {{192 + 72, 4}, {2 * 192 + 72, 4}, {4 * 192 + 72, 4}});
    ExpectOnly("XMASTER", x0, {{150 + 116, 4}});
    EXPECT_EQ(I32(Bytes("XMASTER"), 150 + 116), 20050110);
    EXPECT_EQ(I32(Bytes("XMASTER"), 150 + 104), 19000101);
    EXPECT_EQ(I32(Bytes("XMASTER"), 150 + 108), 20040105);
    EXPECT_EQ(U16(Bytes("MASTER"), 2), 9);

    // A new symbol takes the lowest free number; the second count stays above it.
    ExportSymbolInfo added = Entry("NEW", 99, "New symbol", Ole(2005, 1, 3), Ole(2005, 1, 3));
    ASSERT_EQ(dir.AddSymbol(&added), 1);
    EXPECT_EQ(added.fileNumber, 3);
    const std::string m1 = Bytes("MASTER"), e1 = Bytes("EMASTER");
    ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    ExpectOnly("MASTER", m1, {{0, 2}, {m1.size(), 53}});
    ExpectOnly("EMASTER", e1, {{0, 2}, {e1.size(), 192}});
    EXPECT_EQ(U16(Bytes("MASTER"), 0), 5);
    EXPECT_EQ(U16(Bytes("MASTER"), 2), 9);
    EXPECT_EQ(U16(Bytes("EMASTER"), 0), 5);

    CExportDirectory again;
    Open(again);
    ASSERT_EQ(again.m_symbols.size(), 8u);
    EXPECT_STREQ(again.m_symbols[4].symbol, "NEW");
    EXPECT_STREQ(again.m_symbols[4].name, "New symbol");
}

// Records whose date field does not decode (zero records, month 13) stay where they were.
TEST_F(ForeignFolder, RecordsWithoutDateAreKeptInPlace)
{
    const std::string zero = MsRecord(7, {});
    const std::string month13 = MsRecord(7, {1051340.0f, 1, 2, 1, 2, 3});
    std::vector<ForeignEntry> master = {Fe(1, "ABC", "Abc", 20050103, 20050105)};
    Write("MASTER", ForeignMasterFile(master, 1));
    Write("EMASTER", ForeignEMasterFile(master, 1));
    const std::string before = MsDataFile(7, {
        MsRecord(7, {MsDate(2005, 1, 3), 1, 2, 1, 2, 3}), zero,
        MsRecord(7, {MsDate(2005, 1, 4), 1, 2, 1, 2, 3}), month13,
        MsRecord(7, {MsDate(2005, 1, 5), 1, 2, 1, 2, 3}), zero,
    });
    Write("f1.DAT", before);

    CExportDirectory dir;
    Open(dir);
    CExportDataFile file;
    ASSERT_TRUE(file.LoadBars(dir.m_directory, &dir.m_symbols[0], FORMAT_METASTOCK)) << file.LastError();
    ASSERT_EQ(file.m_bars.size(), 3u);
    EXPECT_EQ(file.KeptPartCount(), 3u);
    PeriodeArray received = {Bar(Day(2005, 1, 4), 1, 2, 1, 2.5f, 3), Bar(Day(2005, 1, 6), 1, 2, 1, 2, 3)};
    file.MergeBars(&received);
    ASSERT_EQ(file.SaveBars(0), 1) << file.LastError();
    const std::string after = Bytes("f1.DAT");
    ASSERT_EQ(after.size(), before.size() + 28);
    EXPECT_EQ(U16(after, 2), 8);
    EXPECT_EQ(after.substr(28, 28 * 2), before.substr(28, 28 * 2));      // 3 January, the zero record
    EXPECT_EQ(FieldAt(after, 3 * 28 + 16), 2.5f);                        // 4 January, received
    EXPECT_EQ(after.substr(4 * 28, 28 * 2), before.substr(4 * 28, 28 * 2));  // month 13, 5 January
    EXPECT_EQ(FieldAt(after, 6 * 28), MsDate(2005, 1, 6));
    EXPECT_EQ(after.substr(7 * 28), zero);                               // the trailing record last

    // A save forced by the data editor with every bar deleted still keeps them.
    CExportDataFile editor;
    ASSERT_TRUE(editor.LoadBars(dir.m_directory, &dir.m_symbols[0], FORMAT_METASTOCK));
    editor.m_bars.clear();
    ASSERT_EQ(editor.SaveBars(1), 1);
    EXPECT_EQ(Bytes("f1.DAT"), MsDataFile(7, {zero, month13, zero}));
}

// Long histories as other programs leave them: runs of days of one month, in both year forms,
// with records between them whose date does not decode (a day or month out of range, a
// fraction, a negative or huge value, the small exponents that read as zero), and prices and
// volumes that need their fix-ups. The load gives the bars that decoding each record alone
// gives, with each record's index, for every layout and with the fix-ups on and off.
TEST_F(ForeignFolder, LongHistoriesLoadAsTheirRecordsDecodeOneByOne)
{
    std::mt19937 random(20261216);
    auto pick = [&](int n) { return (int)(random() % (unsigned)n); };
    auto mbf = [](float value) {
        uint8_t bytes[4];
        IeeeToMbf(value, bytes);
        return std::string(reinterpret_cast<const char*>(bytes), 4);
    };
    auto raw = [](uint32_t word) { return std::string(reinterpret_cast<const char*>(&word), 4); };
    const float awkwardDates[] = {0.0f, -1050103.0f, 1051300.0f, 1050100.0f, 1050132.0f, 1050229.0f,
                                  1050103.5f, 100000000.0f, 3e9f, 21010101.0f, 18991231.0f, 0.5f};
    const float prices[] = {0.0f, -2.5f, 0.001f, 7.25f, 10.0f, 10.5f, 11.0f, 1e7f};
    const float volumes[] = {0.0f, -300.0f, 1234.75f, 2147483520.0f, 2147483648.0f, 5e9f, -5e9f, 1e6f};

    for (const bool intraday : {false, true}) {
        for (int fields = intraday ? 7 : 5; fields <= 8; ++fields) {
            MetaStockLayout layout;
            ASSERT_TRUE(GetMetaStockLayout(fields, intraday, layout));
            std::vector<std::string> records;
            int year = 1985, month = 1, dayOfMonth = 1;
            for (int n = 0; n < 3001; ++n) {
                std::string record;
                const int kind = pick(40);
                if (kind == 0) {
                    record = mbf(awkwardDates[pick(12)]);
                } else if (kind == 1) {
                    record = raw(0x01400000u | (uint32_t)pick(3) << 24);  // exponent 0..2: zero
                } else {
                    // Mostly the next day; now and then a jump to another month or year form.
                    if (kind == 2) {
                        month = 1 + pick(12);
                        year = 1950 + pick(140);
                        dayOfMonth = 1;
                    } else if (++dayOfMonth > DaysInMonth(year, month)) {
                        dayOfMonth = 1;
                        month = month % 12 + 1;
                    }
                    const bool fullYear = year >= 2000 && pick(2) == 0;
                    record = mbf((float)((fullYear ? year : year - 1900) * 10000 + month * 100 + dayOfMonth));
                }
                if (intraday)
                    record += mbf(pick(8) == 0 ? 246000.0f : (float)(pick(24) * 10000 + pick(60) * 100));
                for (int field = intraday ? 2 : 1; field < fields; ++field)
                    record += pick(4) == 0 ? mbf(prices[pick(8)]) : mbf(10.0f + (float)pick(100) / 8.0f);
                const size_t volumeAt = 4 * (size_t)layout.volume;
                if (pick(3) == 0)
                    record.replace(volumeAt, 4, mbf(volumes[pick(8)]));
                records.push_back(record);
            }
            std::vector<ForeignEntry> master = {Fe(1, "LONG", "Long", 19850101, 19851231, fields, intraday ? 'I' : 'D')};
            Write("MASTER", ForeignMasterFile(master, 1));
            Write("EMASTER", ForeignEMasterFile(master, 1));
            Write("f1.DAT", MsDataFile(fields, records));

            for (const bool fixUps : {true, false}) {
                SCOPED_TRACE(std::to_string(fields) + (intraday ? " fields, intraday" : " fields") +
                             (fixUps ? ", fix-ups" : ""));
                PeriodeArray expected;
                for (size_t i = 0; i < records.size(); ++i) {
                    PERIODE bar;
                    if (!DecodeMetaStockRecord(reinterpret_cast<const uint8_t*>(records[i].data()), layout, bar))
                        continue;
                    if (fixUps)
                        FixBarPrices(bar);
                    bar.lineOffset = (int32_t)i;
                    bar.changed = 0;
                    expected.push_back(bar);
                }
                ASSERT_GT(expected.size(), 2400u);
                CExportDirectory dir;
                Open(dir);
                CExportDataFile file;
                file.SetPriceFixUps(fixUps);
                ASSERT_TRUE(file.LoadBars(dir.m_directory, &dir.m_symbols[0], FORMAT_METASTOCK)) << file.LastError();
                EXPECT_EQ(file.KeptPartCount(), records.size() - expected.size());
                ASSERT_EQ(file.m_bars.size(), expected.size());
                for (size_t i = 0; i < expected.size(); ++i) {
                    ASSERT_EQ(std::memcmp(&file.m_bars[i], &expected[i], sizeof(PERIODE)), 0)
                        << "bar " << i << " of record " << expected[i].lineOffset;
                }
            }
        }
    }
}

// An entry that the master marks intraday holds a time field before its prices.
TEST_F(ForeignFolder, IntradayEntryRecordsCarryTheTime)
{
    for (int fields : {7, 8}) {
        SCOPED_TRACE(fields);
        std::vector<ForeignEntry> master = {Fe(1, "INTRA", "Intraday", 20050103, 20050104, fields, 'I')};
        Write("MASTER", ForeignMasterFile(master, 1));
        Write("EMASTER", ForeignEMasterFile(master, 1));
        const std::string before = MsDataFile(fields, {
            MsRecord(fields, {MsDate(2005, 1, 3), 93000, 10, 10.5f, 9.5f, 10.25f, 100, 4000}),
            MsRecord(fields, {MsDate(2005, 1, 3), 153000, 10.25f, 10.75f, 10, 10.5f, 200, 4100}),
            MsRecord(fields, {MsDate(2005, 1, 4), 93000, 10.5f, 10.5f, 10.5f, 10.5f, 300, 4200}),
        });
        Write("f1.DAT", before);
        CExportDirectory dir;
        Open(dir);
        CExportDataFile file;
        ASSERT_TRUE(file.LoadBars(dir.m_directory, &dir.m_symbols[0], FORMAT_METASTOCK)) << file.LastError();
        ASSERT_EQ(file.m_bars.size(), 3u);
        EXPECT_EQ(file.m_bars[0].time, 9 * 3600 + 30 * 60);
        EXPECT_EQ(file.m_bars[1].time, 15 * 3600 + 30 * 60);
        EXPECT_EQ(file.m_bars[1].open, 10.25f);
        EXPECT_EQ(file.m_bars[1].volume, 200);
        EXPECT_EQ(file.m_bars[2].day, Day(2005, 1, 4));

        // Intraday bars merged in (as the data editor's download does) keep the others.
        PeriodeArray received = {Bar(Day(2005, 1, 4), 10.5f, 11, 10.5f, 11, 350, 9 * 3600 + 30 * 60),
                                 Bar(Day(2005, 1, 4), 11, 11, 11, 11, 10, 10 * 3600)};
        file.MergeBars(&received);
        ASSERT_EQ(file.SaveBars(0), 1) << file.LastError();
        const size_t r = 4 * (size_t)fields;
        ExpectOnly("f1.DAT", before, {{2, 2}, {3 * r + 8, 20}, {before.size(), r}});
        EXPECT_EQ(FieldAt(Bytes("f1.DAT"), 4 * r + 4), 100000.0f);
        if (fields == 8) {
            EXPECT_EQ(FieldAt(Bytes("f1.DAT"), 3 * r + 28), 4200.0f);  // its open interest stays
        }
    }
    // Six fields do not say where the time is.
    std::vector<ForeignEntry> six = {Fe(1, "INTRA", "Intraday", 0, 0, 6, 'I')};
    Write("MASTER", ForeignMasterFile(six, 1));
    CExportDirectory dir;
    Open(dir);
    CExportDataFile file;
    EXPECT_FALSE(file.LoadBars(dir.m_directory, &dir.m_symbols[0], FORMAT_METASTOCK));
    EXPECT_EQ(file.LoadStatus(), DATAFILE_UNREADABLE);
}

// ASCII files of other programs: a column-header line, more decimals than ours, a blank line,
// a fractional volume, no line end after the last line.
TEST_F(ForeignFolder, AsciiLinesOfUnchangedBarsAreKept)
{
    struct AsciiCase {
        int format;
        std::string before;
        PeriodeArray received;
        std::string after;
    } cases[] = {
        {FORMAT_ASCII_COMMA_YYYYMMDD,
         "Date,Open,High,Low,Close,Volume\r\n"
         "19280103,17.6600,17.6600,17.6600,17.6600,0\r\n"
         "20050103,10.12345,10.5,9.99999,10.25,3.7\r\n"
         "\r\n"
         "20050104,10.2,10.6,10.1,10.3,1200\n"
         "20050105,10.3,10.7,10.2,10.4,1300",
         {Bar(Day(2005, 1, 5), 10.3f, 10.7f, 10.2f, 10.45f, 1300), Bar(Day(2005, 1, 6), 10.5f, 11, 10, 10.75f, 900)},
         "Date,Open,High,Low,Close,Volume\r\n"
         "19280103,17.6600,17.6600,17.6600,17.6600,0\r\n"
         "20050103,10.12345,10.5,9.99999,10.25,3.7\r\n"
         "\r\n"
         "20050104,10.2,10.6,10.1,10.3,1200\n"
         "20050105,10.300,10.700,10.200,10.450,1300\r\n"
         "20050106,10.500,11.000,10.000,10.750,900\r\n"},
        {FORMAT_ASCII_COMMA,
         "\"Date\",\"Open\",\"High\",\"Low\",\"Close\"\r\n"
         "050103,-1.125,-1.0,-1.25,-1.0625,0\r\n",
         {Bar(Day(2005, 1, 4), 1, 2, 1, 2, 3)},
         "\"Date\",\"Open\",\"High\",\"Low\",\"Close\"\r\n"
         "050103,-1.125,-1.0,-1.25,-1.0625,0\r\n"
         "050104,1.000,2.000,1.000,2.000,3\r\n"},
    };
    for (const AsciiCase& c : cases) {
        SCOPED_TRACE(GetFormatName(c.format));
        Write("ABC.prn", c.before);
        ExportSymbolInfo e = Entry("ABC", 1);
        CExportDataFile file;
        ASSERT_TRUE(file.LoadBars(folder.Path().c_str(), &e, c.format)) << file.LastError();
        PeriodeArray received = c.received;
        file.MergeBars(&received);
        ASSERT_EQ(file.SaveBars(0), 1) << file.LastError();
        EXPECT_EQ(Bytes("ABC.prn"), c.after);

        // A replacement of the whole history keeps the header line first.
        CExportDataFile replaced;
        ASSERT_TRUE(replaced.LoadBars(folder.Path().c_str(), &e, c.format));
        replaced.m_bars = {Bar(Day(2006, 1, 2), 1, 1, 1, 1, 1)};
        ASSERT_EQ(replaced.SaveBars(1), 1);
        EXPECT_EQ(Bytes("ABC.prn").substr(0, c.before.find('\n') + 1), c.before.substr(0, c.before.find('\n') + 1));
    }

    // The directory listing of format 17 passes over the header line too.
    Write("HDR.asc", "Date,Open,High,Low,Close,Volume\r\n20050103,1,2,1,2,3\r\n20050107,1,2,1,2,3\r\n");
    CExportDirectory hermes;
    Open(hermes, FORMAT_HERMES);
    ASSERT_EQ(hermes.m_symbols.size(), 1u);
    EXPECT_EQ(hermes.m_symbols[0].firstDate, Ole(2005, 1, 3));
    EXPECT_EQ(hermes.m_symbols[0].lastDate, Ole(2005, 1, 7));
}

// A 12-byte XMASTER holds no records: the folder opens, and the file stays as it is until a
// symbol above 255 needs it.
TEST_F(ForeignFolder, TwelveByteXMasterHoldsNoRecords)
{
    std::vector<ForeignEntry> master;
    for (int n = 1; n <= 255; ++n)
        master.push_back(Fe(n, ("S" + std::to_string(n)).c_str(), "", 20050103, 20050103));
    Write("MASTER", ForeignMasterFile(master, 255));
    Write("EMASTER", ForeignEMasterFile(master, 255));
    const std::string shortX("\x5D\xFE\x58\x4D\x8B\x02\0\0\0\0\0\0", 12);
    Write("XMASTER", shortX);
    Write("f7.DAT", MsDataFile(7, {MsRecord(7, {MsDate(2005, 1, 3), 1, 2, 1, 2, 3})}));

    CExportDirectory dir;
    Open(dir);
    EXPECT_EQ(dir.m_symbols.size(), 255u);
    EXPECT_TRUE(dir.LastError().empty()) << dir.LastError();
    Update(dir, "S7", {Bar(Day(2005, 1, 4), 1, 2, 1, 2, 3)});
    ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    EXPECT_EQ(Bytes("XMASTER"), shortX);

    ExportSymbolInfo e = Entry("X256", 1000, "Beyond MASTER", Ole(2005, 1, 3), Ole(2005, 1, 3));
    ASSERT_EQ(dir.AddSymbol(&e), 1);
    EXPECT_EQ(e.fileNumber, 256);
    ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    const std::string x = Bytes("XMASTER");
    ASSERT_EQ(x.size(), 300u);
    EXPECT_EQ(U16(x, 10), 1);
    EXPECT_EQ(x.substr(151, 4), "X256");
}

// EMASTER records are paired with MASTER records by file number and symbol. A stale EMASTER
// (records of other file numbers, another count) or one of garbage never renames an entry; it
// is reported and kept aside, and the next save writes it anew in MASTER's order from the
// records that pair, so that none of the others' texts stays in the set.
TEST_F(ForeignFolder, StaleOrGarbageEMasterIsKeptAsideAndWrittenAnew)
{
    std::vector<ForeignEntry> master = {Fe(1, "AAA", "Aaa master", 20050103, 20050103),
                                        Fe(2, "BBB", "Bbb master", 20050103, 20050103),
                                        Fe(3, "CCC", "Ccc master", 20050103, 20050103)};
    std::vector<ForeignEntry> stale = {Fe(1, "AAA", "Aaa long name", 20050103, 20050103),
                                       Fe(7, "ZZZ", "Zzz gone long ago", 20040103, 20040103),
                                       Fe(2, "QQQ", "Qqq other symbol", 20040103, 20040103),
                                       Fe(3, "CCX", "Ccx other symbol", 20040103, 20040103)};
    std::string garbage(192 * 4, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = "GARBAGE!"[i % 8];
    for (int k = 1; k <= 3; ++k)
        garbage[192 * k + 2] = (char)k;  // file numbers that MASTER uses

    struct EMasterCase {
        const char* what;
        std::string emaster;
        const char* names[3];
        std::vector<std::string> foreign;  // texts of unpaired records
        bool paired;                       // AAA's record pairs
        const char* counted;               // the records the warning counts
        bool headerAnew;                   // the header of a new file, not the one read
    } cases[] = {
        {"stale", ForeignEMasterFile(stale, 7), {"Aaa long name", "Bbb master", "Ccc master"},
         {"Zzz gone", "Qqq other", "Ccx other", "QQQ", "CCX"}, true, "3 of its 4 records", false},
        {"garbage", garbage, {"Aaa master", "Bbb master", "Ccc master"}, {"GARBAGE"}, false, "3 of its 3 records", true},
    };
    for (const EMasterCase& c : cases) {
        SCOPED_TRACE(c.what);
        Write("MASTER", ForeignMasterFile(master, 3));
        Write("EMASTER", c.emaster);
        DeleteFileA(folder.File("XMASTER").c_str());
        DeleteFileA(folder.File("EMASTER.damaged").c_str());
        Write("f3.DAT", MsDataFile(7, {MsRecord(7, {MsDate(2005, 1, 3), 1, 2, 1, 2, 3})}));
        const std::string m0 = Bytes("MASTER");

        CExportDirectory dir;
        Open(dir);
        ASSERT_EQ(dir.m_symbols.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_STREQ(dir.m_symbols[i].name, c.names[i]) << i;
        EXPECT_NE(dir.LastError().find("EMASTER"), std::string::npos) << dir.LastError();
        EXPECT_NE(dir.LastError().find(c.counted), std::string::npos) << dir.LastError();
        EXPECT_NE(dir.LastError().find("EMASTER.damaged"), std::string::npos) << dir.LastError();
        EXPECT_FALSE(PathExists(folder.File("EMASTER.damaged")));
        Update(dir, "CCC", {Bar(Day(2005, 1, 4), 1, 2, 1, 2, 3)});
        ExportSymbolInfo added = Entry("DDD", 50, "Ddd new", Ole(2005, 1, 3), Ole(2005, 1, 3));
        ASSERT_EQ(dir.AddSymbol(&added), 1);
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
        EXPECT_TRUE(Bytes("EMASTER.damaged") == c.emaster);

        // MASTER: CCC's last date, the count and the new record; no name was touched.
        ExpectOnly("MASTER", m0, {{0, 2}, {2, 2}, {3 * 53 + 29, 4}, {m0.size(), 53}});
        const std::string m = Bytes("MASTER"), e = Bytes("EMASTER");
        for (const std::string& text : c.foreign)
            EXPECT_EQ(m.find(text), std::string::npos) << text;
        EXPECT_FALSE(PathExists(folder.File("XMASTER")));
        // EMASTER: one record for each entry in MASTER's order; a record that paired stays as
        // it was, the others are new. None of the unpaired records' texts is left; the header
        // of a stale file keeps the bytes it had but for its counts, that of garbage goes.
        ASSERT_EQ(e.size(), 5u * 192);
        EXPECT_EQ(U16(e, 0), 4);
        EXPECT_EQ(U16(e, 2), 4);
        EXPECT_EQ(e.substr(4, 188), c.headerAnew ? std::string(188, '\0') : c.emaster.substr(4, 188));
        for (const std::string& text : c.foreign)
            EXPECT_EQ(e.find(text, 192), std::string::npos) << text;
        const char* symbols[4] = {"AAA", "BBB", "CCC", "DDD"};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ((uint8_t)e[192 * (k + 1) + 2], k < 3 ? k + 1 : added.fileNumber) << k;
            EXPECT_EQ(e.substr(192 * (k + 1) + 11, 4), std::string(symbols[k], 4)) << k;
        }
        if (c.paired) {
            EXPECT_EQ(e.substr(192, 192), c.emaster.substr(192, 192));
        }
        EXPECT_EQ(std::string(e.data() + 3 * 192 + 139), "Ccc master");
        EXPECT_EQ(std::string(e.data() + 4 * 192 + 139), "Ddd new");

        CExportDirectory again;
        Open(again);
        ASSERT_EQ(again.m_symbols.size(), 4u);
        for (int i = 0; i < 3; ++i)
            EXPECT_STREQ(again.m_symbols[i].name, c.names[i]) << i;
        EXPECT_STREQ(again.m_symbols[3].name, "Ddd new");
        EXPECT_EQ(again.m_symbols[2].lastDate, Ole(2005, 1, 4));
    }
}

// The masters are replaced one after another. A kill between MASTER and EMASTER leaves the new
// MASTER beside the old EMASTER: the set reads soundly (symbols and dates from MASTER, names
// only from records of their own file number and symbol), and the next save heals it.
TEST_F(ForeignFolder, MasterSetLeftMixedByAKillReadsSoundly)
{
    std::vector<ForeignEntry> master = {Fe(1, "AAA", "Aaa long name of the first", 20050103, 20050103),
                                        Fe(2, "BBB", "Bbb long name of the second", 20050103, 20050103),
                                        Fe(3, "CCC", "Ccc long name of the third", 20050103, 20050103)};
    Write("MASTER", ForeignMasterFile(master, 3));
    Write("EMASTER", ForeignEMasterFile(master, 3));
    for (const char* name : {"f1.DAT", "f2.DAT", "f3.DAT"})
        Write(name, MsDataFile(7, {MsRecord(7, {MsDate(2005, 1, 3), 1, 2, 1, 2, 3})}));
    const std::string oldMaster = Bytes("MASTER"), oldEMaster = Bytes("EMASTER");

    {
        CExportDirectory dir;
        Open(dir);
        Update(dir, "CCC", {Bar(Day(2005, 1, 4), 1, 2, 1, 2, 3)});
        ASSERT_EQ(dir.RemoveSymbol("BBB"), 1);
        ExportSymbolInfo added = Entry("DDD", 50, "Ddd new", Ole(2005, 1, 3), Ole(2005, 1, 3));
        ASSERT_EQ(dir.AddSymbol(&added), 1);
        EXPECT_EQ(added.fileNumber, 4);  // f2.DAT is still there
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    }
    const std::string newMaster = Bytes("MASTER"), newEMaster = Bytes("EMASTER");

    struct MixCase {
        const char* what;
        const std::string& master;
        const std::string& emaster;
        std::vector<const char*> symbols;
        std::vector<const char*> names;
    } cases[] = {
        {"new MASTER, old EMASTER", newMaster, oldEMaster, {"AAA", "CCC", "DDD"},
         {"Aaa long name of the first", "Ccc long name of the third", "Ddd new"}},
        {"old MASTER, new EMASTER", oldMaster, newEMaster, {"AAA", "BBB", "CCC"},
         {"Aaa long name of the first", "Bbb long name of th", "Ccc long name of the third"}},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.what);
        Write("MASTER", c.master);
        Write("EMASTER", c.emaster);
        CExportDirectory dir;
        Open(dir);
        ASSERT_EQ(dir.m_symbols.size(), c.symbols.size());
        for (size_t i = 0; i < c.symbols.size(); ++i) {
            EXPECT_STREQ(dir.m_symbols[i].symbol, c.symbols[i]);
            // A name is either the entry's own long name or its MASTER name.
            EXPECT_EQ(std::string(c.names[i]).find(dir.m_symbols[i].name), 0u) << dir.m_symbols[i].name;
        }
        // The dates are MASTER's.
        EXPECT_EQ(dir.m_symbols[(size_t)Index(dir, "CCC")].lastDate,
                  &c.master == &newMaster ? Ole(2005, 1, 4) : Ole(2005, 1, 3));

        // The next update heals the set: each entry's EMASTER record names it.
        for (const char* symbol : c.symbols)
            Update(dir, symbol, {Bar(Day(2005, 1, 5), 1, 2, 1, 2, 3)});
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
        CExportDirectory healed;
        Open(healed);
        ASSERT_EQ(healed.m_symbols.size(), c.symbols.size());
        for (size_t i = 0; i < c.symbols.size(); ++i) {
            EXPECT_EQ(healed.m_symbols[i].emasterRead, 1) << c.symbols[i];
            EXPECT_STREQ(healed.m_symbols[i].name, dir.m_symbols[i].name);
            EXPECT_EQ(healed.m_symbols[i].lastDate, Ole(2005, 1, 5));
        }
    }
}

// The second MASTER count is the highest file number in use: kept, raised by a new number above
// it, never lowered.
TEST_F(ForeignFolder, MasterSecondCountOnlyRises)
{
    std::vector<ForeignEntry> master = {Fe(1, "AAA", "Aaa", 20050103, 20050103),
                                        Fe(2, "BBB", "Bbb", 20050103, 20050103)};
    Write("MASTER", ForeignMasterFile(master, 2));
    Write("EMASTER", ForeignEMasterFile(master, 2));
    CExportDirectory dir;
    Open(dir);
    ExportSymbolInfo added = Entry("CCC", 50, "Ccc", Ole(2005, 1, 3), Ole(2005, 1, 3));
    ASSERT_EQ(dir.AddSymbol(&added), 1);
    ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    EXPECT_EQ(U16(Bytes("MASTER"), 0), 3);
    EXPECT_EQ(U16(Bytes("MASTER"), 2), 3);
    ASSERT_EQ(dir.RemoveSymbol("CCC"), 1);
    ASSERT_EQ(dir.RemoveSymbol("AAA"), 1);
    ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    EXPECT_EQ(U16(Bytes("MASTER"), 0), 1);
    EXPECT_EQ(U16(Bytes("MASTER"), 2), 3);
    EXPECT_EQ(U16(Bytes("EMASTER"), 0), 1);
    EXPECT_EQ(Bytes("MASTER").substr(53), ForeignMasterRecord(master[1]));
    EXPECT_EQ(Bytes("EMASTER").substr(192), ForeignEMasterRecord(master[1]));
}

// The price dialog of the data editor changes a bar in place and leaves its changed mark and
// line offset alone: the save still writes what the bar now holds.
TEST_F(ForeignFolder, BarEditedInPlaceIsWritten)
{
    struct EditCase {
        int format;
        const char* fileName;
        std::string bytes;
    } cases[] = {
        {FORMAT_METASTOCK, "f1.DAT", MsDataFile(7, {MsRecord(7, {MsDate(2005, 1, 3), 1, 2, 1, 2, 3, 44}),
                                                    MsRecord(7, {MsDate(2005, 1, 4), 1, 2, 1, 2, 3, 45})})},
        {FORMAT_ASCII_COMMA_YYYYMMDD, "ABC.prn", "20050103,1.0000,2,1,2,3\r\n20050104,1.0000,2,1,2,3\r\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        Write(c.fileName, c.bytes);
        ExportSymbolInfo e = Entry("ABC", 1);
        e.fileNumber = 1;
        CExportDataFile file;
        ASSERT_TRUE(file.LoadBars(folder.Path().c_str(), &e, c.format)) << file.LastError();
        file.m_bars[1].close = 1.5f;
        ASSERT_EQ(file.SaveBars(1), 1) << file.LastError();
        CExportDataFile back;
        ASSERT_TRUE(back.LoadBars(folder.Path().c_str(), &e, c.format));
        ASSERT_EQ(back.m_bars.size(), 2u);
        EXPECT_EQ(back.m_bars[1].close, 1.5f);
        const std::string after = Bytes(c.fileName);
        if (c.format == FORMAT_METASTOCK) {
            EXPECT_EQ(after.substr(0, 56), c.bytes.substr(0, 56));
            EXPECT_EQ(FieldAt(after, 2 * 28 + 24), 45.0f);
        } else {
            EXPECT_EQ(after, "20050103,1.0000,2,1,2,3\r\n20050104,1.000,2.000,1.000,1.500,3\r\n");
        }
    }
}
