/*
 * Exercises the task mixin through SteppingTask, which notifies observers when marked running, at
 * three progress steps, and once more when it finishes or fails. Tests run it on the calling
 * thread, through runTaskInThread with waitForTask, or through runTaskBody, and watch it through
 * observer callbacks. Threads started by runTaskInThread are waited out before captured stderr is
 * read, so anything they log falls inside the capture.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "platform/sys/thread_id.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/task.h"

using namespace tovak;
using task::ITask;
using task::TaskImplMixin;
using task::TaskState;

namespace {

// Steps through four progress values; optionally waits at a gate first and
// fails at the end.
class SteppingTask : public TaskImplMixin, public SimpleIObject {
public:
    // The name becomes TaskState::name; fail chooses whether complete() ends by failing instead of
    // finishing.
    explicit SteppingTask(bool fail = false) : TaskImplMixin("stepping"), mFail(fail) {}

    // Progress goes 0.25, 0.5, 0.75 as 0.25 * i, and the threaded test expects 1.0 once
    // markFinished has run. mEnded is set only after the last mark call, so a waiter on ended()
    // knows no notification is still under way; on failure it is set before the throw, because
    // nothing after the throw runs.
    void complete() override {
        markRunning();
        // A default-constructed shared_future is not valid, so without setGate the task runs
        // straight through.
        if (mGate.valid()) {
            mGate.wait();
        }
        for (int i = 1; i <= 3; ++i) {
            setProgress(0.25f * float(i));
        }
        if (mFail) {
            InvalidStateException failure("stepping failed");
            markFailed(failure);
            mEnded.set_value();
            throw failure;
        }
        markFinished();
        mEnded.set_value();
    }

    void setGate(std::shared_future<void> gate) { mGate = gate; }
    // Ready once complete() is past its last notification.
    std::future<void> ended() { return mEnded.get_future(); }

private:
    bool mFail;
    std::shared_future<void> mGate;
    // A std::promise gives out its future only once, so ended() may be called only once per task;
    // a second call throws std::future_error.
    std::promise<void> mEnded;
};

// Threads of runTaskInThread cannot be joined; wait until they have written
// their last line.
void waitForStartedThreads() {
    while (thread::runningThreadCount() > 0) {
        thread::sleep(1);
    }
}

// Declares no complete(), so calling it reaches TaskImplMixin's own version, which throws
// NotImplementedException; its name stays empty.
class NoWorkTask : public TaskImplMixin, public SimpleIObject {};

struct Snapshot {
    float progress;
    bool running;
    bool finished;
    bool failed;
    int thread;
};

// An observer that records the task's state at each notification.
struct StateRecorder {
    explicit StateRecorder(ITask* t) : task(t) {}
    // Holds the state mutex so the five fields are copied as one consistent snapshot, and records
    // the calling thread so the test can tell which thread sent each notification.
    void operator()() {
        TaskState& s = task->getState();
        thread::ScopedLock lock(s.mutex);
        seen.push_back(Snapshot{s.progress, s.running, s.finished, s.failed,
                                platform::sys::currentThreadId()});
    }
    ITask* task;
    std::vector<Snapshot> seen;
};

// A fresh task has no failure yet, so the failure holds placeholder type name and message, and two
// tasks get different ids.
TEST(Task, NewTaskState) {
    ref<SteppingTask> t(new SteppingTask());
    TaskState& s = t->getState();
    EXPECT_EQ(s.name, "stepping");
    EXPECT_FLOAT_EQ(s.progress, 0.0f);
    EXPECT_FALSE(s.running || s.finished || s.failed || s.cancelRequested);
    EXPECT_STREQ(s.failure.getTypeName(), "<uninitialized>");
    EXPECT_EQ(s.failure.getMessage(), "<uninitialized>");
    EXPECT_TRUE(s.subtasks.empty());

    ref<NoWorkTask> unnamed(new NoWorkTask());
    EXPECT_EQ(unnamed->getState().name, "");
    EXPECT_NE(unnamed->getState().id, s.id);
}

TEST(Task, CompleteMustBeOverridden) {
    ref<NoWorkTask> t(new NoWorkTask());
    try {
        t->complete();
        ADD_FAILURE() << "complete returned";
    } catch (const NotImplementedException& e) {
        EXPECT_EQ(e.getMessage(), "class extending TaskImplMixin did not override ITask::complete");
    }
}

TEST(Task, RunsInItsOwnThreadReportingProgressToObservers) {
    ref<SteppingTask> t(new SteppingTask());
    std::future<void> ended = t->ended();
    StateRecorder recorder(t.get());
    // boost::ref makes the observer list call this very recorder, so seen fills in place and not
    // in a copy.
    t->observers.addObserver(&recorder, boost::ref(recorder));

    testing::internal::CaptureStderr();
    task::runTaskInThread(t);
    // waitForTask can return while complete() is still inside its last notification; ended.wait()
    // and waitForStartedThreads cover the rest before recorder.seen is read and the stderr capture
    // stops.
    task::waitForTask(t);
    ended.wait();
    waitForStartedThreads();
    testing::internal::GetCapturedStderr();

    TaskState& s = t->getState();
    {
        thread::ScopedLock lock(s.mutex);
        EXPECT_TRUE(s.finished);
        EXPECT_FALSE(s.failed);
        EXPECT_TRUE(s.running);
        EXPECT_FLOAT_EQ(s.progress, 1.0f);
    }
    // running, three steps, the end; then the list was emptied.
    ASSERT_EQ(recorder.seen.size(), 5u);
    EXPECT_TRUE(recorder.seen[0].running);
    EXPECT_FLOAT_EQ(recorder.seen[1].progress, 0.25f);
    EXPECT_FLOAT_EQ(recorder.seen[3].progress, 0.75f);
    EXPECT_TRUE(recorder.seen[4].finished);
    for (const Snapshot& snap : recorder.seen) {
        EXPECT_NE(snap.thread, platform::sys::currentThreadId());
    }
    EXPECT_TRUE(t->observers.empty());
}

TEST(Task, CancelWhileRunningIsOnlyARequest) {
    ref<SteppingTask> t(new SteppingTask());
    std::promise<void> open;
    // The gate holds the task right after its first notification, so cancel() is known to run
    // while the task is running.
    t->setGate(open.get_future().share());
    std::promise<void> started;
    bool startedOnce = false;
    t->observers.addObserver(&started, [&]() {
        // Only the first notification fulfils the promise; calling set_value on a promise that is
        // already set throws.
        if (!startedOnce) {
            startedOnce = true;
            started.set_value();
        }
    });
    std::future<void> ended = t->ended();

    testing::internal::CaptureStderr();
    task::runTaskInThread(t);
    started.get_future().wait();
    // cancel() only sets cancelRequested, which SteppingTask never reads, so the task finishes
    // once the gate opens, and a later cancel() returns false.
    EXPECT_TRUE(t->cancel());
    {
        thread::ScopedLock lock(t->getState().mutex);
        EXPECT_TRUE(t->getState().cancelRequested);
    }
    open.set_value();
    task::waitForTask(t);
    ended.wait();
    waitForStartedThreads();
    testing::internal::GetCapturedStderr();

    EXPECT_TRUE(t->getState().finished);
    EXPECT_FALSE(t->cancel());
}

TEST(Task, FailingTaskInAThread) {
    ref<SteppingTask> t(new SteppingTask(true));
    std::future<void> ended = t->ended();
    testing::internal::CaptureStderr();
    task::runTaskInThread(t);
    task::waitForTask(t);
    ended.wait();
    waitForStartedThreads();
    std::string log = testing::internal::GetCapturedStderr();
    // Logged with its stack by the thread, which then ended normally.
    EXPECT_NE(log.find("stepping failed"), std::string::npos) << log;
    EXPECT_NE(log.find("normal thread termination"), std::string::npos) << log;

    TaskState& s = t->getState();
    thread::ScopedLock lock(s.mutex);
    EXPECT_TRUE(s.failed);
    EXPECT_FALSE(s.finished);
    EXPECT_STREQ(s.failure.getTypeName(), "tovak::InvalidStateException");
    EXPECT_EQ(s.failure.getMessage(), "stepping failed");
}

TEST(Task, ThreadBodyResults) {
    ref<SteppingTask> ok(new SteppingTask());
    ref<SteppingTask> failing(new SteppingTask(true));
    testing::internal::CaptureStderr();
    // runTaskBody runs the task on the calling thread and reports the outcome as a code: 0 when it
    // finishes, -1 when complete() throws, after the failure is logged.
    EXPECT_EQ(task::runTaskBody(ok), 0);
    EXPECT_EQ(task::runTaskBody(failing), -1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("stepping failed"), std::string::npos) << log;
}

TEST(Task, WaitingForAnEndedTaskReturnsAtOnce) {
    ref<SteppingTask> t(new SteppingTask());
    // Run on this thread; the observer list is empty once the task has ended, and waitForTask then
    // returns without blocking.
    t->complete();
    EXPECT_TRUE(t->observers.empty());
    task::waitForTask(t);
    EXPECT_TRUE(t->observers.empty());
}

TEST(Task, ObserverAddedAfterTheEndIsCalledOnceThenRemoved) {
    ref<SteppingTask> t(new SteppingTask());
    t->complete();
    int calls = 0;
    t->observers.addObserver(&calls, [&calls]() { ++calls; });
    // The first notification after the end calls the late observer and then drops it, so the
    // second notification reaches nobody.
    t->notifyObservers();
    t->notifyObservers();
    EXPECT_EQ(calls, 1);
}

TEST(Task, SubTaskNotificationsReachTheParent) {
    ref<NoWorkTask> parent(new NoWorkTask());
    ref<SteppingTask> child(new SteppingTask());
    int parentCalls = 0;
    parent->observers.addObserver(&parentCalls, [&parentCalls]() { ++parentCalls; });
    parent->addSubTask(child);
    EXPECT_EQ(parent->getState().subtasks.size(), 1u);
    // Each of the child's five notifications is passed on to the parent's observers.
    child->complete();
    EXPECT_EQ(parentCalls, 5);
    // The parent has not ended, so its observer stays.
    EXPECT_EQ(parent->observers.size(), 1u);
}

}  // namespace
