// TeleportEntrance (type codes 58 to 67, pair numbers 0 to 9): a floor tile
// that sends every moving piece crossing it to the exit of its number
// (TeleportExit::receive), with the electricity sound. The exit locks it
// while its number is busy: a locked entrance is collidable at level 10000,
// so movers stop in front of it and a piece that has just moved onto it is
// pushed back; its picture shows the lock from the next phase 23 on. Four
// rings in the colour of its number shrink into it, one every quarter
// cycle.
//
// A number without exactly one exit cannot send anything: its entrances are
// warned about at reset and act as plain gravel (never locked, nothing
// sent).
#pragma once

#include <vector>

#include "engine/cpp/geom/matrix.h"
#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/gameobjects/shadowobject.h"

namespace tovak::vantrel {

class TeleportExit;

class TeleportEntrance : public MediaObject, public ShadowObject {
public:
    static constexpr int RINGS = 4;

    explicit TeleportEntrance(int number);
    ~TeleportEntrance() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void checkShadowH() override;
    // Phase 23: only the picture of the lock; a teleporter never moves.
    void place() override;
    void updateVisual() override;
    void getHelpText() override;
    void onBoardBuilt() override;

    // The exit this entrance sends to: the one exit of its number, or null
    // when the number has none or several.
    TeleportExit* pairedExit() const;

    int32_t mNumber;
    bool mLocked;
    // The one exit of its number, found once the board is built; null when
    // the number has none or several.
    TeleportExit* mExit;
    std::vector<ref<engine::video::ISimple3DPrimitive>> mRings;
    std::vector<ref<engine::video::shader::IndirectShader>> mRingShaders;
    std::vector<geom::matrix> mRingScales;
    std::vector<geom::matrix> mRingTranslations;
    std::vector<geom::matrix> mRingTransforms;
    geom::float4 mRingColor;
    float mRingLast;
    float mRingPhase;

private:
    void buildRings();
    void updateRings();
    // Each ring's own colour parameter, whose value the update rewrites.
    std::vector<ref<engine::video::shader::ShaderParameter>> mRingColours;
};

}  // namespace tovak::vantrel
