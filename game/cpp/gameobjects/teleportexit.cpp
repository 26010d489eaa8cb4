/*
 * Runs the exit side of a teleporter number. attach registers the exit on the board and hooks
 * updateCollidability into two update phases, and onBoardBuilt decides whether this exit governs
 * the number. receive, called for a piece that crosses an entrance, moves the cargo far off the
 * board and starts the flight animation in the TeleportMediaManager; checkShadowH then calls
 * deliver once the flight time is over, which puts the cargo on the exit. mState and mGoverns
 * decide which tiles are collidable: the entrances in mBoard->mTeleportTables[mNumber] and the
 * exit itself. place only swaps the picture when that collidability changes, and four coloured
 * sprites turn and fade over the tile every frame.
 */
#include "game/cpp/gameobjects/teleportexit.h"

#include <cmath>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/mobileobject.h"
#include "game/cpp/gameobjects/teleportentrance.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

namespace {
// Angles in radians. The quarter turn staggers the fade cycles of the four effects, and the eighth
// turn offsets their rotations.
const float PI_OVER_8 = 0.39269909f;
const float PI_OVER_2 = 1.5707964f;
}  // namespace

// reportState prints this name as exit_state.
const char* CollidabilityState::name(int state) {
    switch (state) {
        case EXIT_OCCUPIED: return "EXIT_OCCUPIED";
        case ENTRANCE_OCCUPIED: return "ENTRANCE_OCCUPIED";
        case OPEN: return "OPEN";
        case IN_TRANSIT: return "IN_TRANSIT";
        default: return "?";
    }
}

// The catalogue is keyed by the board's permuted type code, not the raw one. Without global media
// or a board, no lookup is made.
ref<IndirectShader> teleporterPicture(const GameBoard* board, int typeCode) {
    if (!g_media || !board) {
        return ref<IndirectShader>();
    }
    auto found = g_media->mObjectShaders.find(board->permutedTypeCode(typeCode));
    return found == g_media->mObjectShaders.end() ? ref<IndirectShader>() : found->second;
}

// Only the number matters from construction; attach sets the per-board fields again.
TeleportExit::TeleportExit(int number)
    : mTransitStart(0.0f),
      mTransitDuration(0.0f),
      mState(CollidabilityState::OPEN),
      mLocked(false),
      mWaitingEntrance(nullptr),
      mNumber(number),
      mEffectColor{{1, 1, 1, 1}},
      mEffectLast(0.0f),
      mEffectStart(0.0f),
      mGoverns(false) {}

TeleportExit::~TeleportExit() {}

// Resets every lock and flight field, so an attached exit starts OPEN and uncollidable at level
// 10000, and mGoverns stays false until onBoardBuilt. An out-of-range number is not registered in
// mTeleportExits but still gets both phases. The phases run updateCollidabilityOnBoard, which
// skips the update while the exit is off the board. buildEffect comes last because it dereferences
// mBoard, which GameObject::attach has set.
void TeleportExit::attach(GameBoard* board, const BoardPoint& position) {
    GameObject::attach(board, position);
    ShadowObject::attach();
    attachPicture(board, position, teleporterPicture(board, mType));
    if (mNumber >= 0 && mNumber < GameBoard::TELEPORT_PAIRS) {
        board->mTeleportExits[mNumber] = this;
    }
    mTransitStart = 0.0f;
    setLevels(10000);
    setCollidable(false);
    mState = CollidabilityState::OPEN;
    mLocked = false;
    mWaitingEntrance = nullptr;
    mGoverns = false;
    mMediaManager = ref<TeleportMediaManager>(new TeleportMediaManager());
    mMediaManager->build(board);
    board->addUpdatePhase<&TeleportExit::updateCollidabilityOnBoard>(Phase::TELEPORT_COLLIDABILITY_V, this);
    board->addUpdatePhase<&TeleportExit::updateCollidabilityOnBoard>(Phase::TELEPORT_COLLIDABILITY_H, this);
    buildEffect();
}

