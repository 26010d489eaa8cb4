/*
 * A spinner tile that stays where it is placed. attachArrow first attaches it as a shadow block
 * and then sets the arrow's heading through SpinnerTile::init. Its shadow check calls spinBoard
 * only while the tile is on the board. Its help text is fixed.
 */
#include "game/cpp/gameobjects/undraggablespinnertile.h"

namespace tovak::vantrel {

UndraggableSpinnerTile::UndraggableSpinnerTile() {}
UndraggableSpinnerTile::~UndraggableSpinnerTile() {}

// The directional subclasses call this from their attach, with the heading their arrow points to.
void UndraggableSpinnerTile::attachArrow(GameBoard* board, const BoardPoint& position, int heading) {
    ShadowBlock::attach(board, position);
    SpinnerTile::init(heading);
}

void UndraggableSpinnerTile::checkShadowH() {
    if (isOnBoard()) {
        spinBoard();
    }
}

void UndraggableSpinnerTile::getHelpText() {
    mHelpText =
        "     Spinner Tile    \n                     \n     When any pest   \n     or object       \n"
        "passes over this     \ntile, the whole board\nturns so that the    \narrow points up.     \n"
        "Turning the board    \nthis way doesn't     \ncount as a move.     \n                     \n"
        "This one can't be    \ndragged.             \n                     \n                     ";
}

}  // namespace tovak::vantrel
