// MetaStock masters of other programs' folders, damaged: EMASTER records that pair with no
// MASTER record, masters cut short (also inside a record or inside the header), an empty
// temporary folder a kill left. Opening such a folder writes nothing into it and names each
// damaged file in its own spelling; a save keeps each damaged file aside (in that spelling)
// before it replaces it, and writes EMASTER with one record per MASTER record, in MASTER's
// order. A cut MASTER loses no symbol that EMASTER still lists soundly, and takes back no record
// that is unsound, another's or another set's.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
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

    // Empties the folder between the cases of a table.
    void Clear() const
    {
        for (const auto& entry : SnapshotFolder(folder.Path()))
            DeleteFileA(folder.File(entry.first).c_str());
    }

    // The data file of each entry, records of the entry's field count, one bar of that day.
    void WriteDataFiles(const std::vector<ForeignEntry>& entries, float date) const
    {
        for (const ForeignEntry& f : entries) {
            Write("F" + std::to_string(f.fileNumber) + ".DAT",
                  MsDataFile(f.fields, {MsRecord(f.fields, {date, 1, 2, 0.5f, 1.5f})}));
        }
    }

    // A MASTER record built anew from an EMASTER record, as a careful reader takes it: its file
    // number, field count and the record length readers hold to it (4 bytes a field), the
    // period, and the whole symbol and the name padded with blanks.
    static void ExpectRebuiltRecord(const std::string& r, const ForeignEntry& f)
    {
        EXPECT_EQ((uint8_t)r[0], f.fileNumber);
        EXPECT_EQ((uint8_t)r[1], 0x65);
        EXPECT_EQ((uint8_t)r[3], 4 * f.fields);
        EXPECT_EQ(r[4], f.fields);
        EXPECT_EQ(r[33], f.period);
        std::string symbol = f.symbol;
        symbol.resize(16, ' ');
        EXPECT_EQ(r.substr(36, 16), symbol);
        std::string name = f.name.substr(0, 16);
        name.resize(16, ' ');
        EXPECT_EQ(r.substr(7, 16), name);
    }

    TempFolder folder;
};

// Bytes of no program: the same every run.
std::string RandomBytes(size_t n, uint32_t seed)
{
    std::string bytes(n, '\0');
    for (char& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = (char)(seed >> 16);
    }
    return bytes;
}

// The EMASTER record k (counting from 1) of a file.
char* EMasterRecord(std::string& emaster, size_t k)
{
    return &emaster[k * 192];
}

} // namespace

