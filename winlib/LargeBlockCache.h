// A small cache of freed large heap blocks behind the program's operator new and delete.
//
// Wine's heap gives every block of about 128 KB or more a mapping of its own and unmaps it
// when the block is freed, so each new buffer of that size is faulted in page by page again;
// a page fault costs 10 to 20 microseconds on these machines. An update loads, merges and
// saves thousands of price files through buffers of a few hundred KB each (file image, bars,
// merged bars, new image), which made those faults a large part of its time. Freed blocks of
// 64 KB to 8 MB are therefore kept, at most 16 of them and 32 MB in all, and handed out again
// for a request of their size class; everything else goes to the heap as before.
//
// The replacement operators live in the object library winlib_heap, which a program links
// to use them (zelk and the update benchmark do); nothing needs to call into it.
#pragma once

#include <cstddef>

namespace winlib {

struct LargeBlockCacheStats
{
    size_t cachedBlocks;   // blocks kept for reuse now
    size_t cachedBytes;
    size_t reused;         // requests served from the cache so far
};

LargeBlockCacheStats GetLargeBlockCacheStats();

// Limits of the cache, for tests.
constexpr size_t kLargeBlockMin = 64 * 1024;
constexpr size_t kLargeBlockMax = 8 * 1024 * 1024;
constexpr size_t kLargeBlockCacheCount = 16;
constexpr size_t kLargeBlockCacheBytes = 32 * 1024 * 1024;

}  // namespace winlib
