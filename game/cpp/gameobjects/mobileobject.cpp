#include "game/cpp/gameobjects/mobileobject.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "game/cpp/gameboard/gameboard.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

MobileObject::MobileObject()
    : mMobility(DEFAULT_MOBILITY),
      mVelocity{0.0f, 0.0f},
      mLastVelocity{std::fabs(GRAVITY), std::fabs(GRAVITY)},
      mSpeed{std::fabs(GRAVITY), std::fabs(GRAVITY)} {
    mFlags &= ~SELECTED;
}

MobileObject::~MobileObject() {}

namespace {
// From 2^23 on every float is a whole number.
constexpr float WHOLE_FROM = 8388608.0f;

// The tests on trunc(c) - c below take the whole part through an int: for
// |c| < 2^23 int(c) is exact and float(int(c)) equals trunc(c) but for the
// sign of a zero, which neither the difference (0 - c, -0 - c) nor the
// comparisons see. Larger coordinates, infinities and NaN are answered as
// trunc answers them.

// |trunc(c) - c| < GRID_EPSILON and trunc(c) != c: a coordinate within the
// tolerance of a grid line without being on it. The difference is exact (it
// is c's fraction), and for non-negative floats the order of the bit
// patterns is the order of the values: 0 < |d| < GRID_EPSILON is one
// unsigned comparison.
inline bool nearGridLineOff(float c) {
    if (!(std::fabs(c) < WHOLE_FROM)) {
        return false;  // whole (trunc(c) == c), or NaN
    }
    const uint32_t d = std::bit_cast<uint32_t>(float(int(c)) - c) & 0x7fffffffu;
    return d - 1u < std::bit_cast<uint32_t>(GRID_EPSILON) - 1u;
}

// |trunc(c) - c| > GRID_EPSILON.
inline bool offGridLine(float c) {
    if (!(std::fabs(c) < WHOLE_FROM)) {
        return false;  // 0 for a whole c, NaN for an infinity or NaN
    }
    return std::fabs(float(int(c)) - c) > GRID_EPSILON;
}

// A velocity that is +0 already: setting it to 0.0f changes nothing.
inline bool isPositiveZero(float v) { return std::bit_cast<uint32_t>(v) == 0u; }

bool inBoard(const BoardPoint& p) { return p.x >= 0.0f && p.x <= 15.0f && p.y >= 0.0f && p.y <= 15.0f; }

// Puts c, moved from p, onto the grid line it crossed. A coordinate that did
// not move (c == p, so trunc(c) == trunc(p)) crosses none.
inline void snapCoordinate(float& c, float p) {
    if (c == p) {
        return;
    }
    const float a = truncToward0(p);
    const float b = truncToward0(c);
    if (a != b && c != b && p != a) {
        c = a > b ? a : b;
    }
}

[[gnu::cold, gnu::noinline]] void normalizeCoordinate(float& c, const char* format) {
    const float t = truncToward0(c);
    TE_LOG(WARN)(format, double(c), double(t));
    c = t;
}
}  // namespace

// Inline here: the phase callbacks below call them once a tick for every
// mobile piece, and nearly always find nothing to do.
void MobileObject::normalizeMoved() {
    if (nearGridLineOff(mPosition.x)) {
        normalizeCoordinate(mPosition.x, "normalizing x %f -> %f");
    }
    if (nearGridLineOff(mPosition.y)) {
        normalizeCoordinate(mPosition.y, "normalizing y %f -> %f");
    }
    mCleanPosition = std::bit_cast<uint64_t>(mPosition);
}

void MobileObject::settleVelocity(uint64_t here) {
    const bool offX = offGridLine(mPosition.x);
    const bool offY = offGridLine(mPosition.y);
    if (!offX && !offY) {
        mOnGridPosition = here;
    }
    if (mMobility & RESUMES) {
        if (std::fabs(mVelocity.x) > GRID_EPSILON) {
            mLastVelocity.x = mVelocity.x;
        }
        if (std::fabs(mVelocity.y) > GRID_EPSILON) {
            mLastVelocity.y = mVelocity.y;
        }
        // A piece left still off a grid line goes on with its last velocity.
        if (offX && std::fabs(mVelocity.x) < GRID_EPSILON) {
            mVelocity.x = mLastVelocity.x;
        }
        if (offY && std::fabs(mVelocity.y) < GRID_EPSILON) {
            mVelocity.y = mLastVelocity.y;
        }
    }
    if (mMobility & FIXED_SPEED) {
        auto fix = [](float& v, float speed) {
            if (v > GRID_EPSILON) {
                v = speed;
            } else if (v < -GRID_EPSILON) {
                v = -speed;
            }
        };
        fix(mVelocity.x, mSpeed.x);
        fix(mVelocity.y, mSpeed.y);
    }
}

void MobileObject::attach(GameBoard* board, const BoardPoint& position) {
    MediaObject::attach(board, position);
    mFlags |= MOBILE;
    board->addUpdatePhase<&MobileObject::normalizePosition>(Phase::NORMALIZE_V, this);
    board->addUpdatePhase<&MobileObject::normalizePosition>(Phase::NORMALIZE_H, this);
    board->addUpdatePhase<static_cast<void (MobileObject::*)()>(&MobileObject::updateVelocity)>(Phase::VELOCITY, this);
}

