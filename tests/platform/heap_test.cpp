// The C heap's settings: a large block freed does not move the size from
// which blocks get mappings of their own, so the blocks of a few hundred KiB
// made later still do not come from the heap.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "platform/sys/heap.h"

namespace {

// Keeps the compiler from dropping a block it sees unused.
void* volatile gSink = nullptr;

size_t mappedBlocks() { return mallinfo2().hblks; }

TEST(Heap, AFreedLargeBlockDoesNotLetLaterBlocksIntoTheHeap) {
    platform::sys::configureHeap();
    for (const size_t freed : {size_t(2) << 20, size_t(8) << 20}) {
        void* large = std::malloc(freed);
        ASSERT_NE(large, nullptr);
        std::memset(large, 1, freed);
        gSink = large;
        std::free(large);

        for (const size_t later : {size_t(256) << 10, size_t(1) << 20}) {
            const size_t before = mappedBlocks();
            void* block = std::malloc(later);
            ASSERT_NE(block, nullptr);
            gSink = block;
            EXPECT_EQ(mappedBlocks(), before + 1) << later << " bytes after " << freed << " were freed";
            std::free(block);
            EXPECT_EQ(mappedBlocks(), before);
        }
    }
    // Smaller blocks stay in the heap.
    const size_t before = mappedBlocks();
    void* small = std::malloc(64 << 10);
    gSink = small;
    EXPECT_EQ(mappedBlocks(), before);
    std::free(small);
    platform::sys::releaseFreeHeap();
}

}  // namespace
