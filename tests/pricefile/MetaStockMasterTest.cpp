/*
 * Checks that a MetaStock export directory writes its MASTER, EMASTER and XMASTER files field by
 * field, reads them back and rewrites them unchanged. The fixture makes a directory in a fresh
 * temporary folder and reads each master file whole as bytes. Helpers in the anonymous namespace
 * build master and XMASTER images as another program might have left them, starting from the
 * templates that SetMetaStockTemplates puts into an ExportSymbolInfo. The tests cover file-number
 * assignment, the step from MASTER into XMASTER after 255 entries, the directory limit, foreign
 * header bytes kept on save, and the refusal of folders whose masters cannot be read.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/MetaStockMaster.h"
#include "NVXZenbar/store/MetaStockRecords.h"
#include "StoreTestHelpers.h"
#include "TempFolder.h"

namespace {

// Copies exactly n raw bytes, embedded zeros included, so struct images can be joined and compared
// as strings.
std::string Bytes(const void* p, size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

// Each test gets its own TempFolder, so master files never leak between tests.
class MetaStockMasterTest : public ::testing::Test
{
protected:
    // A new MetaStock directory in the test folder, holding the given entries.
    void CreateDirectory(CExportDirectory& dir, double startDate = 0.0)
    {
        // Init comes before Create; Create returns 1 on success and LastError explains a failure.
        dir.Init(FORMAT_METASTOCK);
        ASSERT_EQ(dir.Create(folder.Path().c_str(), startDate, FORMAT_METASTOCK), 1) << dir.LastError();
    }
    void AddSymbols(CExportDirectory& dir, int count, int firstId = 1)
    {
        // Makes symbols S<firstId>, S<firstId+1>, and so on, with ids to match and dates from 3
        // January to 1 February 2005; for example count 255 and firstId 1 give S1 to S255.
        for (int i = 0; i < count; ++i) {
            char symbol[16];
            std::snprintf(symbol, sizeof(symbol), "S%d", firstId + i);
            ExportSymbolInfo e = Entry(symbol, firstId + i, "", Ole(2005, 1, 3), Ole(2005, 2, 1));
            ASSERT_EQ(dir.AddSymbol(&e), 1);
        }
    }
    std::string Master() const { return ReadFileBytes(folder.File("MASTER")); }
    std::string EMaster() const { return ReadFileBytes(folder.File("EMASTER")); }
    std::string XMaster() const { return ReadFileBytes(folder.File("XMASTER")); }

    TempFolder folder;
};

// MASTER and EMASTER records as another program might have written them.
std::string ForeignMaster(const MSMASTERRECORD* records, int n)
{
    // The header is zeroed so that only the two record counts and one marker byte differ from
    // zero.
    MSMASTERHEADER h;
    std::memset(&h, 0, sizeof(h));
    h.nRecords = h.nRecords2 = (uint16_t)n;
    // rest[10] is read back at MASTER offset 14 after a save, so rest begins at header offset 4.
    h.rest[10] = 0x5A;  // a byte of the other program, kept on save
    std::string out = Bytes(&h, sizeof(h));
    for (int i = 0; i < n; ++i)
        out += Bytes(&records[i], sizeof(records[i]));
    return out;
}

// Starts from the template master record, so fields not set here keep template bytes; name and
// symbol are padded with blanks, and the caller's strings must fit their fields.
MSMASTERRECORD ForeignMasterRecord(int fileNumber, const char* symbol, const char* name, char period = 'D',
                                   int fields = 7)
{
    ExportSymbolInfo e;
    SetMetaStockTemplates(e);
    MSMASTERRECORD m;
    std::memcpy(&m, e.masterRecord, sizeof(m));
    m.fileNumber = (uint8_t)fileNumber;
    m.fieldCount = (uint8_t)fields;
    std::memset(m.name, ' ', sizeof(m.name));
    std::memcpy(m.name, name, std::strlen(name));
    std::memset(m.symbol, ' ', sizeof(m.symbol));
    std::memcpy(m.symbol, symbol, std::strlen(symbol));
    m.period = period;
    m.interval = 5;
    return m;
}

// Unlike the MASTER helper, this pads symbol and name with zeros, and it writes the first date
// into both date slots as YYYYMMDD integers.
MSXMASTERRECORD ForeignXMasterRecord(int fileNumber, const char* symbol, const char* name, uint8_t mask, int first,
                                     int last)
{
    ExportSymbolInfo e;
    SetMetaStockTemplates(e);
    MSXMASTERRECORD x;
    std::memcpy(&x, e.xmasterRecord, sizeof(x));
    std::memset(x.symbol, 0, sizeof(x.symbol));
    std::memcpy(x.symbol, symbol, std::strlen(symbol));
    std::memset(x.name, 0, sizeof(x.name));
    std::memcpy(x.name, name, std::strlen(name));
    x.fileNumber = (uint16_t)fileNumber;
    x.fieldMask = mask;
    x.firstDate = x.firstDate2 = first;
    x.lastDate = last;
    return x;
}

std::string ForeignXMaster(const MSXMASTERRECORD* records, int n)
{
    MSXMASTERHEADER h;
    std::memset(&h, 0, sizeof(h));
    h.nRecords = h.nRecords2 = (uint16_t)n;
    // keep16[0] is read back at XMASTER offset 16 after a save, so keep16 begins at header offset
    // 16.
    h.keep16[0] = 0x77;
    std::string out = Bytes(&h, sizeof(h));
    for (int i = 0; i < n; ++i)
        out += Bytes(&records[i], sizeof(records[i]));
    return out;
}

} // namespace

// Create writes a zero header with no records for MASTER (53 bytes) and EMASTER (192 bytes), and
// leaves an existing XMASTER alone.
TEST_F(MetaStockMasterTest, CreateWritesEmptyMasterAndEmaster)
{
    WriteFileBytes(folder.File("XMASTER"), "untouched");
    CExportDirectory dir;
    CreateDirectory(dir);
    EXPECT_EQ(Master(), std::string(53, '\0'));
    EXPECT_EQ(EMaster(), std::string(192, '\0'));
    EXPECT_EQ(XMaster(), "untouched");
}

TEST_F(MetaStockMasterTest, ThreeSymbolsAreWrittenFieldByField)
{
    {
        CExportDirectory dir;
        CreateDirectory(dir);
        ExportSymbolInfo a = Entry("ABC", 11, "Abc Holding", Ole(2005, 1, 2), Ole(2006, 3, 4));
        ExportSymbolInfo b = Entry("LONGSYMB", 12, "", Ole(1999, 12, 31), Ole(2005, 1, 2));
        ExportSymbolInfo c = Entry("C", 13, "A name longer than sixteen characters and more than forty-five of them");
        ASSERT_EQ(dir.AddSymbol(&a), 1);
        ASSERT_EQ(dir.AddSymbol(&b), 1);
        ASSERT_EQ(dir.AddSymbol(&c), 1);
        // File numbers are handed out from 1 in the order the symbols are added.
        EXPECT_EQ(a.fileNumber, 1);
        EXPECT_EQ(b.fileNumber, 2);
        EXPECT_EQ(c.fileNumber, 3);
        // The offset stays -1 until the entry has been read from a master file.
        EXPECT_EQ(a.masterOffset, -1);
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    }
    const std::string m = Master(), e = EMaster();
    // One header plus three records in each file; the MASTER header is as long as a record.
    ASSERT_EQ(m.size(), 53u * 4);
    ASSERT_EQ(e.size(), 192u * 4);
    // No XMASTER is made while every entry fits in MASTER.
    EXPECT_FALSE(PathExists(folder.File("XMASTER")));
    // The record count is stored twice, at offsets 0 and 2.
    EXPECT_EQ(U16(m, 0), 3);
    EXPECT_EQ(U16(m, 2), 3);
    EXPECT_EQ(U16(e, 0), 3);
    EXPECT_EQ(U16(e, 2), 3);

    // MASTER record of ABC.
    const size_t r = 53;
    EXPECT_EQ((uint8_t)m[r + 0], 1);
    EXPECT_EQ(HexBytes(m, r + 1, 3), "65001c");
    // Offset 4 holds the field count, 7 here.
    EXPECT_EQ((uint8_t)m[r + 4], 7);
    // The 16-byte MASTER name is cut from the entry's name and padded with blanks.
    EXPECT_EQ(m.substr(r + 7, 16), "Abc Holding     ");
    EXPECT_EQ(HexBytes(m, r + 25, 4), "b02f0095");  // MBF of 1050102
    EXPECT_EQ(m[r + 33], 'D');
    // The symbol is zero-padded to 8 bytes here, while the helper above pads with blanks; bytes 44
    // to 51 stay blank.
    EXPECT_EQ(m.substr(r + 36, 8), std::string("ABC\0\0\0\0\0", 8));
    EXPECT_EQ(m.substr(r + 44, 8), std::string(8, ' '));
    // MASTER name of an entry without name: the symbol bytes and 8 blanks.
    EXPECT_EQ(m.substr(2 * r + 7, 16), "LONGSYMB        ");
    EXPECT_EQ(HexBytes(m, 2 * r + 25, 4), "f0ff7194");  // MBF of 991231

    // EMASTER record of ABC.
    const size_t q = 192;
    // Each EMASTER record starts with the two characters 66, then the file number at offset 2.
    EXPECT_EQ(e.substr(q, 2), "66");
    EXPECT_EQ((uint8_t)e[q + 2], 1);
    EXPECT_EQ((uint8_t)e[q + 6], 7);
    // Field mask 0x7F goes with 7 fields; the XMASTER test below shows 0x1F read as 5 and 0x0F as
    // no count.
    EXPECT_EQ((uint8_t)e[q + 7], 0x7F);
    EXPECT_EQ(e.substr(q + 11, 8), std::string("ABC\0\0\0\0\0", 8));
    EXPECT_EQ(e.substr(q + 32, 16), std::string("Abc Holding\0\0\0\0\0", 16));
    EXPECT_EQ(e[q + 60], 'D');
    float first, last;
    // The floats at 64 and 72 hold dates as year minus 1900, month and day: 2 January 2005 gives
    // 105, 01, 02, that is 1050102.
    std::memcpy(&first, e.data() + q + 64, 4);
    std::memcpy(&last, e.data() + q + 72, 4);
    EXPECT_EQ(first, 1050102.0f);
    EXPECT_EQ(last, 1060304.0f);
    // Offset 126 holds the first date again as a full YYYYMMDD integer.
    EXPECT_EQ(I32(e, q + 126), 20050102);
    // The long name starts at offset 139, zero-terminated.
    EXPECT_EQ(std::string(e.data() + q + 139), "Abc Holding");
    // The long name is cut to 45 bytes with no terminator left inside that span.
    EXPECT_EQ(e.substr(3 * q + 139, 45), std::string("A name longer than sixteen characters and mor", 45));
    // An entry without dates stores zeros.
    EXPECT_EQ(HexBytes(m, 3 * r + 25, 8), "0000000000000000");
    EXPECT_EQ(I32(e, 3 * q + 126), 0);

    // Loading gives the same three entries; saving them again gives the same bytes.
    CExportDirectory again;
    again.Init(FORMAT_METASTOCK);
    // Reopening reads the three entries back from the files just saved.
    ASSERT_EQ(again.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 1) << again.LastError();
    ASSERT_EQ(again.m_symbols.size(), 3u);
    EXPECT_STREQ(again.m_symbols[0].symbol, "ABC");
    EXPECT_STREQ(again.m_symbols[0].name, "Abc Holding");
    EXPECT_EQ(again.m_symbols[0].firstDate, Ole(2005, 1, 2));
    EXPECT_EQ(again.m_symbols[0].lastDate, Ole(2006, 3, 4));
    // 53 is the byte offset of the first record, just past the header.
    EXPECT_EQ(again.m_symbols[0].masterOffset, 53);
    EXPECT_EQ(again.m_symbols[0].emasterRead, 1);
    EXPECT_STREQ(again.m_symbols[1].symbol, "LONGSYMB");
    // The MASTER name field held the symbol and blanks, so once trailing blanks are dropped the
    // name reads back as the symbol.
    EXPECT_STREQ(again.m_symbols[1].name, "LONGSYMB");
    EXPECT_EQ(again.m_symbols[2].fileNumber, 3);
    EXPECT_EQ(again.m_symbols[2].firstDate, 0.0);
    // The start date is the earliest first date among the entries, here LONGSYMB's 31 December
    // 1999.
    EXPECT_EQ(again.m_startDate, Ole(1999, 12, 31));
    ASSERT_EQ(again.Save(), 1);
    // A save with nothing changed gives the same bytes, byte for byte.
    EXPECT_EQ(Master(), m);
    EXPECT_EQ(EMaster(), e);
}

TEST_F(MetaStockMasterTest, The256thSymbolGoesToXMasterAndLeavesWithIt)
{
    {
        CExportDirectory dir;
        CreateDirectory(dir, Ole(2004, 6, 1));
        // These 255 entries take file numbers 1 to 255, which fill MASTER.
        AddSymbols(dir, 255);
        ExportSymbolInfo x = Entry("XSYM", 1000, "Beyond the master", 0.0, Ole(2005, 1, 2));
        ASSERT_EQ(dir.AddSymbol(&x), 1);
        // 256 is the first number past MASTER, so the entry goes to XMASTER.
        EXPECT_EQ(x.fileNumber, 256);
        EXPECT_EQ(x.inXMaster, 1);
        EXPECT_EQ(x.firstDate, Ole(2004, 6, 1));  // the directory's start date
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    }
    const std::string x = XMaster();
    // XMASTER holds a 150-byte header and one 150-byte record.
    ASSERT_EQ(x.size(), 300u);
    EXPECT_EQ(HexBytes(x, 0, 6), "5dfe584d8b02");
    // The record count is stored at offsets 10 and 14.
    EXPECT_EQ(U16(x, 10), 1);
    EXPECT_EQ(U16(x, 14), 1);
    EXPECT_EQ((uint8_t)x[150], 0x01);
    // Record layout from offset 150: symbol at 1, name at 16, period at 62, 16-bit file number at
    // 65, field mask at 70, and YYYYMMDD dates at 104, 108 and 116.
    EXPECT_EQ(x.substr(151, 8), std::string("XSYM\0\0\0\0", 8));
    EXPECT_EQ(std::string(x.data() + 166), "Beyond the master");
    EXPECT_EQ(x[150 + 62], 'D');
    EXPECT_EQ(U16(x, 150 + 65), 256);
    EXPECT_EQ((uint8_t)x[150 + 70], 0x7F);
    EXPECT_EQ(HexBytes(x, 150 + 80, 8), "a8553101a8554100");
    EXPECT_EQ(I32(x, 150 + 104), 20040601);
    EXPECT_EQ(I32(x, 150 + 108), 20040601);
    EXPECT_EQ(I32(x, 150 + 116), 20050102);
    // The XMASTER entry does not raise the MASTER count.
    EXPECT_EQ(U16(Master(), 0), 255);

    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    ASSERT_EQ(dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 1) << dir.LastError();
    ASSERT_EQ(dir.m_symbols.size(), 256u);
    const ExportSymbolInfo& last = dir.m_symbols.back();
    EXPECT_STREQ(last.symbol, "XSYM");
    EXPECT_EQ(last.inXMaster, 1);
    EXPECT_EQ(last.fileNumber, 256);
    EXPECT_EQ(last.fieldCount, 7);
    // 150 is the offset of the first XMASTER record.
    EXPECT_EQ(last.xmasterOffset, 150);
    EXPECT_EQ(last.firstDate, Ole(2004, 6, 1));

    // Once its only entry is removed, the save deletes XMASTER rather than leaving an empty one.
    ASSERT_EQ(dir.RemoveSymbol("XSYM"), 1);
    ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    EXPECT_FALSE(PathExists(folder.File("XMASTER")));
}

TEST_F(MetaStockMasterTest, FileNumbersFillGapsAndSkipDataFilesLeftBehind)
{
    CExportDirectory dir;
    CreateDirectory(dir);
    dir.m_symbols.resize(3);
    dir.m_symbols[0].fileNumber = 1;
    dir.m_symbols[1].fileNumber = 2;
    dir.m_symbols[2].fileNumber = 4;
    // Used numbers 1, 2 and 4 leave 3 as the lowest free one.
    EXPECT_EQ(FindFreeMetaStockFileNumber(folder.Path().c_str(), dir.m_symbols), 3);

    // The bars of a symbol lost from the master must not pass to a new symbol.
    WriteFileBytes(folder.File("f3.DAT"), "old bars");
    EXPECT_EQ(FindFreeMetaStockFileNumber(folder.Path().c_str(), dir.m_symbols), 5);

    dir.m_symbols.resize(255);
    for (int i = 0; i < 255; ++i)
        dir.m_symbols[i].fileNumber = i + 1;
    // Numbers above 255 use the .MWD extension, so f256.MWD holds 256 and the entry gets 257.
    WriteFileBytes(folder.File("f256.MWD"), "old bars");
    ExportSymbolInfo e = Entry("NEXT", 77);
    ASSERT_EQ(AssignMetaStockFileNumber(dir, e), 1);
    EXPECT_EQ(e.fileNumber, 257);
    // Assigning a number past 255 marks the entry for XMASTER, leaves both offsets unset and fills
    // the XMASTER template, whose mask is 0x7F.
    EXPECT_EQ(e.inXMaster, 1);
    EXPECT_EQ(e.masterOffset, -1);
    EXPECT_EQ(e.xmasterOffset, -1);
    EXPECT_EQ(e.xmasterRecord[70], 0x7F);
    dir.m_symbols.clear();
    dir.m_modified = 0;
}

TEST_F(MetaStockMasterTest, TheFullDirectoryRefusesTheNextSymbol)
{
    CExportDirectory dir;
    CreateDirectory(dir);
    // Numbers 1 to MAX_METASTOCK_SYMBOLS - 1 are used, so the limit itself is the one number left.
    dir.m_symbols.resize(MAX_METASTOCK_SYMBOLS - 1);
    for (int i = 0; i < MAX_METASTOCK_SYMBOLS - 1; ++i) {
        dir.m_symbols[i].id = i + 1;
        dir.m_symbols[i].fileNumber = i + 1;
    }
    ExportSymbolInfo last = Entry("LAST", 100000);
    ASSERT_EQ(dir.AddSymbol(&last), 1);
    EXPECT_EQ(last.fileNumber, MAX_METASTOCK_SYMBOLS);
    ExportSymbolInfo refused = Entry("NOROOM", 100001);
    // The refusal returns 0 and leaves the entry list as it was.
    EXPECT_EQ(dir.AddSymbol(&refused), 0);
    EXPECT_EQ(dir.m_symbols.size(), (size_t)MAX_METASTOCK_SYMBOLS);

    // Fewer entries, but the only free number is held by a data file left behind.
    dir.m_symbols.pop_back();
    WriteFileBytes(folder.File("f5745.MWD"), "old bars");
    EXPECT_EQ(dir.AddSymbol(&refused), 0);
    dir.m_symbols.clear();
    dir.m_modified = 0;
}

TEST_F(MetaStockMasterTest, ForeignNamesPeriodsAndFieldMasks)
{
    // Intraday with 5 fields and weekly with 6, to check how period letters and field counts are
    // read.
    MSMASTERRECORD records[2] = {ForeignMasterRecord(1, "ABC", "ABC", 'I', 5),
                                 ForeignMasterRecord(2, "DEF", "Short name", 'W', 6)};
    uint8_t date[4];
    YmdDate ymd;
    ymd.value = 20050103;
    // DateToMbf turns the YYYYMMDD value into the 4-byte MASTER date, read back below as 3 January
    // 2005.
    DateToMbf(&ymd, date);
    std::memcpy(records[1].firstDate, date, 4);
    WriteFileBytes(folder.File("MASTER"), ForeignMaster(records, 2));

    // EMASTER: the first record carries a long name, the second none.
    std::string em(192 * 3, '\0');
    const char longName[] = "Abc Incorporated, the long name";
    std::memcpy(&em[192 + 139], longName, sizeof(longName) - 1);
    em[192 + 2] = 1;
    std::memcpy(&em[192 + 11], "ABC", 3);
    em[2 * 192 + 2] = 2;
    std::memcpy(&em[2 * 192 + 11], "DEF", 3);
    WriteFileBytes(folder.File("EMASTER"), em);

    // Masks 0x0F and 0x1F test how a field count is derived from the XMASTER mask.
    MSXMASTERRECORD x[2] = {ForeignXMasterRecord(300, "XY", "Xy long name", 0x0F, 20040105, 20050102),
                            ForeignXMasterRecord(301, "ZZ", "Zz", 0x1F, 0, 0)};
    WriteFileBytes(folder.File("XMASTER"), ForeignXMaster(x, 2));

    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    ASSERT_EQ(dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 1) << dir.LastError();
    // MASTER entries come first in file order, then the XMASTER ones.
    ASSERT_EQ(dir.m_symbols.size(), 4u);
    const ExportSymbolInfo& a = dir.m_symbols[0];
    EXPECT_STREQ(a.symbol, "ABC");
    // A long EMASTER name beats the 16-byte MASTER name.
    EXPECT_STREQ(a.name, longName);
    EXPECT_EQ(a.period, PERIOD_INTRADAY);
    EXPECT_EQ(a.interval, 5);
    EXPECT_EQ(a.fieldCount, 5);
    const ExportSymbolInfo& d = dir.m_symbols[1];
    EXPECT_STREQ(d.name, "Short name");  // from MASTER, trailing blanks removed
    EXPECT_EQ(d.period, PERIOD_WEEKLY);
    EXPECT_EQ(d.firstDate, Ole(2005, 1, 3));
    const ExportSymbolInfo& xy = dir.m_symbols[2];
    EXPECT_STREQ(xy.symbol, "XY");
    EXPECT_STREQ(xy.name, "Xy long name");
    EXPECT_EQ(xy.fieldCount, 0);  // mask 0x0F names no field count
    EXPECT_EQ(xy.fileNumber, 300);
    EXPECT_EQ(xy.firstDate, Ole(2004, 1, 5));
    // ZZ's mask 0x1F gives 5 fields.
    EXPECT_EQ(dir.m_symbols[3].fieldCount, 5);
    // The earliest first date among the entries is XY's, 5 January 2004.
    EXPECT_EQ(dir.m_startDate, Ole(2004, 1, 5));

    // Saving keeps the bytes of the headers that other programs wrote.
    ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    // The foreign header bytes survive the save, and the XMASTER count stays 2.
    EXPECT_EQ((uint8_t)Master()[14], 0x5A);
    EXPECT_EQ((uint8_t)XMaster()[16], 0x77);
    EXPECT_EQ(U16(XMaster(), 10), 2);
}

TEST_F(MetaStockMasterTest, XMasterNameChangesOnlyWithTheSymbol)
{
    MSXMASTERRECORD x = ForeignXMasterRecord(400, "XYZ", "Stored long name", 0x7F, 20050103, 20050104);
    // A MASTER with no records; the loop in ForeignMaster never touches the null pointer.
    WriteFileBytes(folder.File("MASTER"), ForeignMaster(nullptr, 0));
    WriteFileBytes(folder.File("XMASTER"), ForeignXMaster(&x, 1));
    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    ASSERT_EQ(dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 1) << dir.LastError();
    ASSERT_EQ(dir.m_symbols.size(), 1u);

    // A new name alone leaves the stored XMASTER name as it was.
    std::strcpy(dir.m_symbols[0].name, "Other");
    ASSERT_EQ(dir.Save(), 1);
    EXPECT_EQ(std::string(XMaster().data() + 150 + 16), "Stored long name");

    // Once the symbol changes, the name is rewritten too, zero-padded to 45 bytes.
    std::strcpy(dir.m_symbols[0].symbol, "XYZ2");
    ASSERT_EQ(dir.Save(), 1);
    EXPECT_EQ(XMaster().substr(151, 8), std::string("XYZ2\0\0\0\0", 8));
    EXPECT_EQ(XMaster().substr(166, 45), std::string("Other").append(40, '\0'));
}

TEST_F(MetaStockMasterTest, StartDateWithoutAnyDatesIsZero)
{
    CExportDirectory dir;
    CreateDirectory(dir);
    // A count of zero adds nothing.
    AddSymbols(dir, 0);
    ExportSymbolInfo e = Entry("NODATE", 5);
    ASSERT_EQ(dir.AddSymbol(&e), 1);
    ASSERT_EQ(dir.Save(), 1);
    ASSERT_EQ(dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 1);
    // With no entry carrying a date, the start date stays 0.
    EXPECT_EQ(dir.m_startDate, 0.0);
}

TEST_F(MetaStockMasterTest, MissingMasterIsNeitherReadNorCreated)
{
    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    // Without MASTER the folder cannot be opened.
    EXPECT_EQ(dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 0);
    // SetFolder and BuildMasterPaths set the master paths without Open, so that a direct save can
    // be tried.
    ASSERT_TRUE(dir.SetFolder(folder.Path().c_str()));
    ASSERT_EQ(dir.BuildMasterPaths(), 1);
    dir.m_symbols.push_back(Entry("ABC", 1));
    dir.m_symbols.back().fileNumber = 1;
    // The save fails with an error and creates neither MASTER nor EMASTER.
    EXPECT_EQ(SaveMetaStockMaster(dir), 0);
    EXPECT_FALSE(dir.LastError().empty());
    EXPECT_FALSE(PathExists(folder.File("MASTER")));
    EXPECT_FALSE(PathExists(folder.File("EMASTER")));
    dir.m_symbols.clear();
}

TEST_F(MetaStockMasterTest, EmptyEmasterFileGivesNamesFromMaster)
{
    MSMASTERRECORD r = ForeignMasterRecord(1, "ABC", "From master");
    WriteFileBytes(folder.File("MASTER"), ForeignMaster(&r, 1));
    WriteFileBytes(folder.File("EMASTER"), "");
    CExportDirectory dir;
    dir.Init(FORMAT_METASTOCK);
    ASSERT_EQ(dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 1) << dir.LastError();
    EXPECT_STREQ(dir.m_symbols[0].name, "From master");
    // An empty EMASTER gives no records, so the name falls back to MASTER.
    EXPECT_EQ(dir.m_symbols[0].emasterRead, 0);
    // Nothing changed: the empty file stays as another program left it.
    ASSERT_EQ(dir.Save(), 1);
    EXPECT_EQ(EMaster().size(), 0u);
    // A changed entry without EMASTER record gets a whole one.
    dir.m_symbols[0].lastDate = Ole(2005, 1, 4);
    ASSERT_EQ(dir.Save(), 1);
    const std::string e = EMaster();
    ASSERT_EQ(e.size(), 2u * 192);
    EXPECT_EQ(U16(e, 0), 1);
    EXPECT_EQ(e.substr(192, 2), "66");
    EXPECT_EQ((uint8_t)e[192 + 2], 1);
    EXPECT_EQ(std::string(e.data() + 192 + 139), "From master");
}

// A master that another program holds so that it cannot be read refuses the folder: the symbols
// it lists are unknown, so no save may write over the set. (A master cut short, also inside its
// header, is read as far as it goes: DamagedMasterTest.cpp.)
TEST_F(MetaStockMasterTest, MastersThatCannotBeReadWholeAreRefusedAndKept)
{
    // Each pass holds a different one of the three masters while the other two stay readable.
    for (const char* held : {"MASTER", "EMASTER", "XMASTER"}) {
        SCOPED_TRACE(held);
        MSMASTERRECORD m[2] = {ForeignMasterRecord(1, "A", "A"), ForeignMasterRecord(2, "B", "B")};
        // File numbers 256 and 257 put these entries in XMASTER.
        MSXMASTERRECORD x[2] = {ForeignXMasterRecord(256, "X1", "X1", 0x7F, 0, 0),
                                ForeignXMasterRecord(257, "X2", "X2", 0x7F, 0, 0)};
        WriteFileBytes(folder.File("MASTER"), ForeignMaster(m, 2));
        WriteFileBytes(folder.File("EMASTER"), std::string(192 * 3, '\0'));
        WriteFileBytes(folder.File("XMASTER"), ForeignXMaster(x, 2));
        // The bytes before the attempt, compared once the file is released.
        const std::string before[3] = {Master(), EMaster(), XMaster()};
        // Held without sharing even reading, as a program that rewrites it may hold it.
        HANDLE hold = CreateFileA(folder.File(held).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(hold, INVALID_HANDLE_VALUE);
        {
            CExportDirectory dir;
            dir.Init(FORMAT_METASTOCK);
            EXPECT_EQ(dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 0);
            // The error names the file that could not be read.
            EXPECT_NE(dir.LastError().find(held), std::string::npos) << dir.LastError();
            EXPECT_TRUE(dir.m_symbols.empty());
            // A new symbol must not be given a number the unread master may hold.
            ExportSymbolInfo e = Entry("NEW", 9);
            // With its masters unread, the directory refuses to add a symbol and refuses to save.
            EXPECT_EQ(dir.AddSymbol(&e), 0);
            EXPECT_EQ(dir.Save(), 0);
            // Even written directly, the unread file and its neighbours stay as they are.
            EXPECT_EQ(SaveMetaStockMaster(dir), 0);
        }
        // The handle is released before the comparison so the files can be read again.
        CloseHandle(hold);
        EXPECT_EQ(Master(), before[0]);
        EXPECT_EQ(EMaster(), before[1]);
        EXPECT_EQ(XMaster(), before[2]);
    }
}

TEST_F(MetaStockMasterTest, EntryWhoseFileNumberDoesNotFitIsNotWritten)
{
    CExportDirectory dir;
    CreateDirectory(dir);
    const std::string before = Master();
    ExportSymbolInfo e = Entry("BAD", 1);
    // 70000 is above 65535, the most a 16-bit file number field can hold.
    e.fileNumber = 70000;
    dir.m_symbols.push_back(e);
    EXPECT_EQ(SaveMetaStockMaster(dir), 0);
    // The error names the entry, and MASTER keeps its old bytes.
    EXPECT_NE(dir.LastError().find("BAD"), std::string::npos);
    EXPECT_EQ(Master(), before);
    dir.m_symbols.clear();
}
