// The board's timing constants. They are process-wide and follow the tick
// length: GameBoard::setUpdateTime recomputes them whenever the tick length
// changes (at construction, reset, restart and at the end of every tick), so
// durations that pieces measure in engine time last the same number of ticks
// at every speed. Pieces read them; only setBoardUpdateTime writes them.
#pragma once

namespace tovak::vantrel {

extern float UPDATE_TIME;         // the tick length t, seconds
extern float GRAVITY;             // -0.125 cells a tick
extern float ROTATION_TIME;       // 0.75 s, a board rotation
extern float FADE_OUT_TIME;       // 0.5 s before a restart or an abandon
extern float FADE_IN_TIME;        // 1.0 s after a restart
extern float SHORT_FADE_IN_TIME;  // 0.5 s after an abandon
extern float TWO_TICKS;           // 2 t
extern float THREE_TICKS;         // 3 t, heading changes
extern float FOUR_TICKS;          // 4 t
extern float TEN_TICKS;           // 10 t
extern float TWENTY_TICKS;        // 20 t, dying items
extern float TIME_SCALE;          // 0.05 / t
extern float SPIN_RATE;           // 0.45 x 0.05 / t

// The tick length while the speed-up input is held (times the speed factor).
constexpr float SPEED_UP_UPDATE_TIME = 0.0125f;
// The tick length at normal speed (times the speed factor).
constexpr float NORMAL_UPDATE_TIME = 0.05f;

// Stores the constants for the tick length t and checks that 1 / (t x
// 0.125) is a whole number; otherwise logs the values and aborts (NOTREACHED
// "(1/(GRAVITY) should be even").
void setBoardUpdateTime(float t);

}  // namespace tovak::vantrel
