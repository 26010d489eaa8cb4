// The pull along one screen axis, shared by the drag mixins
// (HorizontallyDraggableObject, VerticallyDraggableObject): a pull gives the
// piece one step of |GRAVITY| toward the cursor's target, takes the board's
// drag key (mKeyMask out of GameBoard::mFreeDragKeys), lets the piece glide
// on its own velocity to the next grid line and gives the key back there; one
// move is counted per pull.
//
// The horizontal axis is board x at orientation 0 and 1 and board y at 2 and
// 3; the vertical axis is the other one.
#pragma once

#include <cstdint>

#include "game/cpp/gameobjects/gameobject.h"

namespace tovak::vantrel {

class DragAxis {
public:
    explicit DragAxis(bool horizontal);
    virtual ~DragAxis() {}

    GameObject* mOwner;      // the piece the mixin is part of; not counted
    bool mHasKey;            // a pull is under way
    int32_t mKeyMask;        // the board drag-key bits this piece uses
    bool mNeedsAlignment;    // a pull starts only on a grid line of its axis
    bool mNeedsGround;       // a pull starts only when blocked toward the screen's bottom
    int32_t mDragDirection;  // local direction of the pull under way, 4 when none

protected:
    // Finds the owner (ClassCastException "GameObject" when the mixin is not
    // part of a piece), makes it SELECTABLE and resets the pull; the mixin
    // then registers its grid stop (stopAtGridH / stopAtGridV) as a phase,
    // which the phase calls directly.
    void attachAxis(GameObject* owner);
    bool canDragAxis();
    bool dragStepAxis();
    void dragMoveAxis(bool stepped);
    void stopAtGridAxis();
    void releaseKeyAxis();

    // The local directions of the axis' increasing and decreasing ends and
    // the coordinate of a point on it, at the board's orientation.
    bool axisIsX() const;
    int increasingDirection() const;
    int decreasingDirection() const;
    float axisCoordinate(const BoardPoint& p) const { return axisIsX() ? p.x : p.y; }
    float& axisCoordinate(BoardPoint& p) const { return axisIsX() ? p.x : p.y; }

private:
    bool mHorizontal;
};

}  // namespace tovak::vantrel
