/*
 * Holds the board's process-wide timing values and recomputes them from one tick length t: tick
 * multiples scale with t, the fixed durations and GRAVITY are rewritten unchanged, and a check
 * then confirms that 1 / (t × 0.125) is a whole number before the call returns.
 */
#include "game/cpp/gameboard/board_timing.h"

#include <cmath>

#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

// Constant-initialised to the values of the normal tick, so that no reader
// depends on an initialiser having run.
float UPDATE_TIME = 0.05f;
float GRAVITY = -0.125f;
float ROTATION_TIME = 0.75f;
float FADE_OUT_TIME = 0.5f;
float FADE_IN_TIME = 1.0f;
float SHORT_FADE_IN_TIME = 0.5f;
float TWO_TICKS = 0.1f;
float THREE_TICKS = 0.15f;
float FOUR_TICKS = 0.2f;
float TEN_TICKS = 0.5f;
float TWENTY_TICKS = 1.0f;
float TIME_SCALE = 1.0f;
float SPIN_RATE = 0.45f;

void setBoardUpdateTime(float t) {
    UPDATE_TIME = t;
    GRAVITY = -0.125f;
    ROTATION_TIME = 0.75f;
    FADE_OUT_TIME = 0.5f;
    FADE_IN_TIME = 1.0f;
    SHORT_FADE_IN_TIME = 0.5f;
    // Tick multiples follow t: at t = 0.05, TWO_TICKS is 0.1 s and TWENTY_TICKS 1 s; in slow mode
    // (t = 0.2) they become 0.4 s and 4 s.
    TWO_TICKS = 2 * t;
    THREE_TICKS = 3 * t;
    FOUR_TICKS = 4 * t;
    TEN_TICKS = 10 * t;
    TWENTY_TICKS = 20 * t;
    // TIME_SCALE is 1 at normal speed, 4 at t = 0.0125 and 0.25 at t = 0.2; SPIN_RATE is always
    // 0.45 times it.
    TIME_SCALE = 0.05f / t;
    SPIN_RATE = 0.45f * 0.05f / t;

    // s1 is rounded to the nearest integer s2, and a gap under 2^-10 passes. Examples: t = 0.05
    // gives s1 = 160, t = 0.0125 gives 640, t = 0.2 gives 40.
    const float s = t * 0.125f;
    const float s1 = 1.0f / s;
    const int s2 = int(s1 + 0.5f);
    if (std::fabs(s1 - float(s2)) < 0.0009765625f) {
        return;
    }
    TE_LOG(INFO)("GRAVITY: %f", double(GRAVITY));
    TE_LOG(INFO)("UPDATE_TIME: %f", double(t));
    TE_LOG(INFO)("t: %f", double(s));
    TE_LOG(INFO)("t1: %f", double(s1));
    TE_LOG(INFO)("t2: %f", double(s2));
    TE_NOTREACHED("(1/(GRAVITY) should be even");
}

}  // namespace tovak::vantrel
