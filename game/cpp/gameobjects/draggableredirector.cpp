/*
 * Makes a draggable tile that also redirects pests. The arrow is set up after the full tile
 * attach, and the horizontal shadow check redirects passing pests only while the tile is on the
 * board.
 */
#include "game/cpp/gameobjects/draggableredirector.h"

namespace tovak::vantrel {

DraggableRedirector::DraggableRedirector() {}
DraggableRedirector::~DraggableRedirector() {}

void DraggableRedirector::attachArrow(GameBoard* board, const BoardPoint& position, int heading) {
    DraggableShadowBlock::attach(board, position);
    Redirector::init(heading);
}

void DraggableRedirector::checkShadowH() {
    // After detach the tile is no longer on the board, so a check still running after that does
    // nothing.
    if (isOnBoard()) {
        redirectStupids();
    }
}

void DraggableRedirector::getHelpText() {
    mHelpText =
        "     Redirector      \n                     \n     Redirectors like\n     this one will   \n"
        "change the directions\nin which passing     \ncaterpillars and     \nsnails are moving.   \n"
        "After they pass over \na redirector, they'll\nbe moving in the     \ndirection the arrow  \n"
        "points.              \n                     \nThis one can be      \ndragged.             ";
}

}  // namespace tovak::vantrel
