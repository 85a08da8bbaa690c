// MetaStock masters of other programs' folders, damaged: EMASTER records that pair with no
// MASTER record, masters cut short (also inside a record), an empty temporary folder a kill
// left. Opening such a folder writes nothing into it and names each damaged file in its own
// spelling; a save keeps each damaged file aside (in that spelling) before it replaces it, and
// writes EMASTER with one record per MASTER record, in MASTER's order. A cut MASTER loses no
// symbol that EMASTER still lists.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ForeignFolderFixtures.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "StoreTestHelpers.h"
#include "TempFolder.h"

namespace {

ForeignEntry Fe(int fileNumber, const char* symbol, const char* name, char period = 'D')
{
    return MakeForeignEntry(fileNumber, symbol, name, 20050103, 20050107, 7, period);
}

std::string Names(const std::map<std::string, std::string>& state)
{
    std::string names;
    for (const auto& entry : state)
        names += entry.first + " ";
    return names;
}

// The symbol text of a MASTER record (bytes 36..51) and of an EMASTER record (bytes 11..31), up
// to the first NUL and without trailing blanks.
std::string Text(const std::string& record, size_t at, size_t n)
{
    std::string text = record.substr(at, n);
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

class DamagedMaster : public ::testing::Test
{
protected:
    void Write(const std::string& name, const std::string& bytes) const { WriteFileBytes(folder.File(name), bytes); }
    std::string Bytes(const std::string& name) const { return ReadFileBytes(folder.File(name)); }

    // Opens the folder and checks that this wrote nothing into it.
    void OpenWritingNothing(CExportDirectory& dir)
    {
        const auto before = SnapshotFolder(folder.Path());
        dir.Init(FORMAT_METASTOCK);
        ASSERT_EQ(dir.Open(folder.Path().c_str(), FORMAT_METASTOCK, 10), 1) << dir.LastError();
        const auto after = SnapshotFolder(folder.Path());
        EXPECT_TRUE(before == after) << "opening changed the folder: " << Names(before) << "-> " << Names(after);
    }

    // EMASTER as written matches MASTER record for record: the same count, file number and
    // symbol text at every position.
    void ExpectEMasterFollowsMaster(const std::string& masterName, const std::string& emasterName) const
    {
        const std::string m = Bytes(masterName), e = Bytes(emasterName);
        ASSERT_EQ(m.size() % 53, 0u);
        const size_t n = m.size() / 53 - 1;
        ASSERT_EQ(e.size(), (n + 1) * 192) << "MASTER holds " << n << " records";
        EXPECT_EQ(U16(e, 0), n);
        for (size_t k = 1; k <= n; ++k) {
            const std::string mr = m.substr(k * 53, 53), er = e.substr(k * 192, 192);
            EXPECT_EQ((uint8_t)er[2], (uint8_t)mr[0]) << "record " << k;
            EXPECT_EQ(Text(er, 11, 21), Text(mr, 36, 16)) << "record " << k;
            EXPECT_EQ(er[60], mr[33]) << "record " << k;  // the period letter
            EXPECT_EQ(er[6], mr[4]) << "record " << k;    // the field count
        }
    }

    TempFolder folder;
};

} // namespace

// Where a MASTER record has no sound EMASTER record (a long symbol that EMASTER holds otherwise,
// records overwritten with garbage, a stale EMASTER of another set in a folder with lower-case
// master names), the save writes one EMASTER record for each MASTER record, in MASTER's order:
// a sound record as it was read (also the weekly entry's, whose EMASTER dates differ from
// MASTER's), the others built from their MASTER record with the symbol as MASTER holds it.
TEST_F(DamagedMaster, EMasterHoldsOneRecordPerMasterRecordInItsOrder)
{
    const std::vector<ForeignEntry> master = {Fe(1, "AAA", "Aaa first"), Fe(2, "LONGSYMBOL10", "Long one"),
                                              Fe(3, "CCC", "Ccc third"), Fe(4, "WEEK", "Weekly", 'W'),
                                              Fe(5, "LONGSYMBOL11", "Long two"), Fe(6, "FFF", "Fff sixth")};
    std::vector<ForeignEntry> heldOtherwise = master;
    heldOtherwise[1].symbol = "LONGSYMBOL10-E";  // EMASTER holds the symbol longer than MASTER does
    heldOtherwise[3].last = 20050114;            // another program's weekly last date
    std::string garbage = ForeignEMasterFile(master, 6);
    for (size_t i = 2 * 192; i < 4 * 192; ++i)
        garbage[i] = "GARBAGE!"[i % 8];
    std::vector<ForeignEntry> stale;
    for (int n = 1; n <= 4; ++n)
        stale.push_back(Fe(n + 20, ("STALESYMBOL" + std::to_string(n)).c_str(), "Gone long ago"));
    std::vector<ForeignEntry> longOnes;
    for (int n = 1; n <= 5; ++n)
        longOnes.push_back(Fe(n, ("LONGSYMBOL0" + std::to_string(n)).c_str(), ("Long " + std::to_string(n)).c_str()));

    struct EMasterCase {
        const char* what;
        const char* masterName;
        const char* emasterName;
        std::vector<ForeignEntry> master;
        std::string emaster;
        std::vector<int> sound;  // 1-based positions whose record must stay as it was read
    } cases[] = {
        {"long symbol held otherwise", "MASTER", "EMASTER", master, ForeignEMasterFile(heldOtherwise, 6),
         {1, 3, 4, 5, 6}},
        {"garbage records", "MASTER", "EMASTER", master, garbage, {1, 4, 5, 6}},
        {"stale, lower-case names", "master", "emaster", longOnes, ForeignEMasterFile(stale, 24), {}},
    };
    for (const EMasterCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : SnapshotFolder(folder.Path()))
            DeleteFileA(folder.File(entry.first).c_str());
        // Bytes another program keeps in the EMASTER header, 49..95 among them.
        std::string emaster = c.emaster;
        for (size_t i = 49; i < 96; ++i)
            emaster[i] = (char)(0x40 + i % 31);
        Write(c.masterName, ForeignMasterFile(c.master, (int)c.master.size()));
        Write(c.emasterName, emaster);
        const std::string m0 = Bytes(c.masterName);

        {
            CExportDirectory dir;
            OpenWritingNothing(dir);
            ASSERT_EQ(dir.m_symbols.size(), c.master.size());
            EXPECT_NE(dir.LastError().find("EMASTER"), std::string::npos) << dir.LastError();
            EXPECT_NE(dir.LastError().find(std::string(c.emasterName) + ".damaged"), std::string::npos)
                << dir.LastError();
            // The file is named as the folder spells it.
            EXPECT_NE(dir.LastError().find("EMASTER \"" + folder.File(c.emasterName) + "\""), std::string::npos)
                << dir.LastError();
            // A save with no new bars.
            ASSERT_EQ(dir.Save(), 1) << dir.LastError();
        }
        EXPECT_EQ(Bytes(c.masterName), m0);
        ExpectEMasterFollowsMaster(c.masterName, c.emasterName);
        const std::string e = Bytes(c.emasterName);
        EXPECT_EQ(e.substr(4, 188), emaster.substr(4, 188));  // the header's bytes but for its counts
        for (int k : c.sound)
            EXPECT_TRUE(e.substr(k * 192, 192) == emaster.substr(k * 192, 192)) << "record " << k;
        // Kept aside beside the file, in its spelling, as it was.
        const auto state = SnapshotFolder(folder.Path());
        const std::string copy = std::string(c.emasterName) + ".damaged";
        EXPECT_EQ(state.count(copy), 1u) << Names(state);
        EXPECT_EQ(state.count(c.emasterName), 1u) << Names(state);
        EXPECT_TRUE(Bytes(copy) == emaster);
        EXPECT_EQ(state.size(), 3u) << Names(state);

        // The set pairs whole now: no word, every entry with its record, the names kept.
        CExportDirectory again;
        OpenWritingNothing(again);
        EXPECT_TRUE(again.LastError().empty()) << again.LastError();
        ASSERT_EQ(again.m_symbols.size(), c.master.size());
        for (size_t i = 0; i < c.master.size(); ++i) {
            EXPECT_EQ(again.m_symbols[i].emasterRead, 1) << i;
            EXPECT_EQ(std::string(again.m_symbols[i].name).substr(0, 16), c.master[i].name.substr(0, 16)) << i;
        }
    }
}

