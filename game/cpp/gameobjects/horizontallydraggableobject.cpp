/*
 * Binds the horizontal drag axis to its piece. attachH registers the grid-stop phase, and the H
 * operations forward to the shared DragAxis steps.
 */
#include "game/cpp/gameobjects/horizontallydraggableobject.h"

#include "game/cpp/gameboard/gameboard.h"

namespace tovak::vantrel {

HorizontallyDraggableObject::HorizontallyDraggableObject() : DragAxis(true) {}
HorizontallyDraggableObject::~HorizontallyDraggableObject() {}

void HorizontallyDraggableObject::attachH() {
    attachAxis(dynamic_cast<GameObject*>(this));
    mOwner->mBoard->addUpdatePhase<&HorizontallyDraggableObject::stopAtGridH>(Phase::STOP_AT_GRID_H, this);
    setKeyMask(1);
}

bool HorizontallyDraggableObject::canDragH() { return canDragAxis(); }
bool HorizontallyDraggableObject::dragStepH() { return dragStepAxis(); }

void HorizontallyDraggableObject::stopAtGridH() {
    // Phases outlive detach, so test ON_BOARD; snap only while this piece holds the horizontal
    // key.
    if (mOwner->isOnBoard() && hasKeyH()) {
        stopAtGridAxis();
    }
}

void HorizontallyDraggableObject::dragMoveH() { dragMoveAxis(dragStepH()); }
void HorizontallyDraggableObject::releaseKeyH() { releaseKeyAxis(); }

}  // namespace tovak::vantrel
