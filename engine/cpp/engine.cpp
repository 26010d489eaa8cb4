/*
 * Runs components once per loop and paces the loop to maxFps. runOneLoop updates each component in
 * list order, then limitFrameRate measures time from gLastFrameEnd and sleeps and spins to the
 * next deadline. The limiter uses a clock and a sleep that setFrameLimiterClock can replace; empty
 * ones fall back to secondsSinceStart and the platform sleep. shutdown walks the components last
 * first.
 */
#include "engine/cpp/engine.h"

#include "platform/sys/clock.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/profile.h"
#include "tlib0/cpp/win32/win32_time.h"

namespace tovak::engine {

IEngine* gEngineInstance = nullptr;

double gLastFrameEnd = -1.0;
uint32_t gSleepThresholdMs = 10;

namespace {

// Function-local statics, so the clock and the sleep exist on first use whatever the order of
// static initialization.
LimiterClock& limiterClock() {
    static LimiterClock clock;
    return clock;
}

LimiterSleep& limiterSleep() {
    static LimiterSleep sleep;
    return sleep;
}

double now() {
    LimiterClock& clock = limiterClock();
    return clock.empty() ? secondsSinceStart() : clock();
}

void sleepMs(uint32_t ms) {
    LimiterSleep& sleep = limiterSleep();
    if (sleep.empty()) {
        platform::sys::sleepMilliseconds(ms);
    } else {
        sleep(ms);
    }
}

}  // namespace

void setFrameLimiterClock(LimiterClock clock, LimiterSleep sleep) {
    limiterClock() = clock;
    limiterSleep() = sleep;
}

ComponentMainLoop::ComponentMainLoop() : maxFps(0.0) {}

ComponentMainLoop::ComponentMainLoop(const ComponentList& components) : maxFps(0.0), mComponents(components) {}

ComponentMainLoop::~ComponentMainLoop() {}

void ComponentMainLoop::setComponents(const ComponentList& components) { mComponents = components; }

void ComponentMainLoop::runOneLoop() {
    TE_PROFILE_SECTION("ComponentMainLoop::runOneLoop");
    // Indexed, so that an update that changes the list does not invalidate
    // the walk.
    for (size_t i = 0; i < mComponents.size(); ++i) {
        ref<IComponent> c = mComponents[i];
        if (!c) {
            TE_ASSERT(0 != c.get());
            continue;
        }
        c->update();
    }
    {
        TE_PROFILE_SECTION("frame rate limiter");
        limitFrameRate();
    }
}

void ComponentMainLoop::run() {
    for (;;) {
        runOneLoop();
    }
}

void ComponentMainLoop::shutdown() {
    // Counts down from the size read once; the bounds check skips indices past a list that an
    // earlier shutdown shrank.
    for (size_t i = mComponents.size(); i-- > 0;) {
        if (i >= mComponents.size()) {
            continue;
        }
        ref<IComponent> c = mComponents[i];
        if (!c) {
            TE_ASSERT(0 != c.get());
            continue;
        }
        c->shutdown();
    }
}

// Example: maxFps 60 gives a target of about 16.7 ms; with 4 ms elapsed, remaining is 12 ms, above
// the 10 ms threshold, so it sleeps 6 ms and spins the rest.
void ComponentMainLoop::limitFrameRate() {
    if (maxFps <= 0.1) {
        sleepMs(0);
        return;
    }
    const double target = 1.0 / maxFps;
    // On the first call gLastFrameEnd is -1, so elapsed exceeds the target and the deadline has
    // already passed: no sleep, no wait.
    const double elapsed = now() - gLastFrameEnd;
    bool slept = false;
    if (elapsed < target) {
        const uint32_t remaining = uint32_t((target - elapsed) * 1000.0);
        if (remaining > gSleepThresholdMs) {
            sleepMs(remaining / 2);
            slept = true;
        }
    }
    const double deadline = gLastFrameEnd + target;
    if (slept && now() >= deadline) {
        // The sleep itself overran: avoid sleeps this coarse from now on.
        ++gSleepThresholdMs;
    }
    double reading;
    // Spins to the deadline, so the frame ends on time even though the sleep was halved.
    do {
        reading = now();
    } while (reading < deadline);
    gLastFrameEnd = now();
    if (!slept) {
        sleepMs(0);
    }
}

}  // namespace tovak::engine
