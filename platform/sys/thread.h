// Threads and the recursive mutex on pthreads.
//
// Threads are started detached: nobody joins them, they run until their
// function returns. The mutex is recursive and knows its owner and depth, so
// that an unlock by a thread that does not hold it is reported as an error
// instead of corrupting the lock.
#pragma once

#include <atomic>
#include <pthread.h>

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
    int lock();
    // 0 or the error number; EBUSY when another thread holds it.
    int tryLock();
    // 0, or EPERM when the calling thread does not hold the mutex.
    int unlock();

    // The system-wide id of the holding thread, 0 when free.
    int owner() const { return mOwner.load(std::memory_order_relaxed); }
    // How many times the holder has locked it; 0 when free. Exact only when
    // read by the holder.
    int depth() const { return mDepth.load(std::memory_order_relaxed); }
    bool heldByCurrentThread() const;

private:
    // Records the calling thread as the holder, one level deeper.
    void acquired();
    // Completes a lock or try-lock with its result code.
    int afterLock(int rc);

    pthread_mutex_t mMutex;
    int mInitError;
    std::atomic<int> mOwner;
    std::atomic<int> mDepth;
};

}  // namespace platform::sys
