/*
 * Provides the base piece shared by every game object. attach resets the per-board state and
 * registers the heading, frame-flag and teleport phases, and detach takes the piece off the board,
 * its sets and the item count. Blocking works as a chain. isBlocked turns a screen direction into
 * a local one, and isBlockedLocal walks the collidable pieces nearby. isInWay tests whether a
 * piece lies in the mover's path, and blocks applies the pass colours, then the level, then asks
 * the blocker whether it is blocked itself. This lets a row of pushed pieces stop at the first one
 * that is stuck.
 */
#include "game/cpp/gameobjects/gameobject.h"

#include <cmath>

#include "engine/cpp/engine.h"
#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/media/media_globals.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

// Shown only by a piece that sets no help text of its own.
const char* const EMPTY_HELP_TEXT =
    "     Empty Help Prim \n"
    "                     \n"
    "     This should not \n"
    "     be displayed.   \n"
    "Ever.                \n"
    "                     \n"
    "                     \n"
    "                     \n"
    "                     \n"
    "                     \n"
    "                     \n"
    "                     \n"
    "                     \n"
    "                     \n"
    "                     \n"
    "                     ";

// Brings a into the range (b - 2π, b] and compares within GRID_EPSILON. For example, a = 2π and b
// = 0 reduce to 0 and 0, which are equal.
bool anglesEqual(float a, float b) {
    while (a > b) {
        a -= TWO_PI_F;
    }
    while (a <= b - TWO_PI_F) {
        a += TWO_PI_F;
    }
    return std::fabs(a - b) < GRID_EPSILON;
}

// Only a single flag bit has a name, and a combination or unknown bit gives nullptr.
const char* GameObject::flagName(uint32_t bit) {
    switch (bit) {
        case SELECTABLE: return "SELECTABLE";
        case SELECTED: return "SELECTED";
        case PUSHED: return "PUSHED";
        case ON_BOARD: return "ON_BOARD";
        case SHADOW: return "SHADOW";
        case ROTATES_WITH_BOARD: return "ROTATES_WITH_BOARD";
        case FOCUSED: return "FOCUSED";
        case TELEPORTING: return "TELEPORTING";
        case WAS_TELEPORTING: return "WAS_TELEPORTING";
        case MOBILE: return "MOBILE";
        default: return nullptr;
    }
}

// The position -100,-100 marks a piece that is off the board, the same value detach sets.
GameObject::GameObject()
    : mBoard(nullptr),
      mType(0),
      mPosition{-100.0f, -100.0f},
      mPrevPosition{-100.0f, -100.0f},
      mFlags(0),
      mLevels{0, 0, 0, 0, 0},
      mIndex(-1),
      mColor(NO_COLOR),
      mItemState(ITEM_ALIVE),
      mClock(0.0f),
      mClockStamp(0.0f),
      mBaseRotation(0.0f),
      mScale(1.0f),
      mGonnaDieThisFrameFromKiller(false),
      mGonnaDieThisFrameFromColor(false),
      mMatchable(false),
      mPassColor(NO_PASS_COLOR),
      mCommandBits(0) {}

GameObject::~GameObject() {}

void GameObject::attach(GameBoard* board, const BoardPoint& position) {
    mBoard = board;
    mPosition = position;
    mPrevPosition = position;
    mItemState = ITEM_ALIVE;
    mFallingInfo.mFallDirection = screen::down;
    mStupidInfo.mHeading = orientation::none;
    mStupidInfo.mNextHeading = orientation::none;
    mColor = NO_COLOR;
    mClock = 0.0f;
    mClockStamp = 0.0f;
    mBaseRotation = 0.0f;
    mScale = 1.0f;
    mStupidInfo.mAngleFrom = mStupidInfo.mAngle = mStupidInfo.mAngleTo = 0.0f;
    mStupidInfo.mTurnStart = -100.0f;
    mStupidInfo.mFollowsRedirectors = false;
    mPassColor = NO_PASS_COLOR;
    // The flags are replaced, not merged, so a subclass must add its own flags after this attach.
    mFlags = ON_BOARD;
    setLevels(0);

    // The three phases are registered on every attach.
    board->addUpdatePhase<&GameObject::updateHeading>(Phase::HEADING, this);
    board->addUpdatePhase<&GameObject::clearFrameFlag>(Phase::CLEAR_FRAME_FLAG, this);
    board->addUpdatePhase<&GameObject::noteTeleporting>(Phase::NOTE_TELEPORTING, this);
    getHelpText();
}

