// Threads, the recursive mutex with its scope guard, and the observer list.
//
// thread::startThread runs a function on a new, detached thread whose entry
// installs the fault translator and logs how the thread ended. thread::Mutex
// is recursive: its holder may lock it again, and each lock is undone by one
// unlock; an unlock by a thread that does not hold it throws Win32Exception.
//
// ObserverManager<boost::function<void (A...)>> is a keyed list of function
// objects guarded by its own (recursive) mutex. notify() calls them in the
// order they were added; observers may add, replace or remove observers of the
// same list, themselves included, while a notification runs on their thread.
#pragma once

#include <boost/function.hpp>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/sys/last_error.h"
#include "platform/sys/thread.h"
#include "tlib0/cpp/iobject.h"

namespace tovak {
namespace thread {

class Mutex : public SimpleIObject {
public:
    // Throws Win32Exception when the system cannot make the mutex.
    Mutex();
    ~Mutex() override;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Waits without a time limit; a failure throws Win32Exception. The
    // thread's last error is the call's result either way (0 when it
    // succeeds). Inline, as are the system mutex's own first steps: the
    // board's phase walks lock a mutex each, dozens of times a tick.
    void lock() { settle(mHandle.lock()); }
    // Throws Win32Exception when the calling thread does not hold the mutex;
    // the last error as for lock.
    void unlock() { settle(mHandle.unlock()); }

    bool isHeldByCurrentThread() const { return mHandle.heldByCurrentThread(); }
    // The holder's lock count (0 when free).
    int getLockDepth() const { return mHandle.depth(); }

private:
    // The call's result becomes the thread's last error; a failure throws it.
    static void settle(int rc) {
        platform::sys::setLastError(rc);
        if (__builtin_expect(rc != 0, 0)) {
            throwLastError();
        }
    }
    // Throws the thread's last error as Win32Exception.
    [[noreturn]] static void throwLastError();

    platform::sys::RecursiveMutex mHandle;
};

// Locks in its constructor and unlocks in its destructor, also when an
// exception passes. Holds a plain pointer: the mutex must outlive the lock.
class ScopedLock {
public:
    explicit ScopedLock(Mutex* mutex) : mMutex(mutex) { mMutex->lock(); }
    explicit ScopedLock(const ref<Mutex>& mutex) : ScopedLock(mutex.get()) {}
    explicit ScopedLock(Mutex& mutex) : ScopedLock(&mutex) {}
    ~ScopedLock() { mMutex->unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex* mMutex;
};

// Suspends the calling thread.
void sleep(unsigned milliseconds);

using ThreadFunction = int (*)(void* arg);

// Runs fn(arg) on a new thread with the default stack size. The thread cannot
// be joined; it ends when fn returns. Throws Win32Exception when no thread
// could be started.
void startThread(ThreadFunction fn, void* arg);
// The same for a function object.
void startThread(const boost::function<int ()>& fn);

// How many threads made by startThread have not yet ended (they count until
// their last log line is written).
int runningThreadCount();

// The body of every thread startThread makes, after the start record is
// taken: installs the fault translator, calls fn(arg) and logs how it ended:
// INFO "normal thread termination" and fn's result; an escaping Exception
// logs "thread terminating from tovak exception:" and its stack trace and
// gives -1; a std::exception "thread terminating from std::exception: '%s'"
// and -2; anything else "thread terminating from unknown error" and -3.
int runThreadFunction(ThreadFunction fn, void* arg);

}  // namespace thread

namespace observer {

// The key under which an observer is never replaced: observers added with it
// accumulate.
inline void* const NO_KEY = reinterpret_cast<void*>(intptr_t(-1));

template <class F>
class ObserverManager;

template <class... A>
class ObserverManager<boost::function<void (A...)>> : public SimpleIObject {
public:
    typedef boost::function<void (A...)> Function;
    // An observer as a plain function and the context it is called with:
    // what a member function of a long-lived object needs, without a function
    // object of its own. Lists walked thousands of times a second (the
    // board's phases) hold these.
    typedef void (*DirectFunction)(void* context, A... args);

    ObserverManager() : mMutex(new thread::Mutex()) {}

