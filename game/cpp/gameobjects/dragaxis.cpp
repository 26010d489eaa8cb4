/*
 * Pulls a piece along one screen axis in four steps. canDragAxis decides whether a pull may start,
 * and dragStepAxis moves one |GRAVITY| step toward the cursor and takes the board's drag key.
 * dragMoveAxis counts the move, and stopAtGridAxis gives the key back when the piece reaches a
 * grid line. The key bits in GameBoard::mFreeDragKeys are shared by every piece with the same
 * mask, so only one such piece is pulled at a time. mDragDirection carries the pull's direction
 * from the step to the grid stop.
 */
#include "game/cpp/gameobjects/dragaxis.h"

#include <cmath>

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameboard/gameboard.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

// Only the horizontal axis needs ground by default, and mDragDirection starts as none so
// stopAtGridAxis does nothing until a pull has stepped.
DragAxis::DragAxis(bool horizontal)
    : mOwner(nullptr),
      mHasKey(false),
      mKeyMask(1),
      mNeedsAlignment(true),
      mNeedsGround(horizontal),
      mDragDirection(orientation::none),
      mHorizontal(horizontal) {}

void DragAxis::attachAxis(GameObject* owner) {
    if (!owner) {
        throwClassCastException("GameObject");
    }
    mOwner = owner;
    owner->mFlags |= GameObject::SELECTABLE;
    mHasKey = false;
    mKeyMask = 1;
    mNeedsAlignment = true;
    mNeedsGround = mHorizontal;
    mDragDirection = orientation::none;
}

// At orientation 2, the horizontal axis maps to board y and the vertical axis maps to board x.
bool DragAxis::axisIsX() const {
    const int o = mOwner->mBoard->mOrientation;
    const bool verticalIsY = o == 0 || o == 1;
    return mHorizontal ? verticalIsY : !verticalIsY;
}

int DragAxis::increasingDirection() const { return axisIsX() ? orientation::east : orientation::north; }
int DragAxis::decreasingDirection() const { return axisIsX() ? orientation::west : orientation::south; }

// The tests run in order: selected and not teleporting, key free, ground, alignment, cursor
// distance, blocking. With p = 3, a target at 3.4 lies within half a cell and gives no pull, while
// a target at 3.6 pulls toward the increasing end.
bool DragAxis::canDragAxis() {
    GameObject* owner = mOwner;
    GameBoard* board = owner->mBoard;
    if (!(owner->mFlags & GameObject::SELECTED) || (owner->mFlags & GameObject::TELEPORTING)) {
        return false;
    }
    if (!(board->mFreeDragKeys & uint32_t(mKeyMask))) {
        return false;
    }
    const int level = owner->mLevels[0];
    if (mNeedsGround && !owner->isBlocked(screen::down, level, false)) {
        return false;
    }
    const float p = axisCoordinate(owner->mPosition);
    // A pull needs a whole coordinate; for example, p = 2.5 is refused.
    if (mNeedsAlignment && p != truncToward0(p)) {
        return false;
    }
    const float c = axisCoordinate(board->mCursor->mTarget);
    if (p - 0.5f < c && c < p + 0.5f) {
        return false;
    }
    // Only collidable pieces test for blockers, and they test one level below their own so pieces
    // at their own level also block.
    if (owner->isCollidable()) {
        if (c > p + 0.5f && owner->isBlockedLocal(increasingDirection(), level - 1, true)) {
            return false;
        }
        if (c < p - 0.5f && owner->isBlockedLocal(decreasingDirection(), level - 1, true)) {
            return false;
        }
    }
    return true;
}

bool DragAxis::dragStepAxis() {
    const float e = std::fabs(GRAVITY);
    const float steps = 1.0f / e;
    // 1/|GRAVITY| must be whole so that repeated steps land exactly on a grid line. For example,
    // |GRAVITY| = 0.125 takes 8 steps.
    if (steps != std::trunc(steps)) {
        if (mHorizontal) {
            TE_NOTREACHED("horizontal drag with speed not evenly divisible");
        } else {
            TE_NOTREACHED("Vertical drag with speed not evenly divisible");
        }
    }
    GameBoard* board = mOwner->mBoard;
    float& p = axisCoordinate(mOwner->mPosition);
    const float c = axisCoordinate(board->mCursor->mTarget);
    if (c > p + 0.5f) {
        p += e;
        mDragDirection = increasingDirection();
    } else if (c < p - 0.5f) {
        p -= e;
        mDragDirection = decreasingDirection();
    } else {
        return false;
    }
    // Clearing the mask bits from the free set stops every other piece sharing the key from
    // starting a pull until this one releases it.
    mHasKey = true;
    board->mFreeDragKeys &= ~uint32_t(mKeyMask);
    return true;
}

void DragAxis::dragMoveAxis(bool stepped) {
    // A move is counted only for a pull that stepped. With the slippery cursor option, the piece
    // is deselected after each pull.
    if (!stepped) {
        return;
    }
    GameBoard* board = mOwner->mBoard;
    board->addMove();
    if (board->mFlags & OPTION_SLIPPERY_CURSOR) {
        mOwner->deselect();
    }
}

void DragAxis::stopAtGridAxis() {
    float coordinate;
    // The coordinate to test follows the direction of the pull under way, not the current
    // orientation. With no pull under way, there is nothing to stop.
    switch (mDragDirection) {
        case orientation::east:
        case orientation::west: coordinate = mOwner->mPosition.x; break;
        case orientation::north:
        case orientation::south: coordinate = mOwner->mPosition.y; break;
        default: return;
    }
    // On the grid line the key goes back and the pull ends, so the next pull must pass canDragAxis
    // again.
    if (onGridLine(coordinate)) {
        releaseKeyAxis();
        mDragDirection = orientation::none;
    }
}

void DragAxis::releaseKeyAxis() {
    GameBoard* board = mOwner->mBoard;
    if (!mHasKey) {
        if (mHorizontal) {
            TE_NOTREACHED("releaseKeyH called on HDO that doesn't have one");
        } else {
            TE_NOTREACHED("releaseKeyV called on VDO that doesn't have one");
        }
    }
    // The key is expected to be missing from the board's free set while held, and both mismatches
    // are reported before the bits are restored.
    if (board->mFreeDragKeys & uint32_t(mKeyMask)) {
        if (mHorizontal) {
            TE_NOTREACHED("releaseKeyH called on HDO that has the key but the so does the GameBoard ( key %d)", int(mKeyMask));
        } else {
            TE_NOTREACHED("releaseKeyV called on VDO that has the key but the so does the GameBoard ( key %d)", int(mKeyMask));
        }
    }
    board->mFreeDragKeys |= uint32_t(mKeyMask);
    mHasKey = false;
}

}  // namespace tovak::vantrel
