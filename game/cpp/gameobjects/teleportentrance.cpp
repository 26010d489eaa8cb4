/*
 * Teleporter entrance. Attaching makes it a shadow tile with its picture and adds it to the
 * board's teleport table for its number. After the board is built it looks up its exit, and each
 * horizontal check hands crossing mobile pieces to that exit. place swaps in a locked shader while
 * the entrance is collidable. The rings are sprites with their own shader instances, rescaled and
 * refaded on each visual update.
 */
#include "game/cpp/gameobjects/teleportentrance.h"

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/mobileobject.h"
#include "game/cpp/gameobjects/teleportexit.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"
#include "tlib0/cpp/log.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

TeleportEntrance::TeleportEntrance(int number)
    : mNumber(number), mLocked(false), mExit(nullptr), mRingColor{{1, 1, 1, 1}}, mRingLast(0.0f), mRingPhase(0.0f) {}

TeleportEntrance::~TeleportEntrance() {}

void TeleportEntrance::attach(GameBoard* board, const BoardPoint& position) {
    GameObject::attach(board, position);
    ShadowObject::attach();
    attachPicture(board, position, teleporterPicture(board, mType));
    // Numbers outside 0 to TELEPORT_PAIRS - 1 are not entered in any table.
    if (mNumber >= 0 && mNumber < GameBoard::TELEPORT_PAIRS) {
        board->mTeleportTables[mNumber].push_back(this);
    }
    setLevels(10000);
    setCollidable(false);
    mLocked = false;
    mExit = nullptr;
    buildRings();
}

void TeleportEntrance::onBoardBuilt() {
    // The exit is looked up only once the whole board is built, so the exit's place in the board
    // order does not matter. A null result leaves the entrance as plain gravel.
    mExit = TeleportExit::soleExit(*mBoard, mNumber);
    TeleportExit::warnWhenUnpaired(*mBoard, mNumber, this);
}

TeleportExit* TeleportEntrance::pairedExit() const { return mExit; }

void TeleportEntrance::checkShadowH() {
    if (!isOnBoard()) {
        return;
    }
    TeleportExit* target = pairedExit();
    if (!target) {
        return;  // plain gravel
    }
    forEachCrossingPiece([&](GameObject* piece) {
        // Crossing pieces are expected to be mobile; any other piece trips the assertion and is
        // skipped.
        MobileObject* cargo = dynamic_cast<MobileObject*>(piece);
        if (!cargo) {
            TE_ASSERT(!"cargo != 0");
            return;
        }
        // The sound is requested only when the exit reports that it took the cargo.
        if (target->receive(cargo)) {
            mBoard->mSoundRequests |= BoardSound::ELECTRICITY;
        }
    });
}

void TeleportEntrance::place() {
    if (!isOnBoard()) {
        return;
    }
    const bool collidable = isCollidable();
    // mLocked records the last collidable state, so the shader changes only on a change of state.
    // Becoming collidable installs the locked shader if media has one; becoming non-collidable
    // restores the picture.
    if (collidable && !mLocked) {
        if (g_media && g_media->mLockedEntranceShader) {
            setShader(g_media->mLockedEntranceShader);
        }
    } else if (!collidable && mLocked) {
        setShader(teleporterPicture(mBoard, mType));
    }
    mLocked = collidable;
}

void TeleportEntrance::updateVisual() {
    updateRings();
    MediaObject::updateVisual();
}

