/*
 * Builds the rock piece. Its attach calls MobileObject::attach directly, skipping FallingObject's,
 * then adds its picture, makes it rotate with the board and collide, sets level 120 and adds
 * STOPS_H and STOPS_V to its mobility. getHelpText stores the fixed help-panel text.
 */
#include "game/cpp/gameobjects/boulder.h"

#include "game/cpp/gameboard/gameboard.h"

namespace tovak::vantrel {

Boulder::Boulder() {}
Boulder::~Boulder() {}

void Boulder::attach(GameBoard* board, const BoardPoint& position) {
    // The rock's own attach stands in for FallingObject's: the same steps in
    // its own order.
    MobileObject::attach(board, position);
    attachPicture(board, position, pictureShaderInstance());
    mFlags |= ROTATES_WITH_BOARD;
    setCollidable(true);
    setLevels(120);
    mMobility |= STOPS_H | STOPS_V;
}

void Boulder::getHelpText() {
    mHelpText =
        "     Rock            \n                     \n     This pebble is  \n     not be very big \n"
        "to humans.  To our   \npests, though, this  \nis a gigantic, heavy \nboulder.  In fact, it\n"
        "weighs more than any \nother object in all  \nof Vantrel.  All it  \ndoes is fall straight\n"
        "down, weighing down  \nanything that might  \nbe underneath it.    \n                     \n"
        "                     ";
}

}  // namespace tovak::vantrel
