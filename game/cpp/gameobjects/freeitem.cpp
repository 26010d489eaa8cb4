/*
 * Makes a pest that is pulled along both axes and takes its settings from pest kind 94. Attaching
 * runs the mobile attach, the picture, both drag parts, the key, the item and the kind in that
 * order. Each tick it is either pulled or moved normally, and it does nothing while dying. Each
 * successful pull step turns the picture's heading toward the pull.
 */
#include "game/cpp/gameobjects/freeitem.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/pestkind.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

namespace {
const PestKind& kind() { return pestKind(94); }
}  // namespace

FreeItem::FreeItem(int colour) : Item(colour) {}
FreeItem::~FreeItem() {}

void FreeItem::attach(GameBoard* board, const BoardPoint& position) {
    MobileObject::attach(board, position);
    pest::attachPicture(*this, board, position);
    attachBoth();
    // This overrides the key 1 that attachBoth sets.
    CompletelyDraggableObject::setKeyMask(DRAG_KEY);
    attachItem();
    pest::applyKind(*this, kind());
}

void FreeItem::detach() {
    releaseKeys();
    MobileObject::detach();
}

void FreeItem::select() {
    GameObject::select();
    // The level goes back to LEVEL in deselect, so the two must stay paired.
    mLevels[0] = SELECTED_LEVEL;
}

void FreeItem::deselect() {
    GameObject::deselect();
    mLevels[0] = LEVEL;
}

void FreeItem::setColor(int colour) { pest::setColor(*this, kind(), colour); }

void FreeItem::getHelpText() { mHelpText = kind().helpText; }

void FreeItem::updateAnimationFrame() {
    // The item part's owner is named explicitly, since the drag parts have their own owner.
    if (!Item::mOwner) {
        return;
    }
    const int f = mFrame;
    if (f < 0 || f >= 8) {
        TE_NOTREACHED("FreeItem::updateAnimationFrame gave frame %d", int(f));
    }
    // Frames 0 to 7 index this table, and dying adds 5. For example, frame 6 shows picture 3, or 8
    // while dying.
    static const int PICTURES[8] = {0, 1, 2, 1, 0, 4, 3, 4};
    pest::showPicture(*this, kind(), PICTURES[f] + (isDyingForPicture() ? 5 : 0));
}

bool FreeItem::isAnimated() {
    // Horizontal velocity counts only when the item is neither teleporting nor was teleporting.
    // Vertical velocity and dying always animate.
    const bool teleporting = (mFlags & (TELEPORTING | WAS_TELEPORTING)) != 0;
    return (mVelocity.x != 0.0f && !teleporting) || mVelocity.y != 0.0f || mItemState == ITEM_DYING;
}

bool FreeItem::canDragH() {
    return mItemState != ITEM_DYING && CompletelyDraggableObject::canDragH();
}

bool FreeItem::canDragV() {
    return mItemState != ITEM_DYING && CompletelyDraggableObject::canDragV();
}

bool FreeItem::dragStepH() {
    if (!HorizontallyDraggableObject::dragStepH()) {
        return false;
    }
    // The heading is only queued here, and updateHeading turns the picture during its phase.
    mStupidInfo.setNextHeading(HorizontallyDraggableObject::mDragDirection);
    return true;
}

bool FreeItem::dragStepV() {
    if (!VerticallyDraggableObject::dragStepV()) {
        return false;
    }
    mStupidInfo.setNextHeading(VerticallyDraggableObject::mDragDirection);
    return true;
}

void FreeItem::updateV() {
    if (mItemState == ITEM_DYING) {
        return;
    }
    if (canDragV()) {
        dragMoveV();
    } else {
        MobileObject::updateV();
    }
}

void FreeItem::updateH() {
    if (mItemState == ITEM_DYING) {
        return;
    }
    if (canDragH()) {
        dragMoveH();
    } else {
        MobileObject::updateH();
    }
}

void FreeItem::markToDie(bool fromColor) {
    // The dying frame rate is set only on the change from alive, so a repeated mark does not reset
    // it.
    if (mItemState == ITEM_ALIVE) {
        mFrameRate = kind().dyingRate;
    }
    Item::markToDie(fromColor);
}

}  // namespace tovak::vantrel
