// The MetaStock master set as one unit: the records a save makes for new entries and for
// entries without EMASTER record, damaged EMASTER and XMASTER files, dates from 1900 to 2099,
// and saves that cannot replace every file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "filelib/FileReplace.h"
#include "ForeignFolderFixtures.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "StoreTestHelpers.h"
#include "TempFolder.h"

namespace {

ForeignEntry Fe(int fileNumber, const char* symbol, const char* name, int32_t first, int32_t last, int fields = 7,
                char period = 'D', int interval = 0)
{
    return MakeForeignEntry(fileNumber, symbol, name, first, last, fields, period, interval);
}

class MasterSet : public ::testing::Test
{
protected:
    void Open(CExportDirectory& dir)
    {
        dir.Init(FORMAT_METASTOCK);
        ASSERT_EQ(dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 1) << dir.LastError();
    }
    std::string Bytes(const char* name) const { return ReadFileBytes(folder.File(name)); }
    // The smallest whole set: one MASTER symbol with its EMASTER record, one XMASTER symbol.
    void WriteSetOfOneAndOne()
    {
        const std::vector<ForeignEntry> master = {Fe(1, "AAA", "Aaa", 20050103, 20050103)};
        Write("MASTER", ForeignMasterFile(master, 1));
        Write("EMASTER", ForeignEMasterFile(master, 1));
        Write("XMASTER", ForeignXMasterFile({Fe(300, "XXX", "Xxx", 20050103, 20050103)}));
    }
    void Write(const char* name, const std::string& bytes) const { WriteFileBytes(folder.File(name), bytes); }
    void SetReadOnly(const char* name, bool readOnly) const
    {
        SetFileAttributesA(folder.File(name).c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
    }

    TempFolder folder;
};

} // namespace

// A folder of another program with an intraday and a weekly entry and no EMASTER: the save
// that a changed entry needs makes EMASTER whole, one record per MASTER record in its order,
// each carrying its entry's period, field count (and mask) and time base as MASTER holds them.
TEST_F(MasterSet, NewEMasterRecordsCarryPeriodFieldsAndTimeBase)
{
    const std::vector<ForeignEntry> master = {Fe(1, "ABC", "Abc daily", 20050103, 20050107),
                                              Fe(2, "INTRA", "Intraday", 20050103, 20050104, 7, 'I', 5),
                                              Fe(3, "WEEK", "Weekly five", 20040105, 20050103, 5, 'W'),
                                              Fe(4, "MONTH", "Monthly eight", 20000103, 20050103, 8, 'M')};
    Write("MASTER", ForeignMasterFile(master, 4));
    Write("F1.DAT", MsDataFile(7, {MsRecord(7, {MsDate(2005, 1, 3), 1, 2, 1, 2, 3})}));
    const std::string m0 = Bytes("MASTER");
    {
        CExportDirectory dir;
        Open(dir);
        ASSERT_EQ(dir.m_symbols.size(), 4u);
        dir.m_symbols[0].lastDate = Ole(2005, 1, 10);
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    }
    // MASTER: only ABC's last date.
    std::string detail;
    EXPECT_TRUE(ChangesOnlyWithin(m0, Bytes("MASTER"), {{53 + 29, 4}}, &detail)) << detail;

    const std::string e = Bytes("EMASTER");
    ASSERT_EQ(e.size(), 5u * 192);
    EXPECT_EQ(U16(e, 0), 4);
    EXPECT_EQ(U16(e, 2), 4);
    const struct {
        int fields;
        uint8_t mask;
        char letter;
        int interval;
    } expected[] = {{7, 0x7F, 'D', 0}, {7, 0x7F, 'I', 5}, {5, 0x1F, 'W', 0}, {8, 0xFF, 'M', 0}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(master[(size_t)k].symbol);
        const size_t r = 192 * (size_t)(k + 1);
        EXPECT_EQ(e.substr(r, 2), "66");
        EXPECT_EQ((uint8_t)e[r + 2], k + 1);
        EXPECT_EQ(std::string(e.data() + r + 11), master[(size_t)k].symbol);
        EXPECT_EQ((uint8_t)e[r + 6], expected[k].fields);
        EXPECT_EQ((uint8_t)e[r + 7], expected[k].mask);
        EXPECT_EQ(e[r + 60], expected[k].letter);
        EXPECT_EQ((uint8_t)e[r + 61], expected[k].interval);
        EXPECT_EQ(IeeeAt(e, r + 64), MsDate(master[(size_t)k].first / 10000, master[(size_t)k].first / 100 % 100,
                                          master[(size_t)k].first % 100));
    }
    EXPECT_EQ(IeeeAt(e, 192 + 72), MsDate(2005, 1, 10));

    CExportDirectory again;
    Open(again);
    for (const ExportSymbolInfo& entry : again.m_symbols)
        EXPECT_EQ(entry.emasterRead, 1) << entry.symbol;
    EXPECT_STREQ(again.m_symbols[1].name, "Intraday");
    EXPECT_EQ(again.m_symbols[1].interval, 5);
}

// New symbols carry their period, field count and time base into all of their records.
TEST_F(MasterSet, NewSymbolsCarryTheirPeriodIntoEveryRecord)
{
    const struct {
        int32_t period;
        int16_t interval;
        int fields;
        char letter;
        uint8_t mask;
    } cases[] = {
        {PERIOD_DAILY, 10, 7, 'D', 0x7F},
        {PERIOD_INTRADAY, 15, 8, 'I', 0xFF},
        {PERIOD_WEEKLY, 0, 5, 'W', 0x1F},
        {PERIOD_MONTHLY, 0, 6, 'M', 0x3F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        DeleteFileA(folder.File("XMASTER").c_str());
        CExportDirectory dir;
        dir.Init(FORMAT_METASTOCK);
        ASSERT_EQ(dir.Create(folder.Path().c_str(), Ole(2005, 1, 3), FORMAT_METASTOCK), 1) << dir.LastError();
        ExportSymbolInfo low = Entry("LOW", 1, "Low number", Ole(2005, 1, 3), Ole(2005, 1, 4));
        ExportSymbolInfo high = Entry("HIGH", 2, "High number", Ole(2005, 1, 3), Ole(2005, 1, 4));
        for (ExportSymbolInfo* e : {&low, &high}) {
            e->period = c.period;
            e->interval = c.interval;
            e->fieldCount = c.fields;
        }
        ASSERT_EQ(dir.AddSymbol(&low), 1);
        ASSERT_EQ(dir.AddSymbol(&high), 1);
        // The second one is placed in XMASTER's range.
        dir.m_symbols[1].fileNumber = 300;
        dir.m_symbols[1].inXMaster = 1;
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();

        const std::string m = Bytes("MASTER"), e = Bytes("EMASTER"), x = Bytes("XMASTER");
        ASSERT_EQ(m.size(), 2u * 53);
        ASSERT_EQ(e.size(), 2u * 192);
        ASSERT_EQ(x.size(), 2u * 150);
        const int interval = c.period == PERIOD_INTRADAY ? c.interval : 0;
        EXPECT_EQ(m[53 + 33], c.letter);
        EXPECT_EQ((uint8_t)m[53 + 34], interval);
        EXPECT_EQ((uint8_t)m[53 + 4], c.fields);
        EXPECT_EQ(e[192 + 60], c.letter);
        EXPECT_EQ((uint8_t)e[192 + 61], interval);
        EXPECT_EQ((uint8_t)e[192 + 6], c.fields);
        EXPECT_EQ((uint8_t)e[192 + 7], c.mask);
        EXPECT_EQ(x[150 + 62], c.letter);
        EXPECT_EQ((uint8_t)x[150 + 63], interval);
        EXPECT_EQ((uint8_t)x[150 + 70], c.mask);

        CExportDirectory again;
        Open(again);
        ASSERT_EQ(again.m_symbols.size(), 2u);
        for (const ExportSymbolInfo& entry : again.m_symbols) {
            EXPECT_EQ(entry.period, c.period) << entry.symbol;
            EXPECT_EQ(entry.fieldCount, c.fields) << entry.symbol;
            if (c.period == PERIOD_INTRADAY) {
                EXPECT_EQ(entry.interval, c.interval) << entry.symbol;
            }
        }
    }
}

// Masters read the years that data files hold, 1900 to 2099; a save keeps such dates as they
// are stored and writes new ones in that range.
TEST_F(MasterSet, DatesFrom1900To2099AreReadAndWritten)
{
    const std::vector<ForeignEntry> master = {Fe(1, "OLD", "From 1928", 19280103, 20991230),
                                              Fe(2, "NEW", "Changed", 20050103, 20050103)};
    const std::vector<ForeignEntry> xmaster = {Fe(300, "XOLD", "From 1901", 19010102, 20500103)};
    Write("MASTER", ForeignMasterFile(master, 2));
    Write("EMASTER", ForeignEMasterFile(master, 2));
    Write("XMASTER", ForeignXMasterFile(xmaster));
    const std::string m0 = Bytes("MASTER"), e0 = Bytes("EMASTER"), x0 = Bytes("XMASTER");
    {
        CExportDirectory dir;
        Open(dir);
        EXPECT_TRUE(dir.LastError().empty()) << dir.LastError();
        ASSERT_EQ(dir.m_symbols.size(), 3u);
        EXPECT_EQ(dir.m_symbols[0].firstDate, Ole(1928, 1, 3));
        EXPECT_EQ(dir.m_symbols[0].lastDate, Ole(2099, 12, 30));
        EXPECT_EQ(dir.m_symbols[2].firstDate, Ole(1901, 1, 2));
        EXPECT_EQ(dir.m_symbols[2].lastDate, Ole(2050, 1, 3));
        EXPECT_EQ(dir.m_startDate, Ole(1901, 1, 2));
        // Nothing changed: nothing is written.
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
        EXPECT_EQ(Bytes("MASTER"), m0);
        EXPECT_EQ(Bytes("EMASTER"), e0);
        EXPECT_EQ(Bytes("XMASTER"), x0);

        dir.m_symbols[1].firstDate = Ole(1955, 6, 1);
        dir.m_symbols[1].lastDate = Ole(2070, 2, 3);
        dir.m_symbols[2].lastDate = Ole(1960, 3, 4);
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    }
    const std::string m = Bytes("MASTER"), e = Bytes("EMASTER"), x = Bytes("XMASTER");
    std::string detail;
    EXPECT_TRUE(ChangesOnlyWithin(m0, m, {{2 * 53 + 25, 8}}, &detail)) << detail;
    EXPECT_TRUE(ChangesOnlyWithin(e0, e, {{2 * 192 + 64, 4}, {2 * 192 + 72, 4}, {2 * 192 + 126, 4}}, &detail))
        << detail;
    EXPECT_TRUE(ChangesOnlyWithin(x0, x, {{150 + 116, 4}}, &detail)) << detail;
    EXPECT_EQ(MbfAt(m, 2 * 53 + 25), MsDate(1955, 6, 1));
    EXPECT_EQ(MbfAt(m, 2 * 53 + 29), MsDate(2070, 2, 3));
    EXPECT_EQ(IeeeAt(e, 2 * 192 + 64), MsDate(1955, 6, 1));
    EXPECT_EQ(IeeeAt(e, 2 * 192 + 72), MsDate(2070, 2, 3));
    EXPECT_EQ(I32(e, 2 * 192 + 126), 19550601);
    EXPECT_EQ(I32(x, 150 + 116), 19600304);

    CExportDirectory again;
    Open(again);
    EXPECT_EQ(again.m_symbols[0].firstDate, Ole(1928, 1, 3));
    EXPECT_EQ(again.m_symbols[1].firstDate, Ole(1955, 6, 1));
    EXPECT_EQ(again.m_symbols[1].lastDate, Ole(2070, 2, 3));
    EXPECT_EQ(again.m_symbols[2].lastDate, Ole(1960, 3, 4));
}

// An XMASTER with records that cannot belong to the set (file numbers of MASTER's range, of no
// range, or used twice) is kept aside and written anew from its sound records.
TEST_F(MasterSet, DamagedXMasterIsKeptAsideAndWrittenAnew)
{
    const std::vector<ForeignEntry> master = {Fe(1, "AAA", "Aaa", 20050103, 20050103)};
    const std::vector<ForeignEntry> xmaster = {Fe(300, "XGOOD", "Sound", 20050103, 20050103),
                                               Fe(1, "XLOW", "Number of MASTER", 20050103, 20050103),
                                               Fe(9000, "XFAR", "Beyond the range", 20050103, 20050103),
                                               Fe(300, "XTWICE", "Number used twice", 20050103, 20050103),
                                               Fe(301, "XGOOD2", "Sound too", 20050103, 20050103)};
    Write("MASTER", ForeignMasterFile(master, 1));
    Write("EMASTER", ForeignEMasterFile(master, 1));
    Write("XMASTER", ForeignXMasterFile(xmaster));
    const std::string x0 = Bytes("XMASTER");
    {
        CExportDirectory dir;
        Open(dir);
        ASSERT_EQ(dir.m_symbols.size(), 3u);
        EXPECT_STREQ(dir.m_symbols[1].symbol, "XGOOD");
        EXPECT_STREQ(dir.m_symbols[2].symbol, "XGOOD2");
        EXPECT_NE(dir.LastError().find("XMASTER"), std::string::npos) << dir.LastError();
        EXPECT_NE(dir.LastError().find("3 of its 5 records"), std::string::npos) << dir.LastError();
        // Opening writes nothing; the save keeps the file aside before it writes it anew, also
        // when no entry changed.
        EXPECT_FALSE(PathExists(folder.File("XMASTER.damaged")));
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
        EXPECT_TRUE(ReadFileBytes(folder.File("XMASTER.damaged")) == x0);
    }
    const std::string x = Bytes("XMASTER");
    ASSERT_EQ(x.size(), 3u * 150);
    EXPECT_EQ(x.substr(0, 6), std::string("\x5D\xFE\x58\x4D\x8B\x02", 6));
    EXPECT_EQ(U16(x, 10), 2);
    EXPECT_EQ(U16(x, 14), 2);
    EXPECT_EQ(x.substr(150), ForeignXMasterRecord(xmaster[0]) + ForeignXMasterRecord(xmaster[4]));

    CExportDirectory again;
    Open(again);
    EXPECT_TRUE(again.LastError().empty()) << again.LastError();
    EXPECT_EQ(again.m_symbols.size(), 3u);
}

// A save that cannot replace one of the master files puts back those it replaced already, so
// that the set on disk stays the one before the save: no master file is named as left old.
TEST_F(MasterSet, SaveThatCannotReplaceAFilePutsTheOthersBack)
{
    const char* blocked[] = {"EMASTER", "XMASTER"};
    for (const char* name : blocked) {
        SCOPED_TRACE(name);
        WriteSetOfOneAndOne();
        const std::string m0 = Bytes("MASTER"), e0 = Bytes("EMASTER"), x0 = Bytes("XMASTER");
        SetReadOnly(name, true);
        {
            CExportDirectory dir;
            Open(dir);
            for (ExportSymbolInfo& entry : dir.m_symbols)
                entry.lastDate = Ole(2005, 1, 4);
            ExportSymbolInfo added = Entry("NEW", 5, "New", Ole(2005, 1, 3), Ole(2005, 1, 3));
            ASSERT_EQ(dir.AddSymbol(&added), 1);
            EXPECT_EQ(dir.Save(), 0);
            EXPECT_NE(dir.LastError().find(name), std::string::npos) << dir.LastError();
            EXPECT_TRUE(dir.MasterFilesLeftOld().empty());
            EXPECT_EQ(Bytes("MASTER"), m0);
            EXPECT_EQ(Bytes("EMASTER"), e0);
            EXPECT_EQ(Bytes("XMASTER"), x0);
            // Once the file can be written, the set is saved whole.
            SetReadOnly(name, false);
            ASSERT_EQ(dir.Save(), 1) << dir.LastError();
        }
        CExportDirectory again;
        Open(again);
        ASSERT_EQ(again.m_symbols.size(), 3u);
        for (const ExportSymbolInfo& entry : again.m_symbols)
            EXPECT_EQ(entry.lastDate, entry.symbol == std::string("NEW") ? Ole(2005, 1, 3) : Ole(2005, 1, 4));
        EXPECT_EQ(IeeeAt(Bytes("EMASTER"), 192 + 72), MsDate(2005, 1, 4));
    }
}

namespace {

// The MASTER whose replacement is made read-only as soon as it is renamed into place, so that
// no later write can put it back.
std::string g_LockAfterRename;

void LockAfterRename(filelib::ReplaceStep step, const char* path)
{
    if (step == filelib::ReplaceStep::Renamed && g_LockAfterRename == path)
        SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY);
}

} // namespace

// A save whose MASTER was replaced, whose EMASTER cannot be, and whose MASTER then cannot be
// put back leaves the set mixed: the failure names the file it could not put back and the
// master files that were left old, and the directory tells which those are. Once the files can
// be written, the next save writes the set whole.
TEST_F(MasterSet, SaveThatCannotPutAFileBackNamesTheFilesLeftOld)
{
    WriteSetOfOneAndOne();
    const std::string m0 = Bytes("MASTER"), e0 = Bytes("EMASTER"), x0 = Bytes("XMASTER");
    SetReadOnly("EMASTER", true);
    {
        CExportDirectory dir;
        Open(dir);
        for (ExportSymbolInfo& entry : dir.m_symbols)
            entry.lastDate = Ole(2005, 1, 4);
        g_LockAfterRename = folder.File("MASTER");
        filelib::SetReplaceStepHook(LockAfterRename);
        EXPECT_EQ(dir.Save(), 0);
        filelib::SetReplaceStepHook(nullptr);
        const std::string error = dir.LastError();
        EXPECT_NE(error.find("\"" + folder.File("MASTER") + "\" could not be put back as it was"), std::string::npos)
            << error;
        EXPECT_NE(error.find("the master set is left mixed: MASTER holds what this save wrote, while EMASTER and "
                             "XMASTER were left old"),
                  std::string::npos)
            << error;
        EXPECT_EQ(dir.MasterFilesLeftOld(), (std::vector<std::string>{"EMASTER", "XMASTER"}));
        EXPECT_NE(Bytes("MASTER"), m0);
        EXPECT_EQ(Bytes("EMASTER"), e0);
        EXPECT_EQ(Bytes("XMASTER"), x0);

        SetReadOnly("MASTER", false);
        SetReadOnly("EMASTER", false);
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
        EXPECT_TRUE(dir.MasterFilesLeftOld().empty());
    }
    EXPECT_EQ(MbfAt(Bytes("MASTER"), 53 + 29), MsDate(2005, 1, 4));
    EXPECT_EQ(IeeeAt(Bytes("EMASTER"), 192 + 72), MsDate(2005, 1, 4));
    EXPECT_EQ(I32(Bytes("XMASTER"), 150 + 116), 20050104);
}

// A set left mixed (new MASTER, EMASTER of the save before): the next save puts EMASTER's
// dates right from MASTER, also when no entry changed, and gives an entry without EMASTER
// record one.
TEST_F(MasterSet, MixedSetIsHealedByTheNextSave)
{
    std::vector<ForeignEntry> before = {Fe(1, "AAA", "Aaa long name", 20050103, 20050104),
                                        Fe(2, "BBB", "Bbb long name", 20050103, 20050104)};
    std::vector<ForeignEntry> after = before;
    after[0].last = after[1].last = 20050111;
    after.push_back(Fe(3, "CCC", "Ccc", 20050111, 20050111));
    Write("MASTER", ForeignMasterFile(after, 3));
    Write("EMASTER", ForeignEMasterFile(before, 2));
    const std::string e0 = Bytes("EMASTER");
    {
        CExportDirectory dir;
        Open(dir);
        EXPECT_TRUE(dir.LastError().empty()) << dir.LastError();
        EXPECT_STREQ(dir.m_symbols[0].name, "Aaa long name");
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    }
    const std::string e = Bytes("EMASTER");
    ASSERT_EQ(e.size(), 4u * 192);
    EXPECT_EQ(U16(e, 0), 3);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(IeeeAt(e, 192 * (size_t)k + 72), MsDate(2005, 1, 11)) << k;
    // The records that were there keep every byte but their dates.
    std::string detail;
    EXPECT_TRUE(ChangesOnlyWithin(e0.substr(192), e.substr(192, 2 * 192), {{72, 4}, {192 + 72, 4}}, &detail))
        << detail;
    EXPECT_EQ(std::string(e.data() + 3 * 192 + 11), "CCC");
}
