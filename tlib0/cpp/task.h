// Tasks: long-running operations that report progress and their end to
// observers.
//
// A concrete task derives from TaskImplMixin and SimpleIObject and overrides
// complete(). It changes its state under the state's mutex and then calls
// notifyObservers() outside it: when it starts (running), on every progress
// change, and when it ends (finished or failed). The end-of-work notification
// empties the observer list.
#pragma once

#include <boost/function.hpp>
#include <string>
#include <vector>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/guid.h"
#include "tlib0/cpp/iobject.h"
#include "tlib0/cpp/win32/win32_thread.h"

namespace tovak {
namespace task {

class ITask;

// The state of one task; every field but the mutex is read and written under
// the mutex.
struct TaskState {
    TaskState() : progress(0.0f), running(false), finished(false), cancelRequested(false),
                  failed(false) {}
    TaskState(const TaskState&) = delete;
    TaskState& operator=(const TaskState&) = delete;

    thread::Mutex mutex;
    std::string name;
    Guid id;
    float progress;
    bool running;
    bool finished;
    bool cancelRequested;
    bool failed;
    // The exception that ended the work; "<uninitialized>" until then.
    Exception failure;
    std::vector<ref<ITask>> subtasks;
};

typedef observer::ObserverManager<boost::function<void ()>> TaskObserverManager;

class ITask : public virtual IObject {
public:
    virtual TaskState& getState() = 0;
    // Does the whole work on the calling thread; failures leave as exceptions.
    virtual void complete() = 0;
    // Asks the task to stop; false when it has already ended.
    virtual bool cancel() = 0;

    // The task's observers, keyed by the observing object's address.
    TaskObserverManager observers;
};

class TaskImplMixin : public ITask {
public:
    TaskImplMixin();
    explicit TaskImplMixin(const std::string& name);

    TaskState& getState() override { return mState; }
    // Throws NotImplementedException "class extending TaskImplMixin did not
    // override ITask::complete".
    void complete() override;
    bool cancel() override;

    // Calls every observer; when the task has ended, then empties the list.
    virtual void notifyObservers();
    // Every notification of the sub-task then notifies this task's observers.
    void addSubTask(const ref<ITask>& subtask);

protected:
    // Helpers for concrete tasks: each changes the state under its mutex,
    // then notifies outside it.
    void markRunning();
    void setProgress(float progress);
    void markFinished();
    void markFailed(const Exception& failure);

private:
    void init(const std::string& name);

    TaskState mState;
};

// Runs task->complete() on a new thread, which holds a reference to the task
// until it returns. The caller learns the end through the state and the
// observers.
void runTaskInThread(const ref<ITask>& task);

// What a thread of runTaskInThread does: complete() and 0; an Exception that
// leaves it is logged with its stack and gives -1.
int runTaskBody(const ref<ITask>& task);

// Blocks until the task has finished or failed, polling every 100 ms. Returns
// at once for a task that has already ended.
void waitForTask(const ref<ITask>& task);

}  // namespace task
}  // namespace tovak
