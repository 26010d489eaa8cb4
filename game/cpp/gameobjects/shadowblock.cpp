/*
 * Attaches gravel as a shadow tile drawn through the board's static mesh rather than a picture of
 * its own, and gives it its fixed help text.
 */
#include "game/cpp/gameobjects/shadowblock.h"

namespace tovak::vantrel {

ShadowBlock::ShadowBlock() {}
ShadowBlock::~ShadowBlock() {}

void ShadowBlock::attach(GameBoard* board, const BoardPoint& position) {
    GameObject::attach(board, position);
    ShadowObject::attach();
    board->addStaticQuad(position, tilePictureShader(*board, mType), 0.625f);
    // Cleared after both base attaches, so gravel is not selectable whatever they set.
    mFlags &= ~SELECTABLE;
}

void ShadowBlock::getHelpText() {
    mHelpText =
        "     Gravel          \n                     \n     This tile won't \n     affect pests.   \n"
        "Gravel tiles do      \nnothing other than to\nblock the movement of\ndraggable redirector \n"
        "arrows and draggable \ngravel.              \n                     \n                     \n"
        "                     \n                     \n                     \n                     ";
}

}  // namespace tovak::vantrel
