/*
 * Keeps a piece's picture in step with its board state. attachPicture creates the sprite, sets its
 * shader, makes the rotation, scale and offset parameters and registers place for the PLACE phase.
 * place starts a one-tick glide from the last target to the new position, rotation and scale;
 * updateVisual, called each frame, runs animate, which interpolates that glide, writes the
 * transform and the parameters, and steps the frame animation. Parameters reach the shader only
 * through overrideTemplate.
 */
#include "game/cpp/gameobjects/mediaobject.h"

#include <cmath>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

namespace {
// Only subtracts: 7.0 becomes about 0.717, while a negative angle comes back unchanged.
float reduceAngle(float a) {
    while (a >= TWO_PI_F) {
        a -= TWO_PI_F;
    }
    return a;
}
}  // namespace

MediaObject::MediaObject()
    : mAnimFrom{0, 0},
      mDrawPosition{0, 0},
      mAnimTo{0, 0},
      mScaleFrom(1.0f),
      mDrawScale(1.0f),
      mScaleTo(1.0f),
      mRotationFrom(0.0f),
      mDrawRotation(0.0f),
      mRotationTo(0.0f),
      mExtraRotation(0.0f),
      mAnimStart(0.0f),
      mFrame(0),
      mPreviousFrame(0),
      mFrameCount(1),
      mTargetFrame(0),
      mFrameRate(1.0f),
      mLastFrameTime(-999.0f) {
    mTransform.setIdentity();
}

MediaObject::~MediaObject() {}

// The piece's parameter replaces the catalogue's template parameter on its
// shader.
void MediaObject::overrideTemplate(int templateIndex, const ref<ShaderParameter>& parameter) {
    // Silently does nothing when the shader, its target or the media globals are absent.
    if (mShader && mShader->target && g_media) {
        mShader->target->overrider->setOverride(g_media->mTemplateParams[templateIndex], parameter);
    }
}

void MediaObject::setRotation(float angle) {
    if (!mRotationParam) {
        return;
    }
    mRotationParam->setFloat3(geom::float3{{0.0f, 0.0f, angle}});
    overrideTemplate(TemplateParam::ROTATION, mRotationParam);
}

void MediaObject::setScale(float scale) {
    if (!mScaleParam) {
        return;
    }
    mScaleParam->setFloat3(geom::float3{{scale, scale, 1.0f}});
    overrideTemplate(TemplateParam::SCALE, mScaleParam);
}

void MediaObject::setOffset(float x, float y) {
    if (!mOffsetParam) {
        return;
    }
    mOffsetParam->setFloat3(geom::float3{{-x, -y, 0.0f}});
    overrideTemplate(TemplateParam::OFFSET, mOffsetParam);
}

float MediaObject::computeRotation() const {
    // The piece's own rotation, plus the board's angle for pieces flagged ROTATES_WITH_BOARD, plus
    // mStupidInfo.mAngle and mExtraRotation, reduced below two pi.
    float r = mBaseRotation;
    if ((mFlags & ROTATES_WITH_BOARD) && mBoard) {
        r += mBoard->getBoardAngle();
    }
    r += mStupidInfo.mAngle + mExtraRotation;
    return reduceAngle(r);
}

// The picture glides from where the last tick's animation ended to the
// piece's new position, rotation and scale.
void MediaObject::place() {
    if (isOnBoard()) {
        // Targets come first in the call: the new position, rotation and scale are the targets and
        // the previous targets are the starting points.
        startAnimation(mPosition, mAnimTo, computeRotation(), mRotationTo, mScale, mScaleTo);
    }
}

void MediaObject::updateVisual() { animate(); }

void MediaObject::animate() {
    const float now = float(GameBoard::now());
    // f is the share of one tick since the glide began; half a tick in, it is 0.5 and the picture
    // sits midway between mAnimFrom and mAnimTo.
    float f = (now - mAnimStart) / UPDATE_TIME;
    if (f > 1.0f + GRID_EPSILON) {
        f = 1.0f;
    }
    mDrawPosition.x = mAnimFrom.x + (mAnimTo.x - mAnimFrom.x) * f;
    mDrawPosition.y = mAnimFrom.y + (mAnimTo.y - mAnimFrom.y) * f;
    // Turns the shorter way: from 6.0 to 0.2 the gap exceeds pi, so 2pi is added to the target,
    // giving about 6.48, and the picture turns about 0.48 forward instead of 5.8 back; the drawn
    // angle is reduced again.
    if (mRotationFrom - mRotationTo > PI_F) {
        mRotationTo += TWO_PI_F;
    }
    if (mRotationTo - mRotationFrom > PI_F) {
        mRotationFrom += TWO_PI_F;
    }
    mDrawRotation = reduceAngle(mRotationFrom + (mRotationTo - mRotationFrom) * f);
    mDrawScale = mScaleFrom + (mScaleTo - mScaleFrom) * f;
    mTransform.setTranslation(geom::float3{{mDrawPosition.x, mDrawPosition.y, 0.0f}});
    setRotation(mDrawRotation);
    setScale(mDrawScale);
    if (mEntity) {
        mEntity->setTransform(mTransform);
    }
    advanceFrame();
}

