// What every board piece measures with: board positions in cells, the local
// and screen direction codes, and the tolerance of the grid tests.
//
// Board coordinates: the piece of cell (i, j) stands at (i, j), 0 <= i, j <=
// 14; x grows toward east, y toward north. Local directions are the board's
// own (headings, bumps, orientations); screen directions are where the
// player sees them.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace tovak::vantrel {

// A position on the board, in cells.
struct BoardPoint {
    float x;
    float y;
};

// Whether a piece standing at p overlaps one standing at (x, y): they are
// less than a cell apart along both axes. Every contact test of the tick is
// this one.
inline bool withinOneCell(float x, float y, const BoardPoint& p) {
    return std::fabs(x - p.x) < 1.0f && std::fabs(y - p.y) < 1.0f;
}

// withinOneCell(x, y, p) for one (x, y) and many p: both axes at once, the
// same subtractions, magnitudes and comparisons in the lanes of one vector.
class OverlapTest {
public:
    explicit OverlapTest(const BoardPoint& at)
#if defined(__SSE2__)
        : mAt(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&at)))) {
    }
    bool operator()(const BoardPoint& p) const {
        const __m128 d = _mm_sub_ps(mAt, _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&p))));
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), d);
        return (_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(1.0f))) & 3) == 3;
    }

private:
    __m128 mAt;
#else
        : mAt(at) {
    }
    bool operator()(const BoardPoint& p) const { return withinOneCell(mAt.x, mAt.y, p); }

private:
    BoardPoint mAt;
#endif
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

// v truncated toward zero when it fits an int; INT_MIN otherwise (NaN,
// beyond the range), which no index of the board's grids passes.
inline int truncatedOrMin(float v) {
#if defined(__SSE__) || defined(__x86_64__)
    return _mm_cvtt_ss2si(_mm_set_ss(v));
#else
    return v > -2147483648.0f && v < 2147483648.0f ? int(v) : std::numeric_limits<int>::min();
#endif
}

// Truncation toward zero, which decides the grid line of a coordinate.
inline float truncToward0(float v) { return std::trunc(v); }
inline int truncToInt(float v) { return int(v); }

// |trunc(c) - c| < 2^-10: the coordinate stands on a grid line.
inline bool onGridLine(float c) { return std::fabs(truncToward0(c) - c) < GRID_EPSILON; }

constexpr float PI_F = 3.1415927f;
constexpr float TWO_PI_F = 6.2831855f;

}  // namespace tovak::vantrel
