// The calling thread's system-wide identifier, as printed in log lines, and a
// key of its own for the mutex's holder.
//
// Both are read inline from a thread-local slot that starts at 0 and is
// filled on the thread's first read (constant-initialised: no guard test on
// a read). The mutexes of the board's phase lists ask for the key dozens of
// times a tick.
#pragma once

#include <cstdint>

namespace platform::sys {

namespace thread_id_detail {

// Initial-exec: the libraries are linked into the programs, so the slots sit
// at a fixed offset from the thread pointer (no call to find them).
[[gnu::tls_model("initial-exec")]] extern constinit thread_local int tThreadId;
[[gnu::tls_model("initial-exec")]] extern constinit thread_local uint64_t tThreadKey;

// Fill the slot and return its value.
int fetchThreadId();
uint64_t fetchThreadKey();

}  // namespace thread_id_detail

inline int currentThreadId() {
    const int id = thread_id_detail::tThreadId;
    return __builtin_expect(id != 0, 1) ? id : thread_id_detail::fetchThreadId();
}

// Never 0, and never given to another thread of the process, not even after
// this one ended (the system id is, once the system reuses it).
inline uint64_t currentThreadKey() {
    const uint64_t key = thread_id_detail::tThreadKey;
    return __builtin_expect(key != 0, 1) ? key : thread_id_detail::fetchThreadKey();
}

// This thread's key when it has asked for it before, otherwise 0 (which is no
// thread's key): a test against a known key that never fills the slot.
inline uint64_t knownThreadKey() { return thread_id_detail::tThreadKey; }

}  // namespace platform::sys
