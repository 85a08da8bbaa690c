#include "filelib/FlushBehind.h"

#include <windows.h>

#include <vector>

#include "filelib/FileReplace.h"
#include "filelib/PathCase.h"

namespace filelib {

void ReachedReplaceStep(ReplaceStep step, const std::string& path);

namespace detail {

namespace {

// Most files that wait for their flush in one thread.
const size_t kBatch = 64;

bool SamePath(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && SameIgnoringCase(a.data(), b.data(), a.size());
}

// Opens the file again only to flush it, sharing everything so that readers and writers of the
// file are kept out as little as possible. A file that is gone or held by another program is
// left to the system.
void FlushNow(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(file);
        CloseHandle(file);
    }
    ReachedReplaceStep(ReplaceStep::Flushed, path);
}

// This thread's waiting files. The pointers are trivially destroyed, so they can still be read
// after the list itself was flushed and freed at the end of the thread (a static destructor
// that saves a file then flushes it at once).
struct Waiting
{
    std::vector<std::string> files;
    std::vector<std::string> tempFolders;   // used since the last flush, each once
};
thread_local Waiting* t_waiting = nullptr;
thread_local bool t_ended = false;

// Flushes the waiting files; with `removeFolders` also removes the temporary folders they came
// from when empty. A full batch keeps the folders: the thread is in the middle of its replaces,
// and the next one would only have to make its folder again.
void FlushList(bool removeFolders)
{
    if (!t_waiting)
        return;
    // Taken out first, so that a flush that replaces again cannot change the list under it.
    Waiting batch;
    batch.files.swap(t_waiting->files);
    if (removeFolders)
        batch.tempFolders.swap(t_waiting->tempFolders);
    for (const std::string& path : batch.files)
        FlushNow(path);
    for (const std::string& folder : batch.tempFolders)
        RemoveTemporaryFolderIfEmpty(folder);
}

// Flushes and frees the list when the thread ends (for the main thread: when the process ends).
struct EndOfThread
{
    ~EndOfThread()
    {
        FlushList(true);
        delete t_waiting;
        t_waiting = nullptr;
        t_ended = true;
    }
};
thread_local EndOfThread t_endOfThread;

// Adds the temporary folder to the folders to remove later, once.
void NoteFolder(std::vector<std::string>& folders, const std::string& tempFolder)
{
    for (const std::string& folder : folders)
        if (SamePath(folder, tempFolder))
            return;
    folders.push_back(tempFolder);
}

// The CFlushedReplaces scopes of this thread; trivially destroyed like the list above.
thread_local int t_flushedDepth = 0;
thread_local std::vector<std::string>* t_flushedFolders = nullptr;

}  // namespace

bool FlushBeforeRename()
{
    return t_flushedDepth > 0;
}

void EnterFlushedReplaces()
{
    ++t_flushedDepth;
}

void LeaveFlushedReplaces()
{
    if (--t_flushedDepth > 0 || !t_flushedFolders)
        return;
    std::vector<std::string>* folders = t_flushedFolders;
    t_flushedFolders = nullptr;
    for (const std::string& folder : *folders)
        RemoveTemporaryFolderIfEmpty(folder);
    delete folders;
}

void NoteFlushedReplace(const std::string& tempFolder)
{
    if (!t_flushedFolders)
        t_flushedFolders = new std::vector<std::string>;
    NoteFolder(*t_flushedFolders, tempFolder);
}

namespace {

// This thread's list, made when first needed; null once the thread has ended its list.
Waiting* WaitingList()
{
    if (t_ended)
        return nullptr;
    if (!t_waiting) {
        (void)&t_endOfThread;   // makes sure the list is flushed when the thread ends
        t_waiting = new Waiting;
        t_waiting->files.reserve(kBatch);
    }
    return t_waiting;
}

}  // namespace

void FlushLater(const std::string& path, const std::string& tempFolder)
{
    Waiting* list = WaitingList();
    if (!list) {
        FlushNow(path);
        RemoveTemporaryFolderIfEmpty(tempFolder);
        return;
    }
    list->files.push_back(path);
    NoteFolder(list->tempFolders, tempFolder);
    if (list->files.size() >= kBatch)
        FlushList(false);
}

void NoteTemporaryFolder(const std::string& tempFolder)
{
    Waiting* list = WaitingList();
    if (!list) {
        RemoveTemporaryFolderIfEmpty(tempFolder);
        return;
    }
    NoteFolder(list->tempFolders, tempFolder);
}

void ForgetFlush(const std::string& path)
{
    if (!t_waiting)
        return;
    std::vector<std::string>& list = t_waiting->files;
    for (size_t i = 0; i < list.size();) {
        if (SamePath(list[i], path)) {
            list.erase(list.begin() + (std::ptrdiff_t)i);
            continue;
        }
        ++i;
    }
}

void FlushWaiting()
{
    FlushList(true);
}

}  // namespace detail
}  // namespace filelib
