// Replacing a file atomically: the one writer of the store's masters and price files, the
// configuration files and the definition-file answer.
//
// A kill of the process at any moment leaves the file either as it was or with all of its
// new contents, never cut or empty:
//   1. the new contents go into a temporary file of the same name in the hidden folder
//      "~zk.tmp" inside the target's folder, opened without sharing;
//   2. the still-open temporary file is renamed over the target in one step, and closed.
// Nothing touches the target before step 2, and the contents that a killed process wrote stay
// with the system. The fixed name costs no search for a free name, and the next replace of
// the same file takes over what a killed one left. The small folder of its own matters under
// Wine, which looks a name that does not exist yet up by reading the whole folder: a price
// folder of thousands of files would be read once per replace. A killed replace may leave its
// temporary file, so the first replace of this process in a folder removes the temporary
// files found there (an open one of another writer cannot be removed and stays).
//
// The flush to the disk, against a power cut, follows at once through the handle when the
// rename went over an earlier file. A new file's flush follows behind in batches: each thread
// notes the files it made and flushes them 64 at a time, when it calls FlushReplacedFiles, and when
// it ends (the main thread: when the process ends), so that a run that replaces thousands of
// files does not wait for the disk once per file. The temporary folder goes when it is empty
// at FlushReplacedFiles or at the end of the thread (not with every batch, so that the writers
// of a long run need not make it again and again). A file that names others (a master listing the dates of its data files)
// is replaced inside a CFlushedReplaces scope instead: flushed before its rename, after the
// files it names were flushed by their writers.
//
// The cleanup of a folder never touches a temporary file that a replacement of this process
// holds: another thread may be writing it under the same fixed name.
#pragma once

#include <cstddef>
#include <string>

namespace filelib {

// "<folder>~zk.tmp\<name>" for "<folder><name>" (a short name of its own there when that
// would be too long).
std::string TemporaryPathFor(const char* path);
// "<folder>~zk.tmp\" for "<folder><name>".
std::string TemporaryFolderFor(const char* path);

// What the caller knows of the target just before the replacement. A price file's load has
// just found nothing under that name: the read-only check, which would look the name up once
// more (under Wine a missing name costs a read of the whole folder), has nothing to guard, and
// the rename replaces nothing: should a file of that name have been made since, the commit
// fails and leaves that file as it is.
enum class ReplaceTarget { Unknown, SeenMissing };

// One replacement in progress. Begin, Write any number of times, Commit; a replacement that
// is destroyed or discarded without a successful Commit removes its temporary file and leaves
// the target as it was.
class CFileReplacement
{
public:
    CFileReplacement();
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // Creates the temporary file for `path`. false when the path is too long, the target is
    // read-only, or the temporary file cannot be made (another writer of the same file holds
    // it); *error names the file and the reason.
    bool Begin(const char* path, std::string* error = nullptr, ReplaceTarget target = ReplaceTarget::Unknown);
    bool Write(const void* data, size_t size, std::string* error = nullptr);
    // Renames the temporary file over the target; its flush follows behind.
    bool Commit(std::string* error = nullptr);
    void Discard();

    bool IsOpen() const { return m_hFile != nullptr; }

private:
    bool Fail(std::string* error, const char* what, const std::string& path, unsigned long code);

    void* m_hFile;   // the temporary file's handle while open, else null
    std::string m_Target;
    std::string m_Temp;
    std::string m_OwnedKey;   // m_Temp's key among the temporary files this process holds
    ReplaceTarget m_TargetState = ReplaceTarget::Unknown;
};

// Replaces (or creates) `path` with exactly `size` bytes of `data`. On failure the old file
// is untouched and *error (when given) names the file and the Windows error.
bool ReplaceFileContents(const char* path, const void* data, size_t size, std::string* error = nullptr,
                         ReplaceTarget target = ReplaceTarget::Unknown);

// Removes the temporary files of killed replaces from a folder (ending with a backslash or
// not): every file in its temporary folder, and every file named "~zk*.tmp" beside the files
// (the names of earlier editions, also those GetTempFileName made). The temporary folder goes
// too when nothing else uses it. Returns how many files were removed.
int RemoveStrayTemporaries(const char* folder);
// The same once per folder and process, as the first replace in a folder does it: for a save
// that may find every file as it would write it, so that nothing replaces anything, after a
// kill left an empty temporary folder behind.
void RemoveStrayTemporariesOnce(const char* folder);

// Flushes to the disk every file this thread replaced that still waits for its flush, and
// removes the temporary folders they came from when they are empty.
void FlushReplacedFiles();

// While one lives on a thread, every replacement that thread commits is flushed to the disk
// before its rename puts it in the old file's place (a kill or a power cut then leaves the old
// file or the new one, on the disk too), and nothing waits for a flush behind. When the
// outermost scope ends, the temporary folders its replaces used are removed when empty.
class CFlushedReplaces
{
public:
    CFlushedReplaces();
    ~CFlushedReplaces();
    CFlushedReplaces(const CFlushedReplaces&) = delete;
    CFlushedReplaces& operator=(const CFlushedReplaces&) = delete;
};

// Steps of a replacement, for tests that stop a writer between them or watch their order:
// Created, Wrote (after each WriteFile), Renamed, and Flushed when the file is flushed (with
// its batch, or before the rename inside a CFlushedReplaces scope).
enum class ReplaceStep { Created, Wrote, Renamed, Flushed };
// Called after each step with the target's path, on the thread that took the step; null for
// none.
using ReplaceStepHook = void (*)(ReplaceStep step, const char* path);
void SetReplaceStepHook(ReplaceStepHook hook);

}  // namespace filelib