// Counts only the exits of the number that are on the board. For example, two exits numbered 3
// give a count of 2 and null, so neither of them governs.
TeleportExit* TeleportExit::soleExit(const GameBoard& board, int number) {
    TeleportExit* found = nullptr;
    int count = 0;
    for (int i = 0; i < board.mObjectCount; ++i) {
        TeleportExit* e = dynamic_cast<TeleportExit*>(board.mObjects[i].get());
        if (e && e->mNumber == number && e->isOnBoard()) {
            found = e;
            ++count;
        }
    }
    return count == 1 ? found : nullptr;
}

// Only the first teleporter of the number in object order logs, exit or entrance, so a number
// warns once however many of its teleporters call this.
void TeleportExit::warnWhenUnpaired(const GameBoard& board, int number, const GameObject* caller) {
    int exits = 0, entrances = 0;
    const GameObject* first = nullptr;
    for (int i = 0; i < board.mObjectCount; ++i) {
        const GameObject* p = board.mObjects[i].get();
        const TeleportExit* x = dynamic_cast<const TeleportExit*>(p);
        const TeleportEntrance* n = dynamic_cast<const TeleportEntrance*>(p);
        if ((x && x->mNumber == number) || (n && n->mNumber == number)) {
            first = first ? first : p;
            exits += x ? 1 : 0;
            entrances += n ? 1 : 0;
        }
    }
    // For example, no exit and two entrances: the first entrance found logs "0 exits and 2
    // entrances".
    if (first == caller && exits != 1) {
        TE_LOG(WARN)("teleporter %d has %d exits and %d entrances: its entrances act as gravel", number, exits,
                     entrances);
    }
}

// Must run after every object is on the board, because soleExit scans all objects. Until then,
// mGoverns is false and the exit locks no entrance.
void TeleportExit::onBoardBuilt() {
    mGoverns = soleExit(*mBoard, mNumber) == this;
    warnWhenUnpaired(*mBoard, mNumber, this);
}

// The teleporter asked about can be this exit or one of its entrances. It counts as occupied when
// the board reports any object touching it.
bool TeleportExit::isOccupied(const GameObject& teleporter) const {
    Bitset touching;
    mBoard->getTouchingObjects(touching, &teleporter);
    return touching.any();
}

// The entrance passed in is the one a piece stands on; locking it too would push that piece back.
// A non-governing exit returns at once, so a number with several exits never locks its entrances.
void TeleportExit::lockEntrances(const TeleportEntrance* except) {
    if (!mGoverns) {
        return;
    }
    for (TeleportEntrance* e : mBoard->mTeleportTables[mNumber]) {
        if (e != except) {
            e->setCollidable(true);
        }
    }
}

void TeleportExit::unlockEntrances() {
    if (!mGoverns) {
        return;
    }
    for (TeleportEntrance* e : mBoard->mTeleportTables[mNumber]) {
        e->setCollidable(false);
    }
}

// Each call takes at most one step. EXIT_OCCUPIED and ENTRANCE_OCCUPIED fall back to OPEN once
// their piece has gone, and OPEN moves on when a piece appears. IN_TRANSIT is left only through
// deliver.
void TeleportExit::updateCollidability() {
    switch (mState) {
        case CollidabilityState::EXIT_OCCUPIED:
            if (!isOccupied(*this)) {
                mState = CollidabilityState::OPEN;
                setCollidable(false);
                unlockEntrances();
            }
            break;
        case CollidabilityState::ENTRANCE_OCCUPIED:
            // A null waiting entrance also reopens, so the state cannot stay waiting on no
            // entrance.
            if (!mWaitingEntrance || !isOccupied(*mWaitingEntrance)) {
                mState = CollidabilityState::OPEN;
                mWaitingEntrance = nullptr;
                setCollidable(false);
                unlockEntrances();
            }
            break;
        case CollidabilityState::OPEN:
            // The exit is checked before the entrances, so a piece on the exit takes precedence:
            // the exit stays uncollidable and every entrance locks.
            if (isOccupied(*this)) {
                mState = CollidabilityState::EXIT_OCCUPIED;
                lockEntrances();
                break;
            }
            // A non-governing exit watches only its own tile.
            if (!mGoverns) {
                break;
            }
            // The first occupied entrance in table order wins. Its piece may stay, while the other
            // entrances and the exit lock so that no second piece arrives meanwhile.
            for (TeleportEntrance* e : mBoard->mTeleportTables[mNumber]) {
                if (isOccupied(*e)) {
                    mState = CollidabilityState::ENTRANCE_OCCUPIED;
                    mWaitingEntrance = e;
                    lockEntrances(e);
                    setCollidable(true);
                    break;
                }
            }
            break;
        case CollidabilityState::IN_TRANSIT: break;
        default: TE_NOTREACHED("Invalid CollidabilityState in update_TELEPORT_COLLIDABILITY_1");
    }
}