void MediaObject::advanceFrame() {
    if (!isOnBoard() || mFrameCount <= 1) {
        return;
    }
    // Looping pieces cycle for ever unless the board sets OPTION_NO_ANIMATIONS; others step only
    // toward mTargetFrame, and -1 means no target.
    const bool looping = isAnimated() && !(mBoard->mFlags & OPTION_NO_ANIMATIONS);
    if (mTargetFrame == -1 && !looping) {
        return;
    }
    const float now = float(GameBoard::now());
    // One frame lasts 20 ticks divided by mFrameRate: at rate 1 it changes every 20 UPDATE_TIMEs,
    // at rate 4 every 5.
    const float period = (1.0f / mFrameRate) * (20.0f * UPDATE_TIME);
    if (!(now > mLastFrameTime + period)) {
        return;
    }
    if (mBoard->isFrozen()) {
        // The timer is held one period back, so the frame steps on the first call after the freeze
        // ends.
        mLastFrameTime = now - period;
        return;
    }
    mLastFrameTime = now;
    int next = mFrame;
    if (looping || (mTargetFrame != -1 && mTargetFrame != mFrame)) {
        // Steps one and wraps: with 3 frames, 2 goes to 0. A non-looping piece stops once mFrame
        // equals mTargetFrame.
        next = (mFrame + 1) % mFrameCount;
    }
    mPreviousFrame = mFrame;
    if (next != mFrame) {
        mFrame = next;
        // updateAnimationFrame runs only on a real change; mPreviousFrame is updated either way.
        updateAnimationFrame();
    }
}

void MediaObject::updateAnimationFrame() {}

bool MediaObject::isAnimated() { return false; }

void MediaObject::attachPicture(GameBoard* board, const BoardPoint& position, const ref<IndirectShader>& shader) {
    mExtraRotation = 0.0f;
    mFrame = 0;
    mPreviousFrame = 0;
    mFrameCount = 1;
    mTargetFrame = 0;
    mFrameRate = 1.0f;
    mLastFrameTime = -999.0f;

    const float extent = isItemTypeCode(mType) ? 1.0f : 0.625f;
    mEntity = createMeshPrimitive(makeSquareSpriteMesh(geom::tuple<float, 2>{{0.0f, 0.0f}}, 1.0f, extent));
    mShader = shader;
    if (shader) {
        // A null shader leaves the sprite without one until setShader gives it one.
        mEntity->setShader(shader);
    }
    if (board->getPieceGroup()) {
        board->getPieceGroup()->add(mEntity);
    }
    // The parameters exist before the first animation writes them.
    mRotationParam = ref<ShaderParameter>(new ShaderParameter(ShaderValueType::float3));
    mScaleParam = ref<ShaderParameter>(new ShaderParameter(ShaderValueType::float3));
    mOffsetParam = ref<ShaderParameter>(new ShaderParameter(ShaderValueType::float3));
    const float rotation = computeRotation();
    // A zero-length glide at the attach position, so the first frames draw the picture in place.
    startAnimation(position, position, rotation, rotation, mScale, mScale);
    board->addUpdatePhase<&MediaObject::place>(Phase::PLACE, this);
}

void MediaObject::setShader(const ref<IndirectShader>& shader) {
    mShader = shader;
    if (mEntity && shader) {
        mEntity->setShader(shader);
    }
    // A focused piece also refreshes the info panel's picture; the closing updateVisual redraws
    // with the new shader at once.
    if ((mFlags & FOCUSED) && mBoard) {
        mBoard->setInfoPicture(mShader, mColor >= 0);
    }
    updateVisual();
}

void MediaObject::startAnimation(const BoardPoint& positionTo, const BoardPoint& positionFrom, float rotationTo,
                                 float rotationFrom, float scaleTo, float scaleFrom) {
    mAnimFrom = positionFrom;
    mDrawPosition = positionFrom;
    mAnimTo = positionTo;
    mScaleFrom = mDrawScale = scaleFrom;
    mScaleTo = scaleTo;
    // Both angles are reduced here, so animate's shorter-way test compares values below two pi.
    mRotationFrom = mDrawRotation = reduceAngle(rotationFrom);
    mRotationTo = reduceAngle(rotationTo);
    mAnimStart = float(GameBoard::now());
}

// Moves the picture without touching rotation or scale, which keep their current glide.
void MediaObject::startMove(const BoardPoint& positionTo, const BoardPoint& positionFrom) {
    mAnimFrom = positionFrom;
    mDrawPosition = positionFrom;
    mAnimTo = positionTo;
    mAnimStart = float(GameBoard::now());
}

void MediaObject::setTurnAngle(float angle) {
    // All three angles become equal, so the picture shows the new angle at once instead of turning
    // toward it.
    mRotationFrom = mDrawRotation = mRotationTo = mBaseRotation + angle;
}

void MediaObject::showInfo() {
    if (!mBoard) {
        return;
    }
    mBoard->setInfoPicture(mShader, mColor >= 0);
    mBoard->setInfoText(mHelpText);
    mBoard->mInfoTypeCode = mType;
    mBoard->showInfoPanel();
}

ref<IndirectShader> MediaObject::pictureShaderInstance() const {
    if (!g_media || !mBoard) {
        return ref<IndirectShader>();
    }
    // The catalogue is keyed by permutedTypeCode(mType), not mType, and each call makes a new
    // instance.
    auto found = g_media->mObjectShaders.find(mBoard->permutedTypeCode(mType));
    if (found == g_media->mObjectShaders.end() || !found->second) {
        return ref<IndirectShader>();
    }
    return found->second->instantiate();
}

}  // namespace tovak::vantrel
