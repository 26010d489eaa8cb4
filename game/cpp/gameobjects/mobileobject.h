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
    void normalizePosition();
    void updateVelocity();

    // The board coordinate on the screen's horizontal / vertical axis.
    float& horizontalCoordinate(BoardPoint& p) const;
    float& verticalCoordinate(BoardPoint& p) const;
    // Whether the board stands at one of its orientations 0..3.
    bool hasOrientation() const { return unsigned(mBoard->mOrientation) < 4u; }
    // Whether the screen's vertical axis is board y (orientation 0 or 1).
    bool verticalIsY() const {
        const int o = mBoard->mOrientation;
        return o == 0 || o == 1;
    }

    uint32_t mMobility;
    BoardPoint mVelocity;
    BoardPoint mLastVelocity;
    BoardPoint mSpeed;
};

}  // namespace tovak::vantrel
