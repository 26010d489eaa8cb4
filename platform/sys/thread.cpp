#include "platform/sys/thread.h"

#include <cerrno>

#include "platform/sys/thread_id.h"

namespace platform::sys {

int startDetachedThread(ThreadFunction fn, void* arg) {
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) {
        return rc;
    }
    rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (rc == 0) {
        pthread_t thread;
        rc = pthread_create(&thread, &attr, fn, arg);
    }
    pthread_attr_destroy(&attr);
    return rc;
}

RecursiveMutex::RecursiveMutex() : mInitError(0), mOwner(0), mDepth(0) {
    pthread_mutexattr_t attr;
    mInitError = pthread_mutexattr_init(&attr);
    if (mInitError != 0) {
        return;
    }
    mInitError = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (mInitError == 0) {
        // A holder that dies leaves the mutex to the next waiter.
        mInitError = pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    }
    if (mInitError == 0) {
        mInitError = pthread_mutex_init(&mMutex, &attr);
    }
    pthread_mutexattr_destroy(&attr);
}

RecursiveMutex::~RecursiveMutex() {
    if (mInitError == 0) {
        pthread_mutex_destroy(&mMutex);
    }
}

// mOwner and mDepth are written only by the holder, under the system mutex:
// the holder reads its own writes, and any other thread reads a value that is
// not its own id. So plain (relaxed) accesses suffice; the system mutex
// orders them between holders.
bool RecursiveMutex::heldByCurrentThread() const { return mOwner.load(std::memory_order_relaxed) == currentThreadId(); }

void RecursiveMutex::acquired() {
    const int me = currentThreadId();
    if (mOwner.load(std::memory_order_relaxed) == me) {
        mDepth.store(mDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    } else {
        mOwner.store(me, std::memory_order_relaxed);
        mDepth.store(1, std::memory_order_relaxed);
    }
}

int RecursiveMutex::afterLock(int rc) {
    if (rc == EOWNERDEAD) {
        // The previous holder ended while holding it: take it over afresh.
        pthread_mutex_consistent(&mMutex);
        mOwner.store(0, std::memory_order_relaxed);
        mDepth.store(0, std::memory_order_relaxed);
        rc = 0;
    }
    if (rc == 0) {
        acquired();
    }
    return rc;
}

int RecursiveMutex::lock() {
    if (mInitError != 0) {
        return mInitError;
    }
    return afterLock(pthread_mutex_lock(&mMutex));
}

int RecursiveMutex::tryLock() {
    if (mInitError != 0) {
        return mInitError;
    }
    return afterLock(pthread_mutex_trylock(&mMutex));
}

int RecursiveMutex::unlock() {
    if (mInitError != 0) {
        return mInitError;
    }
    const int depth = mDepth.load(std::memory_order_relaxed);
    if (!heldByCurrentThread() || depth <= 0) {
        return EPERM;
    }
    mDepth.store(depth - 1, std::memory_order_relaxed);
    if (depth == 1) {
        mOwner.store(0, std::memory_order_relaxed);
    }
    int rc = pthread_mutex_unlock(&mMutex);
    if (rc != 0) {
        // Should not happen: the bookkeeping said we hold it. Restore it.
        mOwner.store(currentThreadId(), std::memory_order_relaxed);
        mDepth.store(depth, std::memory_order_relaxed);
    }
    return rc;
}

}  // namespace platform::sys
