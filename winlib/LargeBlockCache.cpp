#include "winlib/LargeBlockCache.h"

#include <malloc.h>

#include <cstdlib>
#include <mutex>
#include <new>

namespace winlib {

namespace {

// Large blocks come in size classes of 64 KB, so that a block freed by one file's buffer fits
// the next file's buffer of about the same size. A block's class is its heap size (_msize).
constexpr size_t kClass = 64 * 1024;

struct Cache
{
    std::mutex mutex;
    void* blocks[kLargeBlockCacheCount] = {};
    size_t capacities[kLargeBlockCacheCount] = {};
    size_t count = 0;
    size_t bytes = 0;
    size_t reused = 0;
};

// Constant-initialised and trivially destroyed, so it serves allocations made before main and
// after the static destructors ran.
Cache g_Cache;

bool IsLargeClass(size_t capacity)
{
    return capacity >= kLargeBlockMin && capacity <= kLargeBlockMax && capacity % kClass == 0;
}

// Takes the kept block at `index` out, the others keeping their order (oldest first).
void Remove(size_t index)
{
    for (size_t i = index + 1; i < g_Cache.count; ++i) {
        g_Cache.blocks[i - 1] = g_Cache.blocks[i];
        g_Cache.capacities[i - 1] = g_Cache.capacities[i];
    }
    --g_Cache.count;
}

void* Allocate(size_t size)
{
    if (size < kLargeBlockMin || size > kLargeBlockMax)
        return std::malloc(size ? size : 1);
    const size_t capacity = (size + kClass - 1) / kClass * kClass;
    {
        std::lock_guard<std::mutex> lock(g_Cache.mutex);
        // The smallest kept block that fits, and not one much larger than asked for.
        size_t best = g_Cache.count;
        for (size_t i = 0; i < g_Cache.count; ++i)
            if (g_Cache.capacities[i] >= capacity && g_Cache.capacities[i] <= capacity + capacity / 2 &&
                (best == g_Cache.count || g_Cache.capacities[i] < g_Cache.capacities[best]))
                best = i;
        if (best < g_Cache.count) {
            void* block = g_Cache.blocks[best];
            g_Cache.bytes -= g_Cache.capacities[best];
            Remove(best);
            ++g_Cache.reused;
            return block;
        }
    }
    return std::malloc(capacity);
}

void Release(void* block)
{
    if (!block)
        return;
    const size_t capacity = _msize(block);
    if (!IsLargeClass(capacity)) {
        std::free(block);
        return;
    }
    // The block is kept, and the oldest kept blocks make room for it: a block that no request
    // of its size asked for again (the entries of a large folder, freed once) does not stay for
    // the rest of the process, while the buffers of the files being worked on come and go.
    void* evicted[kLargeBlockCacheCount];
    size_t evictedCount = 0;
    {
        std::lock_guard<std::mutex> lock(g_Cache.mutex);
        while (g_Cache.count > 0 &&
               (g_Cache.count == kLargeBlockCacheCount || g_Cache.bytes + capacity > kLargeBlockCacheBytes)) {
            evicted[evictedCount++] = g_Cache.blocks[0];
            g_Cache.bytes -= g_Cache.capacities[0];
            Remove(0);
        }
        g_Cache.blocks[g_Cache.count] = block;
        g_Cache.capacities[g_Cache.count] = capacity;
        ++g_Cache.count;
        g_Cache.bytes += capacity;
    }
    for (size_t i = 0; i < evictedCount; ++i)
        std::free(evicted[i]);
}

void* AllocateOrThrow(size_t size)
{
    for (;;) {
        if (void* block = Allocate(size))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

}  // namespace

LargeBlockCacheStats GetLargeBlockCacheStats()
{
    std::lock_guard<std::mutex> lock(g_Cache.mutex);
    return LargeBlockCacheStats{g_Cache.count, g_Cache.bytes, g_Cache.reused};
}

}  // namespace winlib

void* operator new(size_t size)
{
    return winlib::AllocateOrThrow(size);
}

void* operator new[](size_t size)
{
    return winlib::AllocateOrThrow(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return winlib::AllocateOrThrow(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try {
        return winlib::AllocateOrThrow(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept
{
    winlib::Release(block);
}

void operator delete[](void* block) noexcept
{
    winlib::Release(block);
}

void operator delete(void* block, size_t) noexcept
{
    winlib::Release(block);
}

void operator delete[](void* block, size_t) noexcept
{
    winlib::Release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    winlib::Release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    winlib::Release(block);
}
