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

    // Whether the cursor holds the piece (SELECTED): canDragH and canDragV
    // are false without it, so that the owning class's updateV / updateH
    // may test this first and skip the pull's tests.
    bool isHeld() const { return (HorizontallyDraggableObject::mOwner->mFlags & GameObject::SELECTED) != 0; }
    // The move of a held piece along the screen's vertical / horizontal
    // axis: the pull when canDragV / canDragH allows it, else the owning
    // class's own move, Base::updateV / Base::updateH. A piece is held only
    // during a pull: the owning class asks isHeld first, and the moves of
    // the others go straight to their own, with no frame for this one.
    template <class Base>
    [[gnu::noinline]] void moveHeldV(Base& base) {
        if (canDragV()) {
            dragMoveV();
        } else {
            base.Base::updateV();
        }
    }
    template <class Base>
    [[gnu::noinline]] void moveHeldH(Base& base) {
        if (canDragH()) {
            dragMoveH();
        } else {
            base.Base::updateH();
        }
    }

private:
    // Whether the axis choice lets the horizontal / vertical part pull.
    bool horizontalChosen() const;
    bool verticalChosen() const;
};

}  // namespace tovak::vantrel
