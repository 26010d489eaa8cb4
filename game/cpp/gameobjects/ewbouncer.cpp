#include "game/cpp/gameobjects/ewbouncer.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

EWBouncer::EWBouncer()
    : mLevelAlong(LEVEL_ALONG),
      mLevelAcross(LEVEL_ACROSS),
      mPauseTicks(0),
      mHeading(orientation::east),
      mNextHeading(orientation::none),
      mTurnedThisTick(false) {}

EWBouncer::~EWBouncer() {}

void EWBouncer::attach(GameBoard* board, const BoardPoint& position) {
    MobileObject::attach(board, position);
    setCollidable(true);
    mFlags &= ~SELECTABLE;
    mLevelAlong = LEVEL_ALONG;
    mLevelAcross = LEVEL_ACROSS;
    setLevels(LEVEL_ACROSS);
    mPauseTicks = 0;
    mTurnedThisTick = false;
    mHeading = orientation::east;
    mNextHeading = orientation::none;
    ref<engine::video::shader::IndirectShader> shader;
    if (g_media) {
        auto found = g_media->mObjectShaders.find(board->permutedTypeCode(mType));
        if (found != g_media->mObjectShaders.end()) {
            shader = found->second;
        }
    }
    attachPicture(board, position, shader);
}

void EWBouncer::travel(bool horizontalMove) {
    if (mHeading != orientation::east && mHeading != orientation::west) {
        return;
    }
    if (mPauseTicks > 0) {
        mPauseTicks -= 1;
        if (horizontalMove) {
            MobileObject::updateH();
        } else {
            MobileObject::updateV();
        }
        return;
    }
    mPosition.x += mHeading == orientation::east ? mSpeed.x : -mSpeed.x;
}

void EWBouncer::updateH() {
    if (verticalIsY()) {
        travel(true);
    } else {
        MobileObject::updateH();
    }
}

void EWBouncer::updateV() {
    if (verticalIsY()) {
        MobileObject::updateV();
    } else {
        travel(false);
    }
}

void EWBouncer::fixupX() { setLevels(mLevelAlong); }
void EWBouncer::fixupY() { setLevels(mLevelAcross); }

void EWBouncer::onBump(GameObject*, int direction, int level) {
    if (level < mLevels[0]) {
        return;
    }
    if (direction == orientation::east && mHeading == orientation::west) {
        turnTo(orientation::east);
    } else if (direction == orientation::west && mHeading == orientation::east) {
        turnTo(orientation::west);
    }
}

void EWBouncer::turnTo(int heading) {
    if (mTurnedThisTick) {
        return;
    }
    mTurnedThisTick = true;
    mNextHeading = heading;
    setNextHeading(heading);
}

void EWBouncer::setNextHeading(int heading) {
    ref<engine::video::shader::IndirectShader> shader;
    switch (heading) {
        case orientation::east:
            if (g_media && mBoard) {
                auto found = g_media->mObjectShaders.find(mBoard->permutedTypeCode(mType));
                if (found != g_media->mObjectShaders.end()) {
                    shader = found->second;
                }
            }
            break;
        case orientation::west:
            if (g_media) {
                shader = g_media->mBouncerWestShader;
            }
            break;
        default: TE_NOTREACHED("EWBouncer not going EAST or WEST in setNextHeading");
    }
    if (shader) {
        setShader(shader);
    }
}

void EWBouncer::updateHeading() {
    if (isOnBoard() && mNextHeading != orientation::none) {
        mHeading = mNextHeading;
        mNextHeading = orientation::none;
        mPauseTicks = PAUSE_TICKS;
    }
}

void EWBouncer::clearFrameFlag() {
    if (isOnBoard()) {
        mTurnedThisTick = false;
    }
}

void EWBouncer::reportState(StateReport& out) const {
    out.field("heading", int64_t(mHeading));
    out.field("next_heading", int64_t(mNextHeading));
    out.field("pause_ticks", int64_t(mPauseTicks));
}

void EWBouncer::getHelpText() {
    mHelpText =
        "     Bouncer Block   \n                     \n     Back and forth, \n     back and forth, \n"
        "this block will keep \nbouncing to and fro. \nIt's strong enough to\npush pests out of its\n"
        "way, which may turn  \nout to be useful.    \n                     \nThis particular one  \n"
        "usually goes left and\nright but it could   \nend up going up/down \nif the board rotates.";
}

}  // namespace tovak::vantrel
