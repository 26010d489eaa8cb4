/*
 * Starts detached pthreads and implements RecursiveMutex on a recursive, robust pthread mutex. The
 * constructor records the first setup error in mInitError, which the lock calls then return. The
 * destructor destroys the system mutex only when setup succeeded. lockFailed turns EOWNERDEAD into
 * a successful lock held by the caller.
 */
#include "platform/sys/thread.h"

#include <cerrno>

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
    // The attribute is destroyed on every path once it was set up; a thread already created keeps
    // its detached state.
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

int RecursiveMutex::lockFailed(int rc, uint64_t me) {
    if (rc == EOWNERDEAD) {
        // The previous holder ended while holding it: take it over afresh.
        pthread_mutex_consistent(&mMutex);
        acquired(me);
        return 0;
    }
    return rc;
}

}  // namespace platform::sys
