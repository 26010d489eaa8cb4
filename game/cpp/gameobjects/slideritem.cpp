/*
 * Puts a drag on top of the caterpillar's walk. Each update phase uses the drag move when a drag
 * is possible on that axis and otherwise takes the caterpillar step. A successful drag step turns
 * the drag direction into the next heading. checkStopped, run at the vertical grid stop, gives
 * back the drag key and clears the heading once the velocity no longer runs along the heading.
 */
#include "game/cpp/gameobjects/slideritem.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/pestkind.h"

namespace tovak::vantrel {

SliderItem::SliderItem(int colour) : StupidItem(colour) {}
SliderItem::~SliderItem() {}

const PestKind& SliderItem::kind() const { return pestKind(142); }

void SliderItem::attach(GameBoard* board, const BoardPoint& position) {
    StupidItem::attach(board, position);
    attachBoth();
    CompletelyDraggableObject::setKeyMask(DRAG_KEY);
}

void SliderItem::detach() {
    // Keys are released before the piece leaves, so a snail removed mid-walk does not keep
    // DRAG_KEY from the others.
    releaseKeys();
    StupidItem::detach();
}

void SliderItem::updateAnimationFrame() {
    if (!Item::mOwner) {
        return;
    }
    const int f = mFrame;
    // Frames 0 to 2 show as they are and frames 3 to 6 count back down, so f = 4 shows picture 2.
    // A dying snail shows picture 4.
    pest::showPicture(*this, kind(), isDyingForPicture() ? 4 : (f < 3 ? f : 6 - f));
}

bool SliderItem::isAnimated() {
    // Unlike the caterpillar, a dying snail stays animated.
    return (mStupidInfo.mHeading != orientation::none && !isTeleporting()) || mItemState == ITEM_DYING;
}

void SliderItem::updateV() {
    if (mItemState == ITEM_DYING) {
        return;
    }
    if (canDragV()) {
        dragMoveV();
    } else {
        StupidItem::updateV();
    }
}

void SliderItem::updateH() {
    if (mItemState == ITEM_DYING) {
        return;
    }
    if (canDragH()) {
        dragMoveH();
    } else {
        StupidItem::updateH();
    }
}

bool SliderItem::dragStepH() {
    if (!HorizontallyDraggableObject::dragStepH()) {
        return false;
    }
    // Only the next heading is set; the walk along it begins on the following tick.
    mStupidInfo.setNextHeading(HorizontallyDraggableObject::mDragDirection);
    return true;
}

bool SliderItem::dragStepV() {
    if (!VerticallyDraggableObject::dragStepV()) {
        return false;
    }
    mStupidInfo.setNextHeading(VerticallyDraggableObject::mDragDirection);
    return true;
}

// Left empty, so the stop check runs once per tick, in the vertical grid stop.
void SliderItem::stopAtGridH() {}

void SliderItem::stopAtGridV() { checkStopped(); }

void SliderItem::checkStopped() {
    if (!isOnBoard()) {
        return;
    }
    bool stopped;
    // Stopped means the velocity on the heading's axis is zero or points against the heading. For
    // example, a snail heading north with velocity.y = 0 after being blocked has stopped. Without
    // a heading there is nothing to stop.
    switch (mStupidInfo.mHeading) {
        case orientation::north: stopped = mVelocity.y <= 0.0f; break;
        case orientation::south: stopped = mVelocity.y >= 0.0f; break;
        case orientation::east: stopped = mVelocity.x <= 0.0f; break;
        case orientation::west: stopped = mVelocity.x >= 0.0f; break;
        default: return;
    }
    // A snail in teleporter transit keeps its key and heading.
    if (!stopped || isTeleporting()) {
        return;
    }
    releaseKeys();
    mStupidInfo.mHeading = orientation::none;
}

}  // namespace tovak::vantrel
