/*
 * Builds a fixed arrow tile from two bases. attachArrow first attaches it as a ShadowBlock and
 * then gives the Redirector its heading. checkShadowH, which acts only while the tile is on the
 * board, lets redirectStupids turn the pests that pass over it.
 */
#include "game/cpp/gameobjects/undraggableredirector.h"

namespace tovak::vantrel {

UndraggableRedirector::UndraggableRedirector() {}
UndraggableRedirector::~UndraggableRedirector() {}

void UndraggableRedirector::attachArrow(GameBoard* board, const BoardPoint& position, int heading) {
    ShadowBlock::attach(board, position);
    Redirector::init(heading);
}

void UndraggableRedirector::checkShadowH() {
    if (isOnBoard()) {
        redirectStupids();
    }
}

void UndraggableRedirector::getHelpText() {
    mHelpText =
        "     Redirector      \n                     \n     Redirectors like\n     this one will   \n"
        "change the directions\nin which passing     \ncaterpillars and     \nsnails are moving.   \n"
        "After they pass over \na redirector, they'll\nbe moving in the     \ndirection the arrow  \n"
        "points.              \n                     \nThis one can't be    \ndragged.             ";
}

}  // namespace tovak::vantrel
