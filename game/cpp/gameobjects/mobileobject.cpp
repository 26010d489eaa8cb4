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

void MobileObject::attach(GameBoard* board, const BoardPoint& position) {
    MediaObject::attach(board, position);
    mFlags |= MOBILE;
    board->addUpdatePhase(9, this, [this] { normalizePosition(); });
    board->addUpdatePhase(16, this, [this] { normalizePosition(); });
    board->addUpdatePhase(18, this, [this] { updateVelocity(); });
}

bool MobileObject::verticalIsY() const { return mBoard->mOrientation == 0 || mBoard->mOrientation == 1; }

float& MobileObject::horizontalCoordinate(BoardPoint& p) const { return verticalIsY() ? p.x : p.y; }
float& MobileObject::verticalCoordinate(BoardPoint& p) const { return verticalIsY() ? p.y : p.x; }

void MobileObject::updateV() {
    if (mMobility & STOPS_V) {
        checkForAlignedStopV();
    }
    const int o = mBoard->mOrientation;
    if (o == 0 || o == 1) {
        mPosition.y += mVelocity.y;
    } else if (o == 2 || o == 3) {
        mPosition.x += mVelocity.x;
    }
    if (mMobility & SNAPS_V) {
        snapV();
    }
}

void MobileObject::updateH() {
    if (mMobility & STOPS_H) {
        checkForAlignedStopH();
    }
    const int o = mBoard->mOrientation;
    if (o == 0 || o == 1) {
        mPosition.x += mVelocity.x;
    } else if (o == 2 || o == 3) {
        mPosition.y += mVelocity.y;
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

namespace {
bool inBoard(const BoardPoint& p) { return p.x >= 0.0f && p.x <= 15.0f && p.y >= 0.0f && p.y <= 15.0f; }

void snapCoordinate(float& c, float p) {
    const float a = truncToward0(p);
    const float b = truncToward0(c);
    if (a != b && c != b && p != a) {
        c = a > b ? a : b;
    }
}
}  // namespace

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

void MobileObject::normalizePosition() {
    if (!isOnBoard()) {
        return;
    }
    const float tx = truncToward0(mPosition.x);
    if (std::fabs(tx - mPosition.x) < GRID_EPSILON && tx != mPosition.x) {
        TE_LOG(WARN)("normalizing x %f -> %f", double(mPosition.x), double(tx));
        mPosition.x = tx;
    }
    const float ty = truncToward0(mPosition.y);
    if (std::fabs(ty - mPosition.y) < GRID_EPSILON && ty != mPosition.y) {
        TE_LOG(WARN)("normalizing y %f -> %f", double(mPosition.y), double(ty));
        mPosition.y = ty;
    }
}

void MobileObject::updateVelocity() {
    if (!isOnBoard()) {
        return;
    }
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
        if (std::fabs(truncToward0(mPosition.x) - mPosition.x) > GRID_EPSILON && std::fabs(mVelocity.x) < GRID_EPSILON) {
            mVelocity.x = mLastVelocity.x;
        }
        if (std::fabs(truncToward0(mPosition.y) - mPosition.y) > GRID_EPSILON && std::fabs(mVelocity.y) < GRID_EPSILON) {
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
