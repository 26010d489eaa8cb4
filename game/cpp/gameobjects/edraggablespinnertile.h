// EDraggableSpinnerTile (type code 56): the DraggableSpinnerTile
// whose arrow points east.
#pragma once

#include "game/cpp/gameobjects/draggablespinnertile.h"

namespace tovak::vantrel {

class EDraggableSpinnerTile : public DraggableSpinnerTile {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::east);
    }
};

}  // namespace tovak::vantrel
