// NDraggableSpinnerTile (type code 54): the DraggableSpinnerTile
// whose arrow points north.
#pragma once

#include "game/cpp/gameobjects/draggablespinnertile.h"

namespace tovak::vantrel {

class NDraggableSpinnerTile : public DraggableSpinnerTile {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::north);
    }
};

}  // namespace tovak::vantrel
