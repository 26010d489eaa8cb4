// VerticallyDraggableObject: the mixin of a piece the player pulls along
// the screen's vertical axis (with HorizontallyDraggableObject
// inside CompletelyDraggableObject, the ant, the snail and the draggable
// tiles).
//
// The owning class's attach calls attachV after its base's attach (defaults:
// mNeedsAlignment true, mNeedsGround false, key 1; the class then sets its key
// with setKeyMask), its updateV does dragMoveV when canDragV is true and its
// ordinary move otherwise, and its detach calls releaseKeyV first when
// hasKey. Phase 20 gives the key back at the next grid line.
#pragma once

#include "game/cpp/gameobjects/dragaxis.h"

namespace tovak::vantrel {

class VerticallyDraggableObject : public virtual IObject, public DragAxis {
public:
    VerticallyDraggableObject();
    ~VerticallyDraggableObject() override;

    // Slots, in order.
    virtual bool canDragV();
    virtual bool dragStepV();
    virtual void stopAtGridV();
    virtual bool hasKeyV() const { return mHasKey; }
    virtual void setKeyMask(int mask) { mKeyMask = mask; }

    void attachV();
    void dragMoveV();
    void releaseKeyV();
};

}  // namespace tovak::vantrel
