#include "game/cpp/gameobjects/bouncerblock.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

namespace {

// The catalogue's picture of the type (permuted), or an empty reference.
const ref<engine::video::shader::IndirectShader>& typeShader(GameBoard* board, int type) {
    static const ref<engine::video::shader::IndirectShader> NONE;
    if (g_media && board) {
        auto found = g_media->mObjectShaders.find(board->permutedTypeCode(type));
        if (found != g_media->mObjectShaders.end()) {
            return found->second;
        }
    }
    return NONE;
}

}  // namespace

BouncerBlock::BouncerBlock(bool alongX, int forward, int back, const char* wrongHeading)
    : mLevelAlong(LEVEL_ALONG),
      mLevelAcross(LEVEL_ACROSS),
      mPauseTicks(0),
      mHeading(forward),
      mNextHeading(orientation::none),
      mTurnedThisTick(false),
      mAlongX(alongX),
      mForward(forward),
      mBack(back),
      mWrongHeading(wrongHeading) {}

BouncerBlock::~BouncerBlock() {
    // The hidden picture may be held by nothing else: its held overrides
    // are set before it goes.
    if (mHiddenPicture || mHiddenEntityPicture) {
        applyHeldOverrides();
    }
}

void BouncerBlock::attach(GameBoard* board, const BoardPoint& position) {
    MobileObject::attach(board, position);
    setCollidable(true);
    mFlags &= ~SELECTABLE;
    mLevelAlong = LEVEL_ALONG;
    mLevelAcross = LEVEL_ACROSS;
    setLevels(LEVEL_ACROSS);
    mPauseTicks = 0;
    mTurnedThisTick = false;
    mHeading = mForward;
    mNextHeading = orientation::none;
    attachPicture(board, position, typeShader(board, mType));
}

bool BouncerBlock::travelsOnScreenX() const { return mAlongX == verticalIsY(); }

void BouncerBlock::travel(bool horizontalMove) {
    if (mHeading != mForward && mHeading != mBack) {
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
    if (mAlongX) {
        mPosition.x += mHeading == mForward ? mSpeed.x : -mSpeed.x;
    } else {
        mPosition.y += mHeading == mForward ? mSpeed.y : -mSpeed.y;
    }
}

void BouncerBlock::updateH() {
    if (travelsOnScreenX()) {
        travel(true);
    } else {
        MobileObject::updateH();
    }
}

void BouncerBlock::updateV() {
    if (travelsOnScreenX()) {
        MobileObject::updateV();
    } else {
        travel(false);
    }
}

void BouncerBlock::fixupX() { setLevels(mAlongX ? mLevelAlong : mLevelAcross); }
void BouncerBlock::fixupY() { setLevels(mAlongX ? mLevelAcross : mLevelAlong); }

void BouncerBlock::onBump(GameObject*, int direction, int level) {
    if (level < mLevels[0]) {
        return;
    }
    if (direction == mForward && mHeading == mBack) {
        turnTo(mForward);
    } else if (direction == mBack && mHeading == mForward) {
        turnTo(mBack);
    }
}

void BouncerBlock::turnTo(int heading) {
    if (mTurnedThisTick) {
        return;
    }
    mTurnedThisTick = true;
    mNextHeading = heading;
    showHeading(heading);
}

void BouncerBlock::showHeading(int heading) {
    // The pictures are the catalogue's own: referred to, not copied.
    static const ref<engine::video::shader::IndirectShader> NONE;
    const ref<engine::video::shader::IndirectShader>* shader = &NONE;
    if (heading == mForward) {
        shader = &forwardShader();
    } else if (heading == mBack) {
        if (g_media) {
            shader = &backShader();
        }
    } else {
        TE_NOTREACHED("%s", mWrongHeading);
    }
    // A block held between two pieces turns back and forth every tick: the
    // picture it already shows stays as it is, and the other one is the
    // hidden picture, shown by exchange.
    if (*shader && *shader != mShader) {
        if (mHiddenPicture != *shader || mHiddenEntityPicture != *shader) {
            // The pictures let go may be held by nothing else.
            if (mHiddenPicture || mHiddenEntityPicture) {
                applyHeldOverrides();
            }
            mHiddenPicture = *shader;
            mHiddenEntityPicture = *shader;
        }
        exchangeShader(mHiddenPicture, mHiddenEntityPicture);
    }
}

const ref<engine::video::shader::IndirectShader>& BouncerBlock::forwardShader() {
    // A block held between two pieces shows its forward picture every other
    // tick: the catalogue's map is searched once. The copy is counted, so it
    // stays valid whatever happens to the catalogue.
    const void* media = g_media.get();
    if (media != mForwardShaderMedia || mBoard != mForwardShaderBoard || mType != mForwardShaderType) {
        mForwardShader = typeShader(mBoard, mType);
        mForwardShaderMedia = media;
        mForwardShaderBoard = mBoard;
        mForwardShaderType = mType;
    }
    return mForwardShader;
}

void BouncerBlock::updateHeading() {
    if (isOnBoard() && mNextHeading != orientation::none) {
        mHeading = mNextHeading;
        mNextHeading = orientation::none;
        mPauseTicks = PAUSE_TICKS;
    }
}

void BouncerBlock::clearFrameFlag() {
    if (isOnBoard()) {
        mTurnedThisTick = false;
    }
}

void BouncerBlock::reportState(StateReport& out) const {
    out.field("heading", int64_t(mHeading));
    out.field("next_heading", int64_t(mNextHeading));
    out.field("pause_ticks", int64_t(mPauseTicks));
}

}  // namespace tovak::vantrel
