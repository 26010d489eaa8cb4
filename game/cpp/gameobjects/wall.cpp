/*
 * Attaches a wall as an ordinary game object. When media is loaded and a shader exists for its
 * permuted type code, it also adds one static quad for it to the board. It then marks the wall
 * collidable, at level 10000 and SHADOW.
 */
#include "game/cpp/gameobjects/wall.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"

namespace tovak::vantrel {

Wall::Wall() {}
Wall::~Wall() {}

void Wall::attach(GameBoard* board, const BoardPoint& position) {
    GameObject::attach(board, position);
    // Without media or a matching shader no quad is added, but the wall still blocks.
    if (g_media) {
        auto found = g_media->mObjectShaders.find(board->permutedTypeCode(mType));
        if (found != g_media->mObjectShaders.end()) {
            board->addStaticQuad(position, found->second, 0.625f);
        }
    }
    setCollidable(true);
    setLevels(10000);
    mFlags |= SHADOW;
}

void Wall::getHelpText() {
    mHelpText =
        "     Wall            \n                     \n     Just like any   \n     other wall, this\n"
        "one will never move  \nand will block any   \nobject that might try\nto pass through it.  \n"
        "                     \n                     \n                     \n                     \n"
        "                     \n                     \n                     \n                     ";
}

}  // namespace tovak::vantrel
