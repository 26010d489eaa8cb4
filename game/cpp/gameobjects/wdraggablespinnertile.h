// WDraggableSpinnerTile (type code 57): the DraggableSpinnerTile
// whose arrow points west.
#pragma once

#include "game/cpp/gameobjects/draggablespinnertile.h"

namespace tovak::vantrel {

class WDraggableSpinnerTile : public DraggableSpinnerTile {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::west);
    }
};

}  // namespace tovak::vantrel
