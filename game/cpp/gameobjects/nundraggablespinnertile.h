// NUndraggableSpinnerTile (type code 50): the UndraggableSpinnerTile
// whose arrow points north.
#pragma once

#include "game/cpp/gameobjects/undraggablespinnertile.h"

namespace tovak::vantrel {

class NUndraggableSpinnerTile : public UndraggableSpinnerTile {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::north);
    }
};

}  // namespace tovak::vantrel
