// EUndraggableSpinnerTile (type code 52): the UndraggableSpinnerTile
// whose arrow points east.
#pragma once

#include "game/cpp/gameobjects/undraggablespinnertile.h"

namespace tovak::vantrel {

class EUndraggableSpinnerTile : public UndraggableSpinnerTile {
public:
    void attach(GameBoard* board, const BoardPoint& position) override {
        attachArrow(board, position, orientation::east);
    }
};

}  // namespace tovak::vantrel
