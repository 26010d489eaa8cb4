// Threads and the recursive mutex on pthreads.
//
// Threads are started detached: nobody joins them, they run until their
// function returns. The mutex is recursive and knows its owner and depth, so
// that an unlock by a thread that does not hold it is reported as an error
// instead of corrupting the lock.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <pthread.h>

#include "platform/sys/thread_id.h"

namespace platform::sys {

using ThreadFunction = void* (*)(void* arg);

// Starts a detached thread with the default stack size running fn(arg).
// Returns 0, or the error number when no thread could be made.
int startDetachedThread(ThreadFunction fn, void* arg);

class RecursiveMutex {
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    // 0 when the mutex could be set up, else the error number.
    int initError() const { return mInitError; }

    // Waits without a time limit; 0 or the error number. A mutex left locked
    // by a thread that ended is taken over without an error.
    //
    // The holder's own locks only count (the system mutex is locked once by
    // a holder, however deep it goes), and the first lock calls the system
    // directly: the board's phase lists lock theirs dozens of times a tick.
    int lock() { return lockBy(pthread_mutex_lock); }
    // 0 or the error number; EBUSY when another thread holds it.
    int tryLock() { return lockBy(pthread_mutex_trylock); }
    // 0, or EPERM when the calling thread does not hold the mutex.
    int unlock() {
        const int depth = mDepth.load(std::memory_order_relaxed);
        if (__builtin_expect(!heldByCurrentThread() || depth <= 0, 0)) {
            // Never held when it could not be set up.
            return mInitError != 0 ? mInitError : EPERM;
        }
        if (depth > 1) {
            mDepth.store(depth - 1, std::memory_order_relaxed);
            return 0;
        }
        // The holder's marks go before the system mutex: the next holder
        // writes its own as soon as it has it.
        mDepth.store(0, std::memory_order_relaxed);
        mOwner.store(0, std::memory_order_relaxed);
        const int rc = pthread_mutex_unlock(&mMutex);
        if (__builtin_expect(rc != 0, 0)) {
            // Should not happen: the bookkeeping said we hold it. Restore it.
            acquired(currentThreadKey());
        }
        return rc;
    }

    // How many times the holder has locked it; 0 when free. Exact only when
    // read by the holder.
    int depth() const { return mDepth.load(std::memory_order_relaxed); }
    // mOwner and mDepth are written only by the holder, under the system
    // mutex: the holder reads its own writes, and any other thread reads a
    // value that is not its own key. So plain (relaxed) accesses suffice;
    // the system mutex orders them between holders.
    bool heldByCurrentThread() const { return mOwner.load(std::memory_order_relaxed) == currentThreadKey(); }

private:
    // lock and tryLock, with the system's lock or try-lock.
    int lockBy(int (*systemLock)(pthread_mutex_t*)) {
        const uint64_t me = currentThreadKey();
        if (mOwner.load(std::memory_order_relaxed) == me) {
            mDepth.store(mDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return 0;
        }
        if (__builtin_expect(mInitError != 0, 0)) {
            return mInitError;
        }
        const int rc = systemLock(&mMutex);
        if (__builtin_expect(rc != 0, 0)) {
            return lockFailed(rc, me);
        }
        acquired(me);
        return 0;
    }
    // Records the calling thread as the holder, at depth 1.
    void acquired(uint64_t me) {
        mOwner.store(me, std::memory_order_relaxed);
        mDepth.store(1, std::memory_order_relaxed);
    }
    // Completes a system lock or try-lock that did not give 0.
    int lockFailed(int rc, uint64_t me);

    pthread_mutex_t mMutex;
    int mInitError;
    // The holder's thread key (currentThreadKey), 0 when free: a key is
    // never reused, so a thread that comes after a holder that ended never
    // takes its place for the holder.
    std::atomic<uint64_t> mOwner;
    std::atomic<int> mDepth;
};

}  // namespace platform::sys
