#include "game/cpp/gameobjects/verticallydraggableobject.h"

#include "game/cpp/gameboard/gameboard.h"

namespace tovak::vantrel {

VerticallyDraggableObject::VerticallyDraggableObject() : DragAxis(false) {}
VerticallyDraggableObject::~VerticallyDraggableObject() {}

void VerticallyDraggableObject::attachV() {
    attachAxis(dynamic_cast<GameObject*>(this));
    // Phase 20: the grid stop, called without a hop through the axis.
    mOwner->mBoard->addUpdatePhase<&VerticallyDraggableObject::stopAtGridV>(Phase::STOP_AT_GRID_V, this);
    setKeyMask(1);
}

bool VerticallyDraggableObject::canDragV() { return canDragAxis(); }
bool VerticallyDraggableObject::dragStepV() { return dragStepAxis(); }

void VerticallyDraggableObject::stopAtGridV() {
    // The key first: it is held only during a pull.
    if (hasKeyV() && mOwner->isOnBoard()) {
        stopAtGridAxis();
    }
}

void VerticallyDraggableObject::dragMoveV() { dragMoveAxis(dragStepV()); }
void VerticallyDraggableObject::releaseKeyV() { releaseKeyAxis(); }

}  // namespace tovak::vantrel
