#include "game/cpp/gameobjects/mobileobject.h"

#include <cmath>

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

bool inBoard(const BoardPoint& p) { return p.x >= 0.0f && p.x <= 15.0f && p.y >= 0.0f && p.y <= 15.0f; }

// |trunc(c) - c| > 2^-10: the coordinate stands off every grid line.
bool offGridLine(float c) { return std::fabs(truncToward0(c) - c) > GRID_EPSILON; }

// The snap of c, moved from p: when the move crossed a grid line and neither
// end lies exactly on one, c goes onto the line crossed.
void snapCoordinate(float& c, float p) {
    const float a = truncToward0(p);
    const float b = truncToward0(c);
    if (a != b && c != b && p != a) {
        c = a > b ? a : b;
    }
}

// A coordinate less than 2^-10 from its truncation, and not on it, goes onto
// it, with a WARN.
void normalizeCoordinate(float& c, const char* format) {
    const float t = truncToward0(c);
    if (std::fabs(t - c) < GRID_EPSILON && t != c) {
        TE_LOG(WARN)(format, double(c), double(t));
        c = t;
    }
}

}  // namespace

void MobileObject::attach(GameBoard* board, const BoardPoint& position) {
    MediaObject::attach(board, position);
    mFlags |= MOBILE;
    board->addUpdatePhase<&MobileObject::normalizePosition>(Phase::NORMALIZE_V, this);
    board->addUpdatePhase<&MobileObject::normalizePosition>(Phase::NORMALIZE_H, this);
    board->addUpdatePhase<&MobileObject::updateVelocity>(Phase::VELOCITY, this);
}

float& MobileObject::horizontalCoordinate(BoardPoint& p) const { return verticalIsY() ? p.x : p.y; }
float& MobileObject::verticalCoordinate(BoardPoint& p) const { return verticalIsY() ? p.y : p.x; }

// The step along the screen's vertical (horizontal) axis; a board with no
// orientation 0..3 steps nothing.
void MobileObject::updateV() {
    if (mMobility & STOPS_V) {
        checkForAlignedStopV();
    }
    if (hasOrientation()) {
        verticalCoordinate(mPosition) += verticalCoordinate(mVelocity);
    }
    if (mMobility & SNAPS_V) {
        snapV();
    }
}

void MobileObject::updateH() {
    if (mMobility & STOPS_H) {
        checkForAlignedStopH();
    }
    if (hasOrientation()) {
        horizontalCoordinate(mPosition) += horizontalCoordinate(mVelocity);
    }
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
    if (inBoard(mPrevPosition)) {
        snapCoordinate(horizontalCoordinate(mPosition), horizontalCoordinate(mPrevPosition));
    }
}

void MobileObject::snapV() {
    if (inBoard(mPrevPosition)) {
        snapCoordinate(verticalCoordinate(mPosition), verticalCoordinate(mPrevPosition));
    }
}

void MobileObject::normalizePosition() {
    if (!isOnBoard()) {
        return;
    }
    normalizeCoordinate(mPosition.x, "normalizing x %f -> %f");
    normalizeCoordinate(mPosition.y, "normalizing y %f -> %f");
}

void MobileObject::updateVelocity() {
    if (!isOnBoard()) {
        return;
    }
    // What the piece really moved in this tick, after all pushing and
    // blocking.
    mVelocity.x = mPosition.x - mPrevPosition.x;
    mVelocity.y = mPosition.y - mPrevPosition.y;
    mSpeed = BoardPoint{std::fabs(GRAVITY), std::fabs(GRAVITY)};
    if (mMobility & RESUMES) {
        if (std::fabs(mVelocity.x) > GRID_EPSILON) {
            mLastVelocity.x = mVelocity.x;
        }
        if (std::fabs(mVelocity.y) > GRID_EPSILON) {
            mLastVelocity.y = mVelocity.y;
        }
        // A piece left still between grid lines goes on with its last
        // velocity.
        if (offGridLine(mPosition.x) && std::fabs(mVelocity.x) < GRID_EPSILON) {
            mVelocity.x = mLastVelocity.x;
        }
        if (offGridLine(mPosition.y) && std::fabs(mVelocity.y) < GRID_EPSILON) {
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

}  // namespace tovak::vantrel
