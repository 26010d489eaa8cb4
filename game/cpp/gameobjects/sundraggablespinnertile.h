// SUndraggableSpinnerTile (type code 51): the UndraggableSpinnerTile
// whose arrow points south.
#pragma once

#include "game/cpp/gameobjects/undraggablespinnertile.h"

namespace tovak::vantrel {

class SUndraggableSpinnerTile : public UndraggableSpinnerTile {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::south);
    }
};

}  // namespace tovak::vantrel