    // The copy shares the source's mutex and copies its live observers.
    ObserverManager(const ObserverManager& other) : SimpleIObject(), mMutex(other.mMutex) {
        thread::ScopedLock lock(mMutex);
        copyLiveEntries(other);
    }

    // Copies the source's live observers; keeps this list's own mutex.
    ObserverManager& operator=(const ObserverManager& other) {
        if (this == &other) {
            return *this;
        }
        thread::ScopedLock lockOther(other.mMutex);
        thread::ScopedLock lock(mMutex);
        removeAllLocked();
        copyLiveEntries(other);
        return *this;
    }

    ~ObserverManager() override {
        mEntries.clear();
        mMutex = nullptr;
    }

    // Appends {key, fn}. Unless key is NO_KEY, the first observer already
    // under that key is removed first, so that re-adding moves it to the end.
    void addObserver(void* key, const Function& fn) {
        thread::ScopedLock lock(mMutex);
        if (key != NO_KEY) {
            removeFirstLocked(key);
        }
        pushFunction(key, std::make_unique<Function>(fn));
    }

    // The same for an observer that is fn(context, args...); fn is not null.
    void addObserver(void* key, DirectFunction fn, void* context) {
        thread::ScopedLock lock(mMutex);
        if (key != NO_KEY) {
            removeFirstLocked(key);
        }
        appendLocked(Entry{fn, context, key, nullptr});
    }

    // Removes the first observer under key; no such observer, no effect.
    void removeObserver(void* key) {
        thread::ScopedLock lock(mMutex);
        removeFirstLocked(key);
    }

    // Removes every observer.
    void removeAllObservers() {
        thread::ScopedLock lock(mMutex);
        removeAllLocked();
    }

    // Calls every observer in list order with the arguments, holding the
    // list's mutex. Observers added during the walk are called in it too;
    // observers removed during it are not called any more. An exception of an
    // observer (an empty function gives BoostException) ends the walk and
    // passes to the caller; the list stays consistent.
    template <class... Args>
    void notify(const Args&... args) {
        thread::ScopedLock lock(mMutex);
        notifyLocked(args...);
    }

    // The number of observers (removed ones that wait for the end of a
    // notification do not count).
    size_t size() const {
        thread::ScopedLock lock(mMutex);
        size_t n = 0;
        for (const Entry& e : mEntries) {
            if (!e.removed()) {
                ++n;
            }
        }
        return n;
    }
    bool empty() const { return size() == 0; }
    bool contains(void* key) const {
        thread::ScopedLock lock(mMutex);
        for (const Entry& e : mEntries) {
            if (!e.removed() && e.key == key) {
                return true;
            }
        }
        return false;
    }

    const ref<thread::Mutex>& getMutex() const { return mMutex; }

private:
    // The walk of notify, with the list's mutex held.
    template <class... Args>
    void notifyLocked(const Args&... args) {
        Walk walk(this);
        // By position: an observer may append to the list while it runs, which
        // may move the entries (but never a function object: each lives on
        // the heap of its own), and the appended ones are called in this walk.
        // Nothing of an entry is used after its observer returns. A removed
        // entry calls skipRemoved, so that the walk tests nothing but its end.
        //
        // While the entries stay where they are, the walk runs on a pointer
        // up to walk.end, which follows the list's end as it grows; once
        // they have moved, it goes on by index, both ends read again after
        // every observer (see appendLocked). The end is the walk's own, on
        // the stack: the step reads it again after every observer without
        // an instruction of its own for that.
        const Entry* const begin = mEntries.data();
        const Entry* e = begin;
        while (e < walk.end) {
            e->direct(e->context, args...);
            ++e;
        }
        for (size_t i = size_t(e - begin);; ++i) {
            const Entry* const now = mEntries.data();
            const Entry* const at = now + i;
            if (at >= now + mEntries.size()) {
                break;
            }
            at->direct(at->context, args...);
        }
    }

