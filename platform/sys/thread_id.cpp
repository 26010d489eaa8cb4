/*
 * Holds the thread-local id and key slots and fills them on a thread's first read: the id from the
 * gettid system call, the key from a process-wide counter.
 */
#include "platform/sys/thread_id.h"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::sys::thread_id_detail {

constinit thread_local int tThreadId = 0;
constinit thread_local uint64_t tThreadKey = 0;

namespace {
std::atomic<uint64_t> gLastThreadKey{0};
}  // namespace

int fetchThreadId() {
    tThreadId = int(syscall(SYS_gettid));
    return tThreadId;
}

uint64_t fetchThreadKey() {
    // fetch_add returns the previous value, so the first key is 1 and 0 stays free for "no
    // thread"; relaxed order is enough because only uniqueness matters.
    tThreadKey = gLastThreadKey.fetch_add(1, std::memory_order_relaxed) + 1;
    return tThreadKey;
}

}  // namespace platform::sys::thread_id_detail
