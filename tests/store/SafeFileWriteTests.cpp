// The file layer as the store uses it: whole-file reads, atomic replaces and their flushes
// behind, the cleanup of what killed replaces left, and kills of a writer process between the
// steps of a replace and at random moments.
#include "NVXZenbar/store/SafeFileWrite.h"
#include "filelib/FolderListing.h"

#include "StoreTestFolder.h"
#include "support/KillableChild.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Names in the folder other than `keep`: a failed or finished write leaves no temporary file
// once the writes are flushed (the temporary folder goes with the flush).
std::set<std::string> OtherNames(const TestFolder& folder, const std::string& keep = "")
{
    filelib::FlushReplacedFiles();
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(folder.File("*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != ".." && name != keep)
            names.insert(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

int OtherFiles(const TestFolder& folder, const std::string& keep)
{
    return static_cast<int>(OtherNames(folder, keep).size());
}

// The writer process beside this test program (FileReplaceChild.cpp), killed when the test
// is done with it.
class WriterProcess : public KillableChild
{
public:
    WriterProcess() : KillableChild("file_replace_child.exe") {}
};

std::string EventName(const char* what, int n)
{
    return std::string("zelk-store-tests-") + what + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(n);
}

} // namespace

TEST(SafeFileWrite, CreatesAndReplaces)
{
    StoreTestFolder folder;
    const std::string path = folder.File("list.bin");
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "first contents", 14));
    EXPECT_EQ("first contents", ReadFileBytes(path));
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "second", 6));
    EXPECT_EQ("second", ReadFileBytes(path));
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "", 0));
    EXPECT_EQ("", ReadFileBytes(path));
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_EQ(0, OtherFiles(folder, "list.bin"));

    std::string contents;
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "abc", 3));
    ASSERT_TRUE(ReadWholeFile(path.c_str(), contents));
    EXPECT_EQ("abc", contents);
}

TEST(SafeFileWrite, FailedReplaceKeepsOldFile)
{
    StoreTestFolder folder;
    const std::string path = folder.File("list.bin");
    WriteFileBytes(path, "precious");

    // Held open by another program that shares nothing: the old file must stay whole.
    HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    std::string error;
    const bool written = WriteFileReplacing(path.c_str(), "new", 3, &error);
    CloseHandle(lock);
    if (!written) {
        EXPECT_NE(std::string::npos, error.find("list.bin"));
        EXPECT_EQ("precious", ReadFileBytes(path));
    } else {
        EXPECT_EQ("new", ReadFileBytes(path));
    }
    EXPECT_EQ(0, OtherFiles(folder, "list.bin"));

    // Read-only file: refused, unchanged.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string before = ReadFileBytes(path);
    EXPECT_FALSE(WriteFileReplacing(path.c_str(), "other", 5, &error));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(before, ReadFileBytes(path));
    EXPECT_EQ(0, OtherFiles(folder, "list.bin"));
}

