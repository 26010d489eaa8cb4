#include "game/cpp/gameobjects/mediaobject.h"

#include <cmath>

#include "game/cpp/gameboard/gameboard.h"
#include "game/cpp/media/media_globals.h"
#include "game/cpp/media/media_util.h"

namespace tovak::vantrel {

using namespace engine::video;
using namespace engine::video::shader;

namespace {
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

MediaObject::~MediaObject() {
    // A held override names its piece.
    applyHeldOverrides();
}

inline void MediaObject::overrideTemplate(int templateIndex, const ref<ShaderParameter>& parameter,
                                          uint32_t& hint) {
    if (templateIndex != TemplateParam::OFFSET) {
        // A held turn or scale override of the same picture goes first.
        applyHeldOverrides();
    }
    if (mShader && mShader->target && g_media) {
        // One lookup, at the hint first: an override already in place is left
        // as it is.
        mShader->target->overrider->setOverride(g_media->mTemplateParams[templateIndex], parameter, hint);
    }
}

inline void MediaObject::showTurnAndScale(float angle, float scale) {
    // setRotation(angle), then setScale(scale), with the shader's overrider
    // found once: setting an override changes neither the shader nor the
    // catalogue.
    ShaderParameterOverrider* overrider =
        mShader && mShader->target && g_media ? mShader->target->overrider.get() : nullptr;
    // In a tick the overrides are held (applyHeldOverrides).
    const bool hold = GameBoard::sTickClockHeld;
    const auto show = [&](bool isScale) {
        if (!overrider) {
            return;
        }
        if (hold) {
            holdOverride(overrider, isScale);
        } else {
            setTurnOrScaleOverride(*overrider, isScale);
        }
    };
    if (mRotationParam) {
        mRotationParam->setFloat3(geom::float3{{0.0f, 0.0f, angle}});
        show(false);
    }
    if (mScaleParam) {
        mScaleParam->setFloat3(geom::float3{{scale, scale, 1.0f}});
        show(true);
    }
}

inline void MediaObject::setTurnOrScaleOverride(ShaderParameterOverrider& overrider, bool scale) {
    if (scale) {
        overrider.setOverride(g_media->mTemplateParams[TemplateParam::SCALE], mScaleParam, mScaleHint);
    } else {
        overrider.setOverride(g_media->mTemplateParams[TemplateParam::ROTATION], mRotationParam, mRotationHint);
    }
}

void MediaObject::holdOverride(ShaderParameterOverrider* overrider, bool scale) {
    // One held override for each picture's turn and scale: the last piece
    // to set it.
    for (HeldOverride& h : sHeldOverrides) {
        if (h.overrider == overrider && h.scale == scale) {
            h.owner = this;
            return;
        }
    }
    sHeldOverrides.push_back(HeldOverride{overrider, this, scale});
}

void MediaObject::applyHeldOverridesNow() {
    // Taken first: a setting may not hold another one.
    std::vector<HeldOverride> held;
    held.swap(sHeldOverrides);
    if (g_media) {
        for (const HeldOverride& h : held) {
            h.owner->setTurnOrScaleOverride(*h.overrider, h.scale);
        }
    }
    // The list keeps its room for the next tick.
    held.clear();
    if (sHeldOverrides.empty()) {
        sHeldOverrides.swap(held);
    }
}

void MediaObject::setRotation(float angle) {
    if (!mRotationParam) {
        return;
    }
    mRotationParam->setFloat3(geom::float3{{0.0f, 0.0f, angle}});
    overrideTemplate(TemplateParam::ROTATION, mRotationParam, mRotationHint);
}

void MediaObject::setScale(float scale) {
    if (!mScaleParam) {
        return;
    }
    mScaleParam->setFloat3(geom::float3{{scale, scale, 1.0f}});
    overrideTemplate(TemplateParam::SCALE, mScaleParam, mScaleHint);
}

void MediaObject::setOffset(float x, float y) {
    if (!mOffsetParam) {
        return;
    }
    mOffsetParam->setFloat3(geom::float3{{-x, -y, 0.0f}});
    overrideTemplate(TemplateParam::OFFSET, mOffsetParam, mOffsetHint);
}

namespace {
// computeRotation, inline for place.
inline float rotationOf(const MediaObject& o) {
    float r = o.mBaseRotation;
    if ((o.mFlags & GameObject::ROTATES_WITH_BOARD) && o.mBoard) {
        // getBoardAngle of a board at rest, without the call.
        r += o.mBoard->mRotating ? o.mBoard->getBoardAngle() : GameBoard::orientationAngle(o.mBoard->mOrientation);
    }
    r += o.mStupidInfo.mAngle + o.mExtraRotation;
    return reduceAngle(r);
}

// startAnimation(mPosition, mAnimTo, rotationTo, mRotationTo, mScale,
// mScaleTo) written out for the tick: the new animation starts where the
// last one was headed. rotationTo is reduced already.
inline void placeAt(MediaObject& o, float rotationTo, float now) {
    const float rotationFrom = reduceAngle(o.mRotationTo);
    o.mAnimFrom = o.mAnimTo;
    o.mDrawPosition = o.mAnimTo;
    o.mAnimTo = o.mPosition;
    o.mScaleFrom = o.mDrawScale = o.mScaleTo;
    o.mScaleTo = o.mScale;
    o.mRotationFrom = o.mDrawRotation = rotationFrom;
    o.mRotationTo = rotationTo;
    o.mAnimStart = now;
}

// place with a call to make: a piece turning with a turning board, or a
// clock that is not the tick's.
[[gnu::noinline]] void placeWithCalls(MediaObject& o) {
    const float rotationTo = rotationOf(o);
    placeAt(o, rotationTo, float(GameBoard::now()));
}
}  // namespace

float MediaObject::computeRotation() const { return rotationOf(*this); }

void MediaObject::place() {
    if (!isOnBoard()) {
        return;
    }
    // Most pieces are placed at rest, in a tick: that place makes no call
    // (and so needs no frame of its own).
    const bool turnsWithBoard = (mFlags & ROTATES_WITH_BOARD) && mBoard;
    if ((turnsWithBoard && mBoard->mRotating) || !GameBoard::sTickClockHeld) {
        placeWithCalls(*this);
        return;
    }
    placeAt(*this, rotationOf(*this), float(GameBoard::sTickClock));
}

// No class overrides animate, setRotation, setScale or advanceFrame: a
// frame's picture (and a picture change in the tick) calls them directly.
void MediaObject::updateVisual() { MediaObject::animate(); }

void MediaObject::animate() {
    const float now = float(GameBoard::now());
    float f = (now - mAnimStart) / UPDATE_TIME;
    if (f > 1.0f + GRID_EPSILON) {
        f = 1.0f;
    }
    mDrawPosition.x = mAnimFrom.x + (mAnimTo.x - mAnimFrom.x) * f;
    mDrawPosition.y = mAnimFrom.y + (mAnimTo.y - mAnimFrom.y) * f;
    if (mRotationFrom - mRotationTo > PI_F) {
        mRotationTo += TWO_PI_F;
    }
    if (mRotationTo - mRotationFrom > PI_F) {
        mRotationFrom += TWO_PI_F;
    }
    mDrawRotation = reduceAngle(mRotationFrom + (mRotationTo - mRotationFrom) * f);
    mDrawScale = mScaleFrom + (mScaleTo - mScaleFrom) * f;
    mTransform.setTranslation(geom::float3{{mDrawPosition.x, mDrawPosition.y, 0.0f}});
    showTurnAndScale(mDrawRotation, mDrawScale);
    if (mEntity) {
        mEntity->setTransform(mTransform);
    }
    // advanceFrame steps nothing with a single frame.
    if (mFrameCount > 1) {
        MediaObject::advanceFrame();
    }
}

void MediaObject::advanceFrame() {
    if (!isOnBoard() || mFrameCount <= 1) {
        return;
    }
    const bool looping = isAnimated() && !(mBoard->mFlags & OPTION_NO_ANIMATIONS);
    if (mTargetFrame == -1 && !looping) {
        return;
    }
    const float now = float(GameBoard::now());
    const float period = (1.0f / mFrameRate) * (20.0f * UPDATE_TIME);
    if (!(now > mLastFrameTime + period)) {
        return;
    }
    if (mBoard->isFrozen()) {
        mLastFrameTime = now - period;
        return;
    }
    mLastFrameTime = now;
    int next = mFrame;
    if (looping || (mTargetFrame != -1 && mTargetFrame != mFrame)) {
        next = (mFrame + 1) % mFrameCount;
    }
    mPreviousFrame = mFrame;
    if (next != mFrame) {
        mFrame = next;
        updateAnimationFrame();
    }
}

void MediaObject::updateAnimationFrame() {}

bool MediaObject::isAnimated() { return false; }

void MediaObject::attachPicture(GameBoard* board, const BoardPoint& position, const ref<IndirectShader>& shader) {
    // Held overrides name the parameters replaced here.
    applyHeldOverrides();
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
    startAnimation(position, position, rotation, rotation, mScale, mScale);
    board->addUpdatePhase<&MediaObject::place>(Phase::PLACE, this);
}

void MediaObject::setShader(const ref<IndirectShader>& shader) {
    // A picture that this piece and its square alone hold goes with the
    // change: its held overrides are set first.
    if (mShader && mShader->getRefCount__() <= 2) {
        applyHeldOverrides();
    }
    mShader = shader;
    if (mEntity && shader) {
        mEntity->setShader(shader);
    }
    shaderChanged();
}

void MediaObject::exchangeShader(ref<IndirectShader>& picture, ref<IndirectShader>& entityPicture) {
    // The picture shown stays held (by the references handed back): its
    // held overrides may wait for the end of the tick.
    mShader.swap(picture);
    if (mEntity) {
        mEntity->swapShader(entityPicture);
    }
    shaderChanged();
}

void MediaObject::shaderChanged() {
    if ((mFlags & FOCUSED) && mBoard) {
        applyHeldOverrides();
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
    mRotationFrom = mDrawRotation = reduceAngle(rotationFrom);
    mRotationTo = reduceAngle(rotationTo);
    mAnimStart = float(GameBoard::now());
}

void MediaObject::startMove(const BoardPoint& positionTo, const BoardPoint& positionFrom) {
    mAnimFrom = positionFrom;
    mDrawPosition = positionFrom;
    mAnimTo = positionTo;
    mAnimStart = float(GameBoard::now());
}

void MediaObject::setTurnAngle(float angle) {
    mRotationFrom = mDrawRotation = mRotationTo = mBaseRotation + angle;
}

void MediaObject::showInfo() {
    if (!mBoard) {
        return;
    }
    applyHeldOverrides();
    mBoard->setInfoPicture(mShader, mColor >= 0);
    mBoard->setInfoText(mHelpText);
    mBoard->mInfoTypeCode = mType;
    mBoard->showInfoPanel();
}

ref<IndirectShader> MediaObject::pictureShaderInstance() const {
    if (!g_media || !mBoard) {
        return ref<IndirectShader>();
    }
    auto found = g_media->mObjectShaders.find(mBoard->permutedTypeCode(mType));
    if (found == g_media->mObjectShaders.end() || !found->second) {
        return ref<IndirectShader>();
    }
    // The copy takes the overrides as they stand.
    applyHeldOverrides();
    return found->second->instantiate();
}

}  // namespace tovak::vantrel
