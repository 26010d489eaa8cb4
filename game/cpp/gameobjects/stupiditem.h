// StupidItem, the caterpillar (type codes 134 to 141): a pest that walks
// along its heading (mStupidInfo.mHeading), one step of |GRAVITY| a tick,
// for ever once a redirector has given it one. Without a heading it stands
// and is pushed like any mobile piece.
//
// Its blocking levels follow the heading in the fixup phases: mLevelAlong
// (30) on the axis it walks, mLevelAcross (40) on the other, mLevelIdle
// (50) without a heading, so a walking caterpillar is weakest against what
// stands in its way. It steps every tick, blocked or not: the collision
// resolution puts it back while something stronger stands in front of it.
//
// The snail (SliderItem) is a caterpillar with a drag; it gives its own
// pest kind through kind().
#pragma once

#include "game/cpp/gameobjects/item.h"
#include "game/cpp/gameobjects/mobileobject.h"

namespace tovak::vantrel {

struct PestKind;

class StupidItem : public MobileObject, public Item {
public:
    explicit StupidItem(int colour);
    ~StupidItem() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void setColor(int colour) override;
    void getHelpText() override;
    void fixupY() override;
    void fixupX() override;
    void updateAnimationFrame() override;
    bool isAnimated() override;
    void updateV() override;
    void updateH() override;

    int mLevelAlong;
    int mLevelAcross;
    int mLevelIdle;

protected:
    virtual const PestKind& kind() const;
    // Whether the piece is in transit through a teleporter, or was in the
    // tick before.
    bool isTeleporting() const { return (mFlags & (TELEPORTING | WAS_TELEPORTING)) != 0; }
    // Whether a heading lies on board y (north, south).
    static bool headingAlongY(int heading) { return heading == 0 || heading == 1; }
    static bool headingAlongX(int heading) { return heading == 2 || heading == 3; }
};

// One step of the speed along a heading on the board axis a phase moves
// (board y when alongY): false when the heading does not lie on that axis.
// Caterpillars, snails and bees step this way.
inline bool stepAlongHeading(MobileObject& piece, int heading, bool alongY) {
    switch (heading) {
        case orientation::north:
            if (!alongY) return false;
            piece.mPosition.y += piece.mSpeed.y;
            return true;
        case orientation::south:
            if (!alongY) return false;
            piece.mPosition.y -= piece.mSpeed.y;
            return true;
        case orientation::east:
            if (alongY) return false;
            piece.mPosition.x += piece.mSpeed.x;
            return true;
        case orientation::west:
            if (alongY) return false;
            piece.mPosition.x -= piece.mSpeed.x;
            return true;
        default: return false;
    }
}

}  // namespace tovak::vantrel
