/*
 * Joins a horizontal and a vertical drag part into one piece that is pulled along whichever axis
 * the cursor's target lies farther away on. attachBoth attaches both parts, finds the owning
 * GameObject and gives both parts the same settings. canDragH and canDragV let a part's own test
 * run only when the axis choice picks that part. The choice compares distances in board
 * coordinates and swaps x and y when the board is at orientation 2 or 3.
 */
#include "game/cpp/gameobjects/completelydraggableobject.h"

#include <cmath>

#include "game/cpp/cursor/cursor.h"
#include "game/cpp/gameboard/gameboard.h"

namespace tovak::vantrel {

CompletelyDraggableObject::CompletelyDraggableObject() : mOwner(nullptr) {}
CompletelyDraggableObject::~CompletelyDraggableObject() {}

void CompletelyDraggableObject::attachBoth() {
    attachH();
    attachV();
    // The owner is found by a cross-cast from this mixin. A class that is not also a GameObject
    // cannot be attached and throws instead.
    mOwner = dynamic_cast<GameObject*>(this);
    if (!mOwner) {
        throwClassCastException("GameObject");
    }
    // Both parts need grid alignment and neither needs ground, so a pull can start in mid-air but
    // only from a whole cell.
    HorizontallyDraggableObject::mNeedsAlignment = true;
    HorizontallyDraggableObject::mNeedsGround = false;
    VerticallyDraggableObject::mNeedsAlignment = true;
    VerticallyDraggableObject::mNeedsGround = false;
    setKeyMask(1);
}

void CompletelyDraggableObject::setKeyMask(int mask) {
    HorizontallyDraggableObject::mKeyMask = mask;
    VerticallyDraggableObject::mKeyMask = mask;
}

bool CompletelyDraggableObject::horizontalChosen() const {
    const BoardPoint& t = mOwner->mBoard->mCursor->mTarget;
    const float dx = std::fabs(t.x - mOwner->mPosition.x);
    const float dy = std::fabs(t.y - mOwner->mPosition.y);
    const int o = mOwner->mBoard->mOrientation;
    // At orientation 0 with the piece at (3,3) and the target at (5,3.5), dx is 2 and dy is 0.5,
    // so the horizontal part is chosen. When dx equals dy, both functions return true.
    return (o == 0 || o == 1) ? dx >= dy : dy >= dx;
}

bool CompletelyDraggableObject::verticalChosen() const {
    const BoardPoint& t = mOwner->mBoard->mCursor->mTarget;
    const float dx = std::fabs(t.x - mOwner->mPosition.x);
    const float dy = std::fabs(t.y - mOwner->mPosition.y);
    const int o = mOwner->mBoard->mOrientation;
    return (o == 0 || o == 1) ? dy >= dx : dx >= dy;
}

// The && means the part's own test, which also checks the key and blocking, runs only for the
// chosen axis.
bool CompletelyDraggableObject::canDragH() { return horizontalChosen() && HorizontallyDraggableObject::canDragH(); }
bool CompletelyDraggableObject::canDragV() { return verticalChosen() && VerticallyDraggableObject::canDragV(); }

void CompletelyDraggableObject::releaseKeys() {
    // Each part's key is released only while that part holds one, because releasing a key that is
    // not held is reported.
    if (hasKeyH()) {
        releaseKeyH();
    }
    if (hasKeyV()) {
        releaseKeyV();
    }
}

}  // namespace tovak::vantrel
