#include "filelib/FlushBehind.h"

#include <windows.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "filelib/FileReplace.h"

namespace filelib {

void ReachedReplaceStep(ReplaceStep step);

namespace detail {

namespace {

// Most files that may wait for their flush; a writer ahead by more waits for the flusher.
const size_t kMaxWaiting = 64;

std::string KeyOf(const std::string& path)
{
    std::string key = path;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

// Opens the file again only to flush it; it shares everything, so that readers and writers of
// the file are not kept out meanwhile. A file that is gone or held by another program is left
// as the system keeps it.
void FlushNow(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(file);
        CloseHandle(file);
    }
    ReachedReplaceStep(ReplaceStep::Flushed);
}

struct Flusher
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> waiting;   // paths, in the order they were replaced
    std::string busyKey;               // the file being flushed now, or empty
    bool started = false;
    bool stopped = false;              // the process is ending: flushes are made at once
    std::thread thread;
};

// Never destroyed: saves made by static destructors after the flusher stopped still use it.
Flusher& TheFlusher()
{
    static Flusher* flusher = new Flusher;
    return *flusher;
}

void Run()
{
    Flusher& f = TheFlusher();
    std::unique_lock<std::mutex> lock(f.mutex);
    for (;;) {
        f.changed.wait(lock, [&f] { return !f.waiting.empty() || f.stopped; });
        if (f.waiting.empty())
            return;
        const std::string path = f.waiting.front();
        f.waiting.pop_front();
        f.busyKey = KeyOf(path);
        lock.unlock();
        FlushNow(path);
        lock.lock();
        f.busyKey.clear();
        f.changed.notify_all();
    }
}

// At the end of the process every waiting file is flushed before the process goes.
void StopAtExit()
{
    Flusher& f = TheFlusher();
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        f.stopped = true;
    }
    f.changed.notify_all();
    if (f.thread.joinable())
        f.thread.join();
}

}  // namespace

void FlushLater(const std::string& path)
{
    Flusher& f = TheFlusher();
    std::unique_lock<std::mutex> lock(f.mutex);
    if (f.stopped) {
        lock.unlock();
        FlushNow(path);
        return;
    }
    if (!f.started) {
        try {
            f.thread = std::thread(Run);
        } catch (...) {
            lock.unlock();
            FlushNow(path);   // no thread to be had: the flush is made here
            return;
        }
        f.started = true;
        std::atexit(StopAtExit);
    }
    f.changed.wait(lock, [&f] { return f.waiting.size() < kMaxWaiting; });
    f.waiting.push_back(path);
    f.changed.notify_all();
}

void ForgetFlush(const std::string& path)
{
    Flusher& f = TheFlusher();
    const std::string key = KeyOf(path);
    std::unique_lock<std::mutex> lock(f.mutex);
    for (auto it = f.waiting.begin(); it != f.waiting.end();)
        it = KeyOf(*it) == key ? f.waiting.erase(it) : it + 1;
    f.changed.notify_all();
    f.changed.wait(lock, [&f, &key] { return f.busyKey != key; });
}

void WaitForFlushes()
{
    Flusher& f = TheFlusher();
    std::unique_lock<std::mutex> lock(f.mutex);
    f.changed.wait(lock, [&f] { return f.waiting.empty() && f.busyKey.empty(); });
}

}  // namespace detail
}  // namespace filelib