TEST(SafeFileWrite, MissingFolderAndFile)
{
    StoreTestFolder folder;
    std::string error;
    EXPECT_FALSE(WriteFileReplacing(folder.File("nofolder\\list.bin").c_str(), "x", 1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(PathExists(folder.File("nofolder")));

    std::string contents = "stale";
    EXPECT_FALSE(ReadWholeFile(folder.File("missing.bin").c_str(), contents, &error));
    EXPECT_TRUE(contents.empty());
    EXPECT_NE(std::string::npos, error.find("missing.bin"));
    EXPECT_FALSE(FileExists(folder.File("missing.bin").c_str()));
    EXPECT_FALSE(FileExists(folder.Path().c_str()));
}

TEST(SafeFileWrite, ReaderTellsMissingFromUnreadable)
{
    StoreTestFolder folder;
    WriteFileBytes(folder.File("ten.bin"), "0123456789");
    WriteFileBytes(folder.File("held.bin"), "held");
    // Held without sharing, as another program may hold a price file while it writes it.
    HANDLE held = CreateFileA(folder.File("held.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const struct {
        const char* name;
        uint64_t maxSize;
        filelib::ReadResult result;
        const char* contents;
    } cases[] = {
        {"ten.bin", filelib::kMaxWholeFileSize, filelib::ReadResult::Read, "0123456789"},
        {"ten.bin", 10, filelib::ReadResult::Read, "0123456789"},
        {"ten.bin", 9, filelib::ReadResult::Failed, ""},
        {"missing.bin", filelib::kMaxWholeFileSize, filelib::ReadResult::Missing, ""},
        {"no folder\\missing.bin", filelib::kMaxWholeFileSize, filelib::ReadResult::Missing, ""},
        {"held.bin", filelib::kMaxWholeFileSize, filelib::ReadResult::NotOpened, ""},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = {1, 2, 3};
        std::string error;
        EXPECT_EQ(c.result, filelib::ReadWholeFile(folder.File(c.name).c_str(), bytes, &error, c.maxSize))
            << c.name << " " << c.maxSize;
        EXPECT_EQ(std::string(c.contents), std::string(bytes.begin(), bytes.end())) << c.name;
        EXPECT_EQ(c.result == filelib::ReadResult::Read, error.empty()) << error;
    }
    CloseHandle(held);
}

TEST(SafeFileWrite, StreamedReplacementCommitsWholeOrNotAtAll)
{
    StoreTestFolder folder;
    const std::string path = folder.File("answer.txt");
    WriteFileBytes(path, "old answer");
    {
        filelib::CFileReplacement replacement;
        ASSERT_TRUE(replacement.Begin(path.c_str()));
        ASSERT_TRUE(replacement.Write("part one, ", 10));
        EXPECT_EQ("old answer", ReadFileBytes(path));   // nothing reaches the file before Commit
    }   // dropped without Commit: the temporary file goes, the file stays
    EXPECT_EQ("old answer", ReadFileBytes(path));
    EXPECT_EQ(0, OtherFiles(folder, "answer.txt"));

    filelib::CFileReplacement replacement;
    ASSERT_TRUE(replacement.Begin(path.c_str()));
    ASSERT_TRUE(replacement.Write("part one, ", 10));
    ASSERT_TRUE(replacement.Write("part two", 8));
    ASSERT_TRUE(replacement.Commit());
    EXPECT_FALSE(replacement.IsOpen());
    EXPECT_EQ("part one, part two", ReadFileBytes(path));
    EXPECT_EQ(0, OtherFiles(folder, "answer.txt"));
}

TEST(SafeFileWrite, SecondWriterOfTheSameFileFailsWithoutHarm)
{
    // Both writers use the one temporary name of the file: the second cannot take it while the
    // first holds it, and the first finishes as if alone.
    StoreTestFolder folder;
    const std::string path = folder.File("f1.DAT");
    WriteFileBytes(path, "old");
    filelib::CFileReplacement first;
    ASSERT_TRUE(first.Begin(path.c_str()));
    ASSERT_TRUE(first.Write("first", 5));
    std::string error;
    EXPECT_FALSE(WriteFileReplacing(path.c_str(), "second", 6, &error));
    EXPECT_NE(std::string::npos, error.find("f1.DAT")) << error;
    EXPECT_EQ("old", ReadFileBytes(path));
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ("first", ReadFileBytes(path));
    EXPECT_EQ(0, OtherFiles(folder, "f1.DAT"));
}

TEST(SafeFileWrite, TemporaryNamesStayBesideTheFileAndWithinThePathLimit)
{
    EXPECT_EQ("C:\\data\\~zk.tmp\\f1.DAT", filelib::TemporaryPathFor("C:\\data\\f1.DAT"));
    EXPECT_EQ("~zk.tmp\\ABC.prn", filelib::TemporaryPathFor("ABC.prn"));

    // A name that leaves no room for the temporary folder gets a short temporary name.
    StoreTestFolder folder;
    const std::string path = folder.File(std::string(MAX_PATH - 3 - folder.Path().size(), 'n'));
    ASSERT_LT(path.size(), size_t(MAX_PATH));
    const std::string temp = filelib::TemporaryPathFor(path.c_str());
    EXPECT_LT(temp.size(), size_t(MAX_PATH));
    EXPECT_EQ(folder.Path(), temp.substr(0, folder.Path().size()));
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), "long", 4));
    EXPECT_EQ("long", ReadFileBytes(path));
    EXPECT_EQ(1u, OtherNames(folder).size());
}

