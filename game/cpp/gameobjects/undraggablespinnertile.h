// UndraggableSpinnerTile: A fixed spinner tile: gravel with an arrow (the directional classes
// NUndraggableSpinnerTile .. WUndraggableSpinnerTile, type codes 50 to 53,
// give the arrow's heading). Any collidable piece crossing it turns the board
// to the arrow's orientation, without a move.
#pragma once

#include "game/cpp/gameobjects/shadowblock.h"
#include "game/cpp/gameobjects/spinnertile.h"

namespace tovak::vantrel {

class UndraggableSpinnerTile : public ShadowBlock, public SpinnerTile {
public:
    UndraggableSpinnerTile();
    ~UndraggableSpinnerTile() override;

    void getHelpText() override;
    void checkShadowH() final;

protected:
    // The base attach, then the arrow.
    void attachArrow(GameBoard* board, const BoardPoint& position, int heading);
};

}  // namespace tovak::vantrel
