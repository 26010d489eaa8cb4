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

bool RecursiveMutex::heldByCurrentThread() const { return mOwner.load() == currentThreadId(); }

void RecursiveMutex::acquired() {
    int me = currentThreadId();
    if (mOwner.load() == me) {
        mDepth.fetch_add(1);
    } else {
        mOwner.store(me);
        mDepth.store(1);
    }
}

int RecursiveMutex::afterLock(int rc) {
    if (rc == EOWNERDEAD) {
        // The previous holder ended while holding it: take it over afresh.
        pthread_mutex_consistent(&mMutex);
        mOwner.store(0);
        mDepth.store(0);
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
    if (!heldByCurrentThread() || mDepth.load() <= 0) {
        return EPERM;
    }
    if (mDepth.fetch_sub(1) == 1) {
        mOwner.store(0);
    }
    int rc = pthread_mutex_unlock(&mMutex);
    if (rc != 0) {
        // Should not happen: the bookkeeping said we hold it. Restore it.
        mOwner.store(currentThreadId());
        mDepth.fetch_add(1);
    }
    return rc;
}

}  // namespace platform::sys