TEST(SafeFileWrite, WithoutItsTemporaryFolderTheTemporaryFileGoesBesideTheTarget)
{
    // A file named like the temporary folder stands in for a folder where no folder can be made.
    StoreTestFolder folder;
    WriteFileBytes(folder.File("~zk.tmp"), "not a folder");
    const std::string path = folder.File("f3.DAT");
    WriteFileBytes(path, "old");
    filelib::CFileReplacement replacement;
    ASSERT_TRUE(replacement.Begin(path.c_str()));
    EXPECT_TRUE(PathExists(folder.File("~zkf3.DAT.tmp")));
    ASSERT_TRUE(replacement.Write("new", 3));
    ASSERT_TRUE(replacement.Commit());
    EXPECT_EQ("new", ReadFileBytes(path));
    EXPECT_EQ((std::set<std::string>{"f3.DAT", "~zk.tmp"}), OtherNames(folder));
    EXPECT_EQ("not a folder", ReadFileBytes(folder.File("~zk.tmp")));
}

TEST(SafeFileWrite, FirstWriteInAFolderRemovesWhatKilledWritesLeft)
{
    StoreTestFolder folder;
    // Left by killed replaces: in the temporary folder, and beside the files in the forms of
    // earlier editions (their own names and those of GetTempFileName). The others are not ours
    // and stay.
    const std::string tempFolder = folder.File("~zk.tmp\\");
    ASSERT_TRUE(CreateDirectoryA(tempFolder.c_str(), nullptr));
    const std::string leftovers[] = {tempFolder + "ABC.prn", tempFolder + "f7.DAT", folder.File("~zkABC.prn.tmp"),
                                     folder.File("~zk1A2B.tmp"), folder.File("~ZKf7.DAT.TMP")};
    const char* others[] = {"ABC.prn", "notes.tmp", "~zkABC.prn", "zk1.tmp", "~zkkeep.tmpx"};
    for (const std::string& path : leftovers)
        WriteFileBytes(path, "half a file");
    for (const char* name : others)
        WriteFileBytes(folder.File(name), "user data");
    CreateDirectoryA(folder.File("~zkfolder.tmp").c_str(), nullptr);
    // A temporary file that another writer still holds open is not touched.
    HANDLE busy = CreateFileA((tempFolder + "busy.prn").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, busy);

    ASSERT_TRUE(WriteFileReplacing(folder.File("XYZ.prn").c_str(), "new", 3));
    CloseHandle(busy);

    for (const std::string& path : leftovers)
        EXPECT_FALSE(PathExists(path)) << path;
    std::set<std::string> expected = {"XYZ.prn", "~zkfolder.tmp", "~zk.tmp"};   // the busy one's folder
    for (const char* name : others)
        expected.insert(name);
    EXPECT_EQ(expected, OtherNames(folder));
    EXPECT_EQ("user data", ReadFileBytes(folder.File("ABC.prn")));
    EXPECT_EQ(1, filelib::RemoveStrayTemporaries(folder.Path().c_str()));   // the busy one, now closed
    EXPECT_FALSE(PathExists(tempFolder));
}

TEST(SafeFileWrite, EmptyFileIsCreatedOnlyWhenMissing)
{
    StoreTestFolder folder;
    const std::string fresh = folder.File("NEW.prn"), existing = folder.File("OLD.prn");
    WriteFileBytes(existing, "050102,1,2,3,4,5\r\n");
    EXPECT_TRUE(filelib::CreateEmptyFileIfMissing(fresh.c_str()));
    EXPECT_TRUE(FileExists(fresh.c_str()));
    EXPECT_EQ("", ReadFileBytes(fresh));
    EXPECT_TRUE(filelib::CreateEmptyFileIfMissing(existing.c_str()));
    EXPECT_EQ("050102,1,2,3,4,5\r\n", ReadFileBytes(existing));
    std::string error;
    EXPECT_FALSE(filelib::CreateEmptyFileIfMissing(folder.File("none\\X.prn").c_str(), &error));
    EXPECT_NE(std::string::npos, error.find("X.prn"));
}

namespace {
std::atomic<int> g_Flushed{0};
void CountFlushes(filelib::ReplaceStep step, const char*)
{
    if (step == filelib::ReplaceStep::Flushed)
        ++g_Flushed;
}
}  // namespace

