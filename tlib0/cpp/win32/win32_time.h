// The process clocks: the seconds clock on the high-resolution counter and the
// time-stamp counter behind the profile sections, both calibrated once during
// static initialisation, and the tick count at start against which input
// events are timed.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sys/clock.h"

namespace tovak {

constexpr int CLOCK_CALIBRATION_MS = 500;

extern int64_t g_qpcFrequency;
extern int64_t g_qpcStart;
extern uint32_t g_tickCountStart;
extern double g_secondsPerQpcTick;
// The last readings of the two counters: scratch that every thread writes,
// so they are atomic (relaxed; nothing orders by them).
extern std::atomic<int64_t> g_qpcNow;

extern uint64_t g_tscBase;
extern uint64_t g_tscTicksPerSecond;
extern double g_secondsPerTscTick;
extern std::atomic<uint64_t> g_lastTsc;

// Seconds since the start of the calibration window.
inline double secondsSinceStart() {
    int64_t now = platform::sys::performanceCounter();
    g_qpcNow.store(now, std::memory_order_relaxed);
    return double(now - g_qpcStart) * g_secondsPerQpcTick;
}

inline void readTsc(uint64_t& value) { value = platform::sys::readTimeStampCounter(); }

inline uint64_t sampleTsc() {
    uint64_t v = platform::sys::readTimeStampCounter();
    g_lastTsc.store(v, std::memory_order_relaxed);
    return v;
}

inline uint64_t ticksSinceStart() { return sampleTsc() - g_tscBase; }
inline void ticksSinceStart(uint64_t& value) { value = ticksSinceStart(); }
inline uint64_t tscTicksPerSecond() { return g_tscTicksPerSecond; }

// Measures the time-stamp counter against the high-resolution counter; run
// once by this module's static initialiser.
void calibrateClock();

}  // namespace tovak
