// The cache of freed large heap blocks behind this program's operator new and delete.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "winlib/LargeBlockCache.h"

namespace {

using winlib::GetLargeBlockCacheStats;

// Allocates through operator new (as containers do) and frees at once.
void* Take(size_t size)
{
    return ::operator new(size);
}

}  // namespace

TEST(LargeBlockCache, FreedLargeBlockServesTheNextOfItsSize)
{
    void* first = Take(200000);
    std::memset(first, 0x5A, 200000);
    ::operator delete(first);   // kept
    const size_t reused = GetLargeBlockCacheStats().reused;
    void* second = Take(190000);   // the same 64-KB class: a kept block, most likely the first
    EXPECT_EQ(reused + 1, GetLargeBlockCacheStats().reused);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(second) % 16);
    ::operator delete(second);
}

TEST(LargeBlockCache, SmallHugeAndMuchLargerBlocksAreNotHandedOut)
{
    // Small blocks and blocks above the largest class go to the heap as they are.
    const size_t before = GetLargeBlockCacheStats().reused;
    for (size_t size : {size_t(100), winlib::kLargeBlockMin - 1, winlib::kLargeBlockMax + 1}) {
        void* p = Take(size);
        EXPECT_EQ(size ? size : 1, _msize(p)) << size;
        ::operator delete(p);
    }
    // A kept block of 1 MB is not given to a request of 100 KB.
    void* big = Take(1024 * 1024);
    ::operator delete(big);
    void* small = Take(100 * 1024);
    EXPECT_NE(big, small);
    ::operator delete(small);
    EXPECT_EQ(before, GetLargeBlockCacheStats().reused);
}

TEST(LargeBlockCache, KeepsNoMoreThanItsLimits)
{
    std::vector<void*> blocks;
    for (size_t i = 0; i < 2 * winlib::kLargeBlockCacheCount; ++i)
        blocks.push_back(Take(winlib::kLargeBlockMax / 2));
    for (void* p : blocks)
        ::operator delete(p);
    const winlib::LargeBlockCacheStats stats = GetLargeBlockCacheStats();
    EXPECT_LE(stats.cachedBlocks, winlib::kLargeBlockCacheCount);
    EXPECT_LE(stats.cachedBytes, winlib::kLargeBlockCacheBytes);
}

TEST(LargeBlockCache, TheBlocksFreedLatelyPushOutOlderOnes)
{
    // A large list freed once, then the buffers of many files: the list's block does not stay.
    ::operator delete(Take(winlib::kLargeBlockMax));
    std::vector<void*> buffers;
    for (size_t i = 0; i < winlib::kLargeBlockCacheCount; ++i)
        buffers.push_back(Take(100 * 1024));   // the 128-KB class
    for (void* p : buffers)
        ::operator delete(p);
    const winlib::LargeBlockCacheStats stats = GetLargeBlockCacheStats();
    EXPECT_EQ(winlib::kLargeBlockCacheCount, stats.cachedBlocks);
    EXPECT_EQ(winlib::kLargeBlockCacheCount * 128 * 1024, stats.cachedBytes);
}

TEST(LargeBlockCache, ContainersOnSeveralThreadsKeepTheirContents)
{
    // Buffers of the sizes a file update uses, filled, checked and freed on four threads at once.
    auto work = [](int seed, bool& ok) {
        ok = true;
        for (int round = 0; round < 200; ++round) {
            const size_t size = 70000 + size_t((seed * 7919 + round * 104729) % 400000);
            std::vector<unsigned char> v(size, static_cast<unsigned char>(seed + round));
            std::string s(size / 2, static_cast<char>(seed));
            ok = ok && v.front() == v.back() && v[size / 2] == static_cast<unsigned char>(seed + round) &&
                 s[size / 4] == static_cast<char>(seed);
        }
    };
    bool ok[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, t + 1, std::ref(ok[t]));
    for (std::thread& t : threads)
        t.join();
    for (bool b : ok)
        EXPECT_TRUE(b);
    EXPECT_LE(GetLargeBlockCacheStats().cachedBlocks, winlib::kLargeBlockCacheCount);
}
