// DraggableSpinnerTile: A draggable spinner tile: draggable gravel with an arrow (the directional
// classes NDraggableSpinnerTile .. WDraggableSpinnerTile, type codes 54 to
// 57, give the arrow's heading). Any collidable piece crossing it turns the
// board to the arrow's orientation, without a move; it is dragged like any
// draggable tile.
#pragma once

#include "game/cpp/gameobjects/draggableshadowblock.h"
#include "game/cpp/gameobjects/spinnertile.h"

namespace tovak::vantrel {

class DraggableSpinnerTile : public DraggableShadowBlock, public SpinnerTile {
public:
    DraggableSpinnerTile();
    ~DraggableSpinnerTile() override;

    void getHelpText() override;
    void checkShadowH() final;

protected:
    // The base attach, then the arrow.
    void attachArrow(GameBoard* board, const BoardPoint& position, int heading);
};

}  // namespace tovak::vantrel
