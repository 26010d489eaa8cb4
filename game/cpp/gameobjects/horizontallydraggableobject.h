// HorizontallyDraggableObject: the mixin of a piece the player pulls along
// the screen's horizontal axis (the ladybug; with VerticallyDraggableObject
// inside CompletelyDraggableObject, the ant, the snail and the draggable
// tiles).
//
// The owning class's attach calls attachH after its base's attach (defaults:
// mNeedsAlignment and mNeedsGround true, key 1; the class then sets its key
// with setKeyMask), its updateH does dragMoveH when canDragH is true and its
// ordinary move otherwise, and its detach calls releaseKeyH first when
// hasKey. Phase 19 gives the key back at the next grid line.
#pragma once

#include "game/cpp/gameobjects/dragaxis.h"

namespace tovak::vantrel {

class HorizontallyDraggableObject : public virtual IObject, public DragAxis {
public:
    HorizontallyDraggableObject();
    ~HorizontallyDraggableObject() override;

    // Slots, in order.
    virtual bool canDragH();
    virtual bool dragStepH();
    virtual void stopAtGridH();
    virtual bool hasKeyH() const { return mHasKey; }
    virtual void setKeyMask(int mask) { mKeyMask = mask; }

    void attachH();
    void dragMoveH();
    void releaseKeyH();
};

}  // namespace tovak::vantrel
