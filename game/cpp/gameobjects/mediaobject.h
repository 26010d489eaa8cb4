// MediaObject: a piece with a picture of its own (pests, blocks, rocks,
// tiles with pictures, buttons, teleporters, magic walls).
//
// It owns one textured square in the board's scene (mEntity), the shader it
// draws with and three float3 parameters that turn, scale and shift the
// picture on that shader. Every tick (phase 23, place) it starts a one-tick
// animation from where the picture was to where the piece now is; every frame
// (updateVisual) it moves the picture along it and steps its animation
// frames.
//
// A drawable class's attach calls its base's attach and then attachPicture
// with its shader: items, rocks and magic walls pass their own instance
// (IndirectShader::instantiate of the catalogue's shader for
// permutedTypeCode(mType), see pictureShaderInstance), pieces that share a
// picture pass the shared shader. Frame animation: mFrameCount > 1 steps
// mFrame toward mTargetFrame (-1: none) or for ever while isAnimated; every
// change calls updateAnimationFrame, where a piece shows the frame.
#pragma once

#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/video/shader.h"
#include "game/cpp/gameobjects/gameobject.h"

namespace tovak::vantrel {

class MediaObject : public GameObject {
public:
    MediaObject();
    ~MediaObject() override;

    void showInfo() override;

    // Slots added by MediaObject, in order.
    virtual void setRotation(float angle);
    virtual void setScale(float scale);
    virtual void place();
    virtual void setOffset(float x, float y);
    virtual void updateVisual();
    virtual void animate();
    virtual void advanceFrame();
    virtual void updateAnimationFrame();
    virtual bool isAnimated();

    void attachPicture(GameBoard* board, const BoardPoint& position,
                       const ref<engine::video::shader::IndirectShader>& shader);
    void setShader(const ref<engine::video::shader::IndirectShader>& shader);
    void startAnimation(const BoardPoint& positionTo, const BoardPoint& positionFrom, float rotationTo,
                        float rotationFrom, float scaleTo, float scaleFrom);
    void startMove(const BoardPoint& positionTo, const BoardPoint& positionFrom);
    float computeRotation() const;
    void setTurnAngle(float angle);
    // The piece's parameter replaces the catalogue's template parameter of
    // that index on mShader (when there are both).
    void overrideTemplate(int templateIndex, const ref<engine::video::shader::ShaderParameter>& parameter);

    // A new instance of the catalogue's picture shader for the piece's
    // permuted type code (null when the catalogue has none).
    ref<engine::video::shader::IndirectShader> pictureShaderInstance() const;

    BoardPoint mAnimFrom;
    BoardPoint mDrawPosition;
    BoardPoint mAnimTo;
    float mScaleFrom, mDrawScale, mScaleTo;
    float mRotationFrom, mDrawRotation, mRotationTo;
    float mExtraRotation;
    ref<engine::video::ISimple3DPrimitive> mEntity;
    ref<engine::video::shader::IndirectShader> mShader;
    ref<engine::video::shader::ShaderParameter> mRotationParam;
    ref<engine::video::shader::ShaderParameter> mScaleParam;
    ref<engine::video::shader::ShaderParameter> mOffsetParam;
    geom::matrix mTransform;
    float mAnimStart;
    int32_t mFrame;
    int32_t mPreviousFrame;
    int32_t mFrameCount;
    int32_t mTargetFrame;
    float mFrameRate;
    float mLastFrameTime;
};

// Whether a type code is an item's (its square shows the whole texture).
inline bool isItemTypeCode(int code) { return code >= 94 && code <= 157; }

}  // namespace tovak::vantrel