void TeleportEntrance::buildRings() {
    mRings.clear();
    mRingShaders.clear();
    mRingColours.clear();
    // The matrices are always sized RINGS, while mRings, mRingShaders and mRingColours grow
    // together only when a ring is built. updateRings loops over mRings.size(), so every index it
    // uses is valid in all six vectors.
    mRingScales.assign(RINGS, geom::matrix());
    mRingTranslations.assign(RINGS, geom::matrix());
    mRingTransforms.assign(RINGS, geom::matrix());
    // Outside the extra-colour range the ring colour stays as it was, white from construction.
    if (g_media && mNumber >= 0 && mNumber < Media::EXTRA_COLOURS) {
        mRingColor = g_media->mExtraColours[mNumber];
    }
    for (int k = 0; k < RINGS; ++k) {
        mRingScales[size_t(k)].setIdentity();
        mRingTranslations[size_t(k)].setIdentity();
        mRingTransforms[size_t(k)].setIdentity();
        if (!g_media || !g_media->mTeleportRingShader) {
            continue;
        }
        ref<ISimple3DPrimitive> ring =
            createMeshPrimitive(makeSquareSpriteMesh(geom::tuple<float, 2>{{0.0f, 0.0f}}, 1.0f, 1.0f));
        ref<IndirectShader> shader = g_media->mTeleportRingShader->instantiate();
        // The parameter is kept in mRingColours so that updateRings can change its value in place
        // each frame.
        ref<ShaderParameter> colour(new ShaderParameter(ShaderValue(mRingColor)));
        shader->target->overrider->setOverride(g_media->mTemplateParams[TemplateParam::COLOUR], colour);
        ring->setShader(shader);
        if (mBoard->getPieceGroup()) {
            mBoard->getPieceGroup()->add(ring);
        }
        mRings.push_back(ring);
        mRingShaders.push_back(shader);
        mRingColours.push_back(colour);
    }
    mRingLast = float(GameBoard::now());
    mRingPhase = 0.0f;
    updateRings();
}

void TeleportEntrance::updateRings() {
    const float now = float(GameBoard::now());
    // While frozen, the time base moves to now, the added delta is zero and the rings stop.
    if (mBoard && mBoard->isFrozen()) {
        mRingLast = now;
    }
    if (mBoard && (mBoard->mFlags & OPTION_NO_ANIMATIONS)) {
        // With animations off the phase restarts each update, so only this update's small delta is
        // added.
        mRingPhase = 0.0f;
    }
    mRingPhase += (now - mRingLast) * SPIN_RATE;
    while (mRingPhase >= 1.0f) {
        mRingPhase -= 1.0f;
    }
    mRingLast = now;
    for (size_t k = 0; k < mRings.size(); ++k) {
        // Rings sit a quarter of a cycle apart. With phase 0.8, ring 1 has p = 1.05, which wraps
        // to 0.05.
        float p = float(k) * 0.25f + mRingPhase;
        while (p >= 1.0f) {
            p -= 1.0f;
        }
        const float l = 1.0f - p;
        // l falls from 1 to 0 over a cycle. Above 0.95 the ring fades in linearly: l = 1 gives
        // alpha 0 and l = 0.95 gives 1. Below that, with u = l / 0.95, alpha = u(2 - u): u = 0.5
        // gives 0.75 and l = 0 gives 0.
        const float alpha = l > 0.95f ? 1.0f - (l - 0.95f) * 19.999996f : l * 1.0526316f * (1.0f - l * 1.0526316f + 1.0f);
        mRingColours[k]->setValue(ShaderValue(geom::float4{{mRingColor.v[0], mRingColor.v[1], mRingColor.v[2], alpha}}));
        // s shrinks from 1.2 at p = 0 to 0.01 at p = 1. The offset (1 - s) / 2 keeps each ring
        // centred on the cell's middle: s = 1.2 spans from -0.1 to 1.1 around the position.
        const float s = 1.2f - p * 1.19f;
        mRingScales[k].setScale(geom::float3{{s, s, 1.0f}});
        mRingTranslations[k].setTranslation(
            geom::float3{{(1.0f - s) / 2.0f + mPosition.x, (1.0f - s) / 2.0f + mPosition.y, 0.0f}});
        mRingTransforms[k].multiply(mRingTranslations[k], mRingScales[k]);
        mRings[k]->setTransform(mRingTransforms[k]);
    }
}

void TeleportEntrance::getHelpText() {
    mHelpText =
        "     Fargate Entrance\n                     \n     Move any object \n     here and it will\n"
        "teleport to the      \nFargate Exit of the  \nsame color.          \n                     \n"
        "                     \n    Any sufficiently \nadvanced magic is    \nindistinguishable    \n"
        "from technology.     \n                     \n                     \n                     ";
}

}  // namespace tovak::vantrel