TEST(SafeFileWrite, EveryReplacedFileIsFlushedBehind)
{
    // Files replaced one after the other, and one file replaced again and again while its
    // earlier flushes may still be waiting or running: every replace succeeds, the last
    // contents win, and once the flushes are waited for, each file was flushed at least once.
    StoreTestFolder folder;
    g_Flushed = 0;
    filelib::SetReplaceStepHook(CountFlushes);
    const std::string bulk(150000, 'q');
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(WriteFileReplacing(folder.File("f" + std::to_string(i) + ".DAT").c_str(), bulk.data(), bulk.size()));
    const std::string again = folder.File("MASTER");
    for (int i = 0; i < 50; ++i) {
        const std::string contents = "version " + std::to_string(i);
        ASSERT_TRUE(WriteFileReplacing(again.c_str(), contents.data(), contents.size())) << i;
    }
    filelib::FlushReplacedFiles();
    filelib::SetReplaceStepHook(nullptr);
    EXPECT_GE(g_Flushed.load(), 101);
    EXPECT_LE(g_Flushed.load(), 150);
    EXPECT_EQ("version 49", ReadFileBytes(again));
    EXPECT_EQ(bulk, ReadFileBytes(folder.File("f99.DAT")));
    EXPECT_EQ(101u, OtherNames(folder).size());
}

TEST(SafeFileWrite, ThreadsReplacingFilesOfOneFolderNeverFail)
{
    // Each thread's flush batch removes the temporary folder when it is empty, which another
    // thread may just be about to create its next temporary file in.
    StoreTestFolder folder;
    const std::string contents(20000, 'k');
    std::atomic<int> failures{0};
    std::string firstError;
    std::mutex errorMutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 400; ++i) {
                std::string error;
                const std::string path = folder.File("t" + std::to_string(t) + "_" + std::to_string(i % 100) + ".DAT");
                if (!WriteFileReplacing(path.c_str(), contents.data(), contents.size(), &error)) {
                    std::lock_guard<std::mutex> lock(errorMutex);
                    if (failures++ == 0)
                        firstError = error;
                }
            }
            filelib::FlushReplacedFiles();
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, failures.load()) << firstError;
    EXPECT_EQ(400u, OtherNames(folder).size());
}

namespace {
// The steps of every replace, with the file they were taken for, in the order they were taken.
std::mutex g_StepsMutex;
std::vector<std::pair<filelib::ReplaceStep, std::string>> g_Steps;
void RecordSteps(filelib::ReplaceStep step, const char* path)
{
    if (step == filelib::ReplaceStep::Wrote)
        return;
    std::lock_guard<std::mutex> lock(g_StepsMutex);
    g_Steps.emplace_back(step, path);
}
std::string StepsOf(const std::string& path)
{
    std::string text;
    for (const auto& s : g_Steps)
        if (s.second == path)
            text += "CWRF"[static_cast<int>(s.first)];
    return text;
}
}  // namespace

TEST(SafeFileWrite, FlushedReplacesReachTheDiskBeforeTheirRename)
{
    // Outside a scope a new file's flush follows behind the rename, and a file written over an
    // earlier one is flushed at once after it; inside a scope, the flush comes before the rename,
    // and the temporary folder is gone when the scope ends.
    StoreTestFolder folder;
    g_Steps.clear();
    filelib::SetReplaceStepHook(RecordSteps);
    const std::string data = folder.File("f1.DAT"), master = folder.File("MASTER"), over = folder.File("f2.DAT");
    WriteFileBytes(over, "earlier bars");
    ASSERT_TRUE(filelib::ReplaceFileContents(data.c_str(), "bars", 4, nullptr, filelib::ReplaceTarget::SeenMissing));
    ASSERT_TRUE(WriteFileReplacing(over.c_str(), "bars", 4));
    EXPECT_EQ("CRF", StepsOf(over));
    {
        filelib::CFlushedReplaces flushed;
        ASSERT_TRUE(WriteFileReplacing(master.c_str(), "dates", 5));
        {
            filelib::CFlushedReplaces inner;
            ASSERT_TRUE(WriteFileReplacing(master.c_str(), "dates 2", 7));
        }
        EXPECT_EQ("CFRCFR", StepsOf(master));
    }
    EXPECT_FALSE(PathExists(folder.File("~zk.tmp")));
    EXPECT_EQ("CR", StepsOf(data));
    filelib::FlushReplacedFiles();
    filelib::SetReplaceStepHook(nullptr);
    EXPECT_EQ("CRF", StepsOf(data));
    EXPECT_EQ("CFRCFR", StepsOf(master));
    EXPECT_EQ("dates 2", ReadFileBytes(master));
}

