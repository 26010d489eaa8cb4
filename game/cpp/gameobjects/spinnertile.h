// SpinnerTile: the mixin of the spinner tiles. When any collidable piece
// (pest, rock, bouncer or elevator block) crosses the tile, the board turns
// to the orientation of the tile's arrow, as a board rotator turns it but
// without counting a move (GameBoard::startRotation(heading, false); the
// board settles several requests of one tick on the smallest orientation).
//
// mTriggered keeps a tile on which a piece stays from asking again until a
// scan finds no piece on it.
//
// The owning class calls init with the arrow's heading at the end of its
// attach, and spinBoard from its checkShadowH while it is on the board.
#pragma once

#include <cstdint>

#include "game/cpp/gameobjects/shadowobject.h"

namespace tovak::vantrel {

class SpinnerTile : public virtual IObject {
public:
    SpinnerTile();
    ~SpinnerTile() override;

    // The arrow's heading (0 north, 1 south, 2 east, 3 west); finds the owner
    // (ClassCastException "GameObject" when the mixin is not part of a piece).
    void init(int heading);
    // A tile without an arrow (heading 4) is a program error (NOTREACHED).
    void spinBoard();

    int32_t mInternalHeading;
    GameObject* mOwner;  // not counted
    bool mTriggered;
};

}  // namespace tovak::vantrel
