// SDraggableSpinnerTile (type code 55): the DraggableSpinnerTile
// whose arrow points south.
#pragma once

#include "game/cpp/gameobjects/draggablespinnertile.h"

namespace tovak::vantrel {

class SDraggableSpinnerTile : public DraggableSpinnerTile {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::south);
    }
};

}  // namespace tovak::vantrel