// A master whose header counts more records than it holds (cut after whole records, or an
// XMASTER cut inside its header) or that ends inside a record is reported when the folder
// opens, which lists its whole records and writes nothing; the save keeps it aside before it
// replaces it and writes the records it holds with their count, or deletes an XMASTER left
// without records, as the report says. Second counts that differ from the first, as real
// folders hold them, are no damage.
TEST_F(DamagedMaster, MasterCutShortIsReportedAndKeptAsideBySave)
{
    std::vector<ForeignEntry> master, xmaster;
    for (int n = 1; n <= 5; ++n)
        master.push_back(Fe(n, ("M" + std::to_string(n)).c_str(), "In MASTER"));
    for (int n = 300; n < 304; ++n)
        xmaster.push_back(Fe(n, ("X" + std::to_string(n)).c_str(), "In XMASTER"));
    const std::string m = ForeignMasterFile(master, 9), e = ForeignEMasterFile(master, 9);
    const std::string x = ForeignXMasterFile(xmaster);

    struct CutCase {
        const char* what;
        const char* file;      // the file cut; none for the sound folder
        size_t size;           // its size after the cut
        size_t listed;         // the symbols the folder lists
        size_t recordSize;
        size_t countAt;        // where the file's record count lies
        size_t records;        // the records it holds once saved; 0 for an XMASTER that goes
        const char* then;      // what the report says the save does with it
    } cases[] = {
        {"sound, second counts differ", nullptr, 0, 9, 53, 0, 0, ""},
        {"MASTER cut after 3 records", "MASTER", 4 * 53, 7, 53, 0, 3, "writes it anew with the records it holds"},
        {"MASTER ends inside its 4th record", "MASTER", 4 * 53 + 20, 7, 53, 0, 3,
         "writes it anew with the records it holds"},
        {"EMASTER without its last 2 records", "EMASTER", 4 * 192, 9, 192, 0, 5,
         "writes it anew with the records it holds"},
        {"EMASTER ends inside its 4th record", "EMASTER", 4 * 192 + 100, 9, 192, 0, 5,
         "writes it anew with the records it holds"},
        {"XMASTER cut after 2 records", "XMASTER", 3 * 150, 7, 150, 10, 2, "writes it anew with the records it holds"},
        {"XMASTER ends inside its 2nd record", "XMASTER", 375, 6, 150, 10, 1,
         "writes it anew with the records it holds"},
        {"XMASTER cut inside its header", "XMASTER", 100, 5, 150, 10, 0, "deletes it"},
        {"XMASTER ends inside its 1st record", "XMASTER", 150 + 70, 5, 150, 10, 0, "deletes it"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : SnapshotFolder(folder.Path()))
            DeleteFileA(folder.File(entry.first).c_str());
        Write("MASTER", m);
        Write("EMASTER", e);
        Write("XMASTER", x);
        std::string cut;
        if (c.file) {
            cut = Bytes(c.file).substr(0, c.size);
            Write(c.file, cut);
        }

        {
            CExportDirectory dir;
            OpenWritingNothing(dir);
            EXPECT_EQ(dir.m_symbols.size(), c.listed);
            if (!c.file) {
                EXPECT_TRUE(dir.LastError().empty()) << dir.LastError();
            } else {
                EXPECT_NE(dir.LastError().find(std::string(c.file) + " \"" + folder.File(c.file) + "\" is cut short"),
                          std::string::npos)
                    << dir.LastError();
                EXPECT_NE(dir.LastError().find(std::string(c.file) + ".damaged\" and " + c.then), std::string::npos)
                    << dir.LastError();
            }
            ASSERT_EQ(dir.Save(), 1) << dir.LastError();
        }
        const auto state = SnapshotFolder(folder.Path());
        if (!c.file) {
            EXPECT_EQ(Bytes("MASTER"), m);
            EXPECT_EQ(Bytes("EMASTER"), e);
            EXPECT_EQ(Bytes("XMASTER"), x);
            EXPECT_EQ(state.size(), 3u) << Names(state);
            continue;
        }
        EXPECT_TRUE(Bytes(std::string(c.file) + ".damaged") == cut);
        const std::string now = Bytes(c.file);
        if (c.records == 0) {
            EXPECT_EQ(state.count(c.file), 0u) << Names(state);
        } else {
            ASSERT_EQ(now.size(), (c.records + 1) * c.recordSize);
            EXPECT_EQ(U16(now, c.countAt), c.records);
            // The whole records it held stay as they were.
            const size_t held = c.size / c.recordSize - 1;
            EXPECT_TRUE(now.substr(c.recordSize, held * c.recordSize) == cut.substr(c.recordSize, held * c.recordSize));
        }
        // What another program keeps in the MASTER and EMASTER headers stays: their second
        // count above all.
        EXPECT_EQ(U16(Bytes("MASTER"), 2), 9);
        EXPECT_EQ(Bytes("MASTER").substr(4, 49), m.substr(4, 49));
        EXPECT_EQ(Bytes("EMASTER").substr(4, 188), e.substr(4, 188));
        ExpectEMasterFollowsMaster("MASTER", "EMASTER");

        CExportDirectory again;
        OpenWritingNothing(again);
        EXPECT_TRUE(again.LastError().empty()) << again.LastError();
        EXPECT_EQ(again.m_symbols.size(), c.listed);
    }
}

