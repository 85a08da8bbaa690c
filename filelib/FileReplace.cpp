#include "filelib/FileReplace.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "filelib/FileError.h"
#include "filelib/FlushBehind.h"
#include "filelib/PathCase.h"

namespace filelib {

namespace {
std::atomic<ReplaceStepHook> g_StepHook{nullptr};
}  // namespace

void ReachedReplaceStep(ReplaceStep step, const std::string& path)
{
    if (ReplaceStepHook hook = g_StepHook.load())
        hook(step, path.c_str());
}

namespace {

// Temporary files of earlier forms, "~zk" + a name + ".tmp" beside the target (also the
// GetTempFileName names of earlier editions), are still cleaned up.
const char kTempPrefix[] = "~zk";
const char kTempSuffix[] = ".tmp";
// The folder of the temporary files, inside the target's folder.
const char kTempFolder[] = "~zk.tmp";

// Length of the folder part of a path, its last separator included.
size_t FolderLength(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        return slash + 1;
    // "C:name" names a file in the drive's current folder.
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

bool IsTemporaryName(const char* name)
{
    const size_t n = std::strlen(name);
    const size_t p = sizeof(kTempPrefix) - 1, s = sizeof(kTempSuffix) - 1;
    return n > p + s && SameIgnoringCase(name, kTempPrefix, p) &&
           SameIgnoringCase(name + n - s, kTempSuffix, s);
}

// The folders this process has already cleaned; a process writes into few of them. Never
// destroyed, so that a save made by a static destructor still finds it.
std::mutex g_SweptMutex;

// Held while a temporary file is created, while the cleanup removes a temporary file, and
// while a temporary folder is removed, so that the threads of this process do not take the
// folder or the file from under each other's new file.
std::mutex g_TempFolderMutex;

// How often, and how long each time, a writer waits for a temporary name that is held.
constexpr int kHeldNameRetries = 20;
constexpr DWORD kHeldNameWaitMs = 10;

// The temporary files that replacements of this process hold (from their creation until their
// name is gone), by OwnedKey. Under g_TempFolderMutex. The cleanup of a folder leaves them
// alone: with the fixed temporary names, the stale file a killed run left is the very name a
// writer thread of this run may be creating, and a removal that holds it for that moment makes
// the writer fail with a sharing violation.
std::multiset<std::string>& OwnedTemporaries()
{
    static std::multiset<std::string>* names = new std::multiset<std::string>;
    return *names;
}

// The full path of a temporary file in one letter case, the same for every spelling of it.
std::string OwnedKey(const std::string& path)
{
    char full[MAX_PATH * 2];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    return PathInOneCase(n > 0 && n < sizeof(full) ? std::string(full, n) : path);
}

void ReleaseOwnedLocked(const std::string& key)
{
    const auto found = OwnedTemporaries().find(key);
    if (found != OwnedTemporaries().end())
        OwnedTemporaries().erase(found);
}

void ReleaseOwned(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_TempFolderMutex);
    ReleaseOwnedLocked(key);
}

// Removes a temporary file unless a replacement of this process holds it.
bool RemoveUnlessOwned(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_TempFolderMutex);
    if (OwnedTemporaries().count(OwnedKey(path)))
        return false;
    return DeleteFileA(path.c_str()) != 0;
}

std::set<std::string>& SweptFolders()
{
    static std::set<std::string>* folders = new std::set<std::string>;
    return *folders;
}

void SweepOnce(const std::string& folder)
{
    const std::string key = PathInOneCase(folder);
    {
        std::lock_guard<std::mutex> lock(g_SweptMutex);
        if (!SweptFolders().insert(key).second)
            return;
    }
    RemoveStrayTemporaries(folder.empty() ? ".\\" : folder.c_str());
}

// The NT form of a path ("\??\C:\...", "\??\UNC\server\share\..."), which a rename through
// the file's handle needs; empty when the path has no such form here.
std::wstring NtPathOf(const std::string& path)
{
    char full[MAX_PATH * 2];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    if (n == 0 || n >= sizeof(full))
        return std::wstring();
    const int wide = MultiByteToWideChar(CP_ACP, 0, full, (int)n, nullptr, 0);
    if (wide <= 0)
        return std::wstring();
    std::wstring w((size_t)wide, L'\0');
    MultiByteToWideChar(CP_ACP, 0, full, (int)n, &w[0], wide);
    if (w.size() >= 3 && w[1] == L':' && w[2] == L'\\')
        return L"\\??\\" + w;
    if (w.compare(0, 4, L"\\\\?\\") == 0)
        return L"\\??\\" + w.substr(4);
    if (w.compare(0, 2, L"\\\\") == 0 && w.compare(0, 4, L"\\\\.\\") != 0)
        return L"\\??\\UNC\\" + w.substr(2);
    return std::wstring();
}

// Renames the open file over `target` without closing it first. false with the Windows
// error when the rename failed, and `unsupported` when this form of rename is not available,
// so that the caller may rename by name instead.
bool RenameOpenFile(HANDLE file, const std::string& target, bool replace, bool& unsupported)
{
    unsupported = false;
    const std::wstring name = NtPathOf(target);
    if (name.empty()) {
        unsupported = true;
        return false;
    }
    const size_t bytes = name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
    FILE_RENAME_INFO* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = (DWORD)bytes;
    std::memcpy(info->FileName, name.data(), bytes);
    if (SetFileInformationByHandle(file, FileRenameInfo, info, (DWORD)buffer.size()))
        return true;
    const DWORD code = GetLastError();
    unsupported = code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED ||
                  code == ERROR_INVALID_FUNCTION || code == ERROR_CALL_NOT_IMPLEMENTED ||
                  code == ERROR_INVALID_NAME || code == ERROR_NOT_SAME_DEVICE;
    SetLastError(code);
    return false;
}

}  // namespace

