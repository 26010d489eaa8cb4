// MobileObject: a piece that moves across the board (pests, bouncer and
// elevator blocks, rocks, draggable tiles).
//
// It has a velocity in cells a tick on each board axis, moves along the
// screen's vertical axis at phase 3 (updateV) and along the horizontal one at
// phase 10 (updateH), with the board's collision resolution in between; the
// mobility bits keep its moves on the grid. Horizontal and vertical are the
// screen's axes: board x and y at orientation 0 and 1, y and x at 2 and 3.
// attach sets MOBILE and registers phases 9 and 16 (normalizePosition) and
// 18 (updateVelocity); the board lists the piece in mMobileSet.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/mediaobject.h"

namespace tovak::vantrel {

class MobileObject : public MediaObject {
public:
    // mMobility bits.
    static constexpr uint32_t STOPS_H = 0x1;
    static constexpr uint32_t STOPS_V = 0x2;
    static constexpr uint32_t SNAPS_H = 0x4;
    static constexpr uint32_t SNAPS_V = 0x8;
    static constexpr uint32_t RESUMES = 0x10;
    static constexpr uint32_t FIXED_SPEED = 0x20;
    static constexpr uint32_t DEFAULT_MOBILITY = 0x3d;
    static constexpr uint32_t ALL_MOBILITY = 0x3f;

    MobileObject();
    ~MobileObject() override;

    void attach(GameBoard* board, const BoardPoint& position) override;

    // Slots added by MobileObject.
    virtual void updateV();
    virtual void updateH();

    void checkForAlignedStopH();
    void checkForAlignedStopV();
    void snapH();
    void snapV();
    // Inline below: the phase callbacks call them for every mobile piece
    // every tick, and most pieces stand still.
    void normalizePosition();
    void updateVelocity();
    // The same with the speed it sets, (|GRAVITY|, |GRAVITY|): the board's
    // walk of its mobiles reads GRAVITY once for them all.
    void updateVelocity(const BoardPoint& speed);

    // The board coordinate on the screen's horizontal / vertical axis.
    float& horizontalCoordinate(BoardPoint& p) const;
    float& verticalCoordinate(BoardPoint& p) const;
    // Inline: every move of every piece asks it.
    bool verticalIsY() const {
        const int o = mBoard->mOrientation;
        return o == 0 || o == 1;
    }

    uint32_t mMobility;
    BoardPoint mVelocity;
    BoardPoint mLastVelocity;
    BoardPoint mSpeed;

private:
    // The bits of a position normalizePosition found in no need of a
    // change (0: the position (0, 0), which needs none).
    uint64_t mCleanPosition = 0;
    // The bits of a position within GRID_EPSILON of a grid line on both axes
    // (0: (0, 0)), for updateVelocity.
    uint64_t mOnGridPosition = 0;

    // updateV / updateH at one of the four orientations: the aligned stop,
    // the step and the snap along board x (alongX) or y.
    void moveAlong(bool alongX, bool stops, bool snaps);
    // The whole move of a piece standing still along the axis: true when it
    // was one (the step by +0 made), false when moveAlong is needed.
    bool restsAlong(bool alongX);
    // moveAlong with the mobility bits of updateV / updateH, out of line.
    [[gnu::noinline]] void moveAlongV(bool alongX);
    [[gnu::noinline]] void moveAlongH(bool alongX);
    // normalizePosition of a position not yet found clean.
    void normalizeMoved();
    // updateVelocity of a piece that moved or stands off a grid line: the
    // last, resumed and fixed velocities. here: the position's bits.
    void settleVelocity(uint64_t here);
};

inline void MobileObject::normalizePosition() {
    if (!isOnBoard()) {
        return;
    }
    // Most pieces stand where the last call found them: a position already
    // found clean needs no test.
    if (std::bit_cast<uint64_t>(mPosition) != mCleanPosition) {
        normalizeMoved();
    }
}

inline void MobileObject::updateVelocity() { updateVelocity(BoardPoint{std::fabs(GRAVITY), std::fabs(GRAVITY)}); }

inline void MobileObject::updateVelocity(const BoardPoint& speed) {
    if (!isOnBoard()) {
        return;
    }
    mVelocity.x = mPosition.x - mPrevPosition.x;
    mVelocity.y = mPosition.y - mPrevPosition.y;
    mSpeed = speed;
    // A piece that stands still within the tolerance of grid lines keeps the
    // velocity just taken, +0 (or NaN, from a NaN position): none of the
    // tests of settleVelocity changes it or the last velocity.
    const uint64_t here = std::bit_cast<uint64_t>(mPosition);
    if (here != mOnGridPosition || here != std::bit_cast<uint64_t>(mPrevPosition)) {
        settleVelocity(here);
    }
}

}  // namespace tovak::vantrel
