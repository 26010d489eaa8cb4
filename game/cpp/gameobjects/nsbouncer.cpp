#include "game/cpp/gameobjects/nsbouncer.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

NSBouncer::NSBouncer()
    : mLevelAlong(LEVEL_ALONG),
      mLevelAcross(LEVEL_ACROSS),
      mPauseTicks(0),
      mHeading(orientation::north),
      mNextHeading(orientation::none),
      mTurnedThisTick(false) {}

NSBouncer::~NSBouncer() {}

void NSBouncer::attach(GameBoard* board, const BoardPoint& position) {
    MobileObject::attach(board, position);
    setCollidable(true);
    mFlags &= ~SELECTABLE;
    mLevelAlong = LEVEL_ALONG;
    mLevelAcross = LEVEL_ACROSS;
    setLevels(LEVEL_ACROSS);
    mPauseTicks = 0;
    mTurnedThisTick = false;
    mHeading = orientation::north;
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

void NSBouncer::travel(bool horizontalMove) {
    if (mHeading != orientation::north && mHeading != orientation::south) {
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
    mPosition.y += mHeading == orientation::north ? mSpeed.y : -mSpeed.y;
}

void NSBouncer::updateV() {
    if (verticalIsY()) {
        travel(false);
    } else {
        MobileObject::updateV();
    }
}

void NSBouncer::updateH() {
    if (verticalIsY()) {
        MobileObject::updateH();
    } else {
        travel(true);
    }
}

void NSBouncer::fixupY() { setLevels(mLevelAlong); }
void NSBouncer::fixupX() { setLevels(mLevelAcross); }

void NSBouncer::onBump(GameObject*, int direction, int level) {
    if (level < mLevels[0]) {
        return;
    }
    if (direction == orientation::south && mHeading == orientation::north) {
        turnTo(orientation::south);
    } else if (direction == orientation::north && mHeading == orientation::south) {
        turnTo(orientation::north);
    }
}

void NSBouncer::turnTo(int heading) {
    if (mTurnedThisTick) {
        return;
    }
    mTurnedThisTick = true;
    mNextHeading = heading;
    setShaderForOrientation(heading);
}

void NSBouncer::setShaderForOrientation(int heading) {
    ref<engine::video::shader::IndirectShader> shader;
    switch (heading) {
        case orientation::north:
            if (g_media && mBoard) {
                auto found = g_media->mObjectShaders.find(mBoard->permutedTypeCode(mType));
                if (found != g_media->mObjectShaders.end()) {
                    shader = found->second;
                }
            }
            break;
        case orientation::south:
            if (g_media) {
                shader = g_media->mBouncerSouthShader;
            }
            break;
        default: TE_NOTREACHED("NSBouncer not going NORTH or SOUTH in setShaderForOrientation");
    }
    if (shader) {
        setShader(shader);
    }
}

void NSBouncer::updateHeading() {
    if (isOnBoard() && mNextHeading != orientation::none) {
        mHeading = mNextHeading;
        mNextHeading = orientation::none;
        mPauseTicks = PAUSE_TICKS;
    }
}

void NSBouncer::clearFrameFlag() {
    if (isOnBoard()) {
        mTurnedThisTick = false;
    }
}

void NSBouncer::reportState(StateReport& out) const {
    out.field("heading", int64_t(mHeading));
    out.field("next_heading", int64_t(mNextHeading));
    out.field("pause_ticks", int64_t(mPauseTicks));
}

void NSBouncer::getHelpText() {
    mHelpText =
        "     Elevator Block  \n                     \n     Up and down,    \n     up and down,    \n"
        "this block will keep \nbouncing up and down.\nIt's strong enough to\nlift pests or push   \n"
        "them down, which may \nbe useful.           \n                     \nThis particular one  \n"
        "is usually vertical  \nbut it could end up  \ngoing side-to-side if\nthe board rotates.   ";
}

}  // namespace tovak::vantrel
