// Redirector: the mixin of the redirector tiles. A piece that follows
// headings (mStupidInfo.mFollowsRedirectors: caterpillars, snails, bees)
// and crosses the tile with a heading other than the arrow's is asked to
// take the arrow's heading at its next heading update (phase 1 of the next
// tick).
//
// mTriggered remembers that the latest scan found such a piece: a tile asks
// only in the first of consecutive scans that find one, so a piece turned in
// phase 6, whose heading still differs in phase 13 of the same tick, is not
// asked twice.
//
// The owning class calls init with the arrow's heading at the end of its
// attach, and redirectStupids from its checkShadowH while it is on the board.
#pragma once

#include <cstdint>

#include "game/cpp/gameobjects/shadowobject.h"

namespace tovak::vantrel {

class Redirector : public virtual IObject {
public:
    Redirector();
    ~Redirector() override;

    // The arrow's heading (0 north, 1 south, 2 east, 3 west); finds the owner
    // (ClassCastException "GameObject" when the mixin is not part of a piece).
    void init(int heading);
    // A tile without an arrow (heading 4) is a program error (NOTREACHED).
    void redirectStupids();

    int32_t mInternalHeading;
    GameObject* mOwner;  // not counted
    bool mTriggered;
};

}  // namespace tovak::vantrel
