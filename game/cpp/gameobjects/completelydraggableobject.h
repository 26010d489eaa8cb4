// CompletelyDraggableObject: a piece the player pulls along both screen axes
// (ants, snails, draggable tiles). The pull acts on the axis along which the
// cursor's target is farther from the piece; on a tie both may pull, and the
// vertical move, which runs first in the tick, takes the key.
//
// The owning class's attach calls attachBoth after its base's attach
// (mNeedsAlignment true and mNeedsGround false on both parts, key 1), then
// setKeyMask with its class's key; its updateV and updateH pull through
// dragMoveV / dragMoveH when canDragV / canDragH is true; its detach
// releases each part's key that it holds.
#pragma once

#include "game/cpp/gameobjects/horizontallydraggableobject.h"
#include "game/cpp/gameobjects/verticallydraggableobject.h"

namespace tovak::vantrel {

class CompletelyDraggableObject : public HorizontallyDraggableObject, public VerticallyDraggableObject {
public:
    CompletelyDraggableObject();
    ~CompletelyDraggableObject() override;

    bool canDragH() override;
    bool canDragV() override;
    // Sets the mask of both parts.
    void setKeyMask(int mask) override;

    void attachBoth();
    // Releases every key the piece holds.
    void releaseKeys();

    GameObject* mOwner;

private:
    // Whether the axis choice lets the horizontal / vertical part pull.
    bool horizontalChosen() const;
    bool verticalChosen() const;
};

}  // namespace tovak::vantrel
