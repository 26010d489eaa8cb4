// NSBouncer, the elevator block (type code 9): the bouncer block's twin
// along board y. It starts heading north, travels one speed step a tick,
// turns when pushed back by a level at least its own, then waits ten ticks.
// Along its travel it has level 100 (it lifts pests and pushes them down),
// across it 110. The travel runs in updateV at orientation 0 and 1 and in
// updateH at 2 and 3, so after a quarter turn of the board it moves side to
// side on the screen. Its heading is its own; the picture is swapped, not
// turned.
#pragma once

#include "game/cpp/gameobjects/mobileobject.h"

namespace tovak::vantrel {

class NSBouncer : public MobileObject {
public:
    static constexpr int LEVEL_ALONG = 100;
    static constexpr int LEVEL_ACROSS = 110;
    static constexpr int PAUSE_TICKS = 10;

    NSBouncer();
    ~NSBouncer() override;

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

    // Shows the picture of a heading (north or south).
    void setShaderForOrientation(int heading);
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
