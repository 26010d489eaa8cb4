// Process clocks: a monotonic high-resolution counter, a 32-bit millisecond
// tick count on the same base, the processor's time-stamp counter, and sleep.
#pragma once

#include <cstdint>
#include <x86intrin.h>

namespace platform::sys {

// Monotonic counter in nanoseconds (CLOCK_MONOTONIC).
int64_t performanceCounter();
// Counter units per second.
inline int64_t performanceFrequency() { return 1000000000LL; }
// Monotonic milliseconds, wrapping at 32 bits; input events are stamped on it.
uint32_t tickCount();
// Sleeps the calling thread; 0 only yields the processor.
void sleepMilliseconds(uint32_t ms);

inline uint64_t readTimeStampCounter() { return __rdtsc(); }

}  // namespace platform::sys