bool TeleportExit::receive(MobileObject* cargo) {
    if (!cargo) {
        TE_LOG(ERROR)("trying to teleport a non MediaObject");
        return false;
    }
    if (mState == CollidabilityState::IN_TRANSIT) {
        // One flight at a time: the piece stays where it is.
        return false;
    }
    const float now = float(GameBoard::now());
    mState = CollidabilityState::IN_TRANSIT;
    // Any waiting entrance is dropped: from here every tile of the number stays locked until the
    // flight ends.
    mWaitingEntrance = nullptr;
    mCargo = cargo;
    cargo->mFlags |= TELEPORTING;
    mTransitStart = now;
    const float dx = cargo->mPosition.x - mPosition.x;
    const float dy = cargo->mPosition.y - mPosition.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // d is the straight-line distance in cells. For example, d = 3 gives (8 + 2 × 3) = 14 tick
    // lengths.
    mTransitDuration = (TEN_TICKS - TWO_TICKS) + d * TWO_TICKS;
    // Cut down to a whole number of UPDATE_TIME steps. For example, a diagonal neighbour with d ≈
    // 1.41 gives about 10.83 tick lengths, cut to 10.
    mTransitDuration = std::trunc(mTransitDuration / UPDATE_TIME) * UPDATE_TIME;
    // Must come before the cargo is moved, because the animation starts from the cargo's present
    // position.
    mMediaManager->start(cargo->mPosition, mPosition, now, mTransitDuration, cargo);
    // The hood holds the cargo where the tick found it: clear that, then
    // where it is now.
    const BoardPoint tickStart = cargo->mPrevPosition;
    mBoard->removeFromHood(cargo);
    cargo->mPrevPosition = cargo->mPosition;
    // The second removal clears the cell of the current position, which differs from the
    // tick-start cell when the piece moved this tick.
    mBoard->removeFromHood(cargo);
    // This tick's displacement, kept so the velocity can be rebuilt around the jump.
    const BoardPoint moved{cargo->mPosition.x - tickStart.x, cargo->mPosition.y - tickStart.y};
    // Distinct board positions stay distinct off the board. For example, (2, 5) becomes (300,
    // 600).
    cargo->mPosition = BoardPoint{(cargo->mPosition.x + 1.0f) * 100.0f, (cargo->mPosition.y + 1.0f) * 100.0f};
    // Far off the board it meets nothing and no hood cell holds it. The jump
    // does not count as motion: the cargo keeps the velocity of this tick
    // through the flight and out of the exit.
    cargo->mPrevPosition = BoardPoint{cargo->mPosition.x - moved.x, cargo->mPosition.y - moved.y};
    cargo->startMove(cargo->mPosition, cargo->mPosition);
    // For a governing exit, the exit and every entrance lock for the whole flight, so nothing else
    // reaches either side.
    setCollidable(true);
    lockEntrances();
    return true;
}

// The flight ends on the first check after more than mTransitDuration has passed since
// mTransitStart. advanceTime shifts mTransitStart, so time spent frozen does not count.
void TeleportExit::checkShadowH() {
    if (!isOnBoard() || mState != CollidabilityState::IN_TRANSIT) {
        return;
    }
    const float now = float(GameBoard::now());
    if (now - mTransitStart <= mTransitDuration) {
        return;
    }
    deliver();
}

