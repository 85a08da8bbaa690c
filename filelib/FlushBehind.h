// The flushes of replaced files, made in batches behind the replaces: a thread that replaces
// thousands of files does not wait for the disk once per file. Each thread keeps its own list
// of replaced files that still wait for their flush, so that a flush never reopens a file that
// another thread of the process is working on. Internal to the file layer (FileReplace.cpp).
#pragma once

#include <string>

namespace filelib {
namespace detail {

// Notes a file this thread has just replaced, and the temporary folder it came from. Once 64
// files wait, they are flushed at once and the empty temporary folders removed; a thread that
// has already ended its list (during the end of the process) does so at once.
void FlushLater(const std::string& path, const std::string& tempFolder);

// Notes a temporary folder this thread used for a file it flushed itself, so that the folder
// goes with the next flush of the thread's list when it is empty.
void NoteTemporaryFolder(const std::string& tempFolder);

// The file is about to be replaced again: a flush still waiting for its old contents is dropped.
void ForgetFlush(const std::string& path);

// Flushes every file this thread replaced that is still waiting.
void FlushWaiting();

// The CFlushedReplaces scope of this thread: whether one is open, and the temporary folders
// its replaces used, removed when the outermost scope ends.
bool FlushBeforeRename();
void EnterFlushedReplaces();
void LeaveFlushedReplaces();
void NoteFlushedReplace(const std::string& tempFolder);

// Removes a temporary folder ("...\~zk.tmp\") when it is empty. Threads of this process never
// remove it between another thread's making sure it exists and creating a file in it.
void RemoveTemporaryFolderIfEmpty(const std::string& folder);

}  // namespace detail
}  // namespace filelib
