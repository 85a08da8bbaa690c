// The store's file readers fed with damaged masters and data files through their public API:
// a file that is refused is never written over, and a file that is read is written back and
// read again to the same bars and the same bytes.
#include "fuzz/FuzzSupport.h"

#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/ExportDirectory.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "fakeserver/handlers/SyntheticHistory.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>

namespace {

// Bars of the synthetic history as the server would send them, with the store's fix-ups.
PeriodeArray History(int32_t id, int32_t firstDay, int32_t lastDay)
{
    // Prices pass from double to float, bars are marked changed, and FixBarPrices is applied
    // before storing. Incomplete synthetic bars arrive with open, high and low set to 0.
    PeriodeArray bars;
    for (const synth::Bar& b : synth::DailyBars(id, firstDay, lastDay))
    {
        PERIODE bar;
        bar.day = b.day;
        bar.open = static_cast<float>(b.Open());
        bar.high = static_cast<float>(b.High());
        bar.low = static_cast<float>(b.Low());
        bar.close = static_cast<float>(b.Close());
        bar.volume = b.volume;
        bar.changed = 1;
        FixBarPrices(bar);
        bars.push_back(bar);
    }
    return bars;
}

// An export directory of that format with a few symbols and their history; returns its files.
std::map<std::string, Bytes> SampleDirectory(const std::string& folder, int format)
{
    {
        CExportDirectory directory;
        directory.Init(format);
        EXPECT_TRUE(directory.Create(folder.c_str(), 45000.0, format)) << directory.LastError();
        for (int id = 0; id < 3; ++id)
        {
            ExportSymbolInfo entry;
            entry.Clear();
            std::snprintf(entry.symbol, sizeof entry.symbol, "S%d", id);
            std::snprintf(entry.name, sizeof entry.name, "Symbol %d", id);
            // Ids 1000..1002 are used, and 1002 is a multiple of 3, so one symbol carries split
            // factors and changing decimals.
            entry.id = 1000 + id;
            entry.firstDate = 45000.0;
            entry.interval = 10;
            entry.fieldCount = DEFAULT_FIELD_COUNT;
            EXPECT_TRUE(directory.AddSymbol(&entry));
        }
        for (ExportSymbolInfo& entry : directory.m_symbols)
        {
            CExportDataFile file;
            file.LoadBars(directory.m_directory, &entry, format);
            // The bars LoadBars read are replaced by two months of synthetic history before the
            // save.
            file.m_bars = History(entry.id, synth::DayNumber(2024, 1, 1), synth::DayNumber(2024, 3, 1));
            EXPECT_TRUE(file.SaveBars(1)) << file.LastError();
        }
        EXPECT_TRUE(directory.Save()) << directory.LastError();
    }
    std::map<std::string, Bytes> files;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE)
    {
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            {
                const std::string bytes = ReadFileBytes(folder + found.cFileName);
                // Keys are bare file names, without the folder, so Restore can rebuild the same
                // folder.
                files[found.cFileName] = Bytes(bytes.begin(), bytes.end());
            }
        while (FindNextFileA(find, &found));
        FindClose(find);
    }
    return files;
}

void Restore(const std::string& folder, const std::map<std::string, Bytes>& files)
{
    WIN32_FIND_DATAA found;
    // Deleting every plain file first keeps no file from an earlier case around, so the folder
    // holds exactly this case's set.
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE)
    {
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((folder + found.cFileName).c_str());
        while (FindNextFileA(find, &found));
        FindClose(find);
    }
    for (const auto& file : files)
        WriteFileBytes(folder + file.first, std::string(file.second.begin(), file.second.end()));
}

// Declared ahead so SameBars can use it.
bool SameBar(const PERIODE& a, const PERIODE& b);

bool SameBars(const PeriodeArray& a, const PeriodeArray& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameBar(a[i], b[i]))
            return false;
    return true;
}

bool SameBar(const PERIODE& a, const PERIODE& b)
{
    // Prices are compared with exact float equality, so a round trip must reproduce every value. A
    // NaN price never compares equal. The changed flag is not compared.
    return a.day == b.day && a.time == b.time && a.open == b.open && a.high == b.high && a.low == b.low &&
           a.close == b.close && a.volume == b.volume;
}

struct StoreTarget
{
    const char* name;
    int format;
};

class StoreFuzz : public ::testing::TestWithParam<StoreTarget> {};