void GameObject::detach() {
    GameBoard* board = mBoard;
    if (!board) {
        return;
    }
    // A held piece leaving the board ends the cursor's drag.
    if ((mFlags & SELECTED) && board->mCursor) {
        board->mCursor->mDragging = false;
    }
    if (mFlags & FOCUSED) {
        board->hideInfo();
    }
    mFlags &= ~ON_BOARD;
    // Only an index inside the board has kind sets to leave.
    if (mIndex >= 0 && mIndex < GameBoard::CELLS) {
        board->leaveKindSets(mIndex);
    }
    if (MediaObject* media = dynamic_cast<MediaObject*>(this)) {
        if (media->mEntity && board->getPieceGroup()) {
            board->getPieceGroup()->remove(media->mEntity.get());
        }
    }
    mPosition = BoardPoint{-100.0f, -100.0f};
    mPrevPosition = mPosition;
    board->removeFromHoodEverywhere(this);
    // Only coloured pieces count toward the items left, and each detach of one is counted and
    // checked.
    if (mColor >= 0) {
        board->mItemsLeft -= 1;
        board->checkItemsLeft();
    }
}

void GameObject::onBump(GameObject*, int, int) {}

void GameObject::updateHeading() {
    if (!isOnBoard()) {
        return;
    }
    StupidObjectInfo& s = mStupidInfo;
    if (s.mNextHeading == orientation::none && s.mHeading == orientation::none) {
        return;
    }
    const float now = float(GameBoard::now());
    // A new heading is taken only when it differs from the current one, and it is consumed here.
    if (s.mNextHeading != orientation::none && s.mNextHeading != s.mHeading) {
        s.mHeading = s.mNextHeading;
        s.mNextHeading = orientation::none;
        float angle = 0.0f;
        switch (s.mHeading) {
            case orientation::north: angle = PI_F; break;
            case orientation::south: angle = 0.0f; break;
            case orientation::east: angle = 3.0f * PI_F / 2.0f; break;
            case orientation::west: angle = PI_F / 2.0f; break;
            default: TE_NOTREACHED("mStupidInfo heading change with orientation::none");
        }
        if (!anglesEqual(angle, s.mAngleTo)) {
            s.mAngleFrom = s.mAngle;
            s.mAngleTo = angle;
            s.mTurnStart = now;
            // These shift one end by 2π so the turn takes the short way. From 0 to 3π/2, the start
            // becomes 2π and the turn is a quarter turn backward.
            if (s.mAngleTo - s.mAngleFrom > PI_F) {
                s.mAngleFrom += TWO_PI_F;
            }
            if (s.mAngleFrom - s.mAngleTo > PI_F) {
                s.mAngleTo += TWO_PI_F;
            }
        }
    }
    // The turn runs over THREE_TICKS from mTurnStart, then holds at the target.
    float f = (now - s.mTurnStart) / THREE_TICKS;
    if (f > 1.0f) {
        f = 1.0f;
    }
    s.mAngle = s.mAngleFrom + (s.mAngleTo - s.mAngleFrom) * f;
    while (s.mAngle > TWO_PI_F) {
        s.mAngle -= TWO_PI_F;
    }
}

void GameObject::clearFrameFlag() {}

void GameObject::noteTeleporting() {
    if (!isOnBoard()) {
        return;
    }
    // WAS_TELEPORTING copies this tick's TELEPORTING, so the next tick can see that teleporting
    // has just ended.
    if (mFlags & TELEPORTING) {
        mFlags |= WAS_TELEPORTING;
    } else {
        mFlags &= ~WAS_TELEPORTING;
    }
}

void GameObject::select() {
    if (!(mFlags & SELECTABLE)) {
        TE_NOTREACHED("select called on gameobject that is not selectable");
    }
    mFlags |= SELECTED;
}

