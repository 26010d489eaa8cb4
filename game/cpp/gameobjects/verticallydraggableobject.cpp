/*
 * Binds the vertical drag slots to DragAxis, constructed with false. Each V method forwards to its
 * axis counterpart. attachV registers stopAtGridV as the board's STOP_AT_GRID_V update phase and
 * sets key mask 1.
 */
#include "game/cpp/gameobjects/verticallydraggableobject.h"

#include "game/cpp/gameboard/gameboard.h"

namespace tovak::vantrel {

VerticallyDraggableObject::VerticallyDraggableObject() : DragAxis(false) {}
VerticallyDraggableObject::~VerticallyDraggableObject() {}

// mOwner is read right after attachAxis, which is handed this object as its GameObject.
void VerticallyDraggableObject::attachV() {
    attachAxis(dynamic_cast<GameObject*>(this));
    mOwner->mBoard->addUpdatePhase<&VerticallyDraggableObject::stopAtGridV>(Phase::STOP_AT_GRID_V, this);
    setKeyMask(1);
}

bool VerticallyDraggableObject::canDragV() { return canDragAxis(); }
bool VerticallyDraggableObject::dragStepV() { return dragStepAxis(); }

// Acts only while the owner is on the board and holds the key.
void VerticallyDraggableObject::stopAtGridV() {
    if (mOwner->isOnBoard() && hasKeyV()) {
        stopAtGridAxis();
    }
}

void VerticallyDraggableObject::dragMoveV() { dragMoveAxis(dragStepV()); }
void VerticallyDraggableObject::releaseKeyV() { releaseKeyAxis(); }

}  // namespace tovak::vantrel
