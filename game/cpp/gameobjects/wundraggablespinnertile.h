// WUndraggableSpinnerTile (type code 53): the UndraggableSpinnerTile
// whose arrow points west.
#pragma once

#include "game/cpp/gameobjects/undraggablespinnertile.h"

namespace tovak::vantrel {

class WUndraggableSpinnerTile : public UndraggableSpinnerTile {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::west);
    }
};

}  // namespace tovak::vantrel
