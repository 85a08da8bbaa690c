// A small cache of freed large heap blocks behind the program's operator new and delete.
//
// Wine's heap gives every block of about 128 KB or more a mapping of its own and unmaps it
// when the block is freed, so each new buffer of that size is faulted in page by page again;
// a page fault costs 10 to 20 microseconds on these machines. An update loads, merges and
// saves thousands of price files through buffers of a few hundred KB each (file image, bars,
// merged bars, new image), which made those faults a large part of its time. Freed blocks of
// 64 KB to 2 MB are therefore kept, at most 16 of them and 32 MB in all, and handed out again
// for a request of their size class; everything else goes to the heap as before. A block freed
// when the cache is full pushes the oldest kept block out, so that the cache holds the buffers
// in use lately: a block that nothing asks for again (a large folder's list of entries, freed
// once) would otherwise stay for the rest of the process, and the memory of a run would grow
// with the number of its symbols. Larger blocks are not kept at all: they are such lists
// rather than the buffers of one file.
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
constexpr size_t kLargeBlockMax = 2 * 1024 * 1024;
constexpr size_t kLargeBlockCacheCount = 16;
constexpr size_t kLargeBlockCacheBytes = 32 * 1024 * 1024;

}  // namespace winlib
