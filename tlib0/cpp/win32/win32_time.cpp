#include "tlib0/cpp/win32/win32_time.h"

#include <cstdlib>

namespace tovak {

int64_t g_qpcFrequency = 0;
int64_t g_qpcStart = 0;
uint32_t g_tickCountStart = 0;
double g_secondsPerQpcTick = 0.0;
std::atomic<int64_t> g_qpcNow{0};

uint64_t g_tscBase = 0;
uint64_t g_tscTicksPerSecond = 0;
double g_secondsPerTscTick = 0.0;
std::atomic<uint64_t> g_lastTsc{0};

void calibrateClock() {
    // The monotonic clock cannot fail to be read, so the calibration has no
    // failure cases of its own.
    g_qpcFrequency = platform::sys::performanceFrequency();
    g_qpcStart = platform::sys::performanceCounter();
    platform::sys::sleepMilliseconds(1);
    g_qpcStart = platform::sys::performanceCounter();
    g_tscBase = platform::sys::readTimeStampCounter();
    g_tickCountStart = platform::sys::tickCount();
    platform::sys::sleepMilliseconds(CLOCK_CALIBRATION_MS);
    const int64_t qpcEnd = platform::sys::performanceCounter();
    const uint64_t tscEnd = platform::sys::readTimeStampCounter();
    g_qpcNow.store(qpcEnd, std::memory_order_relaxed);
    g_lastTsc.store(tscEnd, std::memory_order_relaxed);
    double rate = double(g_qpcFrequency) * double(tscEnd - g_tscBase) / double(qpcEnd - g_qpcStart);
    g_tscTicksPerSecond = uint64_t(rate);
    g_secondsPerTscTick = 1.0 / rate;
    g_secondsPerQpcTick = 1.0 / double(g_qpcFrequency);
    std::srand(unsigned(uint64_t(g_qpcStart) & 0xffffffffu));
}

namespace {
// Runs before any file that was initialised later reads the clocks.
[[maybe_unused]] const bool g_clockCalibrated = (calibrateClock(), true);
}  // namespace

}  // namespace tovak
