#include "game/cpp/gameobjects/shadowblock.h"

#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

ShadowBlock::ShadowBlock() {}
ShadowBlock::~ShadowBlock() {}

void ShadowBlock::attach(GameBoard* board, const BoardPoint& position) {
    GameObject::attach(board, position);
    ShadowObject::attach();
    if (g_media) {
        auto found = g_media->mObjectShaders.find(board->permutedTypeCode(mType));
        if (found != g_media->mObjectShaders.end()) {
            board->addStaticQuad(position, found->second, 0.625f);
        }
    }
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
