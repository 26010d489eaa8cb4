// BouncerBlock, what the bouncer block (EWBouncer, along board x) and the
// elevator block (NSBouncer, along board y) share: the block travels back and
// forth along its board axis for ever, one speed step (0.125 cells) a tick.
// When the collision resolution pushes it back with a level at least its own
// (a wall, a rock, a grub, another block), it turns: the picture of the new
// heading shows at once, the heading flips at the next tick's heading update
// and the block then waits ten ticks before it travels again. Along its
// travel it has level 100 and pushes weaker pieces; across it, 110.
//
// It travels along a board axis, so after a quarter turn of the board it
// moves across the screen the other way: the travel runs in the update of
// the screen axis that its board axis lies on at the current orientation;
// the move of the other axis is the ordinary one, so it can be carried
// sideways like any mobile piece. Its heading is its own (mHeading), not the
// turning picture heading of mStupidInfo: the picture does not turn, it is
// swapped between the forward picture (the type's own) and the back one.
#pragma once

#include "game/cpp/gameobjects/mobileobject.h"

namespace tovak::vantrel {

class BouncerBlock : public MobileObject {
public:
    static constexpr int LEVEL_ALONG = 100;
    static constexpr int LEVEL_ACROSS = 110;
    static constexpr int PAUSE_TICKS = 10;

    ~BouncerBlock() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void onBump(GameObject* other, int direction, int level) override;
    void updateHeading() override;
    void clearFrameFlag() override;
    void fixupY() override;
    void fixupX() override;
    void updateV() override;
    void updateH() override;
    void reportState(StateReport& out) const override;

    // Requests a turn toward the heading, once a tick.
    void turnTo(int heading);

    int32_t mLevelAlong;
    int32_t mLevelAcross;
    int32_t mPauseTicks;
    int32_t mHeading;
    int32_t mNextHeading;
    bool mTurnedThisTick;

protected:
    // alongX: the block travels along board x (else y); forward, back: its
    // two headings, forward being the first and the one the type's picture
    // shows; wrongHeading: the message of a heading that is neither.
    BouncerBlock(bool alongX, int forward, int back, const char* wrongHeading);

    // Shows the picture of a heading (forward or back).
    void showHeading(int heading);
    // The picture of the back heading (the catalogue's; g_media is set).
    virtual const ref<engine::video::shader::IndirectShader>& backShader() const = 0;

private:
    // The move of the axis of travel.
    void travel(bool horizontalMove);
    // Whether the board axis of travel lies on the screen's horizontal axis.
    bool travelsOnScreenX() const;
    // setShader of a picture the catalogue has (a null one changes nothing).
    void setShaderIfAny(const ref<engine::video::shader::IndirectShader>& shader);

    const bool mAlongX;
    const int mForward;
    const int mBack;
    const char* const mWrongHeading;
};

}  // namespace tovak::vantrel
