#include "tlib0/cpp/task.h"

#include "tlib0/cpp/log.h"

namespace tovak {
namespace task {

TaskImplMixin::TaskImplMixin() { init(std::string()); }

TaskImplMixin::TaskImplMixin(const std::string& name) { init(name); }

void TaskImplMixin::init(const std::string& name) {
    thread::ScopedLock lock(mState.mutex);
    mState.name = name;
    mState.id = Guid::random();
    mState.progress = 0.0f;
    mState.running = false;
    mState.finished = false;
    mState.cancelRequested = false;
    mState.failed = false;
    mState.failure = Exception();
    mState.subtasks.clear();
}

void TaskImplMixin::complete() {
    throw NotImplementedException("class extending TaskImplMixin did not override ITask::complete");
}

bool TaskImplMixin::cancel() {
    thread::ScopedLock lock(mState.mutex);
    if (mState.finished || mState.failed) {
        return false;
    }
    mState.cancelRequested = true;
    return true;
}

void TaskImplMixin::notifyObservers() {
    observers.notify();
    // The list's mutex before the state's, the order in which observers that
    // read the state take them, so that no two threads can wait on each other.
    thread::ScopedLock listLock(observers.getMutex());
    thread::ScopedLock lock(mState.mutex);
    if (mState.finished || mState.failed) {
        observers.removeAllObservers();
    }
}

void TaskImplMixin::addSubTask(const ref<ITask>& subtask) {
    {
        thread::ScopedLock lock(mState.mutex);
        mState.subtasks.push_back(subtask);
    }
    // Outside the state's mutex: the sub-task's notifications take this
    // task's list and state mutexes in that order.
    subtask->observers.addObserver(static_cast<ITask*>(this),
                                   [this]() { this->notifyObservers(); });
}

void TaskImplMixin::markRunning() {
    {
        thread::ScopedLock lock(mState.mutex);
        mState.running = true;
    }
    notifyObservers();
}

void TaskImplMixin::setProgress(float progress) {
    {
        thread::ScopedLock lock(mState.mutex);
        mState.progress = progress;
    }
    notifyObservers();
}

void TaskImplMixin::markFinished() {
    {
        thread::ScopedLock lock(mState.mutex);
        mState.progress = 1.0f;
        mState.finished = true;
    }
    notifyObservers();
}

void TaskImplMixin::markFailed(const Exception& failure) {
    {
        thread::ScopedLock lock(mState.mutex);
        mState.failure = failure;
        mState.failed = true;
    }
    notifyObservers();
}

// --- running and waiting ----------------------------------------------------

int runTaskBody(const ref<ITask>& task) {
    try {
        task->complete();
    } catch (const Exception& e) {
        e.printStackTrace();
        return -1;
    }
    return 0;
}

namespace {

int taskThreadMain(void* arg) {
    // Adopt the reference runTaskInThread took for this thread.
    ref<ITask> task(static_cast<ITask*>(arg), false);
    return runTaskBody(task);
}

bool hasEnded(ITask* task) {
    TaskState& state = task->getState();
    thread::ScopedLock lock(state.mutex);
    return state.finished || state.failed;
}

// Lives on the waiting thread's stack; its observer drops the reference to
// the task when the task reports its end.
struct MyWaiter {
    explicit MyWaiter(const ref<ITask>& t) : task(t) {}

    void onNotify() {
        thread::ScopedLock lock(mutex);
        if (task && hasEnded(task.get())) {
            task = nullptr;
        }
    }
    bool waiting() {
        thread::ScopedLock lock(mutex);
        return bool(task);
    }

    thread::Mutex mutex;
    ref<ITask> task;
};

}  // namespace

void runTaskInThread(const ref<ITask>& task) {
    ITask* raw = task.get();
    raw->addref__();
    try {
        thread::startThread(&taskThreadMain, raw);
    } catch (...) {
        raw->releaseref__();
        throw;
    }
}

void waitForTask(const ref<ITask>& task) {
    if (!task) {
        return;
    }
    MyWaiter waiter(task);
    task->observers.addObserver(&waiter, [&waiter]() { waiter.onNotify(); });
    // The task may have ended before the observer was in place; its last
    // notification would then never come.
    waiter.onNotify();
    while (waiter.waiting()) {
        thread::sleep(100);
    }
    // The end-of-work notification normally empties the list; make sure the
    // observer does not outlive the waiter in any case.
    task->observers.removeObserver(&waiter);
}

}  // namespace task
}  // namespace tovak
