#include "platform/sys/heap.h"

#include <malloc.h>

namespace platform::sys {

namespace {

constexpr int MAPPING_LIMIT = 128 * 1024;
constexpr int TOP_KEPT = 16 * 1024 * 1024;

}  // namespace

void configureHeap() {
    // Setting either limit also stops the library from moving both. Neither
    // call can fail for these values.
    mallopt(M_MMAP_THRESHOLD, MAPPING_LIMIT);
    mallopt(M_TRIM_THRESHOLD, TOP_KEPT);
}

void releaseFreeHeap() { malloc_trim(0); }

}  // namespace platform::sys