TEST(SafeFileWrite, FirstCleanupOfAFolderNeverFailsAWriterOfThisProcess)
{
    // A killed run left the temporary files of many data files. The first replace of this run
    // in the folder removes them, while another thread of this run is already replacing those
    // very files under the same temporary names: the cleanup must leave every name alone that
    // a replacement of this process holds (or is about to create), so the writer never fails.
    const int kStale = 300;
    int failures = 0;
    std::string firstError;
    for (int trial = 0; trial < 20 && failures == 0; ++trial) {
        StoreTestFolder folder;
        const std::string tempFolder = folder.File("~zk.tmp\\");
        ASSERT_TRUE(CreateDirectoryA(tempFolder.c_str(), nullptr));
        for (int i = 0; i < kStale; ++i)
            WriteFileBytes(tempFolder + "f" + std::to_string(i + 1) + ".DAT", "half a file");
        // The order in which the cleanup meets them.
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((tempFolder + "*").c_str(), &found);
        ASSERT_NE(INVALID_HANDLE_VALUE, find);
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileA(find, &found));
        FindClose(find);
        ASSERT_EQ(size_t(kStale), names.size());

        // The writers start once the cleanup has begun, each with a stretch of the files it
        // meets, so that it catches up with every writer on the way.
        const int kWriters = 4;
        std::mutex errorMutex;
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&, w] {
                while (PathExists(tempFolder + names.front()))
                    Sleep(0);
                for (size_t i = w * names.size() / kWriters; i < (w + 1) * names.size() / kWriters; ++i) {
                    std::string error;
                    if (!WriteFileReplacing(folder.File(names[i]).c_str(), "new bars", 8, &error)) {
                        std::lock_guard<std::mutex> lock(errorMutex);
                        if (failures++ == 0)
                            firstError = error;
                    }
                }
                filelib::FlushReplacedFiles();
            });
        }
        const bool cleaned = WriteFileReplacing(folder.File("other.bin").c_str(), "x", 1);
        for (std::thread& writer : writers)
            writer.join();
        ASSERT_TRUE(cleaned);
        for (const std::string& name : names)
            EXPECT_EQ("new bars", ReadFileBytes(folder.File(name))) << name << " in trial " << trial;
    }
    EXPECT_EQ(0, failures) << firstError;
}

TEST(SafeFileWriteKill, KillBetweenTheStepsLeavesTheOldOrTheNewFile)
{
    // The writer replaces 100000 bytes of 'O' with 300000 bytes of 'N', written in three
    // pieces, and is killed after one of its steps.
    const std::string oldContents(100000, 'O'), newContents(300000, 'N');
    const struct {
        filelib::ReplaceStep step;
        int nth;
        bool renamed;
    } cases[] = {
        {filelib::ReplaceStep::Created, 1, false},
        {filelib::ReplaceStep::Wrote, 1, false},   // a third of the contents written
        {filelib::ReplaceStep::Wrote, 3, false},   // all written
        {filelib::ReplaceStep::Renamed, 1, true},  // renamed, not yet closed nor flushed
    };
    int n = 0;
    for (const auto& c : cases) {
        StoreTestFolder folder;
        const std::string path = folder.File("f1.DAT");
        WriteFileBytes(path, oldContents);
        const std::string name = EventName("step", ++n);
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
        ASSERT_NE(nullptr, event);
        {
            WriterProcess writer;
            const std::string args = "stop \"" + path + "\" " + std::to_string(static_cast<int>(c.step)) + " " +
                                     std::to_string(c.nth) + " " + name;
            ASSERT_TRUE(writer.StartAndWait(args, event)) << n;
            writer.Kill();
        }
        CloseHandle(event);
        EXPECT_EQ(c.renamed ? newContents : oldContents, ReadFileBytes(path)) << "case " << n;

        // The next writer in the folder (this process, the first time here) takes away what
        // the killed one left.
        ASSERT_TRUE(WriteFileReplacing(folder.File("other.bin").c_str(), "x", 1));
        EXPECT_EQ((std::set<std::string>{"f1.DAT", "other.bin"}), OtherNames(folder)) << "case " << n;
        EXPECT_EQ(c.renamed ? newContents : oldContents, ReadFileBytes(path)) << "case " << n;
    }
}

