/*
 * Tests the tovak thread layer and its observer lists. Mutex is recursive and owner-checked: its
 * lock depth is counted, misuse throws Win32Exception and leaves a code in the platform last-error
 * value, and a mutex left held by an ended thread is taken over. runThreadFunction maps how a
 * thread function ends to an exit code and an INFO log line, and startThread runs a function on a
 * new thread with fault handling enabled. ObserverManager calls its entries in list order, and the
 * tests pin what happens when observers add, remove, replace or notify during a walk, when a list
 * is copied, and when two threads use one list.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/fault_signals.h"
#include "platform/sys/last_error.h"
#include "platform/sys/thread_id.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/win32/win32_thread.h"

using namespace tovak;
using observer::NO_KEY;
using observer::ObserverManager;

namespace {

// notify() takes the arguments of the stored function type: none for Signal, one int for
// IntSignal.
typedef ObserverManager<boost::function<void ()>> Signal;
typedef ObserverManager<boost::function<void (int)>> IntSignal;

// Builds a distinct key from a small integer; the pointer only identifies an entry and is never
// dereferenced here.
void* key(int k) { return reinterpret_cast<void*>(intptr_t(k)); }

// Started threads cannot be joined; wait until they have written their last
// line, so that none is still logging when the test ends.
void waitForStartedThreads() {
    // Polls, sleeping between checks, until the library's running-thread count drops to zero.
    while (thread::runningThreadCount() > 0) {
        thread::sleep(1);
    }
}

// --- mutex ------------------------------------------------------------------

TEST(Mutex, RecursiveLockNeedsOneUnlockPerLock) {
    // Each lock raises the depth and each unlock lowers it; the mutex stays owned until the depth
    // is back to zero, after which another thread can take it.
    thread::Mutex m;
    m.lock();
    m.lock();
    EXPECT_EQ(m.getLockDepth(), 2);
    m.unlock();
    EXPECT_TRUE(m.isHeldByCurrentThread());
    m.unlock();
    EXPECT_FALSE(m.isHeldByCurrentThread());

    // Free for another thread now.
    std::thread other([&] {
        m.lock();
        EXPECT_TRUE(m.isHeldByCurrentThread());
        m.unlock();
    });
    other.join();
}

TEST(Mutex, LockLeavesNoLastErrorAtEveryDepth) {
    // Whatever error code was set beforehand, a successful lock clears it, both when it takes the
    // mutex and when it only deepens it.
    thread::Mutex m;
    for (int depth = 1; depth <= 2; ++depth) {
        platform::sys::setLastError(EINVAL);
        m.lock();
        EXPECT_EQ(platform::sys::lastError(), 0) << "depth " << depth;
    }
    m.unlock();
    m.unlock();
    // A failed unlock leaves its code.
    EXPECT_THROW(m.unlock(), Win32Exception);
    // Two locks and two unlocks leave the mutex free, so the third unlock fails with EPERM as the
    // code left behind.
    EXPECT_EQ(platform::sys::lastError(), EPERM);
}

TEST(Mutex, UnlockByAThreadThatDoesNotHoldItThrows) {
    thread::Mutex m;
    m.lock();
    std::string type;
    // The unlock is caught inside the thread, since an exception leaving a std::thread function
    // ends the process through std::terminate.
    std::thread other([&] {
        try {
            m.unlock();
        } catch (const Win32Exception& e) {
            type = e.getTypeName();
        }
    });
    other.join();
    EXPECT_EQ(type, "tovak::Win32Exception");
    // Still held by this thread, once.
    EXPECT_TRUE(m.isHeldByCurrentThread());
    EXPECT_EQ(m.getLockDepth(), 1);
    m.unlock();
}

TEST(Mutex, UnlockOfAFreeMutexThrows) {
    thread::Mutex m;
    // Unlocking fails both on a mutex never locked and on one already fully released.
    EXPECT_THROW(m.unlock(), Win32Exception);
    m.lock();
    m.unlock();
    EXPECT_THROW(m.unlock(), Win32Exception);
}

TEST(Mutex, MutexLeftByAThreadThatEndedIsTakenOver) {
    thread::Mutex m;
    // quitter ends while holding the mutex at depth 2, without unlocking.
    std::thread quitter([&] {
        m.lock();
        m.lock();
    });
    quitter.join();
    m.lock();
    EXPECT_TRUE(m.isHeldByCurrentThread());
    // Taking it over starts a fresh depth of 1, not 3, so a single unlock frees it for the next
    // thread.
    EXPECT_EQ(m.getLockDepth(), 1);
    m.unlock();
    EXPECT_FALSE(m.isHeldByCurrentThread());
    std::thread other([&] {
        m.lock();
        m.unlock();
    });
    other.join();
}

TEST(Mutex, ScopedLockUnlocksWhenAnExceptionPasses) {
    thread::Mutex m;
    try {
        thread::ScopedLock lock(&m);
        EXPECT_TRUE(m.isHeldByCurrentThread());
        throw InvalidStateException("x");
    } catch (const InvalidStateException&) {
    }
    // ScopedLock's destructor released the mutex during unwinding, leaving depth 0.
    EXPECT_FALSE(m.isHeldByCurrentThread());
    EXPECT_EQ(m.getLockDepth(), 0);
}

TEST(Mutex, MutualExclusionBetweenThreads) {
    // ScopedLock is built from the ref here and taken twice per iteration to go through the
    // recursive path; 4 threads times 10000 increments must total 40000, so no increment may be
    // lost.
    ref<thread::Mutex> m(new thread::Mutex());
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                thread::ScopedLock lock(m);
                thread::ScopedLock again(m);
                ++counter;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 40000);
}

// --- thread start -----------------------------------------------------------

int returnFive(void*) { return 5; }
int throwTovak(void*) { throw InvalidArgumentException("bad argument here"); }
int throwStd(void*) { throw std::runtime_error("std failure"); }
int throwInt(void*) { throw 42; }

// A deliberate fault for the thread's fault translation: built without the
// sanitizers' checks, which would report it before the signal is raised.
__attribute__((no_sanitize("address", "undefined"))) int faultInThread(void* p) {
    // volatile makes the store to the null address actually happen.
    volatile int* target = static_cast<volatile int*>(p);
    *target = 1;  // p is null: a hardware fault
    return 0;
}

TEST(Thread, HardwareFaultEndsTheThreadAsATovakException) {
    int code = 0;
    testing::internal::CaptureStderr();
    std::thread t([&] { code = thread::runThreadFunction(&faultInThread, nullptr); });
    t.join();
    std::string log = testing::internal::GetCapturedStderr();
    // The fault is reported like a thrown tovak exception: exit code -1, and the log names
    // Win32SEHException.
    EXPECT_EQ(code, -1);
    EXPECT_NE(log.find("thread terminating from tovak exception:"), std::string::npos) << log;
    EXPECT_NE(log.find("Win32SEHException"), std::string::npos) << log;
}

struct EndCase {
    thread::ThreadFunction fn;
    int exitCode;
    const char* line;
};

TEST(Thread, ExitCodeAndLogLineByHowTheFunctionEnds) {
    // Exit codes by how the function ends: a normal return passes its value through (5), a tovak
    // exception gives -1, a std::exception -2 with its what() text, and anything else -3; every
    // line is logged at INFO level.
    const EndCase cases[] = {
        {&returnFive, 5, "normal thread termination"},
        {&throwTovak, -1, "thread terminating from tovak exception:"},
        {&throwStd, -2, "thread terminating from std::exception: 'std failure'"},
        {&throwInt, -3, "thread terminating from unknown error"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStderr();
        int code = thread::runThreadFunction(c.fn, nullptr);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.exitCode);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_NE(log.find("[INFO]"), std::string::npos) << log;
    }
}

TEST(Thread, EscapingExceptionIsPrintedWithItsStack) {
    testing::internal::CaptureStderr();
    thread::runThreadFunction(&throwTovak, nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    // Beyond the termination line, the log names the escaping exception's type and its message.
    EXPECT_NE(log.find("tovak::InvalidArgumentException"), std::string::npos) << log;
    EXPECT_NE(log.find("bad argument here"), std::string::npos) << log;
}

// Filled in by probe on the started thread; done lets the test wait until it has finished.
struct ThreadProbe {
    std::promise<void> done;
    int threadId = 0;
    bool faultHandling = false;
    void* arg = nullptr;
};

int probe(void* p) {
    ThreadProbe* probe = static_cast<ThreadProbe*>(p);
    // Stores the argument it received, so the test can check that startThread passed the pointer
    // through unchanged.
    probe->arg = p;
    probe->threadId = platform::sys::currentThreadId();
    probe->faultHandling = platform::sys::faultHandlingEnabledForThisThread();
    // Set last, so that once the future's wait returns every field above is visible to the test
    // thread.
    probe->done.set_value();
    return 0;
}

TEST(Thread, StartThreadRunsTheFunctionOnANewThreadWithFaultTranslation) {
    ThreadProbe p;
    std::future<void> done = p.done.get_future();
    testing::internal::CaptureStderr();
    thread::startThread(&probe, &p);
    // done only shows that probe returned; waitForStartedThreads also waits for the termination
    // line, which must be in the capture before it is read.
    done.wait();
    waitForStartedThreads();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("normal thread termination"), std::string::npos) << log;
    EXPECT_EQ(p.arg, &p);
    // A different thread id shows probe did not run on the calling thread.
    EXPECT_NE(p.threadId, platform::sys::currentThreadId());
    EXPECT_TRUE(p.faultHandling);
}

TEST(Thread, StartThreadWithAFunctionObject) {
    std::promise<int> result;
    std::future<int> value = result.get_future();
    int captured = 7;
    testing::internal::CaptureStderr();
    // The function-object overload: the lambda holds a copy of captured (7) and reports 7 * 6 = 42
    // through the promise.
    thread::startThread(boost::function<int ()>([&result, captured]() {
        result.set_value(captured * 6);
        return 0;
    }));
    EXPECT_EQ(value.get(), 42);
    // value.get() has already waited for the result; this wait lets the started thread log its end
    // before the capture is read.
    waitForStartedThreads();
    testing::internal::GetCapturedStderr();
}

// --- observer lists ---------------------------------------------------------

// Records which observers ran.
struct Recorder {
    std::vector<std::string> calls;
    // Each function from make() appends its own name, so calls lists the order in which observers
    // ran.
    boost::function<void ()> make(const std::string& name) {
        return [this, name]() { calls.push_back(name); };
    }
};

TEST(ObserverManager, ReAddingAKeyMovesItToTheEndWithTheNewFunction) {
    Recorder r;
    Signal s;
    s.addObserver(key(1), r.make("A"));
    s.addObserver(key(2), r.make("B"));
    // Re-adding key 1 drops the old 'A' entry and appends 'A2' after 'B', so the list still holds
    // two entries.
    s.addObserver(key(1), r.make("A2"));
    s.notify();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"B", "A2"}));
    EXPECT_EQ(s.size(), 2u);
}

TEST(ObserverManager, NoKeyEntriesAccumulateAndRemoveFirst) {
    Recorder r;
    Signal s;
    // NO_KEY entries never replace one another; removeObserver(NO_KEY) removes only the first of
    // them, and an absent key changes nothing.
    s.addObserver(NO_KEY, r.make("1"));
    s.addObserver(NO_KEY, r.make("2"));
    s.notify();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"1", "2"}));
    s.removeObserver(key(99));  // not present: nothing
    EXPECT_EQ(s.size(), 2u);
    s.removeObserver(NO_KEY);
    r.calls.clear();
    s.notify();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"2"}));
}

TEST(ObserverManager, NotifyOnEmptyListDoesNothing) {
    Signal s;
    s.notify();
    EXPECT_TRUE(s.empty());
}

TEST(ObserverManager, ArgumentsReachEveryObserver) {
    IntSignal s;
    int sum = 0;
    // Each observer receives the same 3: 3 + 10 * 3 = 33.
    s.addObserver(key(1), [&sum](int v) { sum += v; });
    s.addObserver(key(2), [&sum](int v) { sum += 10 * v; });
    s.notify(3);
    EXPECT_EQ(sum, 33);
}

TEST(ObserverManager, ByValueArgumentsAreCopiedForEachObserver) {
    typedef std::map<std::string, int> Table;
    ObserverManager<boost::function<void (Table)>> s;
    std::vector<size_t> sizes;
    // Each observer gets its own copy: the first adds a key and sees 2, the second still sees 1,
    // and the caller's table keeps 1.
    s.addObserver(key(1), [&sizes](Table t) { t["mine"] = 1; sizes.push_back(t.size()); });
    s.addObserver(key(2), [&sizes](Table t) { sizes.push_back(t.size()); });
    Table table{{"a", 1}};
    s.notify(table);
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 1}));
    EXPECT_EQ(table.size(), 1u);
}

TEST(ObserverManager, ThrowingObserverStopsTheNotificationAndTheListStaysUsable) {
    Recorder r;
    Signal s;
    s.addObserver(key(1), r.make("first"));
    // The exception leaves notify() before 'third' runs, and the mutex is no longer held
    // afterwards, so the list can be changed and notified again.
    s.addObserver(key(2), []() { throw InvalidStateException("observer failed"); });
    s.addObserver(key(3), r.make("third"));
    EXPECT_THROW(s.notify(), InvalidStateException);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"first"}));
    s.removeObserver(key(2));
    r.calls.clear();
    s.notify();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"first", "third"}));
    EXPECT_FALSE(s.getMutex()->isHeldByCurrentThread());
}

TEST(ObserverManager, EmptyFunctionThrowsBoostException) {
    Recorder r;
    Signal s;
    // Calling the empty function fails at the first entry and surfaces as BoostException, so
    // 'later' never runs; the entry stays listed.
    s.addObserver(key(1), boost::function<void ()>());
    s.addObserver(key(2), r.make("later"));
    EXPECT_THROW(s.notify(), BoostException);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_FALSE(s.getMutex()->isHeldByCurrentThread());
    EXPECT_EQ(s.size(), 2u);
}

TEST(ObserverManager, ObserverRemovingItselfDuringNotify) {
    Recorder r;
    Signal s;
    s.addObserver(key(1), r.make("A"));
    s.addObserver(key(2), [&]() {
        r.calls.push_back("self");
        // Removing the entry being called does not make the walk skip 'C', the next one.
        s.removeObserver(key(2));
    });
    s.addObserver(key(3), r.make("C"));
    s.notify();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A", "self", "C"}));
    EXPECT_EQ(s.size(), 2u);
    r.calls.clear();
    s.notify();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A", "C"}));
}

TEST(ObserverManager, ObserverRemovingOthersDuringNotify) {
    Recorder r;
    Signal s;
    s.addObserver(key(1), r.make("A"));
    // Walk positions survive removals on both sides: dropping the already-called 'A' neither
    // repeats nor skips anything, and 'C', still ahead, is not reached, so 'D' runs next.
    s.addObserver(key(2), [&]() {
        r.calls.push_back("B");
        s.removeObserver(key(1));  // already called
        s.removeObserver(key(3));  // not called any more
    });
    s.addObserver(key(3), r.make("C"));
    s.addObserver(key(4), r.make("D"));
    s.notify();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(s.size(), 2u);
}

TEST(ObserverManager, ObserverReplacingItselfDuringNotify) {
    Recorder r;
    Signal s;
    s.addObserver(key(1), [&]() {
        r.calls.push_back("old");
        s.addObserver(key(1), r.make("new"));
    });
    s.addObserver(key(2), r.make("B"));
    s.notify();
    // The replacement went to the end and is part of this notification.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"old", "B", "new"}));
    r.calls.clear();
    // The old function is gone: the second walk calls only 'B' and then 'new'.
    s.notify();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"B", "new"}));
}

TEST(ObserverManager, ObserversAddedDuringNotifyAreCalledInIt) {
    Recorder r;
    Signal s;
    s.addObserver(key(1), [&]() {
        r.calls.push_back("A");
        // The new key goes to the end, which this walk has not reached yet, so 'added' runs in it.
        s.addObserver(key(5), r.make("added"));
    });
    s.notify();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A", "added"}));
}

TEST(ObserverManager, AnObserverGrowingTheListKeepsItsOwnStateWhileItRuns) {
    // Many appends while the first observer runs: its function object (and
    // the text it captured) must stay where it is until it returns.
    Signal s;
    std::vector<std::string> seen;
    const std::string label(64, 'x');
    // label is captured by value and so lives in the stored function object; the observer reads it
    // after 1000 appends and must still get all 64 'x' characters, and the list ends at 1 + 1000 =
    // 1001 entries.
    s.addObserver(NO_KEY, [&seen, &s, label]() {
        for (int i = 0; i < 1000; ++i) {
            s.addObserver(NO_KEY, [] {});
        }
        seen.push_back(label);
    });
    s.notify();
    EXPECT_EQ(seen, (std::vector<std::string>{std::string(64, 'x')}));
    EXPECT_EQ(s.size(), 1001u);
}

TEST(ObserverManager, EntriesMovedByAppendsInANestedWalkAreCalledOnceInEveryWalk) {
    // The inner walk's observer appends enough entries to move the list and
    // removes one not yet called: both walks go on from where they were.
    std::vector<std::string> calls;
    IntSignal s;
    // Trace: notify(0) calls A0, which starts notify(1); A1 appends 40 NO_KEY entries and removes
    // key 2. The inner walk then calls n0:1 to n39:1, and once it returns the outer walk goes on
    // past A, finds C gone and calls n0:0 to n39:0, each new entry once per walk.
    s.addObserver(key(1), [&](int depth) {
        calls.push_back("A" + std::to_string(depth));
        if (depth == 0) {
            s.notify(1);
        } else if (depth == 1) {
            for (int i = 0; i < 40; ++i) {
                s.addObserver(NO_KEY, [&calls, i](int d) { calls.push_back("n" + std::to_string(i) + ":" + std::to_string(d)); });
            }
            s.removeObserver(key(2));
        }
    });
    s.addObserver(key(2), [&](int depth) { calls.push_back("C" + std::to_string(depth)); });
    s.notify(0);
    std::vector<std::string> expected{"A0", "A1"};
    for (int d = 1; d >= 0; --d) {
        for (int i = 0; i < 40; ++i) {
            expected.push_back("n" + std::to_string(i) + ":" + std::to_string(d));
        }
    }
    EXPECT_EQ(calls, expected);

    // The next walk starts afresh.
    calls.clear();
    // At depth 2 A adds nothing, so this walk is A2 followed by the 40 entries; size 41 counts A
    // and those 40.
    s.notify(2);
    expected = {"A2"};
    for (int i = 0; i < 40; ++i) {
        expected.push_back("n" + std::to_string(i) + ":2");
    }
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(s.size(), 41u);
}

TEST(ObserverManager, NestedNotifyAndRemovalOfAllObservers) {
    Recorder r;
    IntSignal s;
    // The nested notify(1) reaches both observers, then removeAllObservers empties the list, so
    // the outer walk ends without calling second0.
    s.addObserver(key(1), [&](int depth) {
        r.calls.push_back("outer" + std::to_string(depth));
        if (depth == 0) {
            s.notify(1);
            s.removeAllObservers();
        }
    });
    s.addObserver(key(2), [&](int depth) { r.calls.push_back("second" + std::to_string(depth)); });
    s.notify(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"outer0", "outer1", "second1"}));
    EXPECT_TRUE(s.empty());
}

TEST(ObserverManager, CopySharesTheMutexAndCopiesTheList) {
    Recorder r;
    Signal source;
    source.addObserver(key(1), r.make("A"));
    // The copy shares the source's mutex but holds its own list, so removing key 1 from the source
    // still leaves 'A' in the copy.
    Signal copy(source);
    EXPECT_EQ(copy.getMutex(), source.getMutex());
    source.removeObserver(key(1));
    copy.notify();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A"}));

    std::map<int, Signal> phases;
    // insert takes a Signal from the pair, and operator[] needs a default-constructed one for a
    // missing key.
    phases.insert(std::make_pair(3, Signal()));
    phases[3].addObserver(key(1), r.make("phase"));
    r.calls.clear();
    phases[3].notify();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"phase"}));
}

TEST(ObserverManager, TwoThreadsAddRemoveAndNotify) {
    Signal s;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> permanentCalls{0};
    // inside counts observers running at once, and any call finding it nonzero counts an overlap;
    // the test expects none, so observers called from the two threads' notify() never run at the
    // same time.
    s.addObserver(key(1), [&]() {
        if (inside.fetch_add(1) != 0) {
            overlaps.fetch_add(1);
        }
        permanentCalls.fetch_add(1);
        inside.fetch_sub(1);
    });
    const int rounds = 2000;
    std::thread notifier([&] {
        for (int i = 0; i < rounds; ++i) {
            s.notify();
        }
    });
    std::thread changer([&] {
        for (int i = 0; i < rounds; ++i) {
            // Each round adds key 2, which is then removed either by itself during whichever
            // thread's notify reaches it, or by the removeObserver after.
            s.addObserver(key(2), [&]() {
                if (inside.fetch_add(1) != 0) {
                    overlaps.fetch_add(1);
                }
                // Removes itself on the notifying thread.
                s.removeObserver(key(2));
                inside.fetch_sub(1);
            });
            s.notify();
            s.removeObserver(key(2));
        }
    });
    notifier.join();
    changer.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Both threads notify rounds times and the permanent observer runs once per notify, giving 2 *
    // rounds; only key 1 remains.
    EXPECT_EQ(permanentCalls.load(), 2 * rounds);
    EXPECT_EQ(s.size(), 1u);
}

}  // namespace