// Ends a flight in EXIT_OCCUPIED. The exit is uncollidable so the cargo can stand on it, while the
// entrances stay locked until updateCollidability sees the exit empty.
void TeleportExit::deliver() {
    MobileObject* cargo = mCargo.get();
    if (!cargo || !cargo->isOnBoard()) {
        // The cargo left the board during the flight (a dying item's death
        // ended): nothing arrives and the number opens again.
        mState = CollidabilityState::OPEN;
        setCollidable(false);
        unlockEntrances();
        return;
    }
    // The jump from the flight position keeps the cargo's own motion of this
    // tick, so it leaves the exit with the velocity it arrived with.
    cargo->mPrevPosition.x += mPosition.x - cargo->mPosition.x;
    cargo->mPrevPosition.y += mPosition.y - cargo->mPosition.y;
    cargo->mPosition = mPosition;
    cargo->mFlags &= ~TELEPORTING;
    cargo->startMove(cargo->mPosition, cargo->mPosition);
    // The cargo goes back into the hood only now, so neighbourhood lookups find it at the exit.
    mBoard->addToHood(cargo);
    mState = CollidabilityState::EXIT_OCCUPIED;
    setCollidable(false);
    lockEntrances();
    // The release bit is ORed in, so sound requests already made this tick are kept.
    mBoard->mSoundRequests |= BoardSound::RELEASE;
}

// mLocked holds the collidability seen at the last call, so the picture changes only on a
// transition. When locking it switches to the locked picture if one exists; when unlocking it
// returns to the catalogue picture.
void TeleportExit::place() {
    if (!isOnBoard()) {
        return;
    }
    const bool collidable = isCollidable();
    if (collidable && !mLocked) {
        if (g_media && g_media->mLockedExitShader) {
            setShader(g_media->mLockedExitShader);
        }
    } else if (!collidable && mLocked) {
        setShader(teleporterPicture(mBoard, mType));
    }
    mLocked = collidable;
}

// While the board is frozen, the flight animation neither advances nor stops. Otherwise it follows
// the board clock during IN_TRANSIT and is hidden in every other state.
void TeleportExit::updateVisual() {
    updateEffect();
    MediaObject::updateVisual();
    if (mBoard && !mBoard->isFrozen()) {
        if (mState == CollidabilityState::IN_TRANSIT) {
            mMediaManager->update(float(GameBoard::now()));
        } else {
            mMediaManager->stop();
        }
    }
}

// d is the time since the media manager's mLast, which update sets on each unfrozen frame. For
// example, mLast = 12.0 and now = 15.0 move both start times 3.0 later.
void TeleportExit::advanceTime(float now) {
    const float d = now - mMediaManager->mLast;
    mMediaManager->mStart += d;
    mTransitStart += d;
    mMediaManager->mLast = now;
    GameObject::advanceTime(now);
}

// The colour is the number's extra colour when one exists, else white. The matrices are reset even
// without the effect shader; in that case the effects stay null and updateEffect skips them. Each
// sprite gets its own shader instance and colour parameter, so the sprites fade independently.
// mBoard must already be set.
void TeleportExit::buildEffect() {
    if (g_media && mNumber >= 0 && mNumber < Media::EXTRA_COLOURS) {
        mEffectColor = g_media->mExtraColours[mNumber];
    }
    for (int i = 0; i < EFFECTS; ++i) {
        mEffectRotation[i].setIdentity();
        mEffectCentring[i].setIdentity();
        mEffectScale[i].setIdentity();
        mEffectPlacement[i].setIdentity();
        mEffectTransform[i].setIdentity();
        if (!g_media || !g_media->mTeleportExitEffectShader) {
            continue;
        }
        mEffects[i] = createMeshPrimitive(makeSquareSpriteMesh(geom::tuple<float, 2>{{0.0f, 0.0f}}, 1.0f, 1.0f));
        mEffectShaders[i] = g_media->mTeleportExitEffectShader->instantiate();
        mEffectColours[i] = ref<ShaderParameter>(new ShaderParameter(
            ShaderValue(geom::float4{{mEffectColor.v[0], mEffectColor.v[1], mEffectColor.v[2], 0.5f}})));
        mEffectShaders[i]->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::COLOUR],
                                                          mEffectColours[i]);
        mEffects[i]->setShader(mEffectShaders[i]);
        if (mBoard->getPieceGroup()) {
            mBoard->getPieceGroup()->add(mEffects[i]);
        }
    }
    // Both clocks start now, so the cycle begins at e = 0.
    mEffectLast = mEffectStart = float(GameBoard::now());
    updateEffect();
}

