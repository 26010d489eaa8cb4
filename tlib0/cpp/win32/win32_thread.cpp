/*
 * Starts detached threads and counts the ones still running. A heap record carries the function
 * and argument to threadEntry, which frees it and runs the function through runThreadFunction.
 * Function objects travel as a heap copy that callFunctionObject frees after the call. Mutex
 * reports results through the thread's last error.
 */
#include "tlib0/cpp/win32/win32_thread.h"

#include <atomic>
#include <exception>

#include "platform/sys/clock.h"
#include "platform/sys/last_error.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/win32/win32_exception.h"

namespace tovak {
namespace thread {

Mutex::Mutex() {
    clearLastError();
    // initError's code becomes the last error, so checkLastError throws when the system mutex
    // could not be made.
    platform::sys::setLastError(mHandle.initError());
    checkLastError();
}

Mutex::~Mutex() { clearLastError(); }

void Mutex::throwLastError() {
    checkLastError();
    // checkLastError throws for every code but 0, which never comes here.
    throw Win32Exception("Win32 exception: 0");
}

void sleep(unsigned milliseconds) { platform::sys::sleepMilliseconds(milliseconds); }

namespace {

std::atomic<int> gRunningThreads{0};

// Allocated by startThread, freed by the new thread.
struct ThreadStartRecord {
    ThreadFunction fn;
    void* arg;
};

void* threadEntry(void* p) {
    ThreadStartRecord* record = static_cast<ThreadStartRecord*>(p);
    // fn and arg are copied out so the record can be freed before fn runs.
    ThreadFunction fn = record->fn;
    void* arg = record->arg;
    delete record;
    int result = runThreadFunction(fn, arg);
    // Decremented only after runThreadFunction has logged, so a count of 0 means every such thread
    // has written its last line.
    gRunningThreads.fetch_sub(1);
    return reinterpret_cast<void*>(intptr_t(result));
}

int callFunctionObject(void* p) {
    boost::function<int ()>* fn = static_cast<boost::function<int ()>*>(p);
    struct Free {
        boost::function<int ()>* fn;
        // Frees the copy whether the call returns or throws.
        ~Free() { delete fn; }
    } free{fn};
    return (*fn)();
}

}  // namespace

int runThreadFunction(ThreadFunction fn, void* arg) {
    installSETranslator();
    try {
        int result = fn(arg);
        TE_LOG(INFO)("normal thread termination");
        return result;
    } catch (const Exception& e) {
        TE_LOG(INFO)("thread terminating from tovak exception:");
        e.printStackTrace();
        return -1;
    } catch (const std::exception& e) {
        TE_LOG(INFO)("thread terminating from std::exception: '%s'", e.what());
        return -2;
    } catch (...) {
        TE_LOG(INFO)("thread terminating from unknown error");
        return -3;
    }
}

void startThread(ThreadFunction fn, void* arg) {
    clearLastError();
    ThreadStartRecord* record = new ThreadStartRecord{fn, arg};
    // Counted before the thread exists, so the thread's decrement can never come first and the
    // count never goes below 0.
    gRunningThreads.fetch_add(1);
    int rc = platform::sys::startDetachedThread(&threadEntry, record);
    if (rc != 0) {
        gRunningThreads.fetch_sub(1);
        delete record;
    }
    // rc 0 clears the last error and checkLastError returns; any other rc throws Win32Exception.
    platform::sys::setLastError(rc);
    checkLastError();
}

int runningThreadCount() { return gRunningThreads.load(); }

void startThread(const boost::function<int ()>& fn) {
    boost::function<int ()>* copy = new boost::function<int ()>(fn);
    try {
        // If no thread starts, callFunctionObject never runs, so the copy is freed here.
        startThread(&callFunctionObject, copy);
    } catch (...) {
        delete copy;
        throw;
    }
}

}  // namespace thread
}  // namespace tovak