std::string TemporaryFolderFor(const char* path)
{
    const std::string p = path;
    return p.substr(0, FolderLength(p)) + kTempFolder + "\\";
}

std::string TemporaryPathFor(const char* path)
{
    const std::string p = path;
    const size_t folder = FolderLength(p);
    std::string temp = TemporaryFolderFor(path) + p.substr(folder);
    if (temp.size() < MAX_PATH)
        return temp;
    // A name too long for the temporary folder gets a short name of its own instead, still the
    // same for every replace of that file.
    uint32_t hash = 2166136261u;
    for (size_t i = folder; i < p.size(); ++i)
        hash = (hash ^ (unsigned char)LowerCaseAToZ(p[i])) * 16777619u;
    char digits[9];
    for (int i = 7; i >= 0; --i, hash >>= 4)
        digits[i] = "0123456789abcdef"[hash & 15];
    digits[8] = 0;
    return TemporaryFolderFor(path) + digits + kTempSuffix;
}

CFileReplacement::CFileReplacement() : m_hFile(nullptr) {}

CFileReplacement::~CFileReplacement()
{
    Discard();
}

bool CFileReplacement::Fail(std::string* error, const char* what, const std::string& path, unsigned long code)
{
    SetFileError(error, what, path.c_str(), code);
    Discard();
    return false;
}

