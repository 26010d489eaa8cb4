// Spinner, the board rotator: a wall (level 10000, collidable, SHADOW, drawn
// in the board's static mesh) that the player clicks to turn the whole board
// to the rotator's orientation, counting one move. A rotator on the board
// also allows the rotation keys toward its orientation
// (GameBoard::mAllowedOrientations). It has no picture of its own: the
// cursor's square follows its position while it is held.
//
// NSpinner, SSpinner, ESpinner and WSpinner (type codes 14 to 17) give the
// orientation; this base has none (4).
#pragma once

#include "game/cpp/gameobjects/wall.h"

namespace tovak::vantrel {

class Spinner : public Wall {
public:
    Spinner();
    ~Spinner() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    // The click: nothing when the board already has the rotator's
    // orientation (the rotator is not even selected); otherwise the board
    // turns (GameBoard::rotateTo, a move), the cursor is updated at once and
    // the rotator is selected.
    void select() override;
    void getHelpText() override;

    int32_t mTargetOrientation;

protected:
    // The directional classes' attach: the wall, SELECTABLE, the target and
    // its bit in the board's allowed orientations.
    void attachTo(GameBoard* board, const BoardPoint& position, int target);
};

}  // namespace tovak::vantrel
