// EWBouncer, the bouncer block (type code 10): travels back and forth along
// board x for ever, one speed step (0.125 cells) a tick. When the collision
// resolution pushes it back with a level at least its own (a wall, a rock, a
// grub, another block), it turns: the picture of the new heading shows at
// once, the heading flips at the next tick's heading update and the block
// then waits ten ticks before it travels again. Along its travel it has level
// 100 and pushes weaker pieces; across it, 110.
//
// It travels along a board axis, so after a quarter turn of the board it
// moves up and down the screen: the travel runs in updateH at orientation 0
// and 1 and in updateV at 2 and 3; the move of the other axis is the
// ordinary one, so it can be carried sideways like any mobile piece. Its
// heading is its own (mHeading), not the turning picture heading of
// mStupidInfo: the picture does not turn, it is swapped.
#pragma once

#include "game/cpp/gameobjects/mobileobject.h"

namespace tovak::vantrel {

class EWBouncer : public MobileObject {
public:
    static constexpr int LEVEL_ALONG = 100;
    static constexpr int LEVEL_ACROSS = 110;
    static constexpr int PAUSE_TICKS = 10;

    EWBouncer();
    ~EWBouncer() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void onBump(GameObject* other, int direction, int level) override;
    void updateHeading() override;
    void clearFrameFlag() override;
    void fixupY() override;
    void fixupX() override;
    void getHelpText() override;
    void updateV() override;
    void updateH() override;
    void reportState(StateReport& out) const override;

    // Shows the picture of a heading (east or west).
    void setNextHeading(int heading);
    // Requests a turn toward the heading, once a tick.
    void turnTo(int heading);

    int32_t mLevelAlong;
    int32_t mLevelAcross;
    int32_t mPauseTicks;
    int32_t mHeading;
    int32_t mNextHeading;
    bool mTurnedThisTick;

private:
    // The move of the axis of travel.
    void travel(bool horizontalMove);
};

}  // namespace tovak::vantrel