bool CFileReplacement::Begin(const char* path, std::string* error, ReplaceTarget target)
{
    Discard();
    m_Target = path ? path : "";
    m_TargetState = target;
    const size_t folder = FolderLength(m_Target);
    const std::string temp = TemporaryPathFor(m_Target.c_str());
    if (m_Target.size() == folder || m_Target.size() >= MAX_PATH || temp.size() >= MAX_PATH) {
        if (error)
            *error = "Cannot write \"" + m_Target + "\": the path is too long or names no file";
        return false;
    }
    // A read-only file is the user's word that it must not change; a rename over it would
    // not always honour that.
    const DWORD attributes =
        target == ReplaceTarget::SeenMissing ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(m_Target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return Fail(error, "Cannot replace the read-only file", m_Target, ERROR_ACCESS_DENIED);

    SweepOnce(m_Target.substr(0, folder));
    // No sharing: no other program reads a half-written file, and no cleanup of another
    // process can remove it while it is being written. The temporary folder is made when it
    // is missing (also when another writer removed it just now).
    const std::string tempFolder = TemporaryFolderFor(m_Target.c_str());
    std::string tempPath = temp;
    std::string key;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD code = 0;
    {
        int heldRetries = 0;
        for (int attempt = 0; attempt < 3 && file == INVALID_HANDLE_VALUE; ++attempt) {
            // Owned before it is created, so that no cleanup of this process takes it meanwhile.
            // The lock guards the set only: the writers of other files create theirs side by
            // side, and a temporary folder that another writer removes in between is made again
            // below.
            key = OwnedKey(tempPath);
            {
                std::lock_guard<std::mutex> lock(g_TempFolderMutex);
                OwnedTemporaries().insert(key);
            }
            file = CreateFileA(tempPath.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                break;
            code = GetLastError();
            ReleaseOwned(key);
            // A stale temporary file that was deleted just now can still be held for a moment
            // (a delete that has not closed yet, a scanner): wait a little for the name.
            if (code == ERROR_SHARING_VIOLATION && heldRetries < kHeldNameRetries) {
                ++heldRetries;
                --attempt;
                Sleep(kHeldNameWaitMs);
                continue;
            }
            // Wine says "file not found" where the folder went just now (another process's cleanup).
            if ((code != ERROR_PATH_NOT_FOUND && code != ERROR_FILE_NOT_FOUND) || tempPath != temp)
                break;
            const std::string folderPath = tempFolder.substr(0, tempFolder.size() - 1);
            // Under the lock that the removal of an empty temporary folder takes, so that the two
            // do not cross; a writer that finds the folder gone before its file is in it makes
            // it again.
            std::unique_lock<std::mutex> folderLock(g_TempFolderMutex);
            if (CreateDirectoryA(folderPath.c_str(), nullptr)) {
                SetFileAttributesA(folderPath.c_str(), FILE_ATTRIBUTE_HIDDEN);
                continue;
            }
            code = GetLastError();
            const DWORD existing = GetFileAttributesA(folderPath.c_str());
            if (code == ERROR_ALREADY_EXISTS && existing != INVALID_FILE_ATTRIBUTES &&
                (existing & FILE_ATTRIBUTE_DIRECTORY))
                continue;   // made by another writer meanwhile
            if (code == ERROR_PATH_NOT_FOUND)
                break;      // the target's folder itself is missing
            // A folder where files may be written but no folder made (or a file of that name): the
            // temporary file goes beside the target, in the form that the cleanup also knows.
            const std::string beside = m_Target.substr(0, folder) + kTempPrefix + m_Target.substr(folder) + kTempSuffix;
            if (beside.size() >= MAX_PATH)
                break;
            tempPath = beside;
        }
    }
    if (file == INVALID_HANDLE_VALUE)
        return Fail(error, "Cannot write", m_Target, code);
    m_hFile = file;
    m_Temp = tempPath;
    m_OwnedKey = key;
    ReachedReplaceStep(ReplaceStep::Created, m_Target);
    return true;
}

bool CFileReplacement::Write(const void* data, size_t size, std::string* error)
{
    if (!m_hFile) {
        if (error)
            *error = "Cannot write \"" + m_Target + "\": the file is not open";
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x10000000 ? 0x10000000 : (DWORD)size;
        DWORD written = 0;
        if (!WriteFile((HANDLE)m_hFile, p, chunk, &written, nullptr) || written != chunk) {
            const DWORD code = GetLastError();
            return Fail(error, "Cannot write", m_Temp, code ? code : ERROR_DISK_FULL);
        }
        ReachedReplaceStep(ReplaceStep::Wrote, m_Target);
        p += chunk;
        size -= chunk;
    }
    return true;
}

bool CFileReplacement::Commit(std::string* error)
{
    if (!m_hFile) {
        if (error)
            *error = "Cannot write \"" + m_Target + "\": the file is not open";
        return false;
    }
    HANDLE file = (HANDLE)m_hFile;
    // Inside a CFlushedReplaces scope the new contents are on the disk before they take the
    // old file's place.
    const bool flushFirst = detail::FlushBeforeRename();
    if (flushFirst) {
        if (!FlushFileBuffers(file))
            return Fail(error, "Cannot write", m_Temp, GetLastError());
        ReachedReplaceStep(ReplaceStep::Flushed, m_Target);
    }
    // The file's previous contents need no flush of their own any more.
    detail::ForgetFlush(m_Target);
    const std::string tempFolder = TemporaryFolderFor(m_Target.c_str());
    auto flushLater = [&]() {
        if (flushFirst)
            detail::NoteFlushedReplace(tempFolder);
        else
            detail::FlushLater(m_Target, tempFolder);
    };
    // A target its caller found missing is not replaced: a file under that name now was made
    // by someone else since, and is left as it is.
    const bool replace = m_TargetState != ReplaceTarget::SeenMissing;
    auto failRename = [&](DWORD code) {
        if (!replace && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)) {
            Discard();
            if (error)
                *error = "Cannot write \"" + m_Target +
                         "\": a file of that name was made while it was being written; that file was left as it is";
            return false;
        }
        return Fail(error, "Cannot replace", m_Target, code);
    };
    bool unsupported = false;
    if (!RenameOpenFile(file, m_Target, replace, unsupported)) {
        if (!unsupported)
            return failRename(GetLastError());
        // Renaming by name needs the file closed first; should anything take the temporary
        // file in that moment, the rename fails and the old file stays.
        m_hFile = nullptr;
        const bool closed = CloseHandle(file) != 0;
        if (!closed || !MoveFileExA(m_Temp.c_str(), m_Target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
            return failRename(GetLastError());
        ReleaseOwned(m_OwnedKey);
        m_Temp.clear();
        ReachedReplaceStep(ReplaceStep::Renamed, m_Target);
        flushLater();
        return true;
    }
    ReleaseOwned(m_OwnedKey);
    m_Temp.clear();   // the temporary name is gone: it is the target now
    ReachedReplaceStep(ReplaceStep::Renamed, m_Target);
    m_hFile = nullptr;
    if (!flushFirst && m_TargetState != ReplaceTarget::SeenMissing) {
        // Written over an earlier file: flushed at once through the handle that wrote it. Measured
        // under Wine, that costs less than opening the file again for a later batch, while a new
        // file costs less with its batch. A failed flush leaves the file to the system, as a
        // batch does.
        FlushFileBuffers(file);
        ReachedReplaceStep(ReplaceStep::Flushed, m_Target);
        CloseHandle(file);
        detail::NoteTemporaryFolder(tempFolder);
        return true;
    }
    CloseHandle(file);
    flushLater();
    return true;
}

void CFileReplacement::Discard()
{
    if (m_hFile) {
        CloseHandle((HANDLE)m_hFile);
        m_hFile = nullptr;
    }
    if (!m_Temp.empty()) {
        DeleteFileA(m_Temp.c_str());
        ReleaseOwned(m_OwnedKey);
        m_Temp.clear();
        // Fails, and so leaves the folder, while another temporary file is in it.
        detail::RemoveTemporaryFolderIfEmpty(TemporaryFolderFor(m_Target.c_str()));
    }
}

bool ReplaceFileContents(const char* path, const void* data, size_t size, std::string* error,
                         ReplaceTarget target)
{
    CFileReplacement replacement;
    return replacement.Begin(path, error, target) && replacement.Write(data, size, error) && replacement.Commit(error);
}

int RemoveStrayTemporaries(const char* folder)
{
    std::string base = folder ? folder : "";
    if (!base.empty() && base.back() != '\\' && base.back() != '/' && base.back() != ':')
        base += '\\';
    int removed = 0;
    WIN32_FIND_DATAA found;
    // Everything in the temporary folder is a temporary file of ours.
    const std::string tempFolder = base + kTempFolder + "\\";
    HANDLE find = FindFirstFileA((tempFolder + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                RemoveUnlessOwned(tempFolder + found.cFileName))
                ++removed;
        } while (FindNextFileA(find, &found));
        FindClose(find);
        detail::RemoveTemporaryFolderIfEmpty(tempFolder);   // stays while another writer uses it
    }
    find = FindFirstFileA((base + kTempPrefix + "*" + kTempSuffix).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return removed;
    do {
        // The pattern also matches through short names; only the long names of our own go.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsTemporaryName(found.cFileName))
            continue;
        if (RemoveUnlessOwned(base + found.cFileName))
            ++removed;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return removed;
}

void RemoveStrayTemporariesOnce(const char* folder)
{
    std::string base = folder ? folder : "";
    if (!base.empty() && base.back() != '\\' && base.back() != '/' && base.back() != ':')
        base += '\\';
    SweepOnce(base);
}

namespace detail {

void RemoveTemporaryFolderIfEmpty(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_TempFolderMutex);
    // Fails, and so leaves the folder, while it holds a file (of another writer too).
    RemoveDirectoryA(folder.substr(0, folder.size() - 1).c_str());
}

}  // namespace detail

void SetReplaceStepHook(ReplaceStepHook hook)
{
    g_StepHook = hook;
}

void FlushReplacedFiles()
{
    detail::FlushWaiting();
}

CFlushedReplaces::CFlushedReplaces()
{
    detail::EnterFlushedReplaces();
}

CFlushedReplaces::~CFlushedReplaces()
{
    detail::LeaveFlushedReplaces();
}

}  // namespace filelib