TEST(SafeFileWriteKill, KillsAtRandomMomentsLeaveTheOldOrTheNewFile)
{
    // The writer replaces the file again and again, alternating a short and a long contents;
    // whenever it is killed, the file holds one of the two whole.
    const std::string small(1000, 'a'), large(200000, 'b');
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> delay(0, 40);
    for (int trial = 1; trial <= 12; ++trial) {
        StoreTestFolder folder;
        const std::string path = folder.File("ABC.prn");
        const std::string name = EventName("loop", trial);
        HANDLE started = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
        ASSERT_NE(nullptr, started);
        {
            WriterProcess writer;
            ASSERT_TRUE(writer.StartAndWait("loop \"" + path + "\" " + name, started)) << trial;
            // The moment of the kill is the point of the test, so it is left to chance.
            Sleep(static_cast<DWORD>(delay(random)));
            writer.Kill();
        }
        CloseHandle(started);
        const std::string contents = ReadFileBytes(path);
        EXPECT_TRUE(contents == small || contents == large)
            << "trial " << trial << ": " << contents.size() << " bytes";
        ASSERT_TRUE(WriteFileReplacing(folder.File("other.bin").c_str(), "x", 1));
        EXPECT_EQ((std::set<std::string>{"ABC.prn", "other.bin"}), OtherNames(folder)) << "trial " << trial;
    }
}

TEST(FolderListing, KnowsOnlyNamesItCanTellApartMissing)
{
    StoreTestFolder folder;
    WriteFileBytes(folder.File("f1.DAT"), "bars");
    ASSERT_TRUE(CreateDirectoryA(folder.File("Sub").c_str(), nullptr));
    filelib::FolderListing listing;
    ASSERT_TRUE(listing.List(folder.Path()));
    const struct {
        std::string path;
        bool missing;
    } cases[] = {
        {folder.File("F1.dat"), false},        // there, in another letter case
        {folder.File("sub"), false},           // a folder is no missing file
        {folder.File("f2.DAT"), true},
        {folder.File("f2.DAT"), false},        // asked again: about to be made
        {folder.File("ABC.prn"), true},
        {folder.File("ABCDEF~1.prn"), false},  // Wine matches short names to long ones
        {folder.File("\xC4" "BC.prn"), false},  // letter case beyond A..Z
        {folder.File("ABC."), false},          // Windows drops the dot
        {folder.File("Sub\\x.prn"), false},    // another folder
        {std::string("C:\\elsewhere\\x.prn"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listing.TakeMissing(c.path), c.missing) << c.path;

    // A folder that cannot be listed knows nothing missing.
    EXPECT_FALSE(listing.List(folder.File("none\\")));
    EXPECT_FALSE(listing.TakeMissing(folder.File("none\\x.prn")));
    EXPECT_FALSE(listing.List(folder.File("Sub")));   // no separator at the end
}

TEST(SafeFileWrite, NewFileNeverReplacesOneMadeSinceItWasFoundMissing)
{
    StoreTestFolder folder;
    const std::string path = folder.File("f1.DAT");
    WriteFileBytes(path, "another program's bars");
    std::string error;
    EXPECT_FALSE(filelib::ReplaceFileContents(path.c_str(), "bars", 4, &error, filelib::ReplaceTarget::SeenMissing));
    EXPECT_NE(error.find("was made while it was being written"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(path), "another program's bars");
    EXPECT_FALSE(PathExists(folder.File("~zk.tmp\\f1.DAT")));
    // Told nothing, the replace takes the file's place as always.
    EXPECT_TRUE(filelib::ReplaceFileContents(path.c_str(), "bars", 4, &error));
    EXPECT_EQ(ReadFileBytes(path), "bars");
}