float& MobileObject::horizontalCoordinate(BoardPoint& p) const { return verticalIsY() ? p.x : p.y; }
float& MobileObject::verticalCoordinate(BoardPoint& p) const { return verticalIsY() ? p.y : p.x; }

// The move along one screen axis: the aligned stop, the step by the
// velocity, the snap. alongX: the axis is board x. A velocity that is +0
// already needs no stop test; an unmoved coordinate needs no snap.
inline void MobileObject::moveAlong(bool alongX, bool stops, bool snaps) {
    float& c = alongX ? mPosition.x : mPosition.y;
    float& v = alongX ? mVelocity.x : mVelocity.y;
    if (stops && !isPositiveZero(v) && onGridLine(c)) {
        v = 0.0f;
    }
    c += v;
    // snapCoordinate, with its own first test before the board test.
    const float p = alongX ? mPrevPosition.x : mPrevPosition.y;
    if (snaps && c != p && inBoard(mPrevPosition)) {
        snapCoordinate(c, p);
    }
}

// Most pieces stand still: a velocity of +0 needs no stop test, and a
// coordinate whose bits are the previous one's gets no snap, since c + 0
// still equals it (a -0 becomes +0, which compares equal) or it is NaN, which
// fails the board test of the snap. Made before the mobility bits are read.
inline bool MobileObject::restsAlong(bool alongX) {
    float& c = alongX ? mPosition.x : mPosition.y;
    const float v = alongX ? mVelocity.x : mVelocity.y;
    const float p = alongX ? mPrevPosition.x : mPrevPosition.y;
    if (isPositiveZero(v) && std::bit_cast<uint32_t>(c) == std::bit_cast<uint32_t>(p)) [[likely]] {
        c += v;
        return true;
    }
    return false;
}

void MobileObject::moveAlongV(bool alongX) { moveAlong(alongX, mMobility & STOPS_V, mMobility & SNAPS_V); }
void MobileObject::moveAlongH(bool alongX) { moveAlong(alongX, mMobility & STOPS_H, mMobility & SNAPS_H); }

void MobileObject::updateV() {
    const int o = mBoard->mOrientation;
    if (o == 0 || o == 1) {
        if (!restsAlong(false)) {
            moveAlongV(false);
        }
        return;
    }
    if (o == 2 || o == 3) {
        if (!restsAlong(true)) {
            moveAlongV(true);
        }
        return;
    }
    // No orientation: no stop and no step; the snap works on board x.
    if (mMobility & SNAPS_V) {
        snapV();
    }
}

void MobileObject::updateH() {
    const int o = mBoard->mOrientation;
    if (o == 0 || o == 1) {
        if (!restsAlong(true)) {
            moveAlongH(true);
        }
        return;
    }
    if (o == 2 || o == 3) {
        if (!restsAlong(false)) {
            moveAlongH(false);
        }
        return;
    }
    // No orientation: no stop and no step; the snap works on board y.
    if (mMobility & SNAPS_H) {
        snapH();
    }
}

void MobileObject::checkForAlignedStopH() {
    if (!(mMobility & STOPS_H)) {
        TE_NOTREACHED("checkForAlignedStopH called but stopsH is false");
    }
    const int o = mBoard->mOrientation;
    if (o == 0 || o == 1) {
        if (onGridLine(mPosition.x)) {
            mVelocity.x = 0.0f;
        }
    } else if (o == 2 || o == 3) {
        if (onGridLine(mPosition.y)) {
            mVelocity.y = 0.0f;
        }
    }
}

void MobileObject::checkForAlignedStopV() {
    if (!(mMobility & STOPS_V)) {
        TE_NOTREACHED("checkForAlignedStopV called but stopsV is false");
    }
    const int o = mBoard->mOrientation;
    if (o == 0 || o == 1) {
        if (onGridLine(mPosition.y)) {
            mVelocity.y = 0.0f;
        }
    } else if (o == 2 || o == 3) {
        if (onGridLine(mPosition.x)) {
            mVelocity.x = 0.0f;
        }
    }
}

void MobileObject::snapH() {
    if (!inBoard(mPrevPosition)) {
        return;
    }
    // horizontalCoordinate of both points, the orientation read once.
    const bool xIsHorizontal = verticalIsY();
    snapCoordinate(xIsHorizontal ? mPosition.x : mPosition.y, xIsHorizontal ? mPrevPosition.x : mPrevPosition.y);
}

void MobileObject::snapV() {
    if (!inBoard(mPrevPosition)) {
        return;
    }
    // verticalCoordinate of both points, the orientation read once.
    const bool yIsVertical = verticalIsY();
    snapCoordinate(yIsVertical ? mPosition.y : mPosition.x, yIsVertical ? mPrevPosition.y : mPrevPosition.x);
}

}  // namespace tovak::vantrel
