/*
 * Shared motion and turning logic for blocks that shuttle along one board axis. clearFrameFlag
 * reopens the once-a-tick turn, and onBump may request a turn through turnTo, which records
 * mNextHeading and swaps the picture at once. updateHeading applies the pending heading and starts
 * the pause. updateH and updateV run the travel on whichever screen axis carries the block's board
 * axis, and fixupX and fixupY set the collision level for the axis being resolved. Pictures come
 * from the media catalogue, keyed by the board's permuted type code.
 */
#include "game/cpp/gameobjects/bouncerblock.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

namespace {

// The catalogue's picture of the type (permuted), or an empty reference.
const ref<engine::video::shader::IndirectShader>& typeShader(GameBoard* board, int type) {
    // Static so the function can return a reference even when nothing is found; callers then get a
    // null reference.
    static const ref<engine::video::shader::IndirectShader> NONE;
    if (g_media && board) {
        // The catalogue is keyed by the board's permuted code, not by mType itself.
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

BouncerBlock::~BouncerBlock() {}

void BouncerBlock::attach(GameBoard* board, const BoardPoint& position) {
    // Every field of motion state is reset below, so a re-attached block starts again heading
    // forward, with no pause and no pending turn.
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

// Example: for a block with mAlongX true, travel runs in updateH while verticalIsY() is true and
// moves to updateV when it is false.
bool BouncerBlock::travelsOnScreenX() const { return mAlongX == verticalIsY(); }

void BouncerBlock::travel(bool horizontalMove) {
    // A heading that is neither of the block's two, such as orientation::none, leaves it unmoved
    // on its travel axis.
    if (mHeading != mForward && mHeading != mBack) {
        return;
    }
    // While paused, the travel axis gets the ordinary MobileObject update instead of the block's
    // own travel.
    if (mPauseTicks > 0) {
        mPauseTicks -= 1;
        if (horizontalMove) {
            MobileObject::updateH();
        } else {
            MobileObject::updateV();
        }
        return;
    }
    // One speed step along the board axis, added when heading forward and subtracted when heading
    // back.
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

// A block travelling along board x uses mLevelAlong when x is resolved and mLevelAcross when y is;
// a block travelling along y does the reverse.
void BouncerBlock::fixupX() { setLevels(mAlongX ? mLevelAlong : mLevelAcross); }
void BouncerBlock::fixupY() { setLevels(mAlongX ? mLevelAcross : mLevelAlong); }

void BouncerBlock::onBump(GameObject*, int direction, int level) {
    // Only pushes with a level at least the block's current first level count; e.g. at level 100,
    // a push of 90 is ignored.
    if (level < mLevels[0]) {
        return;
    }
    // Only a bump whose direction is the heading the block is not on turns it, toward that
    // direction; any other direction changes nothing.
    if (direction == mForward && mHeading == mBack) {
        turnTo(mForward);
    } else if (direction == mBack && mHeading == mForward) {
        turnTo(mBack);
    }
}

void BouncerBlock::turnTo(int heading) {
    // The flag stays set until clearFrameFlag, so a second bump in the same tick cannot change the
    // pending heading again.
    if (mTurnedThisTick) {
        return;
    }
    mTurnedThisTick = true;
    mNextHeading = heading;
    showHeading(heading);
}

// The forward picture is the catalogue's picture of the type, the back one
// the catalogue's picture of the back heading: both shared with every block
// of the kind.
void BouncerBlock::showHeading(int heading) {
    if (heading == mForward) {
        setShaderIfAny(typeShader(mBoard, mType));
    } else if (heading == mBack) {
        if (g_media) {
            setShaderIfAny(backShader());
        }
    } else {
        TE_NOTREACHED("%s", mWrongHeading);
    }
}

void BouncerBlock::setShaderIfAny(const ref<engine::video::shader::IndirectShader>& shader) {
    if (shader) {
        setShader(shader);
    }
}

void BouncerBlock::updateHeading() {
    // The heading changes only here, after turnTo has recorded it; the pause then holds the block
    // for PAUSE_TICKS travel updates.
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
