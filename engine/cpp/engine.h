// Components and the component main loop.
//
// Everything that runs once per frame is a component. The main loop calls
// update on each component in list order, then runs the frame-rate limiter.
// It never returns by itself: NormalComponentShutdown thrown by an update is
// the orderly way out, after which the caller shuts the components down in
// reverse order.
#pragma once

#include <cstdint>
#include <vector>

#include <boost/function.hpp>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::engine {

class IComponent : public virtual IObject {
public:
    virtual void reset() = 0;
    virtual void update() = 0;
    virtual void shutdown() = 0;
};

// The component that owns the loop's clock and the close handler of its
// windows.
class IEngine : public IComponent {
public:
    typedef boost::function0<void> CloseHandler;

    // Seconds on the high-resolution clock, read at the call.
    virtual double getTime() = 0;
    // The time stamp taken during the last update; the same for every reader
    // within one loop.
    virtual float getLastUpdateTime() = 0;
    virtual uint32_t getFrameCount() = 0;
    virtual void unusedHook(int32_t value) = 0;
    // Replaces the close handler by a copy of handler.
    virtual void setCloseHandler(CloseHandler handler) { mCloseHandler = handler; }

protected:
    CloseHandler mCloseHandler;
};

// The engine of the process; stored by the engine implementation's
// constructor and never cleared. Read on the main thread only.
extern IEngine* gEngineInstance;

// The frame-rate limiter's process-wide state.
extern double gLastFrameEnd;
extern uint32_t gSleepThresholdMs;

// The clock and the sleep the frame-rate limiter uses: secondsSinceStart and
// the platform sleep by default. Tests install their own; an empty function
// restores the default.
typedef boost::function0<double> LimiterClock;
typedef boost::function1<void, uint32_t> LimiterSleep;
void setFrameLimiterClock(LimiterClock clock, LimiterSleep sleep);

typedef std::vector<ref<IComponent>> ComponentList;

class ComponentMainLoop : public SimpleIObject {
public:
    ComponentMainLoop();
    explicit ComponentMainLoop(const ComponentList& components);
    ~ComponentMainLoop() override;

    void setComponents(const ComponentList& components);
    const ComponentList& getComponents() const { return mComponents; }

    // Updates every component in list order, then runs the limiter.
    void runOneLoop();
    // Calls runOneLoop for ever; returns only by an exception.
    void run();
    // Shuts every component down, last first.
    void shutdown();

    // The frame-rate cap; 0.1 or less switches the limiter off.
    double maxFps;

private:
    void limitFrameRate();

    ComponentList mComponents;
};

}  // namespace tovak::engine
