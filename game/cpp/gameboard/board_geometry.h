// What every board piece measures with: board positions in cells, the local
// and screen direction codes, and the tolerance of the grid tests.
//
// Board coordinates: the piece of cell (i, j) stands at (i, j), 0 <= i, j <=
// 14; x grows toward east, y toward north. Local directions are the board's
// own (headings, bumps, orientations); screen directions are where the
// player sees them.
#pragma once

#include <cmath>

namespace tovak::vantrel {

// A position on the board, in cells.
struct BoardPoint {
    float x;
    float y;
};

// Local directions, in the board's own frame.
namespace orientation {
constexpr int north = 0;  // +y
constexpr int south = 1;  // -y
constexpr int east = 2;   // +x
constexpr int west = 3;   // -x
constexpr int none = 4;
}  // namespace orientation

// Screen directions.
namespace screen {
constexpr int up = 1;
constexpr int down = 2;
constexpr int left = 3;
constexpr int right = 4;
}  // namespace screen

// The tolerance of the tests whether a piece stands on a grid line, whether
// two positions are the same and whether two pieces are one cell apart.
constexpr float GRID_EPSILON = 0.0009765625f;  // 2^-10

// Truncation toward zero, which decides the grid line of a coordinate.
inline float truncToward0(float v) { return std::trunc(v); }

// |trunc(c) - c| < 2^-10: the coordinate stands on a grid line.
inline bool onGridLine(float c) { return std::fabs(truncToward0(c) - c) < GRID_EPSILON; }

constexpr float PI_F = 3.1415927f;
constexpr float TWO_PI_F = 6.2831855f;

}  // namespace tovak::vantrel