// Where a MASTER record has no sound EMASTER record (a long symbol that EMASTER holds otherwise,
// records overwritten with garbage, a stale EMASTER of another set in a folder with lower-case
// master names), the save writes one EMASTER record for each MASTER record, in MASTER's order:
// a sound record as it was read (also the weekly entry's, whose EMASTER dates differ from
// MASTER's), the others built from their MASTER record with the symbol as MASTER holds it. The
// header keeps the bytes another program put there, but for a file of garbage records, which
// gets the header of a new file.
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
        bool headerAnew;         // garbage: the header of a new file; else the one read
    } cases[] = {
        {"long symbol held otherwise", "MASTER", "EMASTER", master, ForeignEMasterFile(heldOtherwise, 6),
         {1, 3, 4, 5, 6}, false},
        {"garbage records", "MASTER", "EMASTER", master, garbage, {1, 4, 5, 6}, true},
        {"stale, lower-case names", "master", "emaster", longOnes, ForeignEMasterFile(stale, 24), {}, false},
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
        if (c.headerAnew) {
            // Whatever the garbage left in the header goes with it; the counts are the records
            // written and the highest file number.
            EXPECT_EQ(e.substr(4, 188), std::string(188, '\0'));
            EXPECT_EQ(U16(e, 2), c.master.back().fileNumber);
        } else {
            EXPECT_EQ(e.substr(4, 188), emaster.substr(4, 188));  // the header's bytes but for its counts
        }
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
// XMASTER cut inside its header) or that ends inside a record (also one its header does not
// count, a record begun and never finished) is reported when the folder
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
        size_t tail;           // bytes of a record begun after the whole file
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
        {"MASTER ends in a part of a record its header does not count", "MASTER", 6 * 53, 9, 53, 0, 5,
         "writes it anew with the records it holds", 20},
        {"EMASTER ends in a part of a record its header does not count", "EMASTER", 6 * 192, 9, 192, 0, 5,
         "writes it anew with the records it holds", 100},
        {"XMASTER ends in a part of a record its header does not count", "XMASTER", 5 * 150, 9, 150, 10, 4,
         "writes it anew with the records it holds", 70},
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
            cut = Bytes(c.file).substr(0, c.size) + std::string(c.tail, 'T');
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
            ExpectRebuiltRecord(r, f);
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

// A MASTER cut after 30 of its 40 records beside an EMASTER whose records of the lost symbols
// are not all sound: a record takes a lost symbol back only when it is a record a reader of
// MASTER accepts (field count 5..8, a known period, a printable symbol that fits MASTER's 16
// bytes, dates that decode), no other record of the set claims its file number (a number
// claimed twice goes to neither), its dates meet its data file's bars (no date, 1900-01-01 or a
// day off still do) and EMASTER is no other set's. Every record left out is named in the
// cut-MASTER line and stays in the copy of EMASTER kept aside; the save writes the lost symbols
// it took back and no two entries share a data file.
TEST_F(DamagedMaster, CutMasterTakesBackOnlySoundRecordsOfTheirOwnFiles)
{
    std::vector<ForeignEntry> all;
    for (int n = 1; n <= 40; ++n) {
        all.push_back(MakeForeignEntry(n, ("S" + std::to_string(n)).c_str(), ("Symbol number " + std::to_string(n)).c_str(),
                                       20040101 + n % 28, 20050301 + n % 28, 5 + n % 4));
    }
    std::vector<ForeignEntry> others = all;  // another set's EMASTER: the file numbers, other symbols
    for (ForeignEntry& f : others) {
        f.symbol = "T" + std::to_string(f.fileNumber);
        f.first = 19940103;
        f.last = 19940301;
    }
    const std::string emaster = ForeignEMasterFile(all, 40);
    const std::string master = ForeignMasterFile(all, 40);
    auto put = [](std::string& e, size_t k, size_t at, const void* data, size_t n) {
        std::memcpy(EMasterRecord(e, k) + at, data, n);
    };
    auto putFloat = [&put](std::string& e, size_t k, size_t at, float value) { put(e, k, at, &value, 4); };
    const std::vector<int> lost = {31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
    auto allBut = [&lost](std::initializer_list<int> out) {
        std::vector<int> kept;
        for (int n : lost) {
            if (std::find(out.begin(), out.end(), n) == out.end())
                kept.push_back(n);
        }
        return kept;
    };

    struct TakeBackCase {
        const char* what;
        std::function<void(std::string&)> damage;    // what becomes of EMASTER
        std::vector<int> takenBack;                  // the lost file numbers listed again
        std::vector<std::string> named;              // in the cut-MASTER line
        size_t masterSize = 31 * 53;
    } cases[] = {
        {"a lost record carries another lost record's file number",
         [](std::string& e) { EMasterRecord(e, 33)[2] = 36; }, allBut({33, 36}),
         {"record 33 \"S33\" (the file number 36, which another record claims too)",
          "record 36 \"S36\" (the file number 36, which another record claims too)"}},
        {"a lost record carries the file number of a record MASTER still holds",
         [](std::string& e) { EMasterRecord(e, 33)[2] = 5; }, allBut({33}),
         {"record 33 \"S33\" (the file number 5, which another record claims too)"}},
        {"a record of random bytes carries a lost record's file number",
         [&](std::string& e) {
             const std::string garbage = RandomBytes(192, 33);
             put(e, 33, 0, garbage.data(), 192);
             EMasterRecord(e, 33)[2] = 36;
         },
         allBut({33, 36}), {"record 33 (no sound record: ", "record 36 \"S36\" (the file number 36"}},
        {"a field count of 0", [](std::string& e) { EMasterRecord(e, 34)[6] = 0; }, allBut({34}),
         {"record 34 \"S34\" (no sound record: a field count of 0)"}},
        {"a field count of 9", [](std::string& e) { EMasterRecord(e, 34)[6] = 9; }, allBut({34}),
         {"record 34 \"S34\" (no sound record: a field count of 9)"}},
        {"an unknown period", [](std::string& e) { EMasterRecord(e, 34)[60] = 'X'; }, allBut({34}),
         {"record 34 \"S34\" (no sound record: an unknown period (byte 88))"}},
        {"a symbol of unprintable characters", [&](std::string& e) { put(e, 34, 11, "S\x01\x02", 3); }, allBut({34}),
         {"record 34 (no sound record: a symbol of unprintable characters)"}},
        {"random bytes, but for the record's own file number",
         [&](std::string& e) {
             put(e, 35, 0, RandomBytes(192, 35).data(), 192);
             EMasterRecord(e, 35)[2] = 35;
         },
         allBut({35}),
         {"record 35 (no sound record: "}},
        {"a date that does not decode", [&](std::string& e) { putFloat(e, 37, 64, -5.0f); }, allBut({37}),
         {"record 37 \"S37\" (no sound record: a date that does not decode)"}},
        {"a symbol longer than MASTER's 16 bytes",
         [&](std::string& e) {
             const char symbol[21] = "SEVENTEENCHARSYMB";
             put(e, 38, 11, symbol, sizeof(symbol));
         },
         allBut({38}), {"record 38 \"SEVENTEENCHARSYMB\" (a symbol longer than MASTER's 16 bytes)"}},
        {"dates eleven years before the data file's bars",
         [&](std::string& e) {
             putFloat(e, 39, 64, (float)(19940103 - 19000000));
             putFloat(e, 39, 72, (float)(19940301 - 19000000));
         },
         allBut({39}),
         {"record 39 \"S39\" (its dates 03.01.1994 to 01.03.1994 lie outside the bars of f39.DAT, 03.01.2005 to "
          "03.01.2005)"}},
        {"dates that say nothing, a first date of 1900-01-01, dates a day off",
         [&](std::string& e) {
             putFloat(e, 37, 64, 0.0f);
             putFloat(e, 37, 72, 0.0f);
             putFloat(e, 38, 64, (float)(19000101 - 19000000));
             putFloat(e, 39, 64, (float)(20050104 - 19000000));
             putFloat(e, 39, 72, (float)(20050104 - 19000000));
             putFloat(e, 40, 64, 0.0f);
             putFloat(e, 40, 72, (float)(20050102 - 19000000));
         },
         lost, {}},
        {"an EMASTER that names other symbols", [&](std::string& e) { e = ForeignEMasterFile(others, 40); }, {},
         {"none of the 40 EMASTER records of no MASTER symbol is taken back, as EMASTER names other symbols than "
          "MASTER for 30 of the 30 file numbers they share"}},
        {"MASTER cut to its header beside an EMASTER of other symbols and dates",
         [&](std::string& e) { e = ForeignEMasterFile(others, 40); }, {},
         {"record 1 \"T1\" (its dates 03.01.1994 to 01.03.1994 lie outside the bars of f1.DAT", "and 20 more"}, 53},
    };
    for (const TakeBackCase& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        std::string e = emaster;
        c.damage(e);
        const std::string cut = master.substr(0, c.masterSize);
        Write("MASTER", cut);
        Write("EMASTER", e);
        WriteDataFiles(all, MsDate(2005, 1, 3));
        const size_t kept = c.masterSize / 53 - 1;
        const size_t listed = kept + c.takenBack.size();

        {
            CExportDirectory dir;
            OpenWritingNothing(dir);
            const std::string note = dir.LastError();
            EXPECT_NE(note.find("MASTER \"" + folder.File("MASTER") + "\" is cut short"), std::string::npos) << note;
            for (const std::string& text : c.named)
                EXPECT_NE(note.find(text), std::string::npos) << text << "\nin: " << note;
            if (!c.takenBack.empty()) {
                EXPECT_NE(note.find("and the " + std::to_string(c.takenBack.size()) + " that EMASTER still lists"),
                          std::string::npos)
                    << note;
            }
            // What stays out is EMASTER's damage: kept aside by the save.
            EXPECT_EQ(note.find("EMASTER \"" + folder.File("EMASTER") + "\" does not match MASTER") != std::string::npos,
                      !c.named.empty())
                << note;
            ASSERT_EQ(dir.m_symbols.size(), listed);
            std::vector<int> numbers;
            for (size_t i = kept; i < listed; ++i)
                numbers.push_back(dir.m_symbols[i].fileNumber);
            EXPECT_EQ(numbers, c.takenBack);
            ASSERT_EQ(dir.Save(), 1) << dir.LastError();
        }
        EXPECT_TRUE(Bytes("MASTER.damaged") == cut);
        if (c.named.empty())
            EXPECT_TRUE(Bytes("EMASTER") == e && !PathExists(folder.File("EMASTER.damaged")));
        else
            EXPECT_TRUE(Bytes("EMASTER.damaged") == e);
        const std::string m = Bytes("MASTER");
        ASSERT_EQ(m.size(), (listed + 1) * 53);
        EXPECT_TRUE(m.substr(53, kept * 53) == master.substr(53, kept * 53));
        for (size_t k = 0; k < c.takenBack.size(); ++k) {
            SCOPED_TRACE(c.takenBack[k]);
            ExpectRebuiltRecord(m.substr((kept + 1 + k) * 53, 53), all[(size_t)c.takenBack[k] - 1]);
        }
        ExpectEMasterFollowsMaster("MASTER", "EMASTER");

        // Opened again: no word, and every data file is listed by at most one entry.
        CExportDirectory again;
        OpenWritingNothing(again);
        EXPECT_TRUE(again.LastError().empty()) << again.LastError();
        ASSERT_EQ(again.m_symbols.size(), listed);
        std::vector<int> listers(41, 0);
        for (const ExportSymbolInfo& entry : again.m_symbols) {
            ASSERT_TRUE(entry.fileNumber >= 1 && entry.fileNumber <= 40) << entry.symbol;
            EXPECT_EQ(std::string(entry.symbol), all[(size_t)entry.fileNumber - 1].symbol) << entry.fileNumber;
            EXPECT_EQ(++listers[(size_t)entry.fileNumber], 1) << entry.fileNumber;
        }
    }
}

// A lost symbol whose data file is gone is not taken back, and its file number is free: a
// symbol added before the save may get it, and its bars make a data file of that number. The
// record left out is still EMASTER's damage at the save, as the open said, and stays in the
// copy kept aside; the file belongs to the new symbol alone.
TEST_F(DamagedMaster, RecordLeftOutStaysInTheCopyWhenANewSymbolTakesItsFileNumber)
{
    std::vector<ForeignEntry> all;
    for (int n = 1; n <= 4; ++n)
        all.push_back(MakeForeignEntry(n, ("S" + std::to_string(n)).c_str(), ("Name " + std::to_string(n)).c_str(),
                                       20040105, 20050301, 7));
    const std::string emaster = ForeignEMasterFile(all, 4);
    const std::string cut = ForeignMasterFile(all, 4).substr(0, 3 * 53);
    Write("MASTER", cut);
    Write("EMASTER", emaster);
    WriteDataFiles({all[0], all[1], all[2]}, MsDate(2005, 1, 3));

    {
        CExportDirectory dir;
        OpenWritingNothing(dir);
        const std::string note = dir.LastError();
        EXPECT_NE(note.find("record 4 \"S4\" (no data file f4.DAT)"), std::string::npos) << note;
        EXPECT_NE(note.find("the next save keeps it as \"" + folder.File("EMASTER.damaged") + "\""), std::string::npos)
            << note;
        ASSERT_EQ(dir.m_symbols.size(), 3u);
        ExportSymbolInfo added = Entry("NEW", 99, "New symbol", Ole(2005, 1, 3), Ole(2005, 1, 3));
        ASSERT_EQ(dir.AddSymbol(&added), 1);
        ASSERT_EQ(added.fileNumber, 4);
        // Its bars, as an update writes them, within the dates record 4 gives.
        WriteDataFiles({Fe(4, "NEW", "New symbol")}, MsDate(2005, 1, 3));
        ASSERT_EQ(dir.Save(), 1) << dir.LastError();
    }
    EXPECT_TRUE(Bytes("MASTER.damaged") == cut);
    EXPECT_TRUE(Bytes("EMASTER.damaged") == emaster) << "the record left out went without a copy";
    ExpectEMasterFollowsMaster("MASTER", "EMASTER");

    CExportDirectory again;
    OpenWritingNothing(again);
    EXPECT_TRUE(again.LastError().empty()) << again.LastError();
    ASSERT_EQ(again.m_symbols.size(), 4u);
    EXPECT_STREQ(again.m_symbols[3].symbol, "NEW");
    EXPECT_EQ(again.m_symbols[3].fileNumber, 4);
}

// A master shorter than its header (an empty MASTER, one cut inside its header, an EMASTER cut
// inside its header) beside a whole partner is a cut master with no records: the folder opens,
// names it and lists every symbol the partner holds, and the save keeps it aside and writes it
// with a header built anew, so that both masters list every symbol again.
TEST_F(DamagedMaster, MasterShorterThanItsHeaderIsCutWithNoRecords)
{
    std::vector<ForeignEntry> all;
    for (int n = 1; n <= 5; ++n) {
        all.push_back(MakeForeignEntry(n, ("S" + std::to_string(n)).c_str(), ("Name " + std::to_string(n)).c_str(),
                                       20050103, 20050107, 5 + n % 4));
    }
    all[3].period = 'W';
    const std::string master = ForeignMasterFile(all, 5), emaster = ForeignEMasterFile(all, 5);

    struct ShortCase {
        const char* what;
        const char* file;
        size_t size;
        const char* why;
    } cases[] = {
        {"an empty MASTER", "MASTER", 0, "it is empty"},
        {"MASTER of 20 bytes", "MASTER", 20, "it ends inside its header, after 20 of its 53 bytes"},
        {"MASTER of 30 bytes", "MASTER", 30, "it ends inside its header, after 30 of its 53 bytes"},
        {"EMASTER of 20 bytes", "EMASTER", 20, "it ends inside its header, after 20 of its 192 bytes"},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        const bool masterCut = std::string(c.file) == "MASTER";
        const std::string cut = (masterCut ? master : emaster).substr(0, c.size);
        Write("MASTER", masterCut ? cut : master);
        Write("EMASTER", masterCut ? emaster : cut);
        WriteDataFiles(all, MsDate(2005, 1, 5));

        {
            CExportDirectory dir;
            OpenWritingNothing(dir);
            const std::string note = dir.LastError();
            EXPECT_NE(note.find(std::string(c.file) + " \"" + folder.File(c.file) + "\" is cut short: " + c.why),
                      std::string::npos)
                << note;
            EXPECT_NE(note.find(std::string(c.file) + ".damaged\" and writes it anew with the records it holds" +
                                (masterCut ? " and the 5 that EMASTER still lists" : "")),
                      std::string::npos)
                << note;
            ASSERT_EQ(dir.m_symbols.size(), 5u);
            for (size_t i = 0; i < 5; ++i)
                EXPECT_STREQ(dir.m_symbols[i].symbol, all[i].symbol.c_str());
            ASSERT_EQ(dir.Save(), 1) << dir.LastError();
        }
        EXPECT_TRUE(Bytes(std::string(c.file) + ".damaged") == cut);
        const std::string m = Bytes("MASTER"), e = Bytes("EMASTER");
        // The file written anew: a header of a new file with the counts (the second one the
        // highest file number), then the records.
        const std::string& rebuilt = masterCut ? m : e;
        const size_t size = masterCut ? 53 : 192;
        ASSERT_EQ(rebuilt.size(), 6 * size);
        EXPECT_EQ(U16(rebuilt, 0), 5);
        EXPECT_EQ(U16(rebuilt, 2), 5);
        EXPECT_EQ(rebuilt.substr(4, size - 4), std::string(size - 4, '\0'));
        if (masterCut) {
            for (size_t k = 1; k <= 5; ++k) {
                SCOPED_TRACE(k);
                ExpectRebuiltRecord(m.substr(k * 53, 53), all[k - 1]);
            }
            EXPECT_EQ(e, emaster);
        } else {
            EXPECT_EQ(m, master);
        }
        ExpectEMasterFollowsMaster("MASTER", "EMASTER");

        CExportDirectory again;
        OpenWritingNothing(again);
        EXPECT_TRUE(again.LastError().empty()) << again.LastError();
        ASSERT_EQ(again.m_symbols.size(), 5u);
        for (const ExportSymbolInfo& entry : again.m_symbols)
            EXPECT_EQ(entry.emasterRead, 1) << entry.symbol;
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
