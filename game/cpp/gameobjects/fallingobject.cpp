/*
 * Moves a mobile piece under gravity. A fall direction along the screen's vertical axis replaces
 * updateV's motion, and one along its horizontal axis replaces updateH's. Any other fall direction
 * leaves both to MobileObject. The screen direction is turned into a board axis by the board's
 * orientation.
 */
#include "game/cpp/gameobjects/fallingobject.h"

#include <cmath>

#include "game/cpp/gameboard/gameboard.h"

namespace tovak::vantrel {

FallingObject::FallingObject() {}
FallingObject::~FallingObject() {}

void FallingObject::attach(GameBoard* board, const BoardPoint& position) {
    MobileObject::attach(board, position);
    // This flag is added after the base attach, which resets the flags.
    mFlags |= ROTATES_WITH_BOARD;
}

void FallingObject::updateV() {
    const int d = mFallingInfo.mFallDirection;
    if (d != screen::up && d != screen::down) {
        MobileObject::updateV();
        return;
    }
    // The step is positive for falling down and negative for falling up.
    const float step = std::fabs(GRAVITY) * (d == screen::down ? 1.0f : -1.0f);
    switch (mBoard->mOrientation) {
        // Screen-down is -y at orientation 0, +y at 1, -x at 2 and +x at 3. At orientation 0, a
        // downward fall lowers y by |GRAVITY| each tick.
        case 0: mPosition.y -= step; break;
        case 1: mPosition.y += step; break;
        case 2: mPosition.x -= step; break;
        case 3: mPosition.x += step; break;
        default: break;
    }
}

void FallingObject::updateH() {
    const int d = mFallingInfo.mFallDirection;
    if (d != screen::left && d != screen::right) {
        MobileObject::updateH();
        return;
    }
    // Screen-right is +x at orientation 0, -x at 1, -y at 2 (east up) and +y
    // at 3.
    const float step = std::fabs(GRAVITY) * (d == screen::right ? 1.0f : -1.0f);
    switch (mBoard->mOrientation) {
        case 0: mPosition.x += step; break;
        case 1: mPosition.x -= step; break;
        case 2: mPosition.y -= step; break;
        case 3: mPosition.y += step; break;
        default: break;
    }
}

}  // namespace tovak::vantrel