void GameObject::deselect() {
    if ((mFlags & SELECTED) && mBoard && mBoard->mCursor) {
        mBoard->mCursor->stopDrag();
    }
    mFlags &= ~SELECTED;
}

bool GameObject::isBlocked(int screenDirection, int level, bool report) {
    return isBlockedLocal(mBoard->findLocalDirection(screenDirection), level, report);
}

// Matching pass colours let the mover through, and a higher first level blocks outright. Otherwise
// this piece blocks only if it is itself blocked further in the same direction.
bool GameObject::blocks(int level, int direction, GameObject* mover, bool report) {
    (void)report;
    if (mPassColor > -1 && mPassColor == mover->mColor) {
        return false;
    }
    if (mColor > -1 && mColor == mover->mPassColor) {
        return false;
    }
    if (mLevels[0] > level) {
        return true;
    }
    return isBlockedLocal(direction, level, false);
}

void GameObject::fixupY() {}
void GameObject::fixupX() {}

void GameObject::advanceTime(float now) {
    // The clock runs only for a dying coloured piece. mClockStamp must be set when dying starts,
    // or the first step spans the whole gap.
    if (mColor >= 0 && mItemState == ITEM_DYING) {
        mClock += now - mClockStamp;
        mClockStamp = now;
    }
}

void GameObject::setColor(int) {}
void GameObject::onDying() {}

void GameObject::takeFocus() {
    mFlags |= FOCUSED;
    // The panel is redrawn only when it shows another type.
    if (mBoard && mBoard->mInfoTypeCode != mType) {
        showInfo();
    }
}

void GameObject::dropFocus() { mFlags &= ~FOCUSED; }

void GameObject::getHelpText() { mHelpText = EMPTY_HELP_TEXT; }

void GameObject::showInfo() {
    if (!mBoard || !g_media) {
        return;
    }
    auto found = g_media->mObjectShaders.find(mBoard->permutedTypeCode(mType));
    if (found != g_media->mObjectShaders.end()) {
        mBoard->setInfoPicture(found->second, false);
    }
    mBoard->setInfoText(mHelpText);
    mBoard->mInfoTypeCode = mType;
    mBoard->showInfoPanel();
}

bool GameObject::isCollidable() const { return mBoard && mIndex >= 0 && mBoard->mCollidableSet.test(mIndex); }

void GameObject::setCollidable(bool collidable) {
    if (mBoard) {
        mBoard->mCollidableSet.set(mIndex, collidable);
    }
}

void GameObject::setType(int code) {
    mType = code;
    if ((mFlags & FOCUSED) && mBoard) {
        mBoard->mInfoTypeCode = code;
        mBoard->showInfoPanel();
    }
}

// For north, a mover at (4,4.5) is in the way of a piece at (4,5). The mover must lie within one
// cell plus epsilon below the piece and overlap it across the axis by more than epsilon.
bool GameObject::isInWay(const GameObject& mover, int direction) const {
    const float e = GRID_EPSILON;
    const float x = mPosition.x, y = mPosition.y;
    const float mx = mover.mPosition.x, my = mover.mPosition.y;
    switch (direction) {
        case orientation::north: return y - 1 - e < my && my < y && std::fabs(mx - x) < 1 - e;
        case orientation::south: return y < my && my < y + 1 + e && std::fabs(mx - x) < 1 - e;
        case orientation::east: return x - 1 - e < mx && mx < x && std::fabs(my - y) < 1 - e;
        case orientation::west: return x < mx && mx < x + 1 + e && std::fabs(my - y) < 1 - e;
        default: return false;
    }
}

bool GameObject::isBlockedLocal(int direction, int level, bool report) {
    // The collidable pieces of the hood as they are when the walk begins (a
    // blocker's report may change the board). The piece itself is among
    // them but never in its own way.
    const Bitset near = mBoard->collidableNear(mPosition);
    // The first piece that is in the way and blocks ends the walk with true.
    for (int i = near.findNext(0); i != -1; i = near.findNext(i + 1)) {
        GameObject* p = mBoard->mObjects[i].get();
        if (p && p->isInWay(*this, direction) && p->blocks(level, direction, this, report)) {
            return true;
        }
    }
    return false;
}

}  // namespace tovak::vantrel
