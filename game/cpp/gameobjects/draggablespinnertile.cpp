/*
 * Makes a draggable tile that also turns the board. The arrow is set up after the full tile
 * attach, and the horizontal shadow check turns the board only while the tile is on the board.
 */
#include "game/cpp/gameobjects/draggablespinnertile.h"

namespace tovak::vantrel {

DraggableSpinnerTile::DraggableSpinnerTile() {}
DraggableSpinnerTile::~DraggableSpinnerTile() {}

void DraggableSpinnerTile::attachArrow(GameBoard* board, const BoardPoint& position, int heading) {
    DraggableShadowBlock::attach(board, position);
    SpinnerTile::init(heading);
}

void DraggableSpinnerTile::checkShadowH() {
    // A tile already detached no longer turns the board from a check still running after that.
    if (isOnBoard()) {
        spinBoard();
    }
}

void DraggableSpinnerTile::getHelpText() {
    mHelpText =
        "     Spinner Tile    \n                     \n     When any pest   \n     or object       \n"
        "passes over this     \ntile, the whole board\nturns so that the    \narrow points up.     \n"
        "Turning the board    \nthis way doesn't     \ncount as a move.     \n                     \n"
        "This one can be      \ndragged.             \n                     \n                     ";
}

}  // namespace tovak::vantrel