// While frozen, the start moves with the clock, so e stays put. With animations off, the start is
// pinned at now every frame, which holds e at 0.
void TeleportExit::updateEffect() {
    const float now = float(GameBoard::now());
    if (mBoard && mBoard->isFrozen()) {
        mEffectStart += now - mEffectLast;
        mEffectLast = now;
    }
    if (mBoard && (mBoard->mFlags & OPTION_NO_ANIMATIONS)) {
        mEffectStart = now;
    }
    const float e = now - mEffectStart;
    for (int i = 0; i < EFFECTS; ++i) {
        if (!mEffects[i]) {
            continue;
        }
        // Effect i shows only while cos(a) > 0, half of each cycle, with alpha 0.9 × cos(a). For
        // example, at e = 0 effect 0 has a = 0 and alpha 0.9, while effect 2 has a = π and is
        // hidden.
        const float a = float(i) * PI_OVER_2 + 1.5f * e;
        float c = std::cos(a);
        if (c <= 0.0f) {
            mEffects[i]->setVisible(false);
            continue;
        }
        mEffects[i]->setVisible(true);
        c = std::min(c, 1.0f);
        mEffectColours[i]->setValue(
            ShaderValue(geom::float4{{mEffectColor.v[0], mEffectColor.v[1], mEffectColor.v[2], 0.9f * c}}));
        // The size runs from 0.1 to 1.2 as sin(a) goes from −1 to 1. For example, sin(a) = 0 gives
        // 0.65.
        const float s = 1.1f * std::min(1.0f, std::max(0.0f, (std::sin(a) + 1.0f) / 2.0f)) + 0.1f;
        const float angle = 1.5f * e + float(i) * PI_OVER_8;
        // The unit square is rotated about its centre: shifted so its centre sits at the origin,
        // rotated, shifted back, then scaled. It is then placed (1 − s)/2 in from the tile corner,
        // so the scaled square stays centred on the tile.
        geom::matrix back, m;
        mEffectCentring[i].setTranslation(geom::float3{{-0.5f, -0.5f, 0.0f}});
        back.setTranslation(geom::float3{{0.5f, 0.5f, 0.0f}});
        mEffectRotation[i].setRotation(0.0f, 0.0f, angle);
        mEffectScale[i].setScale(geom::float3{{s, s, 1.0f}});
        mEffectPlacement[i].setTranslation(
            geom::float3{{(1.0f - s) / 2.0f + mPosition.x, (1.0f - s) / 2.0f + mPosition.y, 0.0f}});
        m.multiply(mEffectRotation[i], mEffectCentring[i]);
        m.multiply(back, m);
        m.multiply(mEffectScale[i], m);
        mEffectTransform[i].multiply(mEffectPlacement[i], m);
        mEffects[i]->setTransform(mEffectTransform[i]);
    }
    mEffectLast = now;
}

void TeleportExit::reportState(StateReport& out) const {
    out.field("exit_state", std::string(CollidabilityState::name(mState)));
}

void TeleportExit::getHelpText() {
    mHelpText =
        "     Fargate Exit    \n                     \n     Move any object \n     onto a Fargate  \n"
        "Entrance of the same \ncolor and it will be \nteleported here.     \n                     \n"
        "                     \n    Any sufficiently \nadvanced magic is    \nindistinguishable    \n"
        "from technology.     \n                     \n                     \n                     ";
}

}  // namespace tovak::vantrel
