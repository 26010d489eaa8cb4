/*
 * Animates the current flight of its exit. build makes the square primitives once. start prepares
 * a flight: it shuffles the square order and puts a new instance of the cargo's shader on the
 * chosen group. update moves each square along the straight path for the given time, and stop
 * takes the squares out of the scene. The exit calls update or stop on each unfrozen frame, so the
 * root is visible only during a flight. The exit's advanceTime reads and writes mLast to shift
 * mStart past frozen time.
 */
#include "game/cpp/gameobjects/teleportmediamanager.h"

#include <cmath>
#include <random>
#include <utility>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/gameobjects/mediaobject.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

namespace {

float ease(float v) { return (std::cos((1.0f - v) * PI_F) + 1.0f) * 0.5f; }

// One generator for every flight of the process.
std::mt19937& squareOrderGenerator() {
    // The fixed seed repeats the same sequence of square orders on every run.
    static std::mt19937 generator(4357u);
    return generator;
}

// One quad drawn as a two-triangle strip, whose corners and texture coordinates come from the
// given streams.
ref<ISimple3DPrimitive> makeSquare(const std::vector<VertexStream>& streams) {
    ref<ISimple3DPrimitive> p = g_media->mSimple3D->createPrimitive();
    p->setVertexStreams(streams);
    p->setVertexDeclaration(g_media->mPosTexDeclaration);
    p->setPrimitiveType(PrimitiveType::TRIANGLE_STRIP);
    p->setPrimitiveCount(2);
    return p;
}

}  // namespace

TeleportMediaManager::TeleportMediaManager()
    : mFrom{0, 0}, mTo{0, 0}, mStart(0.0f), mLast(0.0f), mDuration(1.0f), mSquares(nullptr) {
    for (int k = 0; k < SQUARES; ++k) {
        mOrder[k] = k;
    }
    mTransform.setIdentity();
}

TeleportMediaManager::~TeleportMediaManager() {}

void TeleportMediaManager::build(GameBoard* board) {
    mRoot = ref<EntityGroup>(new EntityGroup());
    mItemSquares = ref<EntityGroup>(new EntityGroup());
    mPieceSquares = ref<EntityGroup>(new EntityGroup());
    if (board->getPieceGroup()) {
        board->getPieceGroup()->add(mRoot);
    }
    // Without media or its 3D device, the square arrays stay null and update skips every square.
    if (g_media && g_media->mSimple3D) {
        for (int k = 0; k < SQUARES; ++k) {
            mItemSquare[k] = makeSquare(g_media->mGridQuads[k]);
            mItemSquares->add(mItemSquare[k]);
            mPieceSquare[k] = makeSquare(g_media->mScaledGridQuads[k]);
            mPieceSquares->add(mPieceSquare[k]);
        }
    }
    mRoot->setVisible(false);
    mItemSquares->setVisible(true);
    mPieceSquares->setVisible(true);
}

void TeleportMediaManager::start(const BoardPoint& from, const BoardPoint& to, float startTime, float duration,
                                 MediaObject* cargo) {
    mFrom = from;
    mTo = to;
    mStart = mLast = startTime;
    mDuration = duration;
    for (int k = 0; k < SQUARES; ++k) {
        mOrder[k] = k;
    }
    std::uniform_int_distribution<int> pick(0, SQUARES - 1);
    // Only pairs are swapped, so mOrder stays a permutation of 0..63.
    for (int swap = 0; swap < 128; ++swap) {
        const int a = pick(squareOrderGenerator());
        const int b = pick(squareOrderGenerator());
        std::swap(mOrder[a], mOrder[b]);
    }
    mCargo = cargo;
    mShader = nullptr;
    if (cargo && cargo->mShader) {
        mShader = cargo->mShader->instantiate();
        mShader->target->priority = getOrderOffset("teleport_squareling");
    }
    mRoot->clear();
    // A cargo with a colour (mColor >= 0) uses the full-texture squares; any other cargo uses the
    // scaled ones.
    const bool item = cargo && cargo->mColor >= 0;
    mRoot->add(item ? mItemSquares : mPieceSquares);
    mSquares = item ? mItemSquare : mPieceSquare;
    for (int k = 0; k < SQUARES; ++k) {
        // Without a cargo shader, the squares keep the shader of an earlier flight.
        if (mSquares[k] && mShader) {
            mSquares[k]->setShader(mShader);
        }
    }
}

void TeleportMediaManager::update(float now) {
    mRoot->setVisible(true);
    mLast = now;
    if (!mSquares) {
        return;
    }
    // The flight's fraction: 0 at the start and 1 at the end. A zero duration counts as finished.
    const float e = mDuration > 0.0f ? (now - mStart) / mDuration : 1.0f;
    for (int k = 0; k < SQUARES; ++k) {
        // Square k waits mOrder[k] / 63 × 0.4 of the flight, then flies for 0.6 of it. So order 0
        // flies over 0..0.6 and order 63 lands exactly at e = 1.
        const float delay = float(mOrder[k]) * (1.0f / 63.0f) * 0.4f;
        BoardPoint at = mFrom;
        if (e > delay + 0.6f) {
            at = mTo;
        } else if (e >= delay) {
            // Dividing by 0.6 maps the square's own flight onto 0..1 before the double easing.
            const float g = ease(ease((e - delay) * 1.6666666f));
            at = BoardPoint{mFrom.x + g * (mTo.x - mFrom.x), mFrom.y + g * (mTo.y - mFrom.y)};
        }
        mTransform.setTranslation(geom::float3{{at.x, at.y, 0.0f}});
        if (mSquares[k]) {
            mSquares[k]->setTransform(mTransform);
        }
    }
}

void TeleportMediaManager::stop() {
    mRoot->clear();
    mRoot->setVisible(false);
}

}  // namespace tovak::vantrel
