// TeleportExit (type codes 68 to 77, pair numbers 0 to 9): the floor tile
// where the pieces sent by the entrances of its number come back, and the
// governor of its number's locks, so that only one piece travels at a time,
// no piece is sent to an occupied exit and a piece that comes to an entrance
// while another entrance is busy is pushed back.
//
// States (exit_state in the runner's output):
//   OPEN               nothing is locked;
//   EXIT_OCCUPIED      a piece overlaps the exit: every entrance is locked;
//   ENTRANCE_OCCUPIED  a piece overlaps one entrance (mWaitingEntrance): the
//                      other entrances and the exit are locked;
//   IN_TRANSIT         mCargo is in flight: everything is locked.
// A locked teleporter is collidable at level 10000. The locks follow the
// pieces in phases 4 and 11, right after the moves and before the fix-ups;
// the exit delivers in phases 6 and 13 once the flight time, (8 + 2d) tick
// lengths for a distance of d cells cut to whole ticks, is over. The flight
// time stands still while the board is frozen.
//
// While a cargo is in flight the exit refuses another (the piece stays where
// it is), so no piece is ever left off the board. A number without exactly
// one exit gets a warning at reset; its exits lock nothing and its entrances
// send nothing.
#pragma once

#include "engine/cpp/geom/matrix.h"
#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/gameobjects/shadowobject.h"
#include "game/cpp/gameobjects/teleportmediamanager.h"

namespace tovak::vantrel {

class MobileObject;
class TeleportEntrance;

struct CollidabilityState {
    enum t : int32_t { EXIT_OCCUPIED = 0, ENTRANCE_OCCUPIED = 1, OPEN = 2, IN_TRANSIT = 3 };
    // "OPEN", ...; "?" for a value without a name.
    static const char* name(int state);
};

// The catalogue's picture of a teleporter type code (shared by every
// teleporter of the code), or null.
ref<engine::video::shader::IndirectShader> teleporterPicture(const GameBoard* board, int typeCode);

class TeleportExit : public MediaObject, public ShadowObject {
public:
    static constexpr int EFFECTS = 4;

    explicit TeleportExit(int number);
    ~TeleportExit() override;

    void attach(GameBoard* board, const BoardPoint& position) override;
    void checkShadowH() override;
    // Phase 23: only the picture of the lock; a teleporter never moves.
    void place() override;
    void updateVisual() override;
    void advanceTime(float now) override;
    void getHelpText() override;
    void onBoardBuilt() override;
    void reportState(StateReport& out) const override;

    // Starts the flight of a cargo (from an entrance of this number). False,
    // and nothing changes, without a cargo or while another is in flight.
    bool receive(MobileObject* cargo);
    // Phases 4 and 11: the state follows the pieces on the teleporters.
    void updateCollidability();

    // The one exit of a number on the board, or null when it has none or
    // several.
    static TeleportExit* soleExit(const GameBoard& board, int number);
    // The number's first teleporter warns at reset when the number has not
    // exactly one exit.
    static void warnWhenUnpaired(const GameBoard& board, int number, const GameObject* caller);

    ref<MobileObject> mCargo;
    float mTransitStart;
    float mTransitDuration;
    CollidabilityState::t mState;
    bool mLocked;
    TeleportEntrance* mWaitingEntrance;
    int32_t mNumber;
    ref<TeleportMediaManager> mMediaManager;
    ref<engine::video::ISimple3DPrimitive> mEffects[EFFECTS];
    ref<engine::video::shader::IndirectShader> mEffectShaders[EFFECTS];
    geom::matrix mEffectRotation[EFFECTS];
    geom::matrix mEffectCentring[EFFECTS];
    geom::matrix mEffectScale[EFFECTS];
    geom::matrix mEffectPlacement[EFFECTS];
    geom::matrix mEffectTransform[EFFECTS];
    geom::float4 mEffectColor;
    float mEffectLast;
    float mEffectStart;
    bool mGoverns;  // the only exit of its number (set once the board is built)

private:
    void updateCollidabilityOnBoard() {
        if (isOnBoard()) {
            updateCollidability();
        }
    }
    bool isOccupied(const GameObject& teleporter) const;
    void lockEntrances(const TeleportEntrance* except = nullptr);
    void unlockEntrances();
    void deliver();
    void buildEffect();
    void updateEffect();
    ref<engine::video::shader::ShaderParameter> mEffectColours[EFFECTS];
};

}  // namespace tovak::vantrel