// A MASTER cut after whole records or inside one, its header still counting all 40, beside an
// EMASTER that still lists the lost symbols with their file numbers and data files: the open
// lists all 40, the lost ones with the fields EMASTER gives (a weekly, an intraday and a long
// symbol among them), and a save with no new bars writes their MASTER records back, so that
// both masters list every symbol and every data file again. The cut file is named in its own
// spelling and kept aside; EMASTER, whose records all belong to symbols, is not. A lost symbol
// whose data file is gone is not taken back: its EMASTER record is damage, kept aside.
TEST_F(DamagedMaster, CutMasterKeepsTheSymbolsEMasterStillLists)
{
    std::vector<ForeignEntry> all;
    for (int n = 1; n <= 40; ++n) {
        all.push_back(MakeForeignEntry(n, ("S" + std::to_string(n)).c_str(), ("Symbol number " + std::to_string(n)).c_str(),
                                       20040101 + n % 28, 20050301 + n % 28, n % 2 ? 7 : 5));
    }
    all[32].period = 'W';
    all[33].period = 'I';
    all[33].interval = 15;
    all[33].fields = 8;
    all[35].symbol = "LONGSYMBOL36";
    std::string emaster = ForeignEMasterFile(all, 40);
    emaster[34 * 192 + 61] = 15;  // the intraday entry's interval, where EMASTER holds it
    const std::string master = ForeignMasterFile(all, 40);

    struct CutCase {
        const char* what;
        const char* masterName;
        const char* emasterName;
        size_t size;        // MASTER's size after the cut
        int noDataFile;     // the file number whose data file is gone; 0 for none
    } cases[] = {
        {"cut after 30 records", "MASTER", "EMASTER", 31 * 53, 0},
        {"cut inside its 31st record", "MASTER", "EMASTER", 31 * 53 + 20, 0},
        {"lower-case names, cut after 30 records", "master", "emaster", 31 * 53, 0},
        {"the data file of a lost symbol gone", "MASTER", "EMASTER", 31 * 53, 35},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : SnapshotFolder(folder.Path()))
            DeleteFileA(folder.File(entry.first).c_str());
        const std::string cut = master.substr(0, c.size);
        Write(c.masterName, cut);
        Write(c.emasterName, emaster);
        for (int n = 1; n <= 40; ++n) {
            if (n != c.noDataFile)
                Write("F" + std::to_string(n) + ".DAT", MsDataFile(7, {MsRecord(7, {MsDate(2005, 1, 3), 1, 2, 0.5f, 1.5f})}));
        }
        const size_t listed = c.noDataFile ? 39 : 40;

        {
            CExportDirectory dir;
            OpenWritingNothing(dir);
            ASSERT_EQ(dir.m_symbols.size(), listed);
            const std::string note = dir.LastError();
            EXPECT_NE(note.find("MASTER \"" + folder.File(c.masterName) + "\" is cut short"), std::string::npos) << note;
            EXPECT_NE(note.find(std::string(c.masterName) + ".damaged\" and writes it anew with the records it holds and the " +
                                std::to_string(listed - 30) + " that EMASTER still lists"),
                      std::string::npos)
                << note;
            EXPECT_EQ(note.find("EMASTER \"") != std::string::npos, c.noDataFile != 0) << note;
            // The lost symbols follow MASTER's, in EMASTER's order, with EMASTER's fields.
            size_t i = 30;
            for (int n = 31; n <= 40; ++n) {
                if (n == c.noDataFile)
                    continue;
                SCOPED_TRACE(n);
                const ForeignEntry& f = all[(size_t)n - 1];
                const ExportSymbolInfo& e = dir.m_symbols[i++];
                EXPECT_EQ(e.fileNumber, n);
                EXPECT_EQ(std::string(e.symbol), f.symbol.substr(0, 8));
                EXPECT_EQ(IsKeptAsIs(e), f.symbol.size() > 8);
                EXPECT_EQ(std::string(e.name), f.name);
                EXPECT_EQ(e.fieldCount, f.fields);
                EXPECT_EQ(e.period, f.period == 'W' ? PERIOD_WEEKLY : f.period == 'I' ? PERIOD_INTRADAY : PERIOD_DAILY);
                if (f.period == 'I') {
                    EXPECT_EQ(e.interval, 15);
                }
                EXPECT_EQ(e.firstDate, Ole(f.first / 10000, f.first / 100 % 100, f.first % 100));
                EXPECT_EQ(e.lastDate, Ole(f.last / 10000, f.last / 100 % 100, f.last % 100));
                EXPECT_EQ(e.emasterRead, 1);
            }
            // A save with no new bars.
            ASSERT_EQ(dir.Save(), 1) << dir.LastError();
            // and a second one finds nothing to change.
            const auto saved = SnapshotFolder(folder.Path());
            ASSERT_EQ(dir.Save(), 1) << dir.LastError();
            EXPECT_TRUE(SnapshotFolder(folder.Path()) == saved);
        }
        // MASTER holds its records as they were, then those built from EMASTER's.
        const std::string m = Bytes(c.masterName);
        ASSERT_EQ(m.size(), (listed + 1) * 53);
        EXPECT_EQ(U16(m, 0), listed);
        EXPECT_EQ(U16(m, 2), 40);
        EXPECT_EQ(m.substr(4, 49), master.substr(4, 49));
        EXPECT_TRUE(m.substr(53, 30 * 53) == master.substr(53, 30 * 53));
        size_t k = 31;
        for (int n = 31; n <= 40; ++n) {
            if (n == c.noDataFile)
                continue;
            SCOPED_TRACE(n);
            const ForeignEntry& f = all[(size_t)n - 1];
            const std::string r = m.substr(k++ * 53, 53);
            EXPECT_EQ((uint8_t)r[0], n);
            EXPECT_EQ(Text(r, 36, 16), f.symbol);
            EXPECT_EQ(Text(r, 7, 16), f.name.substr(0, 16));
            EXPECT_EQ(r[4], f.fields);
            EXPECT_EQ(r[33], f.period);
            if (f.period == 'I') {
                EXPECT_EQ(r[34], 15);
            }
            EXPECT_EQ(MbfAt(r, 25), (float)(f.first - 19000000));
            EXPECT_EQ(MbfAt(r, 29), (float)(f.last - 19000000));
        }
        ExpectEMasterFollowsMaster(c.masterName, c.emasterName);
        const auto state = SnapshotFolder(folder.Path());
        EXPECT_TRUE(Bytes(std::string(c.masterName) + ".damaged") == cut);
        if (c.noDataFile) {
            // EMASTER lost the record of the symbol without data; its copy keeps it.
            EXPECT_TRUE(Bytes(std::string(c.emasterName) + ".damaged") == emaster);
            EXPECT_EQ(state.size(), 2u + 2u + 39u) << Names(state);
        } else {
            EXPECT_TRUE(Bytes(c.emasterName) == emaster);
            EXPECT_EQ(state.size(), 3u + 40u) << Names(state);
        }

        // Opened again: no word, every symbol with both records, every data file listed.
        CExportDirectory again;
        OpenWritingNothing(again);
        EXPECT_TRUE(again.LastError().empty()) << again.LastError();
        ASSERT_EQ(again.m_symbols.size(), listed);
        std::vector<bool> listedNumbers(41, false);
        for (const ExportSymbolInfo& e : again.m_symbols) {
            EXPECT_EQ(e.emasterRead, 1) << e.symbol;
            ASSERT_TRUE(e.fileNumber >= 1 && e.fileNumber <= 40) << e.symbol;
            EXPECT_EQ(std::string(e.symbol), all[(size_t)e.fileNumber - 1].symbol.substr(0, 8));
            EXPECT_EQ(std::string(e.name), all[(size_t)e.fileNumber - 1].name);
            listedNumbers[(size_t)e.fileNumber] = true;
        }
        for (int n = 1; n <= 40; ++n)
            EXPECT_EQ(listedNumbers[(size_t)n], PathExists(folder.File("F" + std::to_string(n) + ".DAT"))) << n;
    }
}

// A kill behind the last master rename can leave the empty temporary folder in a folder that
// is then up to date: the next save, which has nothing to replace, removes it. Opening leaves
// it.
TEST_F(DamagedMaster, EmptyTemporaryFolderGoesWithTheNextSave)
{
    const std::vector<ForeignEntry> master = {Fe(1, "AAA", "Aaa"), Fe(2, "BBB", "Bbb")};
    Write("MASTER", ForeignMasterFile(master, 2));
    Write("EMASTER", ForeignEMasterFile(master, 2));
    ASSERT_TRUE(CreateDirectoryA(folder.File("~zk.tmp").c_str(), nullptr));
    const std::string m0 = Bytes("MASTER"), e0 = Bytes("EMASTER");

    CExportDirectory dir;
    OpenWritingNothing(dir);
    EXPECT_TRUE(PathExists(folder.File("~zk.tmp")));
    ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    EXPECT_FALSE(PathExists(folder.File("~zk.tmp")));
    EXPECT_EQ(Bytes("MASTER"), m0);
    EXPECT_EQ(Bytes("EMASTER"), e0);
}