    // An entry calls direct(context, args...); for a function object,
    // direct is callFunction and the context the object, which the entry
    // owns. A removed entry's direct function is skipRemoved, which does
    // nothing: the walk calls it like any other. Its function object stays
    // until the purge (an observer may remove or replace its own entry while
    // it runs). The call and its context come first, side by side.
    struct Entry {
        DirectFunction direct;
        void* context;
        void* key;
        std::unique_ptr<Function> function;
        bool removed() const { return direct == &skipRemoved; }
        void markRemoved() { direct = &skipRemoved; }
    };

    static void callFunction(void* context, A... args) { (*static_cast<Function*>(context))(args...); }
    // What a removed entry calls. Never an observer's own function: added
    // ones are callFunction or the caller's (not null).
    static void skipRemoved(void*, A...) {}

    void pushFunction(void* key, std::unique_ptr<Function> fn) {
        void* context = fn.get();
        appendLocked(Entry{&callFunction, context, key, std::move(fn)});
    }

    // Every entry comes in here. During a notification the end of every
    // walk under way follows the list, unless the entries have moved: then
    // a walk's pointer is out of date, its end becomes null, and it goes
    // on by index.
    void appendLocked(Entry&& entry) {
        const Entry* const before = mEntries.data();
        mEntries.push_back(std::move(entry));
        const bool moved = mEntries.data() != before;
        for (Walk* w = mInnermostWalk; w; w = w->outer) {
            if (w->end != nullptr) {
                w->end = moved ? nullptr : mEntries.data() + mEntries.size();
            }
        }
    }

    // A notification under way: counts nested notifications of this list
    // (when the outermost one ends, normally or by an exception, the entries
    // marked removed are erased) and holds the end of its walk, which
    // appendLocked keeps up to date.
    struct Walk {
        explicit Walk(ObserverManager* m)
            : mgr(m), outer(m->mInnermostWalk), end(m->mEntries.data() + m->mEntries.size()) {
            ++mgr->mNotifyDepth;
            mgr->mInnermostWalk = this;
        }
        ~Walk() {
            mgr->mInnermostWalk = outer;
            if (--mgr->mNotifyDepth == 0) {
                mgr->purgeLocked();
            }
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        ObserverManager* mgr;
        Walk* outer;
        const Entry* end;
    };

    void copyLiveEntries(const ObserverManager& other) {
        for (const Entry& e : other.mEntries) {
            if (e.removed()) {
                continue;
            }
            if (e.function) {
                pushFunction(e.key, std::make_unique<Function>(*e.function));
            } else {
                appendLocked(Entry{e.direct, e.context, e.key, nullptr});
            }
        }
    }

    void removeFirstLocked(void* key) {
        for (size_t i = 0; i < mEntries.size(); ++i) {
            if (!mEntries[i].removed() && mEntries[i].key == key) {
                eraseLocked(i);
                return;
            }
        }
    }

    void removeAllLocked() {
        if (mNotifyDepth > 0) {
            for (Entry& e : mEntries) {
                if (!e.removed()) {
                    e.markRemoved();
                    mPurgePending = true;
                }
            }
        } else {
            mEntries.clear();
        }
    }

    // During a notification an entry is only marked, so that the walk's
    // positions stay valid; it is erased when the notification ends.
    void eraseLocked(size_t i) {
        if (mNotifyDepth > 0) {
            mEntries[i].markRemoved();
            mPurgePending = true;
        } else {
            mEntries.erase(mEntries.begin() + std::ptrdiff_t(i));
        }
    }

    // Only after a notification that removed something: the board's phases
    // notify lists of thousands of entries many times a second.
    void purgeLocked() {
        if (mPurgePending) {
            mPurgePending = false;
            std::erase_if(mEntries, [](const Entry& e) { return e.removed(); });
        }
    }

    // The entries side by side, which a walk over thousands of them reads
    // ahead; function objects on the heap, each of its own, so that one stays
    // where it is while it runs and the list grows.
    ref<thread::Mutex> mMutex;
    std::vector<Entry> mEntries;
    int mNotifyDepth = 0;
    Walk* mInnermostWalk = nullptr;
    bool mPurgePending = false;
};

typedef ObserverManager<boost::function<void ()>> SignalObserverManager;

}  // namespace observer

// The observer list is used by its plain name throughout the system.
using observer::ObserverManager;

}  // namespace tovak