TEST_P(StoreFuzz, RefusedFilesStayAndReadFilesRoundTrip)
{
    const int format = GetParam().format;
    TestFolder folder("zelk-fuzz-store-");
    const std::string path = folder.Sub("dir");
    const std::map<std::string, Bytes> sample = SampleDirectory(path, format);
    ASSERT_FALSE(sample.empty());
    std::vector<std::string> names;
    for (const auto& file : sample)
        names.push_back(file.first);

    const int cases = FuzzCases(20);
    int refused = 0, readBack = 0;
    for (int c = 0; c < cases; ++c)
    {
        const uint64_t seed = CaseSeed(GetParam().name, c);
        SCOPED_TRACE(seed);
        FuzzRng rng(seed);
        std::map<std::string, Bytes> files = sample;
        // One file per case is damaged, picked evenly from the sample's names.
        const std::string damaged = names[rng.Below(names.size())];
        Mutate(files[damaged], rng);
        SCOPED_TRACE(damaged);
        Restore(path, files);

        CExportDirectory directory;
        directory.Init(format);
        if (!directory.Open(path.c_str(), format, 10))
        {
            // A refused master is not written over, not even by a save asked for.
            ++refused;
            // The modified flag is forced on, so Save cannot skip for lack of changes and must
            // still refuse. It is cleared again after the check.
            directory.m_modified = 1;
            EXPECT_FALSE(directory.Save());
            const std::string now = ReadFileBytes(path + damaged);
            EXPECT_EQ(files[damaged], Bytes(now.begin(), now.end()));
            directory.m_modified = 0;
            continue;
        }
        for (size_t i = 0; i < directory.m_symbols.size(); ++i)
        {
            ExportSymbolInfo& entry = directory.m_symbols[i];
            // Every symbol read from a master that opened must be NUL-terminated within its field.
            ASSERT_TRUE(std::memchr(entry.symbol, 0, sizeof entry.symbol) != nullptr);
            CExportDataFile file;
            file.LoadBars(directory.m_directory, &entry, format);
            if (file.LoadStatus() == DATAFILE_UNREADABLE)
            {
                // A data file with no name has no bytes to compare, so it is skipped.
                if (file.m_fileName[0] == 0)
                    continue;
                ++refused;
                const std::string before = ReadFileBytes(file.m_fileName);
                // The save must fail, and the file must keep the bytes it had before.
                EXPECT_FALSE(file.SaveBars(1));
                EXPECT_EQ(before, ReadFileBytes(file.m_fileName)) << file.m_fileName;
                continue;
            }
            // Entries whose status is neither loaded nor unreadable are not checked further.
            if (file.LoadStatus() != DATAFILE_LOADED)
                continue;
            // Written back, the file must read again, and from then on a write and a read
            // change nothing. (The first write may differ from what was read: bars dated
            // outside the format's years are left out, prices take the format's decimals.)
            if (!file.SaveBars(1))
                continue;
            // written holds the first write-back. The second write must reproduce it byte for
            // byte, and the third read must give the same bars as the second.
            const std::string written = ReadFileBytes(file.m_fileName);
            CExportDataFile again;
            ASSERT_TRUE(again.LoadBars(directory.m_directory, &entry, format)) << again.LastError();
            ++readBack;
            ASSERT_TRUE(again.SaveBars(1)) << again.LastError();
            EXPECT_EQ(written, ReadFileBytes(file.m_fileName)) << file.m_fileName;
            CExportDataFile third;
            ASSERT_TRUE(third.LoadBars(directory.m_directory, &entry, format)) << third.LastError();
            EXPECT_TRUE(SameBars(again.m_bars, third.m_bars)) << file.m_fileName;
        }
        // The master read is written back and read again to the same table.
        directory.m_modified = 1;
        ASSERT_TRUE(directory.Save()) << directory.LastError();
        CExportDirectory reopened;
        reopened.Init(format);
        ASSERT_TRUE(reopened.Open(path.c_str(), format, 10)) << reopened.LastError();
        ASSERT_EQ(directory.m_symbols.size(), reopened.m_symbols.size());
        for (size_t i = 0; i < directory.m_symbols.size(); ++i)
        {
            EXPECT_STREQ(directory.m_symbols[i].symbol, reopened.m_symbols[i].symbol);
            EXPECT_STREQ(directory.m_symbols[i].name, reopened.m_symbols[i].name);
        }
        reopened.m_modified = 0;
    }
    // Over all cases both outcomes must occur at least once: some damage is refused and some file
    // reads back.
    EXPECT_GT(refused, 0);
    EXPECT_GT(readBack, 0);
}

// The last argument names each instance after StoreTarget::name. The test also hashes that name
// into its case seeds.
INSTANTIATE_TEST_SUITE_P(Formats, StoreFuzz,
                         ::testing::Values(StoreTarget{"MetaStock", FORMAT_METASTOCK},
                                           StoreTarget{"AsciiComma", FORMAT_ASCII_COMMA},
                                           StoreTarget{"AsciiYyyymmdd", FORMAT_ASCII_COMMA_YYYYMMDD},
                                           StoreTarget{"Hermes", FORMAT_HERMES}),
                         [](const ::testing::TestParamInfo<StoreTarget>& info) { return std::string(info.param.name); });

}  // namespace
