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
            --g_Cache.count;
            g_Cache.blocks[best] = g_Cache.blocks[g_Cache.count];
            g_Cache.capacities[best] = g_Cache.capacities[g_Cache.count];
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
    if (IsLargeClass(capacity)) {
        std::lock_guard<std::mutex> lock(g_Cache.mutex);
        if (g_Cache.count < kLargeBlockCacheCount && g_Cache.bytes + capacity <= kLargeBlockCacheBytes) {
            g_Cache.blocks[g_Cache.count] = block;
            g_Cache.capacities[g_Cache.count] = capacity;
            ++g_Cache.count;
            g_Cache.bytes += capacity;
            return;
        }
    }
    std::free(block);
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
