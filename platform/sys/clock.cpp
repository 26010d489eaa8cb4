/*
 * Exposes CLOCK_MONOTONIC as a nanosecond counter and a 32-bit millisecond tick taken from it,
 * plus a sleep that resumes after signal interruptions.
 */
#include "platform/sys/clock.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace platform::sys {

int64_t performanceCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

uint32_t tickCount() {
    // Milliseconds truncated to 32 bits, wrapping about every 49.7 days.
    return uint32_t(performanceCounter() / 1000000LL);
}

void sleepMilliseconds(uint32_t ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec req{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    timespec rem;
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) {
        req = rem;
    }
}

}  // namespace platform::sys
